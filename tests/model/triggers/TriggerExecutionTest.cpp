// The triggers of a dialog as they run: which of them a request runs, what each type does with
// the variables, the front end and the log, and how an update trigger is kept from starting
// itself again through the refresh it asks for.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "model/DiskSpaceEvaluator.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/registry/ProxySettings.h"

#include "model_common/DescribedBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::DescribedBackEnd;
using ostra_test::RecordingUI;
using ostra_test::ScopedMachineRoot;
using Lines = std::vector<std::string>;

// A variable made before the triggers run; a recalculated one when it has an expression.
struct Variable {
    const char* name;
    const char* value;
    const char* expression = nullptr;
    // Null unless a row needs a default. The FileCheck row gives one, because a path that is not
    // found puts the variable back to its default.
    const char* defaultValue = nullptr;
};

// A fatal assertion leaves just the function it stands in, so a failure here ends make while the
// calling test goes on to its own checks.
void make(DescribedBackEnd& engine, const Variable& variable) {
    int32_t flags = variable.expression != nullptr ? InstallVariable::kRecalculate : 0;
    ASSERT_EQ(engine.setVariable(variable.name, variable.value, variable.expression, flags, variable.defaultValue), 0)
        << variable.name;
}

// "NAME=value" for a variable, "NAME unknown" for a name that has none.
std::string valueOf(DescribedBackEnd& engine, const std::string& name) {
    char value[Installer::kPathSize] = {};
    // Only -1 counts as unknown. Other results, negative ones included, are taken to have filled
    // the buffer, so a predefined variable would be shown with its value.
    if (engine.GetVariable(name.c_str(), value, sizeof value) == -1) return name + " unknown";
    return name + "=" + value;
}

// Where the engine stands while the triggers run: not the dialog whose triggers they are.
constexpr int32_t kCurrentDialog = 3;
// Together with kCurrentDialog this gives the (3, 1) in the expected refresh call and debug lines.
// The triggers belong to dialog 0, so output that named the trigger's own dialog instead of the
// current position would fail.
constexpr int32_t kCurrentSub = 1;

// One row of the table: the triggers, the variables that exist before them, the kinds to ask for,
// and what has to be seen in the variables, the log and the front end afterwards.
struct TriggerCase {
    const char* name;
    std::string triggers;  // the children of the dialog element
    std::vector<Variable> variables;
    // A bit mask. The rows ask for Start with 1, Dynamic with 2, End with 4, DlgEval with 8 and
    // Button with 16, and 'Start;End' makes 5. A trigger runs when it shares a bit with the
    // request: a request of 4 runs a trigger of 5 (4 & 5 = 4) but not one of 1 (4 & 1 = 0).
    int32_t kinds;
    // The text before the first "=" or blank is the name that gets looked up, so a name in this
    // list can contain neither.
    Lines expected;  // "NAME=value" or "NAME unknown" after the triggers ran
    // Compared as a whole and in order, so a row with an empty list also states that its triggers
    // log nothing.
    Lines log;
    Lines uiCalls;
    // When false, the triggers get a null front end. The recording one still exists in the test,
    // and its list of calls has to stay empty.
    bool withUI = true;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in its messages. It
// has to stay in the namespace of TriggerCase, or failures would show the raw bytes of the struct.
void PrintTo(const TriggerCase& c, std::ostream* out) { *out << c.name; }

// A path under the machine root, which the tests make.
constexpr const char* kExisting = "C:\\Product\\present.txt";

// The rows are chosen so that a wrong order or a wrong match changes the text. With B=b, the
// chained VarChange triggers give A=b+1 and then C=b+1+2, which needs the new A. Replacing "ab" in
// "abAbaBab" touches the first and last pair and leaves "Ab" and "aB", giving XAbaBX. The
// replacement [B] goes in as it stands, although B has a value.
std::vector<TriggerCase> triggerCases() {
    // Shared by the VarReset row and the FileCheck row: a missing path resets the variable, so a
    // name without a record ends in the same warning by either way.
    const char* unknownReset = "WARNING: Trying to reset non-existent variable: NOPE";
    return {
        {"kinds 1 run on entering only, kinds 5 on entering and leaving",
         "<Trigger EvaluateOn='Start' Variable='A' Value='a'/><Trigger EvaluateOn='Start;End' Variable='B' Value='b'/>",
         {{"A", "-"}, {"B", "-"}},
         4,
         {"A=-", "B=b"},
         {},
         {}},
        {"kinds 1 and 5 on entering",
         "<Trigger EvaluateOn='Start' Variable='A' Value='a'/><Trigger EvaluateOn='Start;End' Variable='B' Value='b'/>",
         {{"A", "-"}, {"B", "-"}},
         1,
         {"A=a", "B=b"},
         {},
         {}},
        {"VarChange triggers in document order, each seeing the one before",
         "<Trigger EvaluateOn='Dynamic' Variable='A' Value='[B]+1'/>"
         "<Trigger EvaluateOn='Dynamic' Variable='C' Value='[A]+2'/>"
         "<Trigger EvaluateOn='Dynamic' Variable='New' Value='[C]'/>",
         {{"B", "b"}},
         2,
         {"A=b+1", "C=b+1+2", "New=b+1+2"},
         {},
         {}},
        {"an unknown name stays in brackets",
         "<Trigger EvaluateOn='Start' Variable='A' Value='x[NOPE]y'/>",
         {},
         1,
         {"A=x[NOPE]y"},
         {"WARNING: Variable [NOPE] is not initialized in the expression: \"x[NOPE]y\""},
         {}},
        {"a false Condition holds the trigger back, a malformed one runs it",
         "<Trigger EvaluateOn='Start' Variable='A' Value='no' Condition='0'/>"
         "<Trigger EvaluateOn='Start' Variable='B' Value='yes' Condition=\"'a' = 'b'\"/>"
         "<Trigger EvaluateOn='Start' Variable='C' Value='yes' Condition='1'/>",
         {{"A", "-"}, {"B", "-"}, {"C", "-"}},
         1,
         {"A=-", "B=yes", "C=yes"},
         {},
         {}},
        {"VarReset of a recalculated variable and of an unknown one",
         "<Trigger EvaluateOn='Start' Type='VarReset' Variable='A'/>"
         "<Trigger EvaluateOn='Start' Type='VarReset' Variable='NOPE'/>",
         {{"B", "b"}, {"A", "stale", "$B!"}},
         1,
         {"A=b!", "NOPE unknown"},
         {unknownReset},
         {}},
        {"VarRecalculation of a known variable leaves that one out",
         "<Trigger EvaluateOn='Start' Type='VarRecalculation' Variable='A'/>",
         {{"B", "b"}, {"A", "stale A", "$B-a"}, {"C", "stale C", "$B-c"}},
         1,
         {"A=stale A", "C=b-c"},
         {},
         {}},
        {"VarRecalculation of an unknown variable recalculates every one",
         "<Trigger EvaluateOn='Start' Type='VarRecalculation' Variable='NOPE'/>",
         {{"B", "b"}, {"A", "stale A", "$B-a"}, {"C", "stale C", "$B-c"}},
         1,
         {"A=b-a", "C=b-c", "NOPE unknown"},
         {},
         {}},
        {"FileCheck of an existing path assigns it normalised, of a missing one the default",
         "<Trigger EvaluateOn='Start' Type='FileCheck' Variable='FOUND' Value=' [DIR]//present.txt'/>"
         "<Trigger EvaluateOn='Start' Type='FileCheck' Variable='MISSING' Value='[DIR]\\absent.txt'/>"
         "<Trigger EvaluateOn='Start' Type='FileCheck' Variable='NOPE' Value='[DIR]\\absent.txt'/>",
         {{"DIR", "C:/Product"}, {"FOUND", "-", nullptr, "default"}, {"MISSING", "-", nullptr, "default"}},
         1,
         {std::string("FOUND=") + kExisting, "MISSING=default", "NOPE unknown"},
         {unknownReset},
         {}},
        {"StringReplace with case, the text unexpanded",
         "<Trigger EvaluateOn='Start' Type='StringReplace' Variable='A' Value='[x]'>[B]</Trigger>"
         "<Trigger EvaluateOn='Start' Type='StringReplace' Variable='C' Value='ab'>X</Trigger>",
         {{"A", "1[x]2[X]3[x]"}, {"B", "b"}, {"C", "abAbaBab"}},
         1,
         {"A=1[B]2[X]3[B]", "C=XAbaBX"},
         {},
         {}},
        {"StringReplace refused on a predefined variable, an unknown one and with an empty Value",
         "<Trigger EvaluateOn='Start' Type='StringReplace' Variable='OS_HTTP_PROXY' Value='a'>b</Trigger>"
         "<Trigger EvaluateOn='Start' Type='StringReplace' Variable='NOPE' Value='a'>b</Trigger>"
         "<Trigger EvaluateOn='Start' Type='StringReplace' Variable='A' Value=''>b</Trigger>",
         {{"A", "aaa"}},
         1,
         {"A=aaa", "NOPE unknown"},
         {"WARNING: Unknown or predefined variable used for StringReplace trigger: OS_HTTP_PROXY",
          "WARNING: Unknown or predefined variable used for StringReplace trigger: NOPE",
          "ERROR: Empty source string is invalid for StringReplace triggers! (Variable A)"},
         {}},
        {"the UI words in any case",
         "<Trigger EvaluateOn='Button' Type='UI' Value='show'/><Trigger EvaluateOn='Button' Type='UI' Value='HIDE'/>"
         "<Trigger EvaluateOn='Button' Type='UI' Value='Iconize'/>"
         "<Trigger EvaluateOn='Button' Type='UI' Value='maximize'/>"
         "<Trigger EvaluateOn='Button' Type='UI' Value='upDate'/>"
         "<Trigger EvaluateOn='Button' Type='UI' Value='explode'/>"
         "<Trigger EvaluateOn='Button' Type='UI' Value=''/>",
         {},
         16,
         {},
         {"WARNING: Unrecognized UI Action: explode", "WARNING: Attempting UI Action with no action specified"},
         {"windowCommand(1)", "windowCommand(2)", "windowCommand(3)", "windowCommand(4)",
          "refreshDialog(3, 1, 31, true)"}},
        {"a UI trigger without a front end",
         "<Trigger EvaluateOn='Button' Type='UI' Value='show'/><Trigger EvaluateOn='Button' Type='UI' Value=''/>",
         {},
         16,
         {},
         {"WARNING: Attempting UI Action when no UI handle is available",
          "WARNING: Attempting UI Action when no UI handle is available"},
         {},
         false},
        {"DebugExpression with the current position",
         "<Trigger EvaluateOn='End' Type='DebugExpression' Value='A is [A]'/>"
         "<Trigger EvaluateOn='End' Type='DebugExpression' Value=''/>",
         {{"A", "a"}},
         4,
         {},
         {"DEBUG: Dlg (3, 1) trigger expanded value: A is a", "WARNING: Empty debug trigger in dialog (3, 1)"},
         {}},
        {"RunActions hands the tag to the back end with the front end",
         "<Trigger EvaluateOn='DlgEval' Type='RunActions' Value='Extras'/>",
         {},
         8,
         {},
         {},
         {}},
    };
}

// Holds no state. The machine root, the engine and the front end are built in the test body, so no
// row sees what another one left behind.
class TriggerCases : public ::testing::TestWithParam<TriggerCase> {};

// Runs one row through a single EvaluateTriggers call on dialog 0, then compares the variables,
// the log, the front end's calls and the RunFiles calls. The last two are checked for every row,
// so an effect that a row does not list is a failure.
TEST_P(TriggerCases, RunWhatTheRequestAsksFor) {
    const TriggerCase& c = GetParam();
    ScopedMachineRoot root;
    // This is the file behind kExisting. The row reaches it as " [DIR]//present.txt" with
    // DIR=C:/Product, so the leading blank, the forward slashes and the doubled separator must all
    // be gone from the value that is assigned.
    ostra_test::writeNativeFile(root.path() + "/drive_c/Product/present.txt", "here");
    // A machine without a proxy, so that OS_HTTP_PROXY reads without a warning.
    host::RegKey settings;
    ASSERT_TRUE(settings
                    .create(host::RegKey(host::RegRoot::CurrentUser),
                            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", host::kKeyAllAccess)
                    .ok());
    ASSERT_TRUE(settings.setValue("ProxyEnable", host::kRegDword, host::regDwordData(0)).ok());
    // Has to follow the registry write: proxy settings remembered from an earlier test in the same
    // process would otherwise answer for OS_HTTP_PROXY.
    resetSystemProxySettingsCache();
    DescribedBackEnd engine;
    engine.answerConditions();
    // The row's triggers become children of the one page described here, which is dialog 0 for the
    // call below.
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page>" + c.triggers + "</Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    // Each name in a row is new to the engine, and adding a new record does not recalculate the
    // others. That is why a value such as "stale A" is still there when the triggers start.
    for (const Variable& variable : c.variables) make(engine, variable);
    engine.setPosition(kCurrentDialog, kCurrentSub);
    // Drops what the setup may have logged, so that the comparison below sees the lines of the
    // triggers alone.
    engine.log.clear();

    RecordingUI ui;
    // Dialog 0 with sub-dialog -1 means the page itself.
    engine.EvaluateTriggers(c.withUI ? &ui : nullptr, c.kinds, 0, -1);
    Lines found;
    // Cuts the name out of each expected line ("NOPE unknown" gives NOPE, "A=b!" gives A) and
    // builds the line again from the engine, so that a mismatch shows both texts in full.
    for (const std::string& line : c.expected) found.push_back(valueOf(engine, line.substr(0, line.find_first_of("= "))));
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(engine.log.lines(), c.log);
    EXPECT_EQ(ui.calls.lines(), c.uiCalls);
    // Looks for the type word in the row's own text, which saves a column that a single row would
    // use.
    bool runsActions = c.triggers.find("RunActions") != std::string::npos;
    EXPECT_EQ(engine.calls.of("RunFiles"), runsActions ? Lines({"RunFiles(Extras)"}) : Lines());
}

INSTANTIATE_TEST_SUITE_P(TriggerExecution, TriggerCases, ::testing::ValuesIn(triggerCases()),
                         [](const ::testing::TestParamInfo<TriggerCase>& info) {
                             // The row names are sentences, while GoogleTest accepts just letters,
                             // digits and underscores in a test name and needs each name to be
                             // unique in the suite.
                             return ostra_test::caseNameOf(info.param.name);
                         });

// Asks for records that do not exist, then for the sub-dialog and the page, and last runs a
// trigger of an unknown type. Page and sub-dialog both set A, so its value tells whose triggers
// ran.
TEST(TriggerExecution, RequestsForNoRecordAndTypesWithoutEffectDoNothing) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page Special='HasSubDialogs'><SubDialogs><Sub>"
                                "<Trigger EvaluateOn='Start' Variable='A' Value='sub'/></Sub></SubDialogs>"
                                "<Trigger EvaluateOn='Start' Variable='A' Value='page'/></Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    RecordingUI ui;
    // The mask 255 contains the kind of both triggers, so nothing but the dialog index can hold
    // them back. There is one dialog, which makes -1 and 1 the nearest indexes outside the range.
    for (int32_t dialog : {-1, 1}) engine.EvaluateTriggers(&ui, 255, dialog, -1);
    // The page has one sub-dialog, at index 0, so index 1 is the first past the end. It must not
    // fall back to the page.
    engine.EvaluateTriggers(&ui, 255, 0, 1);
    EXPECT_EQ(valueOf(engine, "A"), "A unknown");
    engine.EvaluateTriggers(&ui, 255, 0, 0);
    EXPECT_EQ(valueOf(engine, "A"), "A=sub");
    // A negative sub-dialog index other than -1 also means the page.
    engine.EvaluateTriggers(&ui, 255, 0, -4);
    EXPECT_EQ(valueOf(engine, "A"), "A=page");

    // A type that no Type word gives, run as the DefValues triggers are.
    GrowableArray<DialogTriggerDesc> triggers;
    DialogTriggerDesc odd;
    odd.kinds = 255;
    odd.type = 42;
    odd.set("A", "odd", "");
    ASSERT_TRUE(triggers.append(odd));
    // Takes the list directly, without a dialog to look it up in, and still goes by the kinds mask
    // it is given.
    engine.executeTrigger(&ui, 255, triggers);
    EXPECT_EQ(valueOf(engine, "A"), "A=page");
    // The log was not cleared in this test, so this single line also shows that the requests for
    // missing records were silent.
    EXPECT_EQ(engine.log.lines(), Lines({"WARNING: Unrecognized trigger type (42)"}));
    EXPECT_EQ(ui.calls.lines(), Lines());
}

// Without a console the trigger must stop before its value is expanded, not expand it and then
// drop the text. The recorded ExpandString calls show the difference.
TEST(TriggerExecution, DebugExpressionsNeedALogConsole) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page><Trigger EvaluateOn='End' Type='DebugExpression' Value='[A]'/>"
                                "</Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    engine.setDebugLog(nullptr, 0);
    engine.EvaluateTriggers(nullptr, 4, 0, -1);
    EXPECT_EQ(engine.calls.of("ExpandString"), Lines());
    EXPECT_EQ(engine.log.lines(), Lines());
}

TEST(TriggerExecution, FreeMemoryReleasesThePayloadState) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page><Trigger EvaluateOn='Start' Type='FreeMemory'/>"
                                "</Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    // One empty record in each list is enough. Without them the counts would be 0 from the start
    // and the checks below would prove nothing.
    ASSERT_TRUE(engine.fileSets_.append(FileSetDesc()));
    ASSERT_TRUE(engine.files_.append(InstallFileDesc()));
    engine.EvaluateTriggers(nullptr, 1, 0, -1);
    EXPECT_EQ(engine.fileSets_.count(), 0);
    EXPECT_EQ(engine.files_.count(), 0);
    EXPECT_EQ(engine.log.lines(), Lines());
}

// Follows a path from a field's trigger to the evaluator, first for a variable that has a value
// and then for one that has no record.
TEST(TriggerExecution, TheDiskSpaceTriggerReportsTheVariableToTheEvaluator) {
    ScopedMachineRoot root;
    DescribedBackEnd engine;
    DiskSpaceEvaluator& evaluator = *engine.GetDiskSpaceEvaluator();
    // Must come before the dialogs are read, because the field reader looks at the tracked names
    // at that moment.
    evaluator.addTrackedVariable("DEST");
    // The field reader gives a field on a tracked variable its disk-space trigger.
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page><Field Type='Directory'>DEST</Field>"
                                "<Field Type='Directory'>ELSEWHERE</Field></Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    // Two fields but one trigger: ELSEWHERE is not tracked yet, so its field gets none.
    ASSERT_EQ(engine.GetDialog(0, -1)->triggers.count(), 1);
    evaluator.addTrackedVariable("ELSEWHERE");
    ASSERT_TRUE(engine.GetDialog(0, -1)->triggers.append(engine.GetDialog(0, -1)->triggers[0]));
    // The copy keeps the type and the kinds of the trigger for DEST; just the variable and the
    // value to expand are replaced.
    engine.GetDialog(0, -1)->triggers[1].set("ELSEWHERE", "[ELSEWHERE]", "");

    // The evaluator remembers the path it was told, and asks for the variable only without one.
    make(engine, {"DEST", root.path().c_str()});
    // Kind 2 is that of a field change. Both triggers run here, while DEST still holds the path of
    // the machine root.
    engine.EvaluateTriggers(nullptr, 2, 0, -1);
    // Emptying DEST after the run makes the next check meaningful: an evaluator that read the
    // variable again would find no directory and report an error.
    make(engine, {"DEST", ""});
    GrowableArray<String> names;
    ASSERT_TRUE(names.append(String("DEST")));
    GrowableArray<DiskSpaceResult> results;
    ErrorChain* error = nullptr;
    evaluator.evaluateDiskSpace(&error, names, results);
    // The message is read only if the check fails, which means that error is not null.
    EXPECT_EQ(error, nullptr) << error->message;
    ErrorChain::release(&error);

    // An unknown variable is reported without a value, after the expansion's warning.
    names[0].assign("ELSEWHERE");
    evaluator.evaluateDiskSpace(&error, names, results);
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->message, "Could not get free disk space from an empty directory with variable name \"ELSEWHERE\"");
    ErrorChain::release(&error);
    EXPECT_EQ(engine.log.lines(),
              Lines({"WARNING: Variable [ELSEWHERE] is not initialized in the expression: \"[ELSEWHERE]\"",
                     "WARNING: Variable [ELSEWHERE] is not initialized in the expression: \"[ELSEWHERE]\""}));
}

// A front end whose refresh asks for more triggers, as a graphical one would from its handlers.
class NestingUI : public RecordingUI {
public:
    // The arguments of one EvaluateTriggers call, apart from the front end.
    struct Request {
        int32_t kinds, dialog, sub;
    };
    // Not owned. It must be set before the first refresh if there are any requests.
    InstallExchangeInfo* engine = nullptr;
    std::vector<Request> requests;

    // Records the call as the base class does, then sends the requests in order while the
    // EvaluateTriggers call that led here is still running.
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override {
        int32_t result = RecordingUI::refreshDialog(dialog, sub, flags, restoreFocus);
        // A guard that fails would recurse without end; the test stops it and fails instead.
        if (++depth_ > 5) return result;
        // Passes itself on as the front end, so an update trigger started by a nested request
        // would come back into this method.
        for (const Request& request : requests) engine->EvaluateTriggers(this, request.kinds, request.dialog, request.sub);
        --depth_;
        return result;
    }

private:
    // The number of refreshes inside one another. Five of them send their requests; a sixth is
    // recorded and returns at once.
    int32_t depth_ = 0;
};

// The update trigger stands before the one that appends to N, so its refresh happens while the
// field changes are still being worked through. Each "n" in the value counts one run of the second
// trigger.
TEST(TriggerExecution, AnUpdateTriggerRunsOncePerChange) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page>"
                                "<Trigger EvaluateOn='Dynamic' Type='UI' Value='update'/>"
                                "<Trigger EvaluateOn='Dynamic' Variable='N' Value='[N]n'/>"
                                "</Page></Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    make(engine, {"N", ""});
    // The refresh is made for the current position, so this points it at the very page whose
    // triggers are running.
    engine.setPosition(0, -1);
    RecordingUI ui;
    ui.fieldChangeTriggers = &engine;
    // The second round shows that the block ends with the run: N grows by one letter again instead
    // of staying at "n".
    for (const char* expected : {"N=n", "N=nn"}) {
        engine.EvaluateTriggers(&ui, 2, 0, -1);
        EXPECT_EQ(valueOf(engine, "N"), expected);
    }
    EXPECT_EQ(ui.calls.lines(), Lines({"refreshDialog(0, -1, 31, true)", "refreshDialog(0, -1, 31, true)"}));
}

TEST(TriggerExecution, ANestedRequestLeavesOutOnlyTheFieldChangesOfTheRecordRunningThem) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Root><Dialogs><Page>"
                                "<Trigger EvaluateOn='Dynamic' Type='UI' Value='update'/>"
                                "<Trigger EvaluateOn='Start' Variable='S' Value='[S]s'/>"
                                "<Trigger EvaluateOn='Dynamic' Variable='N' Value='[N]n'/>"
                                "</Page><Other><Trigger EvaluateOn='Dynamic' Variable='O' Value='[O]o'/></Other>"
                                "</Dialogs></Root>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    // The variables start out empty and each trigger appends one letter to its own, so the length
    // of a value is the number of runs.
    for (const char* name : {"S", "N", "O"}) make(engine, {name, ""});
    engine.setPosition(0, -1);
    NestingUI ui;
    ui.engine = &engine;
    // Kinds 3 on the running page leaves Start to run, which gives S=s, and holds back its field
    // changes. Sub-dialog -2 names the same page in another way and must add nothing. Dialog 1 is
    // a different record, so its field change runs and gives O=o.
    ui.requests = {{3, 0, -1}, {2, 0, -2}, {2, 1, -1}};
    // The update trigger comes first and sends the three requests. After that the outer run goes
    // on to N, which therefore gets its one letter from here and not from a nested request.
    engine.EvaluateTriggers(&ui, 2, 0, -1);
    EXPECT_EQ(valueOf(engine, "S"), "S=s");
    EXPECT_EQ(valueOf(engine, "N"), "N=n");
    EXPECT_EQ(valueOf(engine, "O"), "O=o");
    // One refresh in all: no nested request ran the update trigger a second time.
    EXPECT_EQ(ui.calls.lines(), Lines({"refreshDialog(0, -1, 31, true)"}));

    // Once they have run, the same request runs them again.
    ui.requests.clear();
    // Kinds 3 asks for Start and Dynamic together. With the requests cleared, the refresh leads to
    // nothing more, so S and N each gain exactly one letter.
    engine.EvaluateTriggers(&ui, 3, 0, -1);
    EXPECT_EQ(valueOf(engine, "S"), "S=ss");
    EXPECT_EQ(valueOf(engine, "N"), "N=nn");
}

}  // namespace

// The "RunningApps" dialog over the recording back end: the programs its TestApp children list,
// the one condition that every such dialog shares, what a running program does to the page, and
// the programs stopped and the actions run by its other children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/errors/MessageList.h"

#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using ostra_test::Answer;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

// The console gets this sentence; a graphical front end gets the program names alone.
constexpr const char* kReport = "The installation can not continue, because the processes listed above are running.";

// Two RunningApps elements stand side by side: the first with the children under test, the second
// with second.exe, so a test can tell whose list was read.
std::string described(const std::string& children) {
    return "<OstraGroupInstallation><Dialogs><Welcome/><RunningApps>" + children +
           "</RunningApps><RunningApps><TestApp>second.exe</TestApp></RunningApps></Dialogs></OstraGroupInstallation>";
}

// Dialogs 0 to 2 are Welcome and the two RunningApps pages. The position starts at Welcome, and a
// test that asks CheckDialogCondition about a page sets the position to it first.
struct Fixture {
    NavigationBackEnd engine;
    RecordingUI ui;

    explicit Fixture(const std::string& children) {
        EXPECT_TRUE(engine.describe(described(children)));
        engine.answerConditions();
        (void)engine.SetVariable("DIR", "C:\\Prog");
        int32_t first = engine.description_.FindTag("RunningApps", -1);
        DialogDesc apps = engine.dialogOf("RunningApps");
        DialogDesc again = apps;
        // The second page begins as a copy of the first and is then pointed at the other element:
        // searching from the first tag onwards yields the next RunningApps. Without this index
        // both pages would read the same children.
        again.tagIndex = engine.description_.FindTag("RunningApps", first);
        EXPECT_TRUE(engine.dialogs_.append(engine.dialogOf("Welcome")));
        EXPECT_TRUE(engine.dialogs_.append(apps));
        EXPECT_TRUE(engine.dialogs_.append(again));
        engine.setPosition(0, -1);
    }
    int32_t enter(int32_t dialog) { return engine.enterSpecialDialog(dialog, -1, &ui, engine.GetDialog(dialog, -1)); }
    Lines backEnd(const char* operation) const { return engine.calls.of(operation); }
};

TEST(RunningAppsDialog, CasesOnOneTable) {
    // The field running lists the programs the back end reports; state 3 goes with holds being
    // false, state 0 with holds being true.
    struct Case {
        const char* name;
        std::string children;
        std::vector<std::string> running;
        bool graphical;
        Lines isAppRunning;
        Lines frontEnd;
        int32_t state;
        bool holds;
    } cases[] = {
        {"nothing running: nothing shown, the state unchanged, the condition holding at once",
         "<TestApp>a.exe</TestApp>", {}, false, {"isAppRunning(a.exe, null)"}, {}, 0, true},
        {"a program running on the console", "<TestApp>a.exe</TestApp><testapp>b.exe</testapp>", {"b.exe"}, false,
         {"isAppRunning(a.exe, null)", "isAppRunning(b.exe, null)"},
         {"clearLog()", "appendLog(b.exe, false)", "appendLog(null, true)", std::string("appendLog(") + kReport + ", true)",
          "showControls(1, -1, true)", "updateNavigation(1, -1)"},
         3, false},
        {"a program running on a graphical front end is not reported in words", "<TestApp>a.exe</TestApp>", {"a.exe"},
         true, {"isAppRunning(a.exe, null)"},
         {"clearLog()", "appendLog(a.exe, false)", "appendLog(null, true)", "showControls(1, -1, true)",
          "updateNavigation(1, -1)"},
         3, false},
        {"a child whose Condition is 0 is ignored; a Directory is expanded",
         "<TestApp Condition=\"0\">a.exe</TestApp><TestApp Directory=\"[DIR]\\bin\">c.exe</TestApp><Other/>", {}, false,
         {"isAppRunning(c.exe, C:\\Prog\\bin)"}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fixture(c.children);
        // Programs left without an answer count as not running, so the table names just the
        // running ones.
        for (const std::string& name : c.running) fixture.engine.answers.set("isAppRunning", name, Answer::of(1));
        if (c.graphical) fixture.ui.answers.set("isGraphical", Answer::of(1));
        EXPECT_EQ(fixture.enter(1), 0);
        EXPECT_EQ(fixture.backEnd("isAppRunning"), c.isAppRunning);
        Lines frontEnd;
        // The questions about the kind of front end are left out, so the test does not depend on
        // how often they are asked.
        for (const std::string& line : fixture.ui.calls.lines())
            if (line != "isGraphical()") frontEnd.push_back(line);
        EXPECT_EQ(frontEnd, c.frontEnd);
        EXPECT_EQ(fixture.engine.GetState(), c.state);
        Lines expectedLog{"Setting dialog \"RunningApps\" (1, -1)"};
        if (!c.holds) expectedLog.push_back("Running applications found");
        EXPECT_EQ(fixture.engine.log.lines(), expectedLog);

        // The page holds the shared condition, which the front end keeps asking.
        DialogDesc* page = fixture.engine.GetDialog(1, -1);
        ASSERT_TRUE(page->conditionObject);
        // enter works on the dialog it is given, whereas CheckDialogCondition takes no dialog and
        // goes by the current position.
        fixture.engine.setPosition(1, -1);
        EXPECT_EQ(fixture.engine.CheckDialogCondition(&fixture.ui), c.holds ? 1 : 0);
        // A running program holds the page without counting as an error.
        EXPECT_EQ(fixture.engine.HasErrors(), 0);
    }
}

TEST(RunningAppsDialog, EveryRunningAppsDialogSharesOneCondition) {
    Fixture fixture("<TestApp>a.exe</TestApp>");
    EXPECT_EQ(fixture.enter(1), 0);
    EXPECT_EQ(fixture.enter(2), 0);
    EXPECT_EQ(fixture.engine.GetDialog(1, -1)->conditionObject.get(), fixture.engine.GetDialog(2, -1)->conditionObject.get());
    // Its list is the last entered dialog's.
    fixture.engine.calls.clear();
    fixture.engine.setPosition(1, -1);
    (void)fixture.engine.CheckDialogCondition(&fixture.ui);
    // The position is on dialog 1, whose own child is a.exe, yet second.exe is asked about:
    // entering dialog 2 replaced the list in the object both pages point to.
    EXPECT_EQ(fixture.backEnd("isAppRunning"), Lines{"isAppRunning(second.exe, null)"});
}

// The children run in document order: the programs are stopped and the actions run before the
// listed ones are tested, so a TerminateApp ahead of a TestApp of the same program clears it.
TEST(RunningAppsDialog, TheChildrenRunInDocumentOrder) {
    Fixture fixture("<TerminateApp>x.exe</TerminateApp><TestApp>a.exe</TestApp>"
                    "<TerminateApp Condition=\"0\">skipped.exe</TerminateApp><TerminateSequence/>"
                    "<terminatesequence>Stop</terminatesequence>"
                    "<TerminateApp Service=\"TRUE\" Directory=\"[DIR]\">y.exe</TerminateApp>"
                    "<terminateapp Service=\"yes\">z.exe</terminateapp><TestApp>b.exe</TestApp>");
    fixture.engine.answers.set("RunFiles", Answer::of(0));
    EXPECT_EQ(fixture.enter(1), 0);
    Lines order;
    // of() gives the calls of one operation; the order across three of them has to be picked out
    // of the whole list.
    for (const std::string& line : fixture.engine.calls.lines()) {
        for (const char* operation : {"stopApp(", "RunFiles(", "isAppRunning("})
            if (line.rfind(operation, 0) == 0) order.push_back(line);
    }
    // a.exe is written before the later stops but tested after them, since the tests come in one
    // round at the end. The child with Condition 0 and the empty TerminateSequence leave no call.
    // Service="TRUE" is passed as 1, while "yes" is passed as 0.
    EXPECT_EQ(order, (Lines{"stopApp(x.exe, 0, null)", "RunFiles(Stop)", "stopApp(y.exe, 1, C:\\Prog)",
                            "stopApp(z.exe, 0, null)", "isAppRunning(a.exe, null)", "isAppRunning(b.exe, null)"}));
    EXPECT_EQ(fixture.engine.GetState(), 0);
    EXPECT_EQ(fixture.engine.HasErrors(), 0);
    EXPECT_EQ(fixture.engine.IsFinished(), 0);
}

// A Directory cut to its room would name a folder above the one meant, whose programs a stop
// would reach: such a child is passed over with an error.
TEST(RunningAppsDialog, AChildWhoseDirectoryDoesNotFitIsPassedOver) {
    // With FITS at 1559 characters, the first Directory comes to 1560 and the second to 1561, both
    // too long, and the third just fits. The first two children must be skipped and the third
    // still tested.
    Fixture fixture("<TestApp Directory=\"[FITS]g\">a.exe</TestApp>"
                    "<TerminateApp Directory=\"[FITS]\\x\">x.exe</TerminateApp>"
                    "<TestApp Directory=\"[FITS]\">b.exe</TestApp>");
    // The longest path that fits.
    const std::string fits = "C:\\" + std::string(1556, 'f');
    // The drive prefix of 3 characters and 1556 letters make 1559. The test stops here if the
    // variable cannot be set, since shorter directories would prove nothing about the limit.
    ASSERT_EQ(fixture.engine.SetVariable("FITS", fits.c_str()), 0);
    EXPECT_EQ(fixture.enter(1), 0);
    EXPECT_TRUE(fixture.backEnd("stopApp").empty());
    EXPECT_EQ(fixture.backEnd("isAppRunning"), Lines{"isAppRunning(b.exe, " + fits + ")"});
    const Lines errors = {"ERROR: The Directory of TestApp \"a.exe\" is longer than 1559 characters; it is passed over",
                          "ERROR: The Directory of TerminateApp \"x.exe\" is longer than 1559 characters; it is passed "
                          "over"};
    EXPECT_EQ(fixture.engine.log.lines(), (Lines{"Setting dialog \"RunningApps\" (1, -1)", errors[0], errors[1]}));
    ASSERT_EQ(fixture.engine.messageList()->count(), 2);
    EXPECT_EQ(std::string(fixture.engine.messageList()->text(1)), errors[1]);
    // The two messages do not set the error flag; a child passed over does not count as a failed
    // operation.
    EXPECT_EQ(fixture.engine.HasErrors(), 0);
}

}  // namespace

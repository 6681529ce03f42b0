// The wizard's dialogs as the engine reads them: which dialogs and sub-dialogs there are, what
// each has, the standard layout, the buttons and the exit confirmation, with every warning.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "common/CaseName.h"
#include "model/Colour.h"

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Declared apart from its definition because GCC takes this attribute on a declaration. It has the
// compiler check the arguments against the pattern as for printf: the pattern is argument 1, the
// values start at argument 2.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    // vsnprintf cuts a longer line here rather than overrunning. The longest piece the cases
    // format, a button with a 511-character action, takes some 550 characters, so the expected
    // lines stay whole.
    char text[1024];
    va_list arguments;
    va_start(arguments, pattern);
    std::vsnprintf(text, sizeof text, pattern, arguments);
    va_end(arguments);
    return text;
}

// Position and size come first, then the horizontal and vertical alignment as their raw enum
// numbers: "@1,70,-1,1 align 20/24" is x 1, y 70, width -1, height 1.
std::string shownGeometry(const ElementStyle& style) {
    return format("@%d,%d,%d,%d align %d/%d", style.x, style.y, style.w, style.h, style.horizontalAlignment,
                  style.verticalAlignment);
}

// A dialog as lines: the dialog itself, then its elements indented, its sub-dialogs below them.
void show(const DialogDesc& dialog, const std::string& indent, Lines& lines) {
    // Name, size and special flags are printed for every dialog; what follows is added only when
    // it differs from the default, so the expected lines of a plain dialog stay short. A dialog
    // with no name starts with the space, as in " 760x520 special 0".
    std::string line = format("%s%s %dx%d special %d", indent.c_str(), dialog.name.c_str(), dialog.width, dialog.height,
                              dialog.specialFlags);
    // One set colour is enough to print both. In the attributes case BkgColour='112233' shows as
    // ff332211, its bytes reversed under an ff, beside the 00ffffff that 'Group:None' leaves.
    if (dialog.backgroundColour != kUnsetColour || dialog.foregroundColour != kUnsetColour)
        line += format(" colours %08x/%08x", dialog.backgroundColour, dialog.foregroundColour);
    if (dialog.condition[0] != '\0') line += format(" if '%s'", dialog.condition.c_str());
    // The automatic condition and the alias are tested for a null pointer, not for an empty text
    // as the condition above is, so a value that is present but empty would still show as ''.
    if (dialog.autoCondition.c_str() != nullptr) line += format(" auto '%s'", dialog.autoCondition.c_str());
    if (dialog.installerAlias.c_str() != nullptr) line += format(" alias '%s'", dialog.installerAlias.c_str());
    // The two counts are summed so that either one brings up both. Fields and triggers appear here
    // only as numbers; their contents are not shown.
    if (dialog.fields.count() + dialog.triggers.count() != 0)
        line += format(" fields %d triggers %d", dialog.fields.count(), dialog.triggers.count());
    lines.push_back(line);
    if (dialog.retainList.count() != 0) {
        line = indent + "  retain";
        for (const String& name : dialog.retainList) line += " '" + std::string(name.c_str()) + "'";
        lines.push_back(line);
    }
    // Controls go before buttons whatever their order in the description, because the engine keeps
    // them in separate lists. A control without a text prints null, which keeps it apart from an
    // empty one such as the standard line's ''.
    for (const DialogControlDesc& control : dialog.controls) {
        lines.push_back(indent + format("  control %d '%s' ", control.type, control.text() ? control.text() : "null") +
                        shownGeometry(control.style));
    }
    for (const DialogButtonDesc& button : dialog.buttons) {
        const ElementStyle& style = button.style;
        line = indent + format("  button '%s' shift %d flags %d action '%s' ", button.label.c_str(),
                               button.dialogShift, button.flags, button.action.c_str()) +
               shownGeometry(style);
        // Style, font, conditions and colours are left out while they hold their defaults, so a
        // button that shows none of them is also a check that the reader set none.
        if (style.styleFlags != 0) line += format(" style %d", style.styleFlags);
        if (style.fontSize != kDefaultFontSize || style.fontWeight != 0)
            line += format(" font %d/%d", style.fontSize, style.fontWeight);
        // Either condition brings up both, so an empty one next to a filled one stays visible.
        if (button.condition[0] != '\0' || button.enableCondition[0] != '\0')
            line += format(" if '%s' enable '%s'", button.condition.c_str(), button.enableCondition.c_str());
        // The index is printed with the colour because unset ones are skipped. For the 'look'
        // button colour0 comes from BkgColour, colour1 from FgColour, and 2 and 3 from the Active
        // pair.
        for (int32_t i = 0; i < 4; ++i) {
            if (style.colours[i] != kUnsetColour) line += format(" colour%d %08x", i, style.colours[i]);
        }
        lines.push_back(line);
    }
    // The task names are printed between the dialog's own elements and its sub-dialogs, so a case
    // can compare the task list with the sub-dialogs that were matched to it.
    if (dialog.tasks.count() != 0) {
        line = indent + "  tasks";
        for (const DialogTaskDesc& task : dialog.tasks) line += std::string(" ") + task.name;
        lines.push_back(line);
    }
    // Each level indents by four more spaces: a sub-dialog's own line starts at four and its
    // buttons at six.
    for (const DialogDesc& sub : dialog.subDialogs) show(sub, indent + "    ", lines);
}

// Walks the engine's list in reading order, so comparing the result also checks the order of the
// dialogs and that none was added or lost.
Lines shownDialogs(DescribedBackEnd& engine) {
    Lines lines;
    for (const DialogDesc& dialog : engine.dialogs_) show(dialog, "", lines);
    return lines;
}

// The standard layout's elements, for the dialogs that get it.
const char* const kLine = "  control 12 '' @1,70,-1,1 align 20/24";
// The standard Next button has a shift and no action, while Cancel below has an action and shift
// 0. Their flags 1 and 2 reflect that difference.
const char* const kNext = "  button '&Next' shift 1 flags 1 action '' @100,50,80,30 align 23/24";
const char* const kCancel = "  button '&Cancel' shift 0 flags 2 action 'Cancel' @20,50,80,30 align 20/24";
// Kept apart from the other three because not every standard dialog gets it: in the cases Licence
// has it, while Welcome, FINISH and badFinish do not.
const char* const kBack = "  button '&Back' shift -1 flags 1 action '' @190,50,80,30 align 23/24";

// One description with everything reading it should leave behind. The cases are independent, since
// the test builds a new engine for each.
struct ReaderCase {
    const char* name;
    std::string description;
    // Passed to readDialogs and selects the element to read: UninstallDialogs when true, Dialogs
    // when false. The other element is ignored even if it is the only one, which gives -1.
    bool uninstallation;
    // Makes the test set the frameless style before reading, which adds 128 to each dialog's
    // special flags: 'Finish' alone is 8 and becomes 136, and HasSubDialogs goes from 2 to 130.
    bool frameless;
    // What readDialogs returns: 0 when the reading went through, -1 when there was no element to
    // read or a dialog with sub-dialogs ended it early.
    int32_t result;
    // Checked for failed readings too. A dialog whose SubDialogs are missing is still in the list
    // although the result is -1, and the dialogs after it are not.
    Lines dialogs;
    // The whole log in order, so a case with an empty list also requires that nothing was logged.
    Lines log;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the parameter would be dumped as bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

// Longer than the action a button keeps: the case that uses it expects the first 511 characters
// and no warning about the rest.
const std::string kLongAction(600, 'a');

// Special is a list split at ';' and matched in any case. 'Busy;Sparkle;;autonext;Glitter' gives
// 36, which is 32 for Busy plus 4 for AutoNext; the two unknown names each log a warning and the
// empty piece none. The number '1' is taken as it is. Sizes and positions read a leading number,
// so '12px' is 12 and ' -3' is -3, whereas FontSize accepts '+12' but rejects '12pt' with a
// warning.
std::vector<ReaderCase> readerCases() {
    // The standard layout brings its own size, so Licence is 500x390 in spite of its w and h. It
    // stops with the first dialog that has a button, and a sub-dialog's button counts: after
    // Options, or after Setup with a button in Three, a dialog without buttons is a bare 760x520.
    // Sub-dialogs follow the order of the tasks, not their own: 'one' comes before 'Three', Stray
    // matches no task and is dropped, Two has no sub-dialog, and the second Three is passed over.
    // Deeper, nested a level further, is not read.
    return {
        {"no Dialogs element", "<OstraGroupInstallation><Other/></OstraGroupInstallation>", false, false, -1, {}, {}},
        {"only Dialogs read in an uninstallation", "<Root><Dialogs><Welcome/></Dialogs></Root>", true, false, -1,
         {}, {}},
        {"an uninstallation reads UninstallDialogs only",
         "<Root><Dialogs><Welcome/></Dialogs><UninstallDialogs><Bye><Button x='1' y='2'>Go</Button></Bye>"
         "</UninstallDialogs></Root>",
         true, false, 0,
         {"Bye 760x520 special 0", "  button 'Go' shift 0 flags 0 action '' @1,2,80,30 align 0/0"}, {}},
        {"an installation reads Dialogs, not UninstallDialogs",
         "<Root><UninstallDialogs><Bye/></UninstallDialogs><Dialogs><Welcome/></Dialogs></Root>", false, false, 0,
         {"Welcome 500x390 special 0", kLine, kNext, kCancel}, {}},
        {"the standard layout until a dialog has a button, in any case of the first and last pages",
         "<Root><Dialogs><welcome/><Licence w='640' h='480'/><FINISH/><badFinish/>"
         "<Options><Button x='5' y='6'>Go</Button></Options><Empty/></Dialogs></Root>",
         false, false, 0,
         {"welcome 500x390 special 0", kLine, kNext, kCancel,        //
          "Licence 500x390 special 0", kLine, kNext, kCancel, kBack,  //
          "FINISH 500x390 special 0", kLine, kNext, kCancel,          //
          "badFinish 500x390 special 0", kLine, kNext, kCancel,       //
          "Options 760x520 special 0", "  button 'Go' shift 0 flags 0 action '' @5,6,80,30 align 0/0",
          "Empty 760x520 special 0"},
         {}},
        {"the attributes of a dialog",
         "<Root><Dialogs><A Special='AutoNext;Finish' w='12px' h=' -3' BkgColour='112233' FgColour='Group:None'"
         " Condition='[X]=1' AutoCondition='[Y]=1' InstallerAlias='Tools'><Button x='0' y='0'>b</Button></A>"
         "<B Special='1'/><C Special=';;'/><D Special='Busy;Sparkle;;autonext;Glitter'/></Dialogs></Root>",
         false, false, 0,
         {"A 12x-3 special 12 colours ff332211/00ffffff if '[X]=1' auto '[Y]=1' alias 'Tools'",
          "  button 'b' shift 0 flags 0 action '' @0,0,80,30 align 0/0", "B 760x520 special 1",
          "C 760x520 special 0", "D 760x520 special 36"},
         {"WARNING: Unknown dialog special attribute encontered: Sparkle",
          "WARNING: Unknown dialog special attribute encontered: Glitter"}},
        {"a frameless style gives every dialog and sub-dialog NoCaption",
         "<Root><Dialogs><A Special='Finish'><Button x='0' y='0'>b</Button></A>"
         "<B Special='HasSubDialogs'><SubDialogs><S/></SubDialogs></B></Dialogs></Root>",
         false, true, 0,
         {"A 760x520 special 136", "  button 'b' shift 0 flags 0 action '' @0,0,80,30 align 0/0",
          "B 760x520 special 130", "  tasks S", "    S 760x520 special 128"},
         {}},
        {"the Retain list of a dialog and of a sub-dialog, empty names dropped",
         "<Root><Dialogs><A Retain='a;;b'><Button x='0' y='0'>b</Button></A>"
         "<B Special='HasSubDialogs' Retain=';'><SubDialogs><S Retain='c;;d;'/></SubDialogs></B></Dialogs></Root>",
         false, false, 0,
         {"A 760x520 special 0", "  retain 'a' 'b'", "  button 'b' shift 0 flags 0 action '' @0,0,80,30 align 0/0",
          "B 760x520 special 2", "  tasks S", "    S 760x520 special 0", "      retain 'c' 'd'"},
         {}},
        {"the standard buttons and the flags of a button",
         "<Root><Dialogs><A>"
         "<Button x='1' y='1' Name='Next' Action='[A]=1'>n</Button>"
         "<Button x='1' y='1' Name='cancel' Action='[A]=1' DialogShift='3'>c</Button>"
         "<Button x='1' y='1' Action='returnfromexit' DialogShift='0'>r</Button>"
         "<Button x='1' y='1' Action='ExitConfirmed'>e</Button>"
         "<Button x='1' y='1' Name='Back' DialogShift='4'>b</Button>"
         "<Button x='1' y='1' Name='Help' DialogShift='2'>h</Button>"
         "<Button x='1' y='1' Name='Customize'>cu</Button>"
         "<Button x='1' y='1' Name='Express' Action='x'>ex</Button>"
         "<Button x='1' y='1' Name='Other' DialogShift='-2' Disableable='1' LinkStyle='1' Default='7'>o</Button>"
         "<Button x='1' y='1' Disableable='2' LinkStyle='yes' Default='0'>p</Button>"
         "</A></Dialogs></Root>",
         false, false, 0,
         {"A 760x520 special 0",
          "  button 'n' shift 1 flags 19 action '[A]=1' @1,1,80,30 align 0/0",
          "  button 'c' shift 3 flags 3 action 'Cancel' @1,1,80,30 align 0/0",
          "  button 'r' shift 0 flags 3 action 'returnfromexit' @1,1,80,30 align 0/0",
          "  button 'e' shift 0 flags 3 action 'ExitConfirmed' @1,1,80,30 align 0/0",
          "  button 'b' shift -1 flags 1 action '' @1,1,80,30 align 0/0",
          "  button 'h' shift 2 flags 3 action 'Help' @1,1,80,30 align 0/0",
          "  button 'cu' shift 1 flags 3 action '[CUSTOMIZE]='1'' @1,1,80,30 align 0/0",
          "  button 'ex' shift -1 flags 3 action '[CUSTOMIZE]='0'' @1,1,80,30 align 0/0",
          "  button 'o' shift -2 flags 29 action '' @1,1,80,30 align 0/0",
          "  button 'p' shift 0 flags 0 action '' @1,1,80,30 align 0/0"},
         {}},
        {"which Button elements become buttons, and their geometry, look and texts",
         "<Root><Dialogs><A>"
         "<Button x='1' y='1'></Button><Button x='1' y='1'/>"
         "<Button y='1'>no x</Button><Button x='1'>no y</Button>"
         "<button x='12px' y=' 7' HAlign='center' VAlign='Bottom'>plain</button>"
         "<Button x='-3' y='4' w='90' h='0' HAlign='RIGHT' VAlign='top' Condition='[C]=1' EnableCondition='[E]=1'"
         " BkgColour='0000ff' FgColour='00ff00' ActiveBkgColour='ff0000' ActiveFgColour='010203'"
         " FontSize='+12' FontWeight='Bold'>look</Button>"
         "<Button x='1' y='1' Action='" +
             kLongAction +
             "'>long</Button>"
             "<Button x='1' y='1' Action='' Style='Exit;Back' FontSize='12pt'>styled</Button>"
             "<Button x='1' y='1' Style='Iconize;exit;;Iconize'>one</Button>"
             "</A></Dialogs></Root>",
         false, false, 0,
         {"A 760x520 special 0", "  button 'plain' shift 0 flags 0 action '' @12,7,80,30 align 0/24",
          "  button 'look' shift 0 flags 0 action '' @-3,4,90,0 align 23/21 font 12/3 if '[C]=1' enable '[E]=1'"
          " colour0 ffff0000 colour1 ff00ff00 colour2 ff0000ff colour3 ff030201",
          "  button 'long' shift 0 flags 2 action '" + kLongAction.substr(0, 511) + "' @1,1,80,30 align 0/0",
          "  button 'styled' shift 0 flags 2 action '' @1,1,80,30 align 0/0 style 10",
          "  button 'one' shift 0 flags 0 action '' @1,1,80,30 align 0/0 style 4"},
         {"WARNING: Button tag with no specified coordinates", "WARNING: Button tag with no specified coordinates",
          "ERROR: A button's style can be only one of the following \"Exit\", \"Iconize\" or \"Back\"",
          "WARNING: Failed parsing value of FontSize (integer expected, got: 12pt)"}},
        {"sub-dialogs matched to tasks by name, their buttons counted against the standard layout",
         "<Root><Dialogs><Setup Special='HasSubDialogs'>"
         "<TaskList><One/><Two/><Three/></TaskList>"
         "<SubDialogs><Three><Button x='1' y='1'>t</Button></Three><Stray/><one Special='HasSubDialogs'>"
         "<SubDialogs><Deeper/></SubDialogs></one><Three/></SubDialogs>"
         "</Setup><After/></Dialogs></Root>",
         false, false, 0,
         {"Setup 760x520 special 2", "  tasks One Two Three", "    one 760x520 special 2",
          "    Three 760x520 special 0", "      button 't' shift 0 flags 0 action '' @1,1,80,30 align 0/0",
          "After 760x520 special 0"},
         {}},
        {"a dialog without SubDialogs is appended and ends the reading",
         "<Root><Dialogs><Setup Special='HasSubDialogs'><TaskList><One/></TaskList></Setup><After/></Dialogs></Root>",
         false, false, -1, {"Setup 500x390 special 2", kLine, kNext, kCancel, kBack, "  tasks One"},
         {"ERROR: Could NOT find <SubDialogs> tag! (parent: Setup)"}},
        {"a dialog without a task list or SubDialogs ends the reading with the task list's result",
         "<Root><Dialogs><Setup Special='HasSubDialogs'><Button x='0' y='0'>b</Button></Setup><After/></Dialogs>"
         "</Root>",
         false, false, -1,
         {"Setup 760x520 special 2", "  button 'b' shift 0 flags 0 action '' @0,0,80,30 align 0/0"},
         {"ERROR: Could NOT find <TaskList> nor <SubDialogs> tag! (parent: Setup)"}},
        {"the content of a dialog",
         "<Root><Dialogs><A><Field Type='Text'>V</Field><Text>hi</Text><Trigger EvaluateOn='Start' Value='1'/>"
         "<Button x='0' y='0'>b</Button></A></Dialogs></Root>",
         false, false, 0,
         {"A 760x520 special 0 fields 1 triggers 1", "  control 10 'hi' @0,0,0,0 align 0/0",
          "  button 'b' shift 0 flags 0 action '' @0,0,80,30 align 0/0"},
         {}},
    };
}

// Holds no state of its own: what varies comes from the parameter, and the engine is local to the
// test body.
class DialogReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(DialogReaderCases, ReadsTheDialogsWithTheirLog) {
    const ReaderCase& c = GetParam();
    DescribedBackEnd engine;
    // Stops the case when the description can't be loaded, since the comparisons below would then
    // fail for an unrelated reason.
    ASSERT_TRUE(engine.describe(c.description));
    // Must come before readDialogs, because the flag for a missing caption is worked out while the
    // dialogs are read.
    if (c.frameless) engine.uiConfiguration_.dialogsStyle = UIConfiguration::kFrameless;
    EXPECT_EQ(engine.readDialogs(c.uninstallation), c.result);
    EXPECT_EQ(shownDialogs(engine), c.dialogs);
    EXPECT_EQ(engine.log.lines(), c.log);
    // No description in the table has an ExitConfirmation element, so reading must leave this
    // null, whichever result it returned.
    EXPECT_EQ(engine.GetExitConfirmationDialog(), nullptr);
}

// The case names are sentences with spaces and commas, which GoogleTest does not accept in a test
// name, so caseNameOf turns each into a usable one.
INSTANTIATE_TEST_SUITE_P(DialogReader, DialogReaderCases, ::testing::ValuesIn(readerCases()),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) {
                             return ostra_test::caseNameOf(info.param.name);
                         });

// Reads the same element twice, once within Dialogs and once beside it. Both times it must become
// the exit confirmation; only within Dialogs is it an ordinary dialog as well, read there with all
// its attributes.
TEST(DialogReader, TheExitConfirmationTakesOnlyItsControlsAndButtonsAndIsADialogInsideDialogs) {
    const char* confirmation =
        "<ExitConfirmation Special='Finish' w='300' h='200'><Text>Really?</Text><Field>V</Field>"
        "<Trigger EvaluateOn='Start' Value='1'/><Button x='1' y='2' Action='ExitConfirmed'>Yes</Button>"
        "</ExitConfirmation>";
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "inside Dialogs" : "outside Dialogs");
        DescribedBackEnd engine;
        // Exactly one of the two places gets the confirmation, so the description never holds it
        // twice and the search for its tag below has one possible answer.
        std::string dialogs = std::string("<Dialogs><Welcome/>") + (inside ? confirmation : "") + "</Dialogs>";
        ASSERT_TRUE(engine.describe("<Root>" + dialogs + (inside ? "" : confirmation) + "</Root>"));
        EXPECT_EQ(engine.readDialogs(false), 0);

        DialogDesc* exit = engine.GetExitConfirmationDialog();
        // Fatal, because the pointer is dereferenced right after.
        ASSERT_NE(exit, nullptr);
        // The dialog remembers the element it was read from, compared here with a search of the
        // whole description.
        EXPECT_EQ(exit->tagIndex, engine.description_.FindTag("ExitConfirmation", -1));
        Lines shown;
        show(*exit, "", shown);
        // Neither its attributes nor its fields and triggers: only what the confirmation shows.
        EXPECT_EQ(shown, Lines({" 760x520 special 0", "  control 10 'Really?' @0,0,0,0 align 0/0",
                                "  button 'Yes' shift 0 flags 3 action 'ExitConfirmed' @1,2,80,30 align 0/0"}));

        // Welcome keeps the standard layout in both runs: it is read before the confirmation,
        // whose button would otherwise have ended that layout.
        Lines expected = {"Welcome 500x390 special 0", kLine, kNext, kCancel};
        // As an ordinary dialog the same element does show its name, its 300x200, the 8 of Finish
        // and its field and trigger, unlike the exit confirmation compared above.
        if (inside) {
            expected.insert(expected.end(), {"ExitConfirmation 300x200 special 8 fields 1 triggers 1",
                                             "  control 10 'Really?' @0,0,0,0 align 0/0",
                                             "  button 'Yes' shift 0 flags 3 action 'ExitConfirmed' @1,2,80,30 "
                                             "align 0/0"});
        }
        EXPECT_EQ(shownDialogs(engine), expected);
    }
}

// Reading attributes from a tag that doesn't exist must reset the dialog instead of keeping what
// it held, and must do so without a log line.
TEST(DialogReader, ATagOutsideTheDescriptionGivesAnEmptyDialog) {
    DescribedBackEnd engine;
    ASSERT_TRUE(engine.describe("<Dialogs><Welcome Special='Finish' w='1' h='2'>text</Welcome></Dialogs>"));
    // Would add 128 to the flags of a dialog that is really read; the special 0 expected below
    // shows that the reset dialog doesn't get it.
    engine.uiConfiguration_.dialogsStyle = UIConfiguration::kFrameless;
    DialogDesc dialog = engine.dialogOf("Welcome");
    // Gives the dialog something to lose: the button must be gone after readDialogAttributes.
    ASSERT_TRUE(dialog.buttons.append(DialogButtonDesc()));
    // The two nearest indexes outside the valid range, one below the first tag and one past the
    // last.
    for (int32_t tag : {-1, engine.description_.GetTagCount()}) {
        engine.readDialogAttributes(dialog, tag);
        Lines shown;
        show(dialog, "", shown);
        EXPECT_EQ(shown, Lines({" 760x520 special 0"}));
        EXPECT_EQ(dialog.tagIndex, -1);
        // With tagIndex at -1 the readers of the content have no element to look into: the buttons
        // count as 0, the sub-dialogs fail with -1.
        EXPECT_EQ(engine.readButton(dialog), 0);
        EXPECT_EQ(engine.readSubDialogs(dialog), -1);
    }
    EXPECT_EQ(engine.log.lines(), Lines());
}

TEST(DialogReader, GetDialogGivesTheDialogOrItsSubDialog) {
    DescribedBackEnd engine;
    // B has no TaskList, so its tasks come from the names under SubDialogs, and both S and T find
    // theirs.
    ASSERT_TRUE(engine.describe("<Dialogs><A/><B Special='HasSubDialogs'><SubDialogs><S/><T/></SubDialogs></B>"
                                "</Dialogs>"));
    ASSERT_EQ(engine.readDialogs(false), 0);
    struct Lookup {
        int32_t dialog, sub;
        const char* name;
    };
    // A negative second index, -7 as well as -1, asks for the dialog itself. From 0 on it asks for
    // a sub-dialog, so (0, 0) is null because A has none, and (1, 2) is null because B has just 0
    // and 1. A first index of 2 or -1 is outside the list and gives null too.
    for (const Lookup& lookup : {Lookup{0, -1, "A"}, Lookup{0, -7, "A"}, Lookup{0, 0, nullptr}, Lookup{1, -1, "B"},
                                 Lookup{1, 0, "S"}, Lookup{1, 1, "T"}, Lookup{1, 2, nullptr}, Lookup{2, -1, nullptr},
                                 Lookup{-1, -1, nullptr}}) {
        SCOPED_TRACE(format("(%d, %d)", lookup.dialog, lookup.sub));
        DialogDesc* found = engine.GetDialog(lookup.dialog, lookup.sub);
        if (lookup.name == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            // Ends the test on a null result before its name is read.
            ASSERT_NE(found, nullptr);
            EXPECT_STREQ(found->name, lookup.name);
        }
    }
}

}  // namespace

// The page's fields: the factory (classes by type, the geometry at the GUI scale, the enable
// condition), the control events routed to their field, the shared placement and layout rules,
// and the edit-box and password fields end to end on pages read by the engine: their geometry,
// the variable while typing and after the commit, validity, the refreshes that a change asks
// for, the values longer than the first read, and Enter in a text input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/StaticText.h"
#include "gui/fields/EditBoxField.h"
#include "gui/fields/FieldFactory.h"

namespace {

using ostra_test::Answer;
using ostra_test::GuiTest;
using ostra_test::settle;
using Lines = std::vector<std::string>;

using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

// A page 500 x 400 with these fields and a Default Next, then the last page.
std::string pageWith(const std::string& fields, const std::string& head) {
    // The fields come before Next in the page, and the head is handed on apart from the pages, for
    // elements such as kTheme that belong to no single page.
    return ostra_test::describedPages("<Page w='500' h='400'>" + fields +
                                      "<Button x='400' y='360' Name='Next' Default='1'>&amp;Next</Button></Page>"
                                      "<Done Special='Finish'/>",
                                      head);
}

// One dialog background colour is enough to make the front end theme its controls; the Enter test
// proves it by the class of the label.
constexpr const char* kTheme = "<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>";

// Reads through the engine, so a test sees what other users of the variable would see. A failed
// read gives "(unreadable)", which can't be mistaken for an empty value.
std::string variableOf(Wizard& wizard, const char* name) {
    char value[2048] = {};
    if (wizard.engine.GetVariable(name, value, sizeof value) < 0) return "(unreadable)";
    return value;
}

// The index must be that of an edit box or a password field on the main dialog. The cast finds
// both, because a password field is an edit box too, as the factory test checks.
EditBoxField& editBox(Wizard& wizard, int32_t index) {
    auto* field = dynamic_cast<EditBoxField*>(wizard.frame().dialogFields[index]);
    EXPECT_NE(field, nullptr) << index;
    return *field;
}

// A field that writes the control events it hears into the test's list.
class EventField : public DialogField {
public:
    // The list is kept by reference and must outlive the field, so a test declares it first.
    // Several fields can share one list, which then also shows the order of the events.
    EventField(std::vector<std::string>& heard, int32_t index) : DialogField(8, index), heard_(heard) {}
    void onControlEvent(int32_t controlId) override {
        // Written as index and control id: field 0 hearing control 210 adds "0:210".
        heard_.push_back(std::to_string(index) + ":" + std::to_string(controlId));
    }
    // The rest does nothing, since the routing test needs only the event handler.
    void createControls(int32_t, int32_t&, int32_t&, bool) override {}
    void loadValue() override {}
    void storeValue() override {}
    void layout(int32_t&) override {}
    bool validate() override { return true; }
    void show(bool) override {}

private:
    std::vector<std::string>& heard_;
};

// Holds one wizard at a time. The reference that open() returns, and the fields and controls
// reached through it, last only until wizard_ is reset or replaced.
class FieldsTest : public GuiTest {
protected:
    // The wizard on its first page, its frame shown when asked (for the focus and real keys).
    Wizard& open(const std::string& fields, bool shown = false, const std::string& head = "") {
        wizard_ = std::make_unique<Wizard>(pageWith(fields, head));
        // Must run between construction and open(): the variables and answers set here have to be
        // in place when the page is built, as the fields read their values and conditions then.
        prepare(*wizard_);
        EXPECT_NE(wizard_->open(), nullptr);
        if (shown) {
            EXPECT_TRUE(ostra_test::showWindow(wizard_->frame()));
        }
        return *wizard_;
    }
    // Set before the page is built.
    std::function<void(Wizard&)> prepare = [](Wizard&) {};

    void TearDown() override {
        // The wizard goes before the base class tears down, so its window does not outlast the
        // fixture it was made in.
        wizard_.reset();
        GuiTest::TearDown();
    }

    std::unique_ptr<Wizard> wizard_;
};

// Calls the factory directly, on a frame whose page has no fields of its own. The frame supplies
// the page width that the automatic and negative widths are worked out from.
TEST_F(FieldsTest, TheFactoryMakesTheClassOfTheTypeAtTheScaledGeometry) {
    Wizard& wizard = open("");
    MainFrame& frame = wizard.frame();
    int pageWidth = 0;
    int pageHeight = 0;
    frame.getPageSize(&pageWidth, &pageHeight);
    ASSERT_EQ(pageWidth, 500);

    // The first group is what goes in, the second what is expected. A width of -20 ends the field
    // 20 short of the page's edge, 500 - 25 - 20 = 455, while -1 and 0 both give 459. At scale 1.5
    // the sizes 300, 20 and 30 become 450, 30 and 45. A height of -1 or 0 stays as it is.
    struct Case {
        int32_t type;
        double scale;
        int32_t w, h, alignX;
        bool made;
        int32_t width, height, alignPositionX;
    } cases[] = {
        {kFieldEditBox, 1.0, -1, -1, 0, true, 459, -1, 0},
        {kFieldEditBox, 1.0, 0, 0, 0, true, 459, 0, 0},
        {kFieldPassword, 1.0, -20, 20, 30, true, 455, 20, 30},
        {kFieldEditBox, 1.5, 300, 20, 30, true, 450, 30, 45},
        {kFieldInfo, 1.0, 300, 0, 0, false, 0, 0, 0},
        {99, 1.0, 300, 0, 0, false, 0, 0, 0},
        {kFieldNone, 1.0, 300, 0, 0, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " w " + std::to_string(c.w) + " at " + std::to_string(c.scale));
        // Set for each case, before the factory reads it. The rows after the 1.5 one bring it back
        // to 1.0.
        guiScale = c.scale;
        DialogFieldDesc desc;
        ASSERT_TRUE(desc.set("Label", "NAME", "", "", "", "", "", "", ""));
        desc.type = c.type;
        desc.style.w = c.w;
        desc.style.h = c.h;
        desc.style.alignPositionX = c.alignX;
        // The row and the next free id are passed by reference and moved on by the factory, so
        // each case starts them afresh.
        int32_t y = 65;
        int32_t nextId = 200;
        DialogField* field = createField(&frame, desc, 25, y, nextId, 3, true);
        if (!c.made) {
            // A type that makes no field must use up neither ids nor space, or the next field
            // would leave a gap.
            EXPECT_EQ(field, nullptr);
            EXPECT_EQ(nextId, 200);
            EXPECT_EQ(y, 65);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->desc.style.w, c.width);
        EXPECT_EQ(field->desc.style.h, c.height);
        EXPECT_EQ(field->desc.style.alignPositionX, c.alignPositionX);
        EXPECT_EQ(field->spacing, static_cast<int32_t>(8 * c.scale));
        EXPECT_EQ(field->index, 3);
        EXPECT_EQ(field->frame, &frame);
        EXPECT_EQ(nextId, 202) << "the text and the label";
        EXPECT_GT(y, 65);
        // The row moves on by exactly the field's height, which is where the next field starts.
        EXPECT_EQ(y, 65 + field->height);
        auto* box = dynamic_cast<EditBoxField*>(field);
        ASSERT_NE(box, nullptr);
        // This flag is what sets the two classes apart at the commit: an edit box trims its value,
        // a password keeps its blanks.
        EXPECT_EQ(box->trimValue, c.type == kFieldEditBox);
        EXPECT_EQ(dynamic_cast<PasswordField*>(field) != nullptr, c.type == kFieldPassword);
        EXPECT_EQ(box->text->HasFlag(wxTE_PASSWORD), c.type == kFieldPassword);
        // The test owns the field it asked for. The controls go first, while the field still knows
        // them, and the next case can then use the ids 200 and 201 again.
        field->destroyControls();
        delete field;
    }
    // Without a window there is nothing to make the controls on.
    DialogFieldDesc desc;
    desc.type = kFieldEditBox;
    int32_t y = 65;
    int32_t nextId = 200;
    EXPECT_EQ(createField(nullptr, desc, 25, y, nextId, 0, true), nullptr);
    EXPECT_EQ(nextId, 200);
}

// Id 210 is entered twice, for the first field and then for the second, and 212 not at all. Only
// the first match hears 210, and 212 reaches nobody.
TEST_F(FieldsTest, AControlEventReachesTheFieldOfItsFirstEntryOnly) {
    Wizard& wizard = open("");
    MainFrame& frame = wizard.frame();
    std::vector<std::string> heard;
    EventField first(heard, 0);
    EventField second(heard, 1);
    ASSERT_TRUE(frame.fieldControlTable.append(FieldControlEntry{210, &first}));
    ASSERT_TRUE(frame.fieldControlTable.append(FieldControlEntry{211, &second}));
    ASSERT_TRUE(frame.fieldControlTable.append(FieldControlEntry{210, &second}));
    for (int id : {210, 211, 212}) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        frame.onFieldControl(event);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"0:210", "1:211"}));
    // The entries point at fields local to this test, but the frame lives until TearDown, so they
    // are dropped before the fields go.
    frame.fieldControlTable.release();
}

TEST_F(FieldsTest, TheEnableConditionAndTheShowConditionOfAField) {
    // A condition that cannot be evaluated answers with a negative number. Only a plain 0 disables
    // a field, so the one with FAILS stays enabled.
    prepare = [](Wizard& wizard) { wizard.engine.answers.set("EvaluateCondition", "FAILS", Answer::of(-1)); };
    Wizard& wizard = open(
        "<Field Type='EditBox' Label='Empty'>A</Field>"
        "<Field Type='EditBox' Label='Fails' Enable='FAILS'>B</Field>"
        "<Field Type='EditBox' Label='Off' Enable='0'>C</Field>"
        "<Field Type='Password' Label='Hidden' Condition='0'>D</Field>"
        "<Field Type='EditBox' Label='After'>E</Field>");
    ASSERT_EQ(wizard.frame().dialogFields.count(), 5);
    for (int32_t i : {0, 1, 3, 4}) {
        EXPECT_TRUE(editBox(wizard, i).text->IsEnabled()) << i;
        EXPECT_TRUE(editBox(wizard, i).label->IsEnabled()) << i;
    }
    EXPECT_FALSE(editBox(wizard, 2).text->IsEnabled());
    EXPECT_FALSE(editBox(wizard, 2).label->IsEnabled());
    // Disabled, so valid however empty; the others are empty and invalid.
    EXPECT_TRUE(editBox(wizard, 2).validate());
    EXPECT_FALSE(editBox(wizard, 0).validate());

    // The hidden field: its controls hidden, itself valid, and the next row where it would be.
    EditBoxField& hidden = editBox(wizard, 3);
    EXPECT_FALSE(hidden.text->IsShown());
    EXPECT_FALSE(hidden.label->IsShown());
    EXPECT_TRUE(hidden.validate());
    // A hidden field takes up no row: the field after it stands at the same height.
    EXPECT_EQ(editBox(wizard, 4).text->GetPosition().y, hidden.text->GetPosition().y);
    // Its text events write nothing.
    wizard.engine.calls.clear();
    // SetValue sends a text event as typing does, where ChangeValue would not, so the handler does
    // run here and has to ignore the hidden field.
    hidden.text->SetValue("typed");
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{});
}

// Checks the same three fields twice, first as built and then after a refresh has laid them out,
// because the two steps start from different rows and treat a y of 0 differently.
TEST_F(FieldsTest, AnEditBoxsLabelAndTextShareTheRowAndARecordYCountsOnLayoutOnlyAboveZero) {
    Wizard& wizard = open(
        "<Field Type='EditBox' Label='Name' w='450' Tooltip='Your name'>NAME</Field>"
        "<Field Type='Password' Label='Secret' w='450' y='0' Description='Kept secret'>SECRET</Field>"
        "<Field Type='EditBox' Label='Low' w='450' y='40' VAlign='bottom'>LOW</Field>");
    MainFrame& frame = wizard.frame();
    EditBoxField& name = editBox(wizard, 0);
    EXPECT_EQ(name.spacing, 8);
    EXPECT_EQ(name.label->GetPosition().x, 25);
    // The label takes 180 of the 450. The text starts one spacing later, 25 + 180 + 8 = 213, and
    // its width leaves out two spacings, 450 - 180 - 16 = 254.
    EXPECT_EQ(name.label->GetSize().GetWidth(), 180);
    EXPECT_EQ(name.text->GetPosition(), wxPoint(213, 65));
    EXPECT_EQ(name.text->GetSize().GetWidth(), 254);
    EXPECT_EQ(name.text->GetName(), "text");
    const int textHeight = name.text->GetSize().GetHeight();
    // The label is lowered by half of what the text box is taller than a line, to line up with the
    // text: a box of 24 and a line of 16 give 4. A box lower than a line gives 0, never a negative
    // offset.
    const int offset = std::max(textHeight - frame.lineHeight, 0) / 2;
    EXPECT_EQ(name.label->GetPosition().y, 65 + offset);
    EXPECT_EQ(name.height, std::max(textHeight, name.label->GetSize().GetHeight()) + 12);
    EXPECT_EQ(name.label->GetToolTipText(), "Your name");
    // With no Tooltip given, the Description serves as the tip.
    EXPECT_EQ(editBox(wizard, 1).label->GetToolTipText(), "Kept secret");
    EXPECT_EQ(name.text->GetId(), 200);
    EXPECT_EQ(name.label->GetId(), 201);

    // Built: y 0 is the top of the page; the bottom row counts from the page's lower edge.
    EXPECT_EQ(editBox(wizard, 1).text->GetPosition().y, 0);
    // 40 up from the lower edge of a page 400 high.
    EXPECT_EQ(editBox(wizard, 2).text->GetPosition().y, 360);
    // Laid out: the rows follow from 60, and only a y above 0 is the field's own.
    EXPECT_EQ(wizard.ui.refreshDialog(0, -1, InstallerUI::kRefreshEverything, false), 0);
    EXPECT_EQ(name.text->GetPosition(), wxPoint(213, 60));
    EXPECT_EQ(name.label->GetPosition(), wxPoint(25, 60 + offset));
    // The y of 0 put this field at the top when it was built; in a layout it counts as no
    // position, so the field follows the first row.
    EXPECT_EQ(editBox(wizard, 1).text->GetPosition().y, 60 + name.height);
    EXPECT_EQ(editBox(wizard, 2).text->GetPosition().y, 360);
    EXPECT_EQ(editBox(wizard, 2).text->GetPosition().x, 213) << "x and size kept";
}

TEST_F(FieldsTest, TypedTextIsTheVariableWhileTypingAndTheCommitTrimsOnlyAnEditBox) {
    struct Case {
        const char* type;
        const char* committed;
    } cases[] = {{"EditBox", "Ann"}, {"Password", "  Ann  "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        prepare = [](Wizard& wizard) {
            // Gives the variable an empty value before the page reads it, so the box starts empty
            // and holds only what is typed.
            wizard.engine.SetVariable("NAME", "");
            wizard.engine.answers.set("GetVariableDependencies", "NAME", Answer::of(0));
        };
        Wizard& wizard = open(std::string("<Field Type='") + c.type + "' Label='Name' w='450'>NAME</Field>", true);
        EditBoxField& field = editBox(wizard, 0);
        field.text->SetFocus();
        // The keys below are real ones and go to whatever has the focus, so the test waits until
        // the frame has noticed it.
        ASSERT_TRUE(settle(2000, [&] { return wizard.frame().textInputFocused != 0; }));
        ostra_test::realType("  Ann  ");
        ASSERT_TRUE(settle(3000, [&] { return field.text->GetValue() == "  Ann  "; }));
        EXPECT_EQ(variableOf(wizard, "NAME"), "  Ann  ");
        EXPECT_EQ(field.text->HasFlag(wxTE_PASSWORD), std::string(c.type) == "Password");
        // Leaving the page commits the fields.
        EXPECT_EQ(wizard.ui.commitFields(0), 0);
        EXPECT_EQ(variableOf(wizard, "NAME"), c.committed);
        // Typing marks the control as modified, and the commit clears the mark.
        EXPECT_FALSE(field.text->IsModified());
        // Nothing the front end or the engine logged holds what was typed.
        for (const std::string& line : wizard.engine.log.lines()) EXPECT_EQ(line.find("Ann"), std::string::npos) << line;
        // Without this, open() would build the next wizard before the assignment destroyed this
        // one, and two shown windows could compete for the focus.
        wizard_.reset();
    }
}

TEST_F(FieldsTest, BlanksOnlyAreNoValueForAnEditBoxButAreOneForAPassword) {
    Wizard& wizard = open(
        "<Field Type='EditBox' Label='Name' ValidationVariable='NAME_OK'>NAME</Field>"
        "<Field Type='Password' Label='Secret' ValidationVariable='SECRET_OK'>SECRET</Field>");
    editBox(wizard, 0).text->SetValue("   ");
    editBox(wizard, 1).text->SetValue("   ");
    // Even with no refresh flags the call validates the fields, writes their validation variables
    // and sets the engine's state.
    EXPECT_EQ(wizard.ui.refreshDialog(0, -1, 0, false), 0);
    EXPECT_EQ(variableOf(wizard, "NAME_OK"), "0");
    EXPECT_EQ(variableOf(wizard, "SECRET_OK"), "1");
    // One invalid field is enough, although the password is valid.
    EXPECT_EQ(wizard.engine.GetState(), Installer::kStateFieldInvalid);
    editBox(wizard, 0).text->SetValue(" x ");
    EXPECT_EQ(wizard.ui.refreshDialog(0, -1, 0, false), 0);
    EXPECT_EQ(variableOf(wizard, "NAME_OK"), "1");
    EXPECT_NE(wizard.engine.GetState(), Installer::kStateFieldInvalid);
}

TEST_F(FieldsTest, AValueTurningEmptyOrNotRefreshesTheFieldsAndNoOtherChangeRefreshesWithoutDependants) {
    // The second field shows the fields' refresh: it goes once its condition no longer holds.
    prepare = [](Wizard& wizard) {
        wizard.engine.SetVariable("NAME", "");
        wizard.engine.answers.set("EvaluateCondition", "SHOWN", Answer::of(1));
    };
    Wizard& wizard = open(
        "<Field Type='EditBox' Label='Name'>NAME</Field>"
        "<Field Type='EditBox' Label='Other' Condition='SHOWN'>OTHER</Field>");
    // The test's premise: were some element to depend on NAME, each change could refresh for that
    // reason, and the step to "An" would prove nothing.
    ASSERT_EQ(wizard.engine.GetVariableDependencies("NAME", 0, -1), 0) << "no element uses the variable";
    EditBoxField& field = editBox(wizard, 0);
    EditBoxField& other = editBox(wizard, 1);
    EXPECT_EQ(wizard.engine.GetState(), Installer::kStateFieldInvalid);

    const Lines refreshed{"EvaluateTriggers(2, 0, -1)"};
    // With "A" the second field must also go, for it is empty and would keep the state invalid
    // while shown. With "An" the condition holds again, but no refresh comes to act on it.
    struct Step {
        const char* value;
        int32_t shown;
        bool refresh;
        bool invalid;
    } steps[] = {
        {"A", 0, true, false},   // the first character
        {"An", 1, false, false}, // no dependants: written, no refresh
        {"", 1, true, true},     // the last one deleted
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.value);
        // Set before the text changes, since the refresh evaluates the condition while SetValue is
        // still running.
        wizard.engine.answers.set("EvaluateCondition", "SHOWN", Answer::of(step.shown));
        wizard.engine.calls.clear();
        field.text->SetValue(step.value);
        EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{"SetVariable(NAME, " + std::string(step.value) + ")"});
        EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), step.refresh ? refreshed : Lines{});
        EXPECT_EQ(variableOf(wizard, "NAME"), step.value);
        // Without a refresh the second field and the state stay as the step before left them, so
        // there is nothing new to check.
        if (step.refresh) {
            EXPECT_EQ(other.text->IsShown(), step.shown != 0);
            EXPECT_EQ(wizard.engine.GetState() == Installer::kStateFieldInvalid, step.invalid);
        }
    }
}

TEST_F(FieldsTest, TheFirstReadIsCutAndALaterOneIsWhole) {
    // Longer than the 511 characters that the first read keeps. The lambda below holds it by
    // reference, which is fine because open() runs it while the string is alive.
    const std::string stored(600, 'v');
    prepare = [&](Wizard& wizard) { wizard.engine.SetVariable("LONG", stored.c_str()); };
    Wizard& wizard = open("<Field Type='EditBox' Label='Long'>LONG</Field>");
    EditBoxField& field = editBox(wizard, 0);
    EXPECT_EQ(field.text->GetValue().length(), 511u);
    wizard.engine.calls.clear();
    field.loadValue();
    EXPECT_EQ(field.text->GetValue().ToStdString(), stored);
    // Loading must not look like typing, or the value just read would be written back to the
    // variable.
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{}) << "no change event";
    EXPECT_FALSE(field.text->IsModified());
    // An unreadable variable leaves the text.
    wizard.frame().installer->SetVariable("LONG", "short");
    field.desc.variable = "NO_SUCH_VARIABLE";
    field.loadValue();
    EXPECT_EQ(field.text->GetValue().ToStdString(), stored);
}

// Enter in a one-line text input presses the page's default button, as in any desktop dialog:
// the same with a colour theme (whose Enter is also the frame's accelerator) and without.
TEST_F(FieldsTest, EnterInATextInputPressesTheDefaultButtonThemedOrNot) {
    struct Case {
        const char* name;
        const char* type;
        const char* head;
    } cases[] = {
        {"plain edit box", "EditBox", ""},
        {"plain password", "Password", ""},
        {"themed edit box", "EditBox", kTheme},
        {"themed password", "Password", kTheme},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard& wizard = open(std::string("<Field Type='") + c.type + "' Label='Name'>NAME</Field>", true, c.head);
        EditBoxField& field = editBox(wizard, 0);
        // Makes sure that the themed cases really run with themed controls and the plain ones
        // without.
        EXPECT_EQ(dynamic_cast<wxCustomStaticText*>(field.label) != nullptr, c.head[0] != '\0') << "a themed label";
        field.text->SetFocus();
        ASSERT_TRUE(settle(2000, [&] { return wxWindow::FindFocus() == field.text; }));
        // The toolkit's focus and the frame's own record of it are waited for separately, as the
        // record may follow later.
        ASSERT_TRUE(settle(2000, [&] { return wizard.frame().textInputFocused == 1; }));
        ostra_test::realType("Ann");
        ASSERT_TRUE(settle(3000, [&] { return field.text->GetValue() == "Ann"; }));
        wizard.engine.calls.clear();
        ostra_test::realKey(WXK_RETURN);
        EXPECT_TRUE(settle(3000, [&] { return wizard.engine.GetCurrentDialog() == 1; }));
        // Exactly one move: with a theme both the text input and the accelerator could answer
        // Enter, and a press counted twice would show here as a second line.
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{"ShiftDialog(1)"});
        EXPECT_EQ(variableOf(wizard, "NAME"), "Ann") << "committed as the page was left";
        wizard_.reset();
    }
}

}  // namespace

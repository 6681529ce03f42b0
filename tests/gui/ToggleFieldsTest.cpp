// The check-box and radio-buttons fields on pages read by the engine: the state
// shown from the variable at creation and on reload, what a click writes and
// refreshes, the skinned sizes, the choices' split, enable conditions,
// positions and tooltips, the empty selection, and the drawn kinds' colours
// on the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/controls/SettableControl.h"
#include "gui/controls/SpecialCheckBox.h"
#include "gui/controls/SpecialRadioButton.h"
#include "gui/controls/ToggleControl.h"
#include "gui/fields/CheckBoxField.h"
#include "gui/fields/RadioButtonsField.h"
#include "gui/fields/ToggleFieldParts.h"

namespace {

using ostra_test::Answer;
using ostra_test::GuiTest;
using ostra_test::pixelAt;
using Lines = std::vector<std::string>;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

std::string pageWith(const std::string& fields, const std::string& head) {
    return ostra_test::describedPages("<Page w='500' h='400'>" + fields +
                                          "<Button x='400' y='360' Name='Next'>&amp;Next</Button></Page>"
                                          "<Done Special='Finish'/>",
                                      head);
}

constexpr const char* kSkinnedCheck = "<UIConfiguration><CheckBoxVersion>1</CheckBoxVersion></UIConfiguration>";
constexpr const char* kSkinnedRadio =
    "<UIConfiguration><RadioButtonVersion>1</"
    "RadioButtonVersion></UIConfiguration>";

std::string variableOf(Wizard& wizard, const char* name) {
    char value[64] = {};
    if (wizard.engine.GetVariable(name, value, sizeof value) < 0) return "(unreadable)";
    return value;
}

void click(MainFrame& frame, wxEventType type, wxSettableControl* control) {
    wxCommandEvent event(type, control->getWindow()->GetId());
    frame.onFieldControl(event);
}

class ToggleFieldsTest : public GuiTest {
protected:
    Wizard& open(
        const std::string& fields, const std::string& head = "",
        const std::function<void(Wizard&)>& prepare = [](Wizard&) {}) {
        guiScale = 1.0;
        wizard_ = std::make_unique<Wizard>(pageWith(fields, head));
        prepare(*wizard_);
        EXPECT_NE(wizard_->open(), nullptr);
        return *wizard_;
    }
    CheckBoxField& checkField(int32_t index) {
        auto* field = dynamic_cast<CheckBoxField*>(wizard_->frame().dialogFields[index]);
        EXPECT_NE(field, nullptr);
        return *field;
    }
    RadioButtonsField& radioField(int32_t index) {
        auto* field = dynamic_cast<RadioButtonsField*>(wizard_->frame().dialogFields[index]);
        EXPECT_NE(field, nullptr);
        return *field;
    }
    std::vector<bool> ticks(RadioButtonsField& field) {
        std::vector<bool> out;
        for (int32_t j = 0; j < field.buttonCount; ++j)
            out.push_back(field.buttons[j]->getValue());
        return out;
    }
    void TearDown() override {
        wizard_.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<Wizard> wizard_;
};

TEST_F(ToggleFieldsTest, ACheckBoxTicksOnAFirstOneAtCreationAndOnAnythingButZeroOnReload) {
    struct Case {
        const char* value;
        bool created;
        bool loaded;
    } cases[] = {
        {"1", true, true}, {"0", false, false}, {"true", false, true}, {"yes", false, true}, {"10", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Wizard& wizard = open(
            "<Field Type='CheckBox' Label='Option' "
            "ValidationVariable='OK'>OPT</Field>",
            "", [&](Wizard& w) { w.engine.SetVariable("OPT", c.value); });
        CheckBoxField& field = checkField(0);
        ASSERT_NE(field.checkBox, nullptr);
        EXPECT_EQ(field.mainControl, field.checkBox->getWindow());
        EXPECT_EQ(field.checkBox->getWindow()->GetName(), "check");
        EXPECT_EQ(field.checkBox->getValue(), c.created);
        field.loadValue();
        EXPECT_EQ(field.checkBox->getValue(), c.loaded);
        EXPECT_EQ(variableOf(wizard, "OPT"), c.value) << "showing writes nothing";
        EXPECT_EQ(variableOf(wizard, "OK"), "1");
        field.storeValue();
        EXPECT_EQ(variableOf(wizard, "OPT"), c.loaded ? "1" : "0");
    }
}

TEST_F(ToggleFieldsTest, AClickWritesOnlyAChangeAndRefreshesOnlyWithDependants) {
    Wizard& wizard = open("<Field Type='CheckBox' Label='Option'>OPT</Field>", "",
                          [](Wizard& w) { w.engine.SetVariable("OPT", "0"); });
    CheckBoxField& field = checkField(0);
    MainFrame& frame = wizard.frame();
    const Lines refreshed{"EvaluateTriggers(2, 0, -1)"};

    // Ticked while another element already set the variable: nothing to write.
    wizard.engine.SetVariable("OPT", "1");
    wizard.engine.calls.clear();
    field.checkBox->setValue(true);
    click(frame, wxEVT_CHECKBOX, field.checkBox);
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{});

    // No element names the variable: written, no refresh, no trigger.
    field.checkBox->setValue(false);
    click(frame, wxEVT_CHECKBOX, field.checkBox);
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{"SetVariable(OPT, 0)"});
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{});

    // With dependants: refreshed, the box keeps the focus.
    wizard.engine.answers.set("GetVariableDependencies", "OPT", Answer::of(2));
    wizard.engine.calls.clear();
    field.checkBox->setValue(true);
    click(frame, wxEVT_CHECKBOX, field.checkBox);
    // The refresh stores the fields again, the same value.
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), (Lines{"SetVariable(OPT, 1)", "SetVariable(OPT, 1)"}));
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), refreshed);
    EXPECT_EQ(frame.rememberedFocus.get(), field.checkBox->getWindow());
    EXPECT_EQ(variableOf(wizard, "OPT"), "1");
}

TEST_F(ToggleFieldsTest, ASkinnedCheckBoxIsSizedByItsLabel) {
    open("<Field Type='CheckBox' Label='Option'>OPT</Field>", kSkinnedCheck);
    CheckBoxField& field = checkField(0);
    wxWindow* box = field.checkBox->getWindow();
    ASSERT_NE(dynamic_cast<wxSpecialCheckBox*>(box), nullptr);
    // A 15-pixel label is well under the box's least height: the box is 36 high
    // and its label's width plus 36 and 6 wide (100 wide: 142 x 36).
    const wxSize text = measureText(box, toggleFieldFont(field.desc, box->GetParent()), "Option");
    ASSERT_LT(text.GetHeight() + 2, 36);
    EXPECT_EQ(box->GetSize(), wxSize(36 + text.GetWidth() + 6, 36));
    EXPECT_EQ(field.height, 36 + 12);
}

// The pixels of the picture inside the rectangle that are not the ground's colour.
int inkIn(const wxImage& image, const wxRect& box, const wxColour& ground) {
    const wxRect inside = box.Intersect(wxRect(image.GetSize()));
    return inside.width * inside.height - ostra_test::countPixels(image, inside, ground);
}

// A drawn toggle shows its box or circle and its label on the page, ticked and not, whether the
// theme gives its colours or not; the colours the theme gives are the ones it shows.
TEST_F(ToggleFieldsTest, AnOwnerDrawnToggleShowsOnThePageInTheThemesColoursOrInColoursThatShow) {
    const std::string skinned =
        "<UIConfiguration><CheckBoxVersion>1</CheckBoxVersion><RadioButtonVersion>1</RadioButtonVersion>"
        "</UIConfiguration>";
    // A page and text colour only, as many themes give: the toggles' own entries unset.
    const std::string pageOnly =
        "<ColourTheme><DialogBackground>F3F0E8</DialogBackground><ActiveText>1E2630</ActiveText></ColourTheme>";
    // The ticked pad given, in a colour that no fallback has.
    const std::string padOn = "<ColourTheme><DialogBackground>F3F0E8</DialogBackground>"
                              "<CheckBoxPadOn>12A040</CheckBoxPadOn></ColourTheme>";
    const wxColour kPadOn(0x12, 0xA0, 0x40);
    struct Case {
        const char* name;
        std::string head;
        bool padGiven;
    } cases[] = {
        {"no theme", skinned, false},
        {"a theme without the toggles' colours", skinned + pageOnly, false},
        {"a theme with the ticked pad's colour", skinned + padOn, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard& wizard = open("<Field Type='CheckBox' Label='Desktop icon'>OPT</Field>"
                              "<Field Type='RadioButtons' Label='Pick' Content='I decline;I accept'>PICK</Field>",
                              c.head, [](Wizard& w) {
                                  w.engine.SetVariable("OPT", "0");
                                  w.engine.SetVariable("PICK", "0");
                                  w.applyColourTheme();
                              });
        const wxColour ground = wizard.frame().contentPanel->GetBackgroundColour();
        struct Drawn {
            const char* kind;
            wxCustomControl* control;
            const wxBitmap* faces;
            // Where the mark's shape lies, and a point of the ticked pad's fill outside the mark.
            wxRect shape;
            wxPoint pad;
        };
        auto* box = dynamic_cast<wxSpecialCheckBox*>(checkField(0).checkBox->getWindow());
        auto* radio = dynamic_cast<wxSpecialRadioButton*>(radioField(1).buttons[1]->getWindow());
        ASSERT_NE(box, nullptr);
        ASSERT_NE(radio, nullptr);
        for (const Drawn& d : {Drawn{"check box", box, box->faces, wxRect(6, 8, 20, 20), wxPoint(9, 11)},
                               Drawn{"radio button", radio, radio->faces, wxRect(7, 7, 23, 23), wxPoint(27, 18)}}) {
            SCOPED_TRACE(d.kind);
            const wxImage off = d.faces[kFaceOffNormal].ConvertToImage();
            const wxImage on = d.faces[kFaceOnNormal].ConvertToImage();
            ASSERT_TRUE(off.IsOk() && on.IsOk());
            EXPECT_GT(inkIn(off, d.shape, ground), 20) << "the empty box or ring shows";
            EXPECT_GT(inkIn(on, d.shape, ground), d.shape.width * d.shape.height / 3) << "the ticked one shows";
            EXPECT_GT(inkIn(d.faces[kFaceOffHovered].ConvertToImage(), wxRect(off.GetSize()), ground),
                      inkIn(off, wxRect(off.GetSize()), ground))
                << "the pointer shows";
            if (c.padGiven) {
                EXPECT_EQ(pixelAt(on, d.pad.x, d.pad.y), kPadOn);
            }
            const int height = d.control->creationSize.GetHeight();
            const wxRect labelRoom(height, 0, d.control->creationSize.GetWidth() - height, height);
            const wxImage painted =
                ostra_test::drawnImage(d.control->creationSize, [&](wxDC& dc) { d.control->draw(dc); });
            EXPECT_GT(inkIn(painted, labelRoom, ground), 20) << "the label shows";
        }
    }
}

TEST(RadioChoices, EmptyPiecesCountButATrailingSeparatorOpensNone) {
    EXPECT_EQ(splitChoices("A;;C"), (std::vector<std::string>{"A", "", "C"}));
    EXPECT_EQ(splitChoices(";B;"), (std::vector<std::string>{"", "B"}));
    EXPECT_EQ(splitChoices(""), std::vector<std::string>{});
}

TEST_F(ToggleFieldsTest, TheStoredIndexIsTickedOrTheFirstChoiceIsWrittenInItsPlace) {
    struct Case {
        const char* value;
        std::vector<bool> ticked;
        const char* after;
    } cases[] = {{"1", {false, true, false}, "1"}, {"7", {true, false, false}, "0"}, {"x", {true, false, false}, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Wizard& wizard =
            open("<Field Type='RadioButtons' Label='Pick' Content='A;B;C'>PICK</Field>", "", [&](Wizard& w) {
                w.engine.SetVariable("PICK", c.value);
                w.engine.answers.set("GetVariableDependencies", "PICK", Answer::of(2));
            });
        RadioButtonsField& field = radioField(0);
        EXPECT_EQ(field.buttonCount, 3);
        EXPECT_EQ(ticks(field), c.ticked);
        EXPECT_EQ(variableOf(wizard, "PICK"), c.after);
        const bool rewritten = std::string(c.after) != c.value;
        const Lines triggers = wizard.engine.calls.of("EvaluateTriggers");
        EXPECT_EQ(std::count(triggers.begin(), triggers.end(), "EvaluateTriggers(2, 0, -1)"), rewritten ? 1 : 0)
            << "its dependants";
    }
}

TEST_F(ToggleFieldsTest, AllowEmptyShowsNoChoiceAndWritesNothingUntilAClick) {
    Wizard& wizard = open(
        "<Field Type='RadioButtons' Label='Pick' Content='A;;C' "
        "Style='HORIZONTAL;Allow_Empty'>PICK</Field>",
        "", [](Wizard& w) { w.engine.SetVariable("PICK", ""); });
    RadioButtonsField& field = radioField(0);
    EXPECT_TRUE(field.horizontal);
    EXPECT_TRUE(field.allowEmpty);
    EXPECT_EQ(ticks(field), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(variableOf(wizard, "PICK"), "");
    field.storeValue();
    EXPECT_EQ(variableOf(wizard, "PICK"), "") << "none ticked: nothing stored";
    static_cast<wxRadioButton*>(field.buttons[2]->getWindow())->SetValue(true);
    click(wizard.frame(), wxEVT_RADIOBUTTON, field.buttons[2]);
    EXPECT_EQ(variableOf(wizard, "PICK"), "2") << "the empty piece counts";
    EXPECT_EQ(ticks(field), (std::vector<bool>{false, false, true}));
}

TEST_F(ToggleFieldsTest, TheLastOrientationWins) {
    open(
        "<Field Type='RadioButtons' Label='Pick' Content='A;B' "
        "Style='horizontal;vertical'>PICK</Field>");
    EXPECT_FALSE(radioField(0).horizontal);
    EXPECT_FALSE(radioField(0).allowEmpty);
}

TEST_F(ToggleFieldsTest, EnableConditionsGovernTheirButtonsInOrderOfTheNonEmptyPieces) {
    Wizard& wizard = open(
        "<Field Type='RadioButtons' Label='Pick' Content='A;B;C' "
        "Enable='ON||OFF'>PICK</Field>"
        "<Field Type='RadioButtons' Label='Two' Content='A;B;C' "
        "Enable='OFF|ON'>TWO</Field>",
        "", [](Wizard& w) {
            w.engine.answers.set("EvaluateCondition", "ON", Answer::of(1));
            w.engine.answers.set("EvaluateCondition", "OFF", Answer::of(0));
            w.engine.SetVariable("PICK", "0");
            w.engine.SetVariable("TWO", "0");
        });
    RadioButtonsField& first = radioField(0);
    EXPECT_TRUE(first.buttonEnabled[0]);
    EXPECT_FALSE(first.buttonEnabled[1]) << "the piece after the empty one";
    EXPECT_TRUE(first.buttonEnabled[2]) << "no piece: kept";
    EXPECT_FALSE(first.buttons[1]->getWindow()->IsEnabled());
    RadioButtonsField& second = radioField(1);
    // Stored 0 is disabled: the first enabled is ticked and written at creation.
    EXPECT_EQ(ticks(second), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(variableOf(wizard, "TWO"), "1");
    // On reload a disabled stored index gives way to the next enabled one,
    // nothing written.
    wizard.engine.SetVariable("PICK", "1");
    wizard.engine.calls.clear();
    first.loadValue();
    EXPECT_EQ(ticks(first), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
}

TEST_F(ToggleFieldsTest, HorizontalButtonsShareTheWidthsLastTwoThirds) {
    for (bool skinned : {true, false}) {
        SCOPED_TRACE(skinned ? "owner-drawn" : "native");
        open(
            "<Field Type='RadioButtons' Label='Pick' Content='A;B;C' "
            "Description='one;two' Style='horizontal' "
            "w='450'>PICK</Field>",
            skinned ? kSkinnedRadio : "");
        RadioButtonsField& field = radioField(0);
        const int offset = skinned ? 0 : 8;
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(field.buttons[j]->getWindow()->GetPosition().x, 175 + 100 * j + offset) << j;
        wxToolTip* tip = field.buttons[1]->getWindow()->GetToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetTip(), "two");
        EXPECT_EQ(field.buttons[2]->getWindow()->GetToolTip(), nullptr);
    }
}

TEST_F(ToggleFieldsTest, MoreThanTwentyChoicesMakeTwentyButtons) {
    std::string content = "c0";
    for (int i = 1; i < 21; ++i)
        content += ";c" + std::to_string(i);
    Wizard& wizard = open("<Field Type='RadioButtons' Label='Pick' Content='" + content + "'>PICK</Field>", "",
                          [](Wizard& w) { w.engine.SetVariable("PICK", "19"); });
    RadioButtonsField& field = radioField(0);
    EXPECT_EQ(field.buttonCount, 20);
    EXPECT_TRUE(field.buttons[19]->getValue());
    EXPECT_EQ(variableOf(wizard, "PICK"), "19");
}

TEST_F(ToggleFieldsTest, ARealClickOnAButtonOfAnEmptyGroupWritesItsIndex) {
    constexpr const char* kTheme = "<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>";
    for (const char* head : {"", kTheme}) {
        SCOPED_TRACE(head[0] == '\0' ? "native" : "themed");
        Wizard& wizard =
            open("<Field Type='RadioButtons' Label='Pick' Content='A;B;C' Style='allow_empty'>PICK</Field>", head,
                 [](Wizard& w) {
                     w.engine.SetVariable("PICK", "");
                     w.engine.answers.set("GetVariableDependencies", "PICK", Answer::of(2));
                 });
        RadioButtonsField& field = radioField(0);
        ASSERT_TRUE(ostra_test::showWindow(wizard.frame()));
        ostra_test::settle(100);
        EXPECT_EQ(ticks(field), (std::vector<bool>{false, false, false})) << "shown, still none";
        wizard.engine.calls.clear();
        ostra_test::realClick(*field.buttons[1]->getWindow());
        EXPECT_TRUE(ostra_test::settle(2000, [&] { return variableOf(wizard, "PICK") == "1"; }));
        ostra_test::settle(100);
        EXPECT_EQ(ticks(field), (std::vector<bool>{false, true, false}));
        // The click is the first to write (a refresh on the window's activation, which comes at
        // its own time, stores nothing while no button is ticked), and it refreshes the fields.
        const Lines writes = wizard.engine.calls.of("SetVariable");
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.front(), "SetVariable(PICK, 1)");
        const Lines triggers = wizard.engine.calls.of("EvaluateTriggers");
        EXPECT_GE(std::count(triggers.begin(), triggers.end(), "EvaluateTriggers(2, 0, -1)"), 1);
    }
}

TEST_F(ToggleFieldsTest, AClickOnAnOwnerDrawnButtonClearsTheOthers) {
    Wizard& wizard = open("<Field Type='RadioButtons' Label='Pick' Content='A;B;C'>PICK</Field>", kSkinnedRadio,
                          [](Wizard& w) { w.engine.SetVariable("PICK", "0"); });
    RadioButtonsField& field = radioField(0);
    EXPECT_EQ(ticks(field), (std::vector<bool>{true, false, false}));
    click(wizard.frame(), wxEVT_RADIOBUTTON, field.buttons[2]);
    EXPECT_EQ(ticks(field), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(variableOf(wizard, "PICK"), "2");
    // At the least height, made odd.
    EXPECT_EQ(field.buttons[0]->getWindow()->GetSize().GetHeight(), 37);
}

TEST_F(ToggleFieldsTest, VerticalButtonsFollowTheLabelOnLayoutAndTheFieldStateGovernsThem) {
    Wizard& wizard = open(
        "<Field Type='RadioButtons' Label='Pick' Content='A;B;C' Enable='1|0'>PICK</Field>"
        "<Field Type='RadioButtons' Label='Gone' Content='A;B' Condition='0'>GONE</Field>",
        "", [](Wizard& w) {
            w.engine.answers.set("EvaluateCondition", "0", Answer::of(0));
            w.engine.SetVariable("PICK", "0");
            w.engine.SetVariable("GONE", "1");
        });
    RadioButtonsField& field = radioField(0);
    int32_t y = 100;
    field.layout(y);
    EXPECT_EQ(y, 100 + field.height);
    EXPECT_EQ(field.label->GetPosition().y, 108);
    int32_t next = 100 + 16 + field.label->GetSize().GetHeight();
    for (int32_t j = 0; j < 3; ++j) {
        wxWindow* button = field.buttons[j]->getWindow();
        EXPECT_EQ(button->GetPosition().y, next) << j;
        EXPECT_EQ(button->GetPosition().x, 25 + 8) << j;
        next += button->GetSize().GetHeight() + 8;
    }
    EXPECT_EQ(field.height, next + 8 - 100) << "rowEnd (below the last gap) + spacing - y";
    field.setEnabled(false);
    EXPECT_FALSE(field.label->IsEnabled());
    EXPECT_FALSE(field.buttons[0]->getWindow()->IsEnabled());
    field.setEnabled(true);
    EXPECT_TRUE(field.label->IsEnabled());
    EXPECT_TRUE(field.buttons[0]->getWindow()->IsEnabled());
    EXPECT_FALSE(field.buttons[1]->getWindow()->IsEnabled()) << "its own condition still holds it";

    RadioButtonsField& gone = radioField(1);
    EXPECT_FALSE(gone.buttons[0]->getWindow()->IsShown());
    EXPECT_FALSE(gone.label->IsShown());
    wizard.engine.calls.clear();
    gone.storeValue();
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{}) << "a hidden field stores nothing";
}

TEST_F(ToggleFieldsTest, ACheckBoxKeepsItsXAndSizeOnLayoutAndAHiddenOneStoresNothing) {
    Wizard& wizard = open(
        "<Field Type='CheckBox' Label='Option' Tooltip='tip'>OPT</Field>"
        "<Field Type='CheckBox' Label='Gone' Condition='0'>GONE</Field>",
        "", [](Wizard& w) {
            w.engine.answers.set("EvaluateCondition", "0", Answer::of(0));
            w.engine.SetVariable("GONE", "1");
        });
    CheckBoxField& field = checkField(0);
    wxWindow* box = field.checkBox->getWindow();
    const wxRect before = box->GetRect();
    int32_t y = 150;
    field.layout(y);
    EXPECT_EQ(box->GetRect(), wxRect(before.x, 150, before.width, before.height));
    EXPECT_EQ(y, 150 + field.height);
    ASSERT_NE(box->GetToolTip(), nullptr);
    EXPECT_EQ(box->GetToolTip()->GetTip(), "tip");

    CheckBoxField& gone = checkField(1);
    EXPECT_FALSE(gone.checkBox->getWindow()->IsShown());
    wizard.engine.calls.clear();
    gone.storeValue();
    gone.loadValue();
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
    EXPECT_TRUE(gone.checkBox->getValue()) << "shown from the variable at creation all the same";
}

// A licence's page, as a new maker writes it: the fields, Cancel first, and a Next that only an
// accepted licence enables.
std::string licencePage(const std::string& fields, const std::string& head, const char* nextCondition) {
    return ostra_test::describedPages("<Page w='500' h='400'>" + fields +
                                          "<Button x='20' y='360' Name='Cancel'>&amp;Cancel</Button>"
                                          "<Button x='400' y='360' Name='Next' EnableCondition='" +
                                          nextCondition + "'>&amp;Next</Button></Page><Done Special='Finish'/>",
                                      head);
}

wxWindow* buttonLabelled(MainFrame& frame, const char* label) {
    for (const ButtonEntry& button : frame.dialogButtons)
        if (std::string(button.label) == label) return button.window;
    return nullptr;
}

std::string nameOf(const wxWindow* window) {
    if (window == nullptr) return "none";
    return wxString(window->GetClassInfo()->GetClassName()).ToStdString() + " \"" + window->GetLabel().ToStdString() + "\"";
}

// The page starts at its first field that can take the keyboard focus, where a person answers
// first; without one at its default button; never at Cancel, where Space would ask to leave.
TEST_F(ToggleFieldsTest, APageStartsAtItsFirstFieldElseAtItsDefaultButtonNeverAtCancel) {
    const char* const kCheck = "<Field Type='CheckBox' Label='I accept the licence agreement'>ACCEPT</Field>";
    const char* const kRadio = "<Field Type='RadioButtons' Label='The licence' Content='I decline;I accept'>ACCEPT</Field>";
    struct Case {
        const char* name;
        std::string fields;
        const char* head;
        const char* nextCondition;
        const char* accepted;
        // The field whose focus window takes the focus, -1 a button, -2 the page's list.
        int32_t field;
        const char* button;
    } cases[] = {
        {"a check box, Next disabled", kCheck, "", "[ACCEPT]==1", "0", 0, nullptr},
        {"an owner-drawn check box", kCheck, kSkinnedCheck, "[ACCEPT]==1", "0", 0, nullptr},
        {"radio buttons: the chosen one", kRadio, "", "[ACCEPT]==1", "1", 0, nullptr},
        {"owner-drawn radio buttons: the chosen one", kRadio, kSkinnedRadio, "[ACCEPT]==1", "0", 0, nullptr},
        {"a disabled field and a hidden one are passed over",
         std::string("<Field Type='EditBox' Label='Name' Enable='0'>NAME</Field>"
                     "<Field Type='EditBox' Label='Key' Condition='0'>KEY</Field>") +
             kCheck,
         "", "[ACCEPT]==1", "0", 2, nullptr},
        {"a field that shows only, then an edit box",
         "<Field Type='InstallParameter' Content='EditBox' Label='Name'>NAME</Field>"
         "<Field Type='EditBox' Label='Name'>NAME</Field>", "",
         "1", "0", 1, nullptr},
        {"no field: Next", "", "", "1", "0", -1, "&Next"},
        {"no field and Next disabled: the list, not Cancel", "<List Name='Destfilelist' x='20' y='20' w='300' h='100'/>",
         "", "[ACCEPT]==1", "0", -2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiScale = 1.0;
        wizard_ = std::make_unique<Wizard>(licencePage(c.fields, c.head, c.nextCondition));
        wizard_->engine.SetVariable("ACCEPT", c.accepted);
        MainFrame* main = wizard_->open();
        ASSERT_NE(main, nullptr);
        // As the start of the wizard shows it.
        wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, MainFrame::kShowCommand));
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return main->IsShownOnScreen() && main->IsActive(); }));
        wxWindow* expected = nullptr;
        if (c.field >= 0) {
            expected = main->dialogFields[c.field]->focusWindow();
        } else if (c.button != nullptr) {
            expected = buttonLabelled(*main, c.button);
        } else {
            for (const ControlEntry& control : main->dialogControls)
                if (control.window != nullptr) expected = control.window;
        }
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(ostra_test::settle(5000, [&] { return wxWindow::FindFocus() == expected; }))
            << nameOf(wxWindow::FindFocus()) << " has it, not " << nameOf(expected);
        if (std::string(c.accepted) == "1") {
            EXPECT_EQ(expected->GetLabel(), "I accept");
        }
        EXPECT_NE(wxWindow::FindFocus(), buttonLabelled(*main, "&Cancel"));
        EXPECT_EQ(main->defaultButtonId, main->dialogButtons[1].id) << "Next is the default button";
        wizard_.reset();
    }
}

// On a check box or a radio button Enter presses the default button (here Next, enabled once the
// licence is accepted), as in a text input; Space toggles. The keys are a person's, in order: an
// Enter that toggled would be undone by the Space after it.
TEST_F(ToggleFieldsTest, EnterOnACheckBoxOrARadioButtonPressesTheDefaultButtonAndSpaceToggles) {
    struct Case {
        const char* name;
        const char* field;
        const char* head;
        int32_t toggled;  // the button Space is pressed on, radio buttons only
    } cases[] = {
        {"check box", "<Field Type='CheckBox' Label='I accept the licence agreement'>ACCEPT</Field>", "", -1},
        {"owner-drawn check box", "<Field Type='CheckBox' Label='I accept the licence agreement'>ACCEPT</Field>",
         kSkinnedCheck, -1},
        {"radio buttons", "<Field Type='RadioButtons' Label='The licence' Content='I decline;I accept'>ACCEPT</Field>",
         "", 1},
        {"owner-drawn radio buttons",
         "<Field Type='RadioButtons' Label='The licence' Content='I decline;I accept'>ACCEPT</Field>", kSkinnedRadio,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiScale = 1.0;
        wizard_ = std::make_unique<Wizard>(licencePage(c.field, c.head, "[ACCEPT]==1"));
        wizard_->engine.SetVariable("ACCEPT", "0");
        Wizard& wizard = *wizard_;
        MainFrame* main = wizard.open();
        ASSERT_NE(main, nullptr);
        wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, MainFrame::kShowCommand));
        wxWindow* first = main->dialogFields[0]->focusWindow();
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return main->IsActive() && wxWindow::FindFocus() == first; }))
            << nameOf(wxWindow::FindFocus());
        wxWindow* next = buttonLabelled(*main, "&Next");
        ASSERT_FALSE(next->IsEnabled());
        wizard.engine.calls.clear();
        // Next is disabled: Enter does nothing, and toggles nothing either.
        ostra_test::realKey(WXK_RETURN);
        if (c.toggled >= 0) {
            auto& radio = dynamic_cast<RadioButtonsField&>(*main->dialogFields[0]);
            radio.buttons[c.toggled]->getWindow()->SetFocus();
            ASSERT_TRUE(ostra_test::settle(5000, [&] { return wxWindow::FindFocus() == radio.buttons[c.toggled]->getWindow(); }));
        }
        ostra_test::realKey(WXK_SPACE);
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return variableOf(wizard, "ACCEPT") == "1" && next->IsEnabled(); }))
            << variableOf(wizard, "ACCEPT");
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{});
        ostra_test::realKey(WXK_RETURN);
        EXPECT_TRUE(ostra_test::settle(5000, [&] { return wizard.engine.GetCurrentDialog() == 1; }));
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{"ShiftDialog(1)"});
        EXPECT_EQ(variableOf(wizard, "ACCEPT"), "1") << "Enter toggled nothing";
        wizard_.reset();
    }
}

}  // namespace

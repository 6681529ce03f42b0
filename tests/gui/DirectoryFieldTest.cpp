// The directory fields on pages read by the engine: the path normalised on its way between the
// text and the variable, at every change and on commit; the lengths a typed and a chosen path are
// cut to; the refresh when the path turns empty; the geometry of the plain and the skinned look;
// the skinned look's colours by pointer and focus, with its text and label kept readable; the
// browse button visible in every state where the theme leaves its colours unset; and the
// folder chooser, which starts at the native folder of the text's path (its nearest existing
// parent while it is still to be made) and hands back an engine path, also when the page goes
// away while it is open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>

#include "common/ScopedMachineRoot.h"
#include "gui/DesktopCalls.h"
#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/StaticText.h"
#include "gui/controls/TitleBarButtons.h"
#include "gui/fields/DirectoryField.h"
#include "gui/fields/FieldFactory.h"
#include "gui/fields/ToggleFieldParts.h"
#include "model/theme/ColourTheme.h"

namespace {

using ostra_test::Answer;
using ostra_test::settle;
using Lines = std::vector<std::string>;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

constexpr const char* kSkinned = "<UIConfiguration><DirectoryFieldVersion>1</DirectoryFieldVersion></UIConfiguration>";
// Every colour the fields take from the theme, each its own.
constexpr const char* kTheme =
    "<ColourTheme><DialogBackground>F0F0F0</DialogBackground>"
    "<ButtonsBackground>100000</ButtonsBackground><ActiveButtonsBackground>200000</ActiveButtonsBackground>"
    "<ActiveButtonsText>300000</ActiveButtonsText><ActiveText>400000</ActiveText>"
    "<InactiveText>500000</InactiveText><DefaultButtonBackground>600000</DefaultButtonBackground>"
    "<DefaultButtonText>700000</DefaultButtonText>"
    "<DefaultActiveButtonBackground>800000</DefaultActiveButtonBackground>"
    "<DefaultActiveButtonText>900000</DefaultActiveButtonText></ColourTheme>";

// A page 500 x 400 with these fields and a Next button, a second page and the last.
std::string pagesWith(const std::string& fields, const std::string& head) {
    return ostra_test::describedPages("<Page w='500' h='400'>" + fields +
                                          "<Button x='400' y='360' Name='Next' Default='1'>&amp;Next</Button></Page>"
                                          "<Page w='500' h='400'><Field Type='EditBox' Label='Name'>NAME</Field>"
                                          "<Button x='400' y='360' Name='Next'>&amp;Next</Button></Page>"
                                          "<Done Special='Finish'/>",
                                      head);
}

std::string variableOf(Wizard& wizard, const char* name) {
    char value[2048] = {};
    if (wizard.engine.GetVariable(name, value, sizeof value) < 0) return "(unreadable)";
    return value;
}

// The lengths of the values written into the variable, in order.
std::vector<size_t> writtenLengths(Wizard& wizard, const std::string& name) {
    const std::string head = "SetVariable(" + name + ", ";
    std::vector<size_t> lengths;
    for (const std::string& line : wizard.engine.calls.of("SetVariable")) {
        if (line.compare(0, head.size(), head) == 0) lengths.push_back(line.size() - head.size() - 1);
    }
    return lengths;
}

// A colour word of its own for each index.
uint32_t themeWordOf(int32_t index) { return ostra_test::themeWord(16 * static_cast<unsigned>(index), 40, 80); }

wxColour theme(Wizard& wizard, int32_t index) { return opaqueColour(wizard.engine.GetThemeColour(index)); }

class DirectoryFieldTest : public ostra_test::WizardTest {
protected:
    Wizard& open(
        const std::string& fields, const std::string& head = "", bool shown = false,
        const std::function<void(Wizard&)>& prepare = [](Wizard&) {}) {
        guiScale = 1.0;
        wizard_ = std::make_unique<Wizard>(pagesWith(fields, head));
        prepare(*wizard_);
        EXPECT_NE(wizard_->open(), nullptr);
        if (shown) {
            EXPECT_TRUE(ostra_test::showWindow(wizard_->frame()));
        }
        return *wizard_;
    }
    DirectoryField& field(int32_t index = 0) {
        auto* found = dynamic_cast<DirectoryField*>(wizard_->frame().dialogFields[index]);
        EXPECT_NE(found, nullptr) << index;
        return *found;
    }
    // The browse button's click as the main window routes it.
    void browse(DirectoryField& target) {
        wxCommandEvent event(wxEVT_BUTTON, target.browseButton->GetId());
        wizard_->frame().onFieldControl(event);
    }

    void TearDown() override {
        wizard_.reset();
        WizardTest::TearDown();
    }

    std::unique_ptr<Wizard> wizard_;
};

TEST_F(DirectoryFieldTest, ATypedPathIsWrittenNormalisedAtOnceAndAgainOnCommit) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder' w='450'>DIR</Field>", "", true,
                          [](Wizard& w) { w.engine.SetVariable("DIR", ""); });
    DirectoryField& dir = field();
    dir.text->SetFocus();
    ASSERT_TRUE(settle(2000, [&] { return wizard.frame().textInputFocused != 0; }));
    EXPECT_TRUE(dir.focused);
    ostra_test::realType("C:/Program Files//App/ ");
    ASSERT_TRUE(settle(3000, [&] { return dir.text->GetValue() == "C:/Program Files//App/ "; }));
    EXPECT_EQ(variableOf(wizard, "DIR"), "C:\\Program Files\\App\\");
    // The commit writes the typed text again, normalised, and clears the mark.
    ASSERT_TRUE(dir.text->IsModified());
    wizard.engine.SetVariable("DIR", "elsewhere");
    dir.storeValue();
    EXPECT_EQ(variableOf(wizard, "DIR"), "C:\\Program Files\\App\\");
    EXPECT_FALSE(dir.text->IsModified());
    // Not modified since: nothing written.
    wizard.engine.calls.clear();
    dir.storeValue();
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
}

TEST_F(DirectoryFieldTest, ClearingThePathRefreshesThePageEvenWithoutDependants) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder' ValidationVariable='DIR_OK'>DIR</Field>", "", false,
                          [](Wizard& w) { w.engine.SetVariable("DIR", "C:/App"); });
    ASSERT_EQ(wizard.engine.GetVariableDependencies("DIR", 0, -1), 0) << "no element names the variable";
    DirectoryField& dir = field();
    EXPECT_EQ(dir.text->GetValue(), "C:\\App") << "shown normalised";
    EXPECT_TRUE(dir.validate());
    wizard.engine.calls.clear();
    dir.text->SetValue("");
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), (Lines{"SetVariable(DIR, )", "SetVariable(DIR_OK, 0)"}));
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{"EvaluateTriggers(2, 0, -1)"});
    EXPECT_EQ(wizard.engine.GetState(), Installer::kStateFieldInvalid);
    EXPECT_EQ(variableOf(wizard, "DIR_OK"), "0");
    // Blanks and separators that normalise to nothing are no path either; a change that keeps the
    // emptiness asks for no refresh.
    wizard.engine.calls.clear();
    dir.text->SetValue("   ");
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{});
    EXPECT_FALSE(dir.validate());
    dir.text->SetValue("D:\\");
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{"EvaluateTriggers(2, 0, -1)"});
    EXPECT_EQ(variableOf(wizard, "DIR_OK"), "1");
    EXPECT_NE(wizard.engine.GetState(), Installer::kStateFieldInvalid);
}

TEST_F(DirectoryFieldTest, TypedAndChosenPathsAreCutToTheirBuffersOnWholeCharacters) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder'>DIR</Field>", "", false,
                          [](Wizard& w) { w.engine.SetVariable("DIR", "C:\\App"); });
    DirectoryField& dir = field();
    const std::string euro = "\xE2\x82\xAC";
    std::string euros = "C:\\";
    while (euros.size() < 600) euros += euro;

    struct Typed {
        std::string text;
        size_t stored;
    } typed[] = {
        {"C:\\" + std::string(597, 'a'), 511},
        // 511 bytes end inside the 170th euro sign, which goes whole.
        {euros, 3 + 169 * 3},
    };
    for (const Typed& c : typed) {
        SCOPED_TRACE(c.text.size());
        wizard.engine.calls.clear();
        dir.text->SetValue(wxString::FromUTF8(c.text));
        EXPECT_EQ(writtenLengths(wizard, "DIR"), std::vector<size_t>{c.stored});
        EXPECT_EQ(variableOf(wizard, "DIR"), c.text.substr(0, c.stored));
        // What was stored reads back whole.
        dir.loadValue();
        EXPECT_EQ(std::string(dir.inputValue().ToUTF8().data()), c.text.substr(0, c.stored));
    }

    struct Chosen {
        size_t length;
        size_t first;
    } chosen[] = {{1500, 1500}, {1600, 1559}};
    for (const Chosen& c : chosen) {
        SCOPED_TRACE(c.length);
        // Folders of 99 letters each, each name short enough for the machine.
        std::string path = "D:";
        while (path.size() < c.length) path += "\\" + std::string(99, 'b');
        path.resize(c.length);
        desktop.chosenDirectory = path;
        wizard.engine.calls.clear();
        browse(dir);
        EXPECT_EQ(writtenLengths(wizard, "DIR"), (std::vector<size_t>{c.first, 511}));
        EXPECT_EQ(variableOf(wizard, "DIR"), path.substr(0, 511));
        EXPECT_EQ(dir.inputValue().length(), c.first);
    }
}

TEST_F(DirectoryFieldTest, LoadingShowsTheVariableNormalisedUnlessItIsBeingWrittenOrUnreadable) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder'>DIR</Field>", "", false,
                          [](Wizard& w) { w.engine.SetVariable("DIR", std::string(600, 'v').c_str()); });
    DirectoryField& dir = field();
    EXPECT_EQ(dir.inputValue().length(), 511u) << "the first read is cut";
    wizard.engine.SetVariable("DIR", " D:/x//y ");
    wizard.engine.calls.clear();
    dir.updatingVariable = true;
    dir.loadValue();
    EXPECT_EQ(dir.inputValue().length(), 511u);
    dir.updatingVariable = false;
    dir.loadValue();
    EXPECT_EQ(dir.text->GetValue(), "D:\\x\\y");
    EXPECT_FALSE(dir.text->IsModified());
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{}) << "no change event";
    dir.desc.variable = "NO_SUCH_VARIABLE";
    dir.loadValue();
    EXPECT_EQ(dir.text->GetValue(), "D:\\x\\y");
}

TEST_F(DirectoryFieldTest, AHiddenOrDisabledFieldIsValidAndAHiddenOneWritesNothing) {
    Wizard& wizard = open(
        "<Field Type='Directory' Label='Hidden' Condition='0'>DIR</Field>"
        "<Field Type='Directory' Label='Off' Enable='0'>OFF</Field>",
        "", false, [](Wizard& w) { w.engine.SetVariable("DIR", ""); });
    DirectoryField& hidden = field(0);
    EXPECT_FALSE(hidden.text->IsShown());
    EXPECT_FALSE(hidden.label->IsShown());
    EXPECT_FALSE(hidden.browseButton->IsShown());
    EXPECT_TRUE(hidden.validate());
    wizard.engine.calls.clear();
    hidden.text->SetValue("C:\\typed");
    hidden.text->MarkDirty();
    hidden.storeValue();
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
    EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"), Lines{});
    // A hidden field takes no room: the next one stands where it would.
    DirectoryField& off = field(1);
    EXPECT_EQ(off.text->GetPosition().y, hidden.text->GetPosition().y);
    EXPECT_TRUE(off.validate());
    EXPECT_FALSE(off.text->IsEnabled());
    EXPECT_FALSE(off.label->IsEnabled());
    EXPECT_FALSE(off.browseButton->IsEnabled());
    off.setEnabled(true);
    EXPECT_TRUE(off.browseButton->IsEnabled());
    EXPECT_FALSE(off.validate()) << "enabled and empty";
}

TEST_F(DirectoryFieldTest, ThePlainLookSharesTheRowBetweenLabelTextAndButton) {
    struct Case {
        const char* head;
        const char* align;
        int32_t textX, textWidth;
        bool themed;
    } cases[] = {
        {"", "", 183, 254, false},
        {"", " AlignPositionX='200'", 200, 237, false},
        {kTheme, "", 183, 254, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.align) + (c.themed ? " themed" : ""));
        Wizard& wizard =
            open(std::string("<Field Type='Directory' Label='Folder' w='450' Tooltip='Where it goes'") + c.align +
                     ">DIR</Field><Field Type='EditBox' Label='After'>AFTER</Field>",
                 c.head);
        DirectoryField& dir = field();
        EXPECT_EQ(dynamic_cast<SpecialDirectoryField*>(&dir), nullptr);
        EXPECT_EQ(dir.spacing, 8);
        const int textHeight = dir.text->GetSize().GetHeight();
        const int32_t offset = std::max(textHeight - wizard.frame().lineHeight, 0) / 2;
        EXPECT_GT(offset, 0);
        EXPECT_EQ(dir.label->GetPosition(), wxPoint(25, 65 + offset));
        EXPECT_EQ(dir.label->GetSize().GetWidth(), 150);
        EXPECT_EQ(dir.label->GetToolTipText(), "Where it goes");
        EXPECT_EQ(dir.text->GetPosition(), wxPoint(c.textX, 65));
        EXPECT_EQ(dir.text->GetSize().GetWidth(), c.textWidth);
        EXPECT_EQ(dir.text->GetName(), "text");
        EXPECT_EQ(dir.browseButton->GetPosition(), wxPoint(445, 65));
        EXPECT_EQ(dir.browseButton->GetSize(), wxSize(30, textHeight));
        EXPECT_EQ(dir.height, std::max(textHeight, dir.label->GetSize().GetHeight()) + 12);
        EXPECT_EQ(dir.text->GetId(), 200);
        EXPECT_EQ(dir.label->GetId(), 201);
        EXPECT_EQ(dir.browseButton->GetId(), 202);
        ASSERT_EQ(wizard.frame().fieldControlTable.count(), 1);
        EXPECT_EQ(wizard.frame().fieldControlTable[0].controlId, 202);

        auto* drawn = dynamic_cast<wxDialogButton*>(dir.browseButton);
        EXPECT_EQ(drawn != nullptr, c.themed);
        EXPECT_EQ(dynamic_cast<wxCustomStaticText*>(dir.label) != nullptr, c.themed);
        if (drawn != nullptr) {
            EXPECT_EQ(drawn->label, "...");
            EXPECT_TRUE(drawn->HasFlag(wxTAB_TRAVERSAL));
            EXPECT_EQ(drawn->extraFlags, 0);
            EXPECT_EQ(drawn->normalColours[0], theme(wizard, ColourTheme::kButtonsBackground));
            EXPECT_EQ(drawn->normalColours[1], theme(wizard, ColourTheme::kInactiveText));
            EXPECT_EQ(drawn->hoverColours[0], theme(wizard, ColourTheme::kActiveButtonsBackground));
            EXPECT_EQ(drawn->hoverColours[1], theme(wizard, ColourTheme::kActiveButtonsText));
        } else {
            auto* native = dynamic_cast<wxButton*>(dir.browseButton);
            ASSERT_NE(native, nullptr);
            EXPECT_EQ(native->GetLabel(), "...");
            EXPECT_EQ(native->GetName(), "button");
            // Its dots fit in its width.
            EXPECT_LE(native->GetBestSize().GetWidth(), 30);
        }

        // Laid out from the fields' top: text and button on the row, the label centred on it.
        EXPECT_EQ(wizard.ui.refreshDialog(0, -1, InstallerUI::kRefreshEverything, false), 0);
        EXPECT_EQ(dir.text->GetPosition(), wxPoint(c.textX, 60));
        EXPECT_EQ(dir.browseButton->GetPosition(), wxPoint(445, 60));
        EXPECT_EQ(dir.label->GetPosition(), wxPoint(25, 60 + offset));
        EXPECT_TRUE(dir.label->IsShown() && dir.text->IsShown() && dir.browseButton->IsShown());
        wizard_.reset();
    }
}

TEST_F(DirectoryFieldTest, WithAThemeTheRecordsColoursGoToTheControlsAndTheInputsFollowValidity) {
    // A record with a colour of its own at every index, handed to the factory.
    Wizard& wizard = open("", kTheme);
    MainFrame& frame = wizard.frame();
    DialogFieldDesc desc;
    ASSERT_TRUE(desc.set("Folder", "DIR", "", "", "", "", "", "", ""));
    desc.type = kFieldDirectory;
    desc.style.w = 450;
    const uint32_t words[] = {0, themeWordOf(1), themeWordOf(2), themeWordOf(3), themeWordOf(4), themeWordOf(5),
                              themeWordOf(6), themeWordOf(7)};
    for (int32_t i = 1; i < 8; ++i) desc.style.colours[i] = words[i];
    wizard.engine.SetVariable("DIR", "");
    int32_t y = 65;
    int32_t nextId = 300;
    std::unique_ptr<DialogField> made(createField(&frame, desc, 25, y, nextId, 0, true));
    auto* dir = dynamic_cast<DirectoryField*>(made.get());
    ASSERT_NE(dir, nullptr);
    auto colour = [&](int32_t i) { return opaqueColour(words[i]); };
    EXPECT_EQ(dir->label->GetForegroundColour(), colour(DialogFieldDesc::kLabelColour));
    EXPECT_EQ(dir->browseButton->GetForegroundColour(), colour(DialogFieldDesc::kButtonForegroundColour));
    EXPECT_EQ(dir->browseButton->GetBackgroundColour(), colour(DialogFieldDesc::kButtonBackgroundColour));
    // Empty, so invalid from the start.
    EXPECT_EQ(dir->text->GetBackgroundColour(), colour(DialogFieldDesc::kInvalidBackgroundColour));
    EXPECT_EQ(dir->text->GetForegroundColour(), colour(DialogFieldDesc::kInvalidForegroundColour));
    wizard.engine.SetVariable("DIR", "C:\\A");
    dir->loadValue();
    int32_t row = 60;
    dir->layout(row);
    EXPECT_EQ(row, 60 + dir->height);
    EXPECT_EQ(dir->text->GetBackgroundColour(), colour(DialogFieldDesc::kInputBackgroundColour));
    EXPECT_EQ(dir->text->GetForegroundColour(), colour(DialogFieldDesc::kInputForegroundColour));
    made->destroyControls();
    made.reset();
    frame.fieldControlTable.release();
}

TEST_F(DirectoryFieldTest, TheSkinnedLookHasItsFontsItsBrowseButtonAndRowsAlignedAtTheBottom) {
    for (const char* head : {"", kTheme}) {
        SCOPED_TRACE(head[0] != '\0' ? "themed" : "no theme");
        Wizard& wizard = open("<Field Type='Directory' Label='Install to' w='450'>DIR</Field>",
                              std::string(kSkinned) + head, false, [](Wizard& w) { w.engine.SetVariable("DIR", "C:\\A"); });
        MainFrame& frame = wizard.frame();
        const wxFont pageFont = frame.contentPanel->GetFont();
        auto* dir = dynamic_cast<SpecialDirectoryField*>(&field());
        ASSERT_NE(dir, nullptr);
        EXPECT_EQ(frame.contentPanel->GetFont(), pageFont);

        EXPECT_EQ(dir->label->GetFont().GetPixelSize().GetHeight(), 15);
        EXPECT_EQ(dir->label->GetFont().GetWeight(), wxFONTWEIGHT_LIGHT);
        EXPECT_EQ(dir->text->GetFont().GetPixelSize().GetHeight(), 13);
        EXPECT_EQ(dir->text->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
        const int32_t labelWidth = measureText(frame.contentPanel, dir->label->GetFont(), "Install to").GetWidth();
        // The toolkit sizes the label to its font with some room of its own; it ends before the text.
        EXPECT_LE(dir->label->GetRect().GetRight(), dir->text->GetPosition().x);
        EXPECT_EQ(dir->text->GetPosition().x, 25 + labelWidth + 8);
        EXPECT_EQ(dir->text->GetSize().GetWidth(), 450 - 16 - 38 - labelWidth);

        auto* button = dynamic_cast<wxBrowseButton*>(dir->browseButton);
        ASSERT_NE(button, nullptr);
        const int textHeight = dir->text->GetSize().GetHeight();
        EXPECT_EQ(button->GetSize(), wxSize(38, textHeight));
        EXPECT_EQ(button->GetPosition().x, 25 + 450 - 38);
        EXPECT_EQ(button->extraFlags, 0);
        if (head[0] != '\0') {
            EXPECT_EQ(button->normalColours[0], theme(wizard, ColourTheme::kDefaultButtonBackground));
            EXPECT_EQ(button->normalColours[1], theme(wizard, ColourTheme::kDefaultButtonText));
            EXPECT_EQ(button->hoverColours[0], theme(wizard, ColourTheme::kDefaultActiveButtonBackground));
            EXPECT_EQ(button->hoverColours[1], theme(wizard, ColourTheme::kDefaultActiveButtonText));
            EXPECT_EQ(dir->text->GetBackgroundColour(), theme(wizard, ColourTheme::kActiveText));
            EXPECT_EQ(dir->label->GetForegroundColour(), theme(wizard, ColourTheme::kActiveText));
        } else {
            // Without a theme the input and the label keep the toolkit's colours.
            EXPECT_FALSE(dir->normalBackground.IsOk());
            EXPECT_NE(dir->label->GetForegroundColour(), *wxWHITE);
        }
        EXPECT_EQ(dir->height, std::max(textHeight, dir->label->GetSize().GetHeight()) + 12);

        // The bottoms meet, at creation and after a layout.
        for (int32_t row : {65, 60}) {
            if (row == 60) {
                EXPECT_EQ(wizard.ui.refreshDialog(0, -1, InstallerUI::kRefreshEverything, false), 0);
            }
            const wxRect labelBox = dir->label->GetRect();
            const wxRect textBox = dir->text->GetRect();
            const wxRect buttonBox = dir->browseButton->GetRect();
            EXPECT_EQ(labelBox.GetBottom(), textBox.GetBottom()) << row;
            EXPECT_EQ(buttonBox.GetBottom(), textBox.GetBottom()) << row;
            EXPECT_EQ(std::min(labelBox.GetTop(), textBox.GetTop()), row);
            EXPECT_EQ(buttonBox.GetTop(), textBox.GetTop());
        }
        wizard_.reset();
    }
}

TEST_F(DirectoryFieldTest, TheSkinnedInputAndLabelFollowThePointerAndTheFocus) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder'>DIR</Field>", std::string(kSkinned) + kTheme);
    auto* dir = dynamic_cast<SpecialDirectoryField*>(&field());
    ASSERT_NE(dir, nullptr);
    const wxColour hover = theme(wizard, ColourTheme::kDefaultActiveButtonBackground);
    const wxColour focus = theme(wizard, ColourTheme::kActiveButtonsText);
    const wxColour normal = theme(wizard, ColourTheme::kActiveText);
    ASSERT_NE(hover, focus);
    ASSERT_NE(focus, normal);
    struct Step {
        const char* what;
        wxColour background, labelColour;
        bool hovered, focused;
    } steps[] = {
        {"enter", hover, normal, true, false},
        {"focus", focus, focus, true, true},
        {"leave", focus, focus, false, true},
        {"kill focus", normal, normal, false, false},
        {"enter", hover, normal, true, false},
        {"focus", focus, focus, true, true},
        {"kill focus while hovered", hover, normal, true, false},
        {"leave", normal, normal, false, false},
        {"focus", focus, focus, false, true},
        {"enter while focused", focus, focus, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        if (what.compare(0, 5, "enter") == 0) ostra_test::sendMouse(*dir->text, wxEVT_ENTER_WINDOW, wxPoint(2, 2));
        if (what == "leave") ostra_test::sendMouse(*dir->text, wxEVT_LEAVE_WINDOW, wxPoint(-2, -2));
        if (what == "focus") ostra_test::sendFocus(*dir->text, wxEVT_SET_FOCUS);
        if (what.compare(0, 4, "kill") == 0) ostra_test::sendFocus(*dir->text, wxEVT_KILL_FOCUS);
        EXPECT_EQ(dir->text->GetBackgroundColour(), step.background);
        EXPECT_EQ(dir->label->GetForegroundColour(), step.labelColour);
        EXPECT_EQ(dir->hovered, step.hovered);
        EXPECT_EQ(dir->focused, step.focused);
        EXPECT_EQ(wizard.frame().textInputFocused, step.focused ? 1 : 0);
    }
}

// The skinned look paints the input in the theme's text and button colours and its label in them
// on the page. Where the theme's input text or those label colours would vanish on that ground,
// black or white takes their place; where they read, they stay.
TEST_F(DirectoryFieldTest, TheSkinnedInputsTextAndLabelStayReadableOnTheGroundsTheLookGivesThem) {
    const wxColour kWhite(255, 255, 255);
    const wxColour kBlack(0, 0, 0);
    const wxColour kInputText(0x10, 0x18, 0x20);
    struct Step {
        const char* what;
        wxColour background, text, label;
    };
    struct Case {
        const char* name;
        std::string theme;
        std::vector<Step> steps;
    } cases[] = {
        {"a light page with dark text, as the wizard's",
         "<ColourTheme><DialogBackground>F3F0E8</DialogBackground><ActiveText>1E2630</ActiveText>"
         "<ActiveButtonsText>FFFFFF</ActiveButtonsText><InputBoxBackground>FFFFFF</InputBoxBackground>"
         "<InputBoxText>101820</InputBoxText></ColourTheme>",
         {{"created", wxColour(0x1E, 0x26, 0x30), kWhite, wxColour(0x1E, 0x26, 0x30)},
          {"focus", kWhite, kInputText, kBlack},
          {"kill focus", wxColour(0x1E, 0x26, 0x30), kWhite, wxColour(0x1E, 0x26, 0x30)},
          {"layout", kWhite, kInputText, wxColour(0x1E, 0x26, 0x30)}}},
        {"a dark page with light text: the theme's colours read",
         "<ColourTheme><DialogBackground>202830</DialogBackground><ActiveText>D0E0F0</ActiveText>"
         "<ActiveButtonsText>FFFFFF</ActiveButtonsText><InputBoxBackground>FFFFFF</InputBoxBackground>"
         "<InputBoxText>101820</InputBoxText></ColourTheme>",
         {{"created", wxColour(0xD0, 0xE0, 0xF0), kInputText, wxColour(0xD0, 0xE0, 0xF0)},
          {"focus", kWhite, kInputText, kWhite},
          {"kill focus", wxColour(0xD0, 0xE0, 0xF0), kInputText, wxColour(0xD0, 0xE0, 0xF0)},
          {"layout", kWhite, kInputText, wxColour(0xD0, 0xE0, 0xF0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard& wizard = open("<Field Type='Directory' Label='Install folder'>DIR</Field>", kSkinned + c.theme, false,
                              [](Wizard& w) {
                                  w.engine.SetVariable("DIR", "C:\\A");
                                  w.applyColourTheme();
                              });
        auto* dir = dynamic_cast<SpecialDirectoryField*>(&field());
        ASSERT_NE(dir, nullptr);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            const std::string what = step.what;
            if (what == "focus") ostra_test::sendFocus(*dir->text, wxEVT_SET_FOCUS);
            if (what == "kill focus") ostra_test::sendFocus(*dir->text, wxEVT_KILL_FOCUS);
            if (what == "layout") {
                EXPECT_EQ(wizard.ui.refreshDialog(0, -1, InstallerUI::kRefreshEverything, false), 0);
            }
            EXPECT_EQ(dir->text->GetBackgroundColour(), step.background);
            EXPECT_EQ(dir->text->GetForegroundColour(), step.text);
            EXPECT_EQ(dir->label->GetForegroundColour(), step.label);
        }
        wizard_.reset();
    }
}

// The browse button of a theme that leaves the active colours unset, and the skinned one of no
// theme at all, whose words are all unset: an unset face would be the page's own colour, and
// unset dots or an unset label the page's too. The button shows in every state: its face where
// the theme gives one, its dots or label in a colour that reads on the face under them.
TEST_F(DirectoryFieldTest, TheBrowseButtonShowsInEveryStateWhereTheThemeLeavesItsColoursUnset) {
    const wxColour kPage(0xF3, 0xF0, 0xE8);
    const std::string withoutActive =
        "<ColourTheme><DialogBackground>F3F0E8</DialogBackground>"
        "<ButtonsBackground>1E3A8A</ButtonsBackground><ButtonsText>FFFFFF</ButtonsText>"
        "<DefaultButtonBackground>1E3A8A</DefaultButtonBackground><DefaultButtonText>FFFFFF</DefaultButtonText>"
        "</ColourTheme>";
    struct Case {
        const char* name;
        std::string head;
        // The theme gives the button a face apart from the page.
        bool face;
    } cases[] = {
        {"themed, no active colours", withoutActive, true},
        {"skinned, no active colours", kSkinned + withoutActive, true},
        {"skinned without a theme", kSkinned, false},
    };
    struct State {
        const char* name;
        bool hovered, pressed;
    } states[] = {{"idle", false, false}, {"hovered", true, false}, {"pressed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("<Field Type='Directory' Label='Folder'>DIR</Field>", c.head, false, [](Wizard& w) {
            w.engine.SetVariable("DIR", "C:\\A");
            w.applyColourTheme();
        });
        auto* button = dynamic_cast<wxCustomControl*>(field().browseButton);
        ASSERT_NE(button, nullptr);
        const wxSize size = button->creationSize;
        const wxRect middle(size.x / 4, size.y / 4, size.x / 2, size.y / 2);
        for (const State& state : states) {
            SCOPED_TRACE(state.name);
            button->hovered = state.hovered;
            button->pressed = state.pressed;
            const wxImage image = ostra_test::drawnImage(size, [button](wxDC& dc) { button->draw(dc); });
            // Above the dots, inside every frame.
            const wxColour face = ostra_test::pixelAt(image, size.x / 2, 4);
            if (c.face) {
                EXPECT_NE(face, kPage) << "the face shows: " << face.GetAsString(wxC2S_HTML_SYNTAX);
            }
            EXPECT_GT(ostra_test::countReadablePixels(image, middle, face), 5) << "the dots show";
        }
        wizard_.reset();
    }
}

// A path longer than its input shows its drive and its end around "\...\", with the whole path
// as the input's tooltip, while the input does not have the focus; with the focus the whole
// path is there to edit. The field reads, writes and keeps the whole path all along.
TEST_F(DirectoryFieldTest, APathLongerThanItsInputIsShortenedInItsMiddleWithTheWholeAsItsTooltip) {
    const std::string whole = "C:\\Program Files\\Example Vendor\\Example Product";
    for (const char* head : {"", kSkinned}) {
        SCOPED_TRACE(head[0] == '\0' ? "plain" : "skinned");
        Wizard& wizard = open("<Field Type='EditBox' Label='Name'>NAME</Field>"
                              "<Field Type='Directory' Label='Install into' w='300'>DIR</Field>",
                              head, true, [&](Wizard& w) { w.engine.SetVariable("DIR", whole.c_str()); });
        DirectoryField& dir = field(1);
        wxWindow* name = wizard.frame().dialogFields[0]->focusWindow();
        name->SetFocus();
        ASSERT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == name && !dir.focused; }));
        auto expectShortened = [&](const std::string& path) {
            const std::string shown = dir.text->GetValue().ToStdString(wxConvUTF8);
            EXPECT_TRUE(dir.shortened);
            // Its end stays in sight.
            EXPECT_NE(shown.find("..."), std::string::npos) << shown;
            ASSERT_GT(shown.size(), 7u) << shown;
            EXPECT_EQ(shown.substr(shown.size() - 7), path.substr(path.size() - 7)) << shown;
            EXPECT_LT(dir.text->GetTextExtent(dir.text->GetValue()).GetWidth(), dir.text->GetSize().GetWidth());
            ASSERT_NE(dir.text->GetToolTip(), nullptr);
            EXPECT_EQ(dir.text->GetToolTip()->GetTip().ToStdString(wxConvUTF8), path);
            EXPECT_EQ(dir.inputValue().ToStdString(wxConvUTF8), path);
            EXPECT_TRUE(dir.validate());
        };
        expectShortened(whole);
        ostra_test::saveScreenshot(wizard.frame(), std::string("directory-field-shortened-") +
                                                       (head[0] == '\0' ? "plain" : "skinned"));
        EXPECT_EQ(variableOf(wizard, "DIR"), whole) << "showing it shortened writes nothing";

        // The focus shows it whole, for typing at its end.
        dir.text->SetFocus();
        ASSERT_TRUE(settle(5000, [&] { return dir.focused; }));
        EXPECT_FALSE(dir.shortened);
        EXPECT_EQ(dir.text->GetValue().ToStdString(wxConvUTF8), whole);
        EXPECT_EQ(dir.text->GetToolTip(), nullptr);
        dir.text->SetInsertionPointEnd();
        ostra_test::realType(" 2");
        ASSERT_TRUE(settle(5000, [&] { return variableOf(wizard, "DIR") == whole + " 2"; }));

        // Away from it, shortened again and still modified: the commit writes the whole path.
        name->SetFocus();
        ASSERT_TRUE(settle(5000, [&] { return !dir.focused; }));
        expectShortened(whole + " 2");
        EXPECT_TRUE(dir.text->IsModified());
        wizard.engine.SetVariable("DIR", "elsewhere");
        dir.storeValue();
        EXPECT_EQ(variableOf(wizard, "DIR"), whole + " 2");

        // A path that fits is shown as it is, without a tooltip; a long one loaded is shortened.
        dir.text->SetValue("D:\\App");
        EXPECT_FALSE(dir.shortened);
        EXPECT_EQ(dir.text->GetValue(), "D:\\App");
        EXPECT_EQ(dir.text->GetToolTip(), nullptr);
        EXPECT_EQ(variableOf(wizard, "DIR"), "D:\\App");
        wizard.engine.SetVariable("DIR", whole.c_str());
        dir.loadValue();
        expectShortened(whole);
        wizard_.reset();
    }
}

TEST_F(DirectoryFieldTest, TheChooserStartsAtTheFieldsFolderAndOnlyAFolderOfTheMachineComesBack) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/Program Files/App/readme.txt", "x");
    ostra_test::writeNativeFile(root.path() + "/drive_d/Data/readme.txt", "x");
    Wizard& wizard = open("<Field Type='Directory' Label='Folder'>DIR</Field>", "", false,
                          [](Wizard& w) { w.engine.SetVariable("DIR", "C:\\Program Files\\App"); });
    DirectoryField& dir = field();
    wxWindow* parent = nullptr;
    std::string start;
    std::optional<std::string> answer;
    desktopCalls().chooseDirectory = [&](wxWindow* on, const std::string& message, const std::string& from) {
        EXPECT_EQ(message, "Select a directory");
        parent = on;
        start = from;
        return answer;
    };

    // Cancelled: nothing changes.
    wizard.engine.calls.clear();
    browse(dir);
    EXPECT_EQ(parent, wizard.frame().contentPanel);
    EXPECT_EQ(start, "C:\\Program Files\\App");
    EXPECT_EQ(wizard.frame().rememberedFocus.get(), dir.browseButton);
    EXPECT_EQ(wizard.engine.calls.of("SetVariable"), Lines{});
    EXPECT_EQ(dir.text->GetValue(), "C:\\Program Files\\App");

    // A folder on another drive; then a typed path that is not yet normalised.
    answer = "D:\\Data";
    browse(dir);
    EXPECT_EQ(variableOf(wizard, "DIR"), "D:\\Data");
    EXPECT_EQ(dir.text->GetValue(), "D:\\Data");
    EXPECT_EQ(writtenLengths(wizard, "DIR").size(), 2u) << "the answer, then its change event";
    dir.text->SetValue(" c:/program files//app ");
    answer.reset();
    browse(dir);
    EXPECT_EQ(start, "C:\\Program Files\\App") << "the folder found without regard to case";

    // A folder inside the machine's drives named as the host names it comes back with its drive;
    // a rooted path is the C: drive's.
    answer = root.path() + "/drive_d/Other";
    browse(dir);
    EXPECT_EQ(variableOf(wizard, "DIR"), "D:\\Other");
    answer = "/srv/data";
    browse(dir);
    EXPECT_EQ(variableOf(wizard, "DIR"), "C:\\srv\\data");

    // Anything else is refused with its reason and the drives to choose from; the field keeps its
    // folder.
    struct Refused {
        std::string answer;
        std::string reason;
    } refused[] = {
        {"\\\\server\\share", "\\\\server\\share (not a path of this machine: a network path)"},
        {"Data", "Data (not a path of this machine: it names no drive and no root)"},
        {root.path(), root.path() + " (not a path of this machine: a folder of the host's, outside the machine's drives)"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.answer);
        desktop.calls.clear();
        answer = c.answer;
        browse(dir);
        EXPECT_EQ(desktop.calls.of("messageBox"),
                  Lines{"messageBox(Not a folder of this machine, " + c.reason +
                        ".\nChoose a folder on one of the machine's drives: C:\\, D:\\., " +
                        std::to_string(wxOK | wxICON_WARNING) + ")"});
        EXPECT_EQ(variableOf(wizard, "DIR"), "C:\\srv\\data");
        EXPECT_EQ(dir.text->GetValue(), "C:\\srv\\data");
    }
}

// A destination still to be made, the usual case of an installation's folder, opens the chooser
// where it will be made: at the nearest of its parents that is a folder on the machine.
TEST_F(DirectoryFieldTest, TheChooserOfAFolderStillToBeMadeStartsAtItsNearestExistingFolder) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/Program Files/App/readme.txt", "x");
    struct Case {
        const char* path;
        // The start folder; empty: the chooser's own default.
        std::string start;
    } cases[] = {
        {"C:\\Program Files\\App", "C:\\Program Files\\App"},
        {"C:\\Program Files\\New Product", "C:\\Program Files"},
        {"C:\\Program Files\\New Product\\bin\\", "C:\\Program Files"},
        {"c:/program files/app/later", "C:\\Program Files\\App"},
        // A file where a folder would be: the file's folder.
        {"C:\\Program Files\\App\\readme.txt", "C:\\Program Files\\App"},
        {"C:\\Program Files\\App\\readme.txt\\x", "C:\\Program Files\\App"},
        {"C:\\New", "C:\\"},
        // A path that names no place of the machine: the chooser's own start.
        {"\\\\server\\share", ""},
        {"Q:\\No\\Such\\Drive", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        open("<Field Type='Directory' Label='Folder'>DIR</Field>", "", false,
             [&c](Wizard& w) { w.engine.SetVariable("DIR", c.path); });
        desktop.calls.clear();
        browse(field());
        EXPECT_EQ(desktop.calls.of("chooseDirectory"),
                  Lines{"chooseDirectory(Select a directory, " + c.start + ")"});
        wizard_.reset();
    }
}

TEST_F(DirectoryFieldTest, APageChangeWhileTheChooserIsOpenLeavesTheButtonToIdleTime) {
    Wizard& wizard = open("<Field Type='Directory' Label='Folder'>DIR</Field>", "", true,
                          [](Wizard& w) { w.engine.SetVariable("DIR", "C:\\App"); });
    DirectoryField& dir = field();
    wxWeakRef<wxWindow> button(dir.browseButton);
    bool hiddenAfterTheChange = false;
    desktopCalls().chooseDirectory = [&](wxWindow*, const std::string&, const std::string&) {
        // The page goes while the chooser is up, as the wizard's own timer may move it.
        wizard.shift(1);
        hiddenAfterTheChange = button.get() != nullptr && !button->IsShown();
        return std::optional<std::string>("/chosen");
    };
    wizard.engine.calls.clear();
    // A real click: the toolkit is still inside the button's own handler when the page goes.
    ostra_test::realClick(*button);
    ASSERT_TRUE(settle(3000, [&] { return wizard.engine.GetCurrentDialog() == 1; }));
    EXPECT_TRUE(hiddenAfterTheChange);
    EXPECT_TRUE(settle(2000, [&] { return button.get() == nullptr; })) << "deleted once idle";
    EXPECT_EQ(variableOf(wizard, "DIR"), "C:\\App") << "the field that asked is gone";
}

}  // namespace

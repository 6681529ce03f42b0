// The button factory over buttons described as XML: the kind of window each record gets by its
// LinkStyle and Style, the colour theme and the button versions of the UI configuration, with the
// style, extra flags, font and colours that kind is made with; a label measured in the themed
// font; the disabled start, the ids and the click that reaches the page; and the drawn buttons of
// a theme without active colours, visible in every state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/button.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/TitleBarButtons.h"

namespace {

using ostra_test::describedPages;
using ostra_test::sendMouse;
using ostra_test::settle;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;
using Lines = std::vector<std::string>;

const std::string kButtonsVersion = "<DialogButtonsVersion>1</DialogButtonsVersion>";
const std::string kLinksVersion = "<LinkButtonsVersion>1</LinkButtonsVersion>";
std::string configuration(const std::string& versions) { return "<UIConfiguration>" + versions + "</UIConfiguration>"; }
const std::string kTheme =
    "<ColourTheme><DialogBackground>C8C8C8</DialogBackground><InactiveText>123456</InactiveText></ColourTheme>";
// Every colour of a button set, so that each shows where it went.
const std::string kColours = " BkgColour='102030' FgColour='405060' ActiveBkgColour='708090' ActiveFgColour='A0B0C0'";

// The name of the window's kind.
std::string kindOf(wxWindow* window) {
    if (window == nullptr) return "none";
    if (dynamic_cast<wxSpecialLinkButton*>(window) != nullptr) return "special link";
    if (dynamic_cast<wxLinkStyledButton*>(window) != nullptr) return "link";
    if (dynamic_cast<wxExitButton*>(window) != nullptr) return "exit";
    if (dynamic_cast<wxIconizeButton*>(window) != nullptr) return "iconize";
    if (dynamic_cast<wxBackButton*>(window) != nullptr) return "back";
    if (dynamic_cast<wxSpecialDialogButton*>(window) != nullptr) return "special";
    if (dynamic_cast<wxDialogButton*>(window) != nullptr) return "themed";
    if (dynamic_cast<wxButton*>(window) != nullptr) return "native";
    return "other";
}

class ButtonFactoryTest : public ostra_test::WizardTest {};

TEST_F(ButtonFactoryTest, EachButtonIsMadeAsTheFirstKindThatApplies) {
    const std::string themedButtons = configuration(kButtonsVersion) + kTheme;
    const std::string themedBoth = configuration(kButtonsVersion + kLinksVersion) + kTheme;
    struct Case {
        const char* name;
        std::string head;
        const char* attributes;
        const char* kind;
        long style;
        int32_t extraFlags;
        // The font's pixel height at the scale 1.5 and its weight; 0 for the page's font.
        int fontHeight;
        wxFontWeight weight;
    } cases[] = {
        // LinkStyle is asked first, so a link with a caption style is a link.
        {"link, L", themedBoth, "LinkStyle='1' Style='Exit'", "special link", wxTAB_TRAVERSAL, 2, 22,
         wxFONTWEIGHT_BOLD},
        {"link, L without a theme", configuration(kLinksVersion), "LinkStyle='1'", "special link", wxTAB_TRAVERSAL, 0,
         22, wxFONTWEIGHT_BOLD},
        {"link, V", themedButtons, "LinkStyle='1' Style='Exit'", "link", wxTAB_TRAVERSAL, 0, 0, wxFONTWEIGHT_NORMAL},
        {"link alone", "", "LinkStyle='1'", "link", wxTAB_TRAVERSAL, 0, 0, wxFONTWEIGHT_NORMAL},
        // The caption styles need no theme, and take neither font nor flags.
        {"exit", themedButtons, "Style='Exit'", "exit", 0, 0, 0, wxFONTWEIGHT_NORMAL},
        {"iconize", "", "Style='Iconize'", "iconize", 0, 0, 0, wxFONTWEIGHT_NORMAL},
        {"back", "", "Style='Back'", "back", 0, 0, 0, wxFONTWEIGHT_NORMAL},
        // Skinned buttons: bold, 16 units high, and bit 0 unless the button is the default one.
        {"V and a theme", themedButtons, "", "special", wxTAB_TRAVERSAL, 1, 24, wxFONTWEIGHT_BOLD},
        {"V and a theme, the default", themedButtons, "Default='1'", "special", wxTAB_TRAVERSAL, 0, 24,
         wxFONTWEIGHT_BOLD},
        {"V and a theme, its own font", themedButtons, "FontSize='12' FontWeight='Light'", "special", wxTAB_TRAVERSAL,
         1, 18, wxFONTWEIGHT_LIGHT},
        {"a theme", kTheme, "", "themed", wxTAB_TRAVERSAL, 0, 0, wxFONTWEIGHT_NORMAL},
        {"a theme, its own font", kTheme, "FontSize='20' FontWeight='Bold'", "themed", wxTAB_TRAVERSAL, 0, 30,
         wxFONTWEIGHT_BOLD},
        // Without a theme, whatever the colours and versions say, the system's own button.
        {"V without a theme", configuration(kButtonsVersion), "", "native", 0, 0, 0, wxFONTWEIGHT_NORMAL},
        {"nothing", "", "", "native", 0, 0, 0, wxFONTWEIGHT_NORMAL},
    };
    guiScale = 1.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(describedPages(std::string("<Page w='500' h='400'><Button x='10' y='20' w='100' h='30'") +
                                         kColours + " " + c.attributes + ">&amp;Go</Button></Page>",
                                     c.head));
        MainFrame& frame = *wizard.open();
        ASSERT_EQ(frame.dialogButtons.count(), 1);
        const ButtonEntry& entry = frame.dialogButtons[0];
        wxWindow* window = entry.window;
        ASSERT_EQ(kindOf(window), c.kind);
        EXPECT_EQ(window->GetParent(), frame.contentPanel);
        EXPECT_EQ(window->GetId(), 100);
        EXPECT_EQ(window->GetRect(), wxRect(15, 30, 150, 45));
        EXPECT_EQ(window->GetWindowStyleFlag() & wxTAB_TRAVERSAL, c.style);
        EXPECT_TRUE(window->IsEnabled());

        const bool themed = !c.head.empty() && c.head.find("ColourTheme") != std::string::npos;
        auto* control = dynamic_cast<wxCustomControl*>(window);
        if (control == nullptr) {
            EXPECT_EQ(window->GetName(), "button");
            EXPECT_EQ(window->GetLabel(), "&Go");
            EXPECT_FALSE(window->UseBgCol());
            EXPECT_FALSE(window->UseForegroundColour());
            continue;
        }
        EXPECT_EQ(control->label, "Go");
        EXPECT_EQ(control->extraFlags, c.extraFlags);
        if (c.fontHeight != 0) {
            EXPECT_EQ(control->font.GetPixelSize().y, c.fontHeight);
            EXPECT_EQ(control->font.GetWeight(), c.weight);
        } else {
            EXPECT_EQ(control->font, frame.contentPanel->GetFont());
        }
        // The pairs as given, but the themed button's disabled text, which is the theme's inactive
        // text; with a theme the window's own colours too.
        const wxColour ground = frame.contentPanel->GetBackgroundColour();
        EXPECT_EQ(control->normalColours[0], blendThemeColour(0xFF302010, ground));
        EXPECT_EQ(control->normalColours[1],
                  blendThemeColour(std::string(c.kind) == "themed" ? 0xFF563412 : 0xFF605040, ground));
        EXPECT_EQ(control->hoverColours[0], blendThemeColour(0xFF908070, ground));
        EXPECT_EQ(control->hoverColours[1], blendThemeColour(0xFFC0B0A0, ground));
        EXPECT_EQ(window->UseBgCol(), themed);
        if (themed) {
            EXPECT_EQ(window->GetBackgroundColour(), wxColour(0x10, 0x20, 0x30));
            EXPECT_EQ(window->GetForegroundColour(), wxColour(0x40, 0x50, 0x60));
        }
        if (auto* caption = dynamic_cast<TitleBarButtonBase*>(window)) {
            for (const wxBitmap& picture : caption->stateImages) EXPECT_TRUE(picture.IsOk());
        }
    }
}

TEST_F(ButtonFactoryTest, AButtonWithoutASizeIsMeasuredInItsOwnFont) {
    guiScale = 1.5;
    Wizard wizard(
        describedPages("<Page w='500' h='400'>"
                       "<Button x='10' y='20' w='0' h='0'>&amp;Install now</Button>"
                       "<Button x='10' y='100' w='0' h='0' LinkStyle='1'>Read the licence</Button>"
                       "<Button x='10' y='200' w='0' h='30' Style='Exit'>Close</Button>"
                       "</Page>",
                       configuration(kButtonsVersion + kLinksVersion) + kTheme));
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(frame.dialogButtons.count(), 3);
    // The margins: trunc(10 × 1.5) for a button, trunc(4 × 1.5) for a link.
    const int margins[] = {15, 6, 15};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ButtonEntry& entry = frame.dialogButtons[i];
        auto* control = dynamic_cast<wxCustomControl*>(entry.window);
        ASSERT_NE(control, nullptr);
        // Measured as written, with its "&", in the font of its kind: a caption button is measured
        // in the skinned buttons' font, though it draws no text.
        wxFont font = i < 2 ? control->font : dynamic_cast<wxCustomControl*>(frame.dialogButtons[0].window)->font;
        const wxSize text = frame.GetTextExtent(wxString::FromUTF8(entry.label));
        wxCoord width = 0;
        wxCoord height = 0;
        frame.GetTextExtent(wxString::FromUTF8(entry.label), &width, &height, nullptr, nullptr, &font);
        EXPECT_EQ(entry.w, width + margins[i]);
        if (i < 2) {
            EXPECT_EQ(entry.h, height + margins[i]);
            EXPECT_GT(width, text.x) << "the themed font is the larger";
        } else {
            EXPECT_EQ(entry.h, 45);
        }
        EXPECT_EQ(entry.window->GetSize(), wxSize(entry.w, entry.h));
    }
}

TEST_F(ButtonFactoryTest, ADisableableButtonStartsDisabledAndEachTakesTheNextId) {
    Wizard wizard(
        describedPages("<Page w='500' h='400'>"
                       "<Button x='10' y='20' Name='Next' Disableable='1'>&amp;Next</Button>"
                       "<Button x='100' y='20' Name='Next'>&amp;Next</Button>"
                       "</Page><Done Special='Finish'/>",
                       configuration(kButtonsVersion) + kTheme));
    MainFrame& frame = *wizard.open();
    // The exit-confirmation page counts from 500.
    int32_t next = 500;
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ButtonEntry made{};
        frame.createButton(made, *wizard.engine.GetButton(0, i, -1), next);
        EXPECT_EQ(made.id, 500 + i);
        EXPECT_EQ(made.window->GetId(), 500 + i);
        auto* control = dynamic_cast<wxCustomControl*>(made.window);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->enabled, i == 1);
        EXPECT_EQ(made.window->IsEnabled(), i == 1);
        made.window->Destroy();
    }
    EXPECT_EQ(next, 502);

    // An owner-drawn button's click reaches the page's handler by its id.
    wxWindow* button = frame.findButton(101)->window;
    wizard.engine.calls.clear();
    sendMouse(*button, wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
    sendMouse(*button, wxEVT_LEFT_UP, wxPoint(5, 5));
    EXPECT_TRUE(settle(2000, [&] { return !wizard.engine.calls.of("ShiftDialog").empty(); }));
    EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{"ShiftDialog(1)"});
}

// A theme that leaves the buttons' active colours unset would make an unset face the page's own
// colour, and a label in an unset colour the page's too; one whose active faces do not go with
// the normal text would lose the label on them. Every drawn button stays visible: its face where
// the theme gives it one, and its label or glyph in a colour that reads on the face it is drawn
// on, the theme's own text for that face where that reads (here on the white active faces).
TEST_F(ButtonFactoryTest, ADrawnButtonStaysVisibleUnderThePointerAndPressedWhateverItsActiveColours) {
    const wxColour kPage(0xF3, 0xF0, 0xE8);
    const wxColour kWhite(255, 255, 255);
    const wxColour kActiveText(0x1E, 0x26, 0x30);
    const std::string page = "<DialogBackground>F3F0E8</DialogBackground>";
    const std::string normal =
        "<ButtonsBackground>1E3A8A</ButtonsBackground><ButtonsText>FFFFFF</ButtonsText>"
        "<DefaultButtonBackground>1E3A8A</DefaultButtonBackground><DefaultButtonText>FFFFFF</DefaultButtonText>"
        "<LinkButtons>2B5DAF</LinkButtons>";
    const std::string lightActive =
        "<ActiveButtonsBackground>FFFFFF</ActiveButtonsBackground><ActiveButtonsText>1E2630</ActiveButtonsText>"
        "<DefaultActiveButtonBackground>FFFFFF</DefaultActiveButtonBackground>"
        "<DefaultActiveButtonText>1E2630</DefaultActiveButtonText>";
    struct Theme {
        const char* name;
        std::string entries;
        // The buttons have faces of their own, apart from the page.
        bool faces;
    } themes[] = {
        {"no active colours", page + normal, true},
        {"the page's colour alone", page, false},
        {"white active faces with their own text", page + normal + lightActive, true},
    };
    struct State {
        const char* name;
        bool hovered, pressed, focused;
    } states[] = {
        {"idle", false, false, false},
        {"hovered", true, false, false},
        {"pressed", true, true, false},
        {"focused", false, false, true},
    };
    guiScale = 1.0;
    for (const std::string& versions : {kButtonsVersion, std::string()}) {
        for (const Theme& theme : themes) {
            SCOPED_TRACE(std::string(theme.name) + (versions.empty() ? ", themed" : ", skinned"));
            Wizard wizard(describedPages("<Page w='500' h='400'>"
                                         "<Button x='10' y='20' w='120' h='40' Name='Next' Default='1'>Next</Button>"
                                         "<Button x='140' y='20' w='120' h='40'>Cancel</Button>"
                                         "<Button x='10' y='80' w='40' h='30' Style='Exit'>Close</Button>"
                                         "<Button x='10' y='120' w='120' h='40' LinkStyle='1'>Licence</Button>"
                                         "</Page>",
                                         configuration(versions) + "<ColourTheme>" + theme.entries + "</ColourTheme>"));
            wizard.applyColourTheme();
            MainFrame& frame = *wizard.open();
            ASSERT_EQ(frame.contentPanel->GetBackgroundColour(), kPage);
            ASSERT_EQ(frame.dialogButtons.count(), 4);
            for (int32_t i = 0; i < 4; ++i) {
                auto* button = dynamic_cast<wxCustomControl*>(frame.dialogButtons[i].window);
                ASSERT_NE(button, nullptr);
                const std::string kind = kindOf(button);
                SCOPED_TRACE(kind + " " + frame.dialogButtons[i].label);
                const wxSize size = button->creationSize;
                // Beside the label, inside every frame; the caption button's corner.
                const wxPoint facePoint = kind == "exit" ? wxPoint(4, 4) : wxPoint(12, size.y / 2);
                const wxRect middle(size.x / 4, size.y / 4, size.x / 2, size.y / 2);
                // The themed button's idle text and the link's text but with the focus are the
                // window's own foreground, the record's colour or the toolkit's, drawn as it is.
                for (const State& state : states) {
                    SCOPED_TRACE(state.name);
                    const bool highlighted = state.hovered || state.pressed || state.focused;
                    if ((kind == "themed" && !highlighted) || (kind == "link" && !state.focused)) continue;
                    button->hovered = state.hovered;
                    button->pressed = state.pressed;
                    button->focused = state.focused;
                    const wxImage image =
                        ostra_test::drawnImage(size, [button](wxDC& dc) { button->draw(dc); });
                    const wxColour face = ostra_test::pixelAt(image, facePoint.x, facePoint.y);
                    // A caption button's face is the page's but under the pointer.
                    if (theme.faces && (kind == "special" || kind == "themed")) {
                        EXPECT_NE(face, kPage) << "the face shows: " << face.GetAsString(wxC2S_HTML_SYNTAX);
                    }
                    EXPECT_GT(ostra_test::countReadablePixels(image, middle, face), 10) << "the label shows";
                    if (face == kWhite) {
                        EXPECT_GT(ostra_test::countPixels(image, middle, kActiveText), 10);
                    }
                }
                button->hovered = button->pressed = button->focused = false;
            }
        }
    }
}

}  // namespace

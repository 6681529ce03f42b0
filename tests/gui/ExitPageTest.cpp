// The exit-confirmation page: made hidden with the main window, laid over the page on screen by
// "ConfirmExit" and taken away by "ReturnFromExit", which puts the page back as it was. The pages
// are descriptions read by the engine, and the buttons are pressed through the main window, so
// every action reaches the front end as the engine sends it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/ImageFixtures.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/CustomControl.h"
#include "gui/fields/EditBoxField.h"
#include "model/InstallerUI.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

using ostra_test::Answer;
using Lines = std::vector<std::string>;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;
using Ids = std::vector<int>;

// Yes ends the wizard, No returns, Skip moves on to the next page; one button and one control are
// hidden by their conditions.
constexpr const char* kExitPage =
    "<ExitConfirmation>"
    "<Text Name='question' x='10' y='10' w='300' h='20'>Leave the installation?</Text>"
    "<HLine Name='rule' x='0' y='40' w='500'/>"
    "<HLine Name='never' Condition='0' x='0' y='60' w='500'/>"
    "<Button x='300' y='360' Action='ExitConfirmed'>&amp;Yes</Button>"
    "<Button x='400' y='360' Action='ReturnFromExit' Default='1'>&amp;No</Button>"
    "<Button x='200' y='360' Condition='0' Action='ReturnFromExit'>Hidden</Button>"
    "<Button x='100' y='360' DialogShift='1'>&amp;Skip</Button>"
    "</ExitConfirmation>";

// A dialog with a sub-dialog, each with a button, a control and an edit box; the dialog's Later
// button is hidden by its condition.
constexpr const char* kPages =
    "<Steps Special='HasSubDialogs' w='500' h='400'>"
    "<Button x='10' y='360' Action='ConfirmExit'>E&amp;xit</Button>"
    "<Button x='100' y='360' Name='Next'>&amp;Next</Button>"
    "<Button x='200' y='360' Condition='LATER'>&amp;Later</Button>"
    "<HLine Name='line' x='0' y='340' w='500'/>"
    "<Field Type='EditBox' Label='Name'>NAME</Field>"
    "<SubDialogs><One><Button x='300' y='10'>&amp;Sub</Button><HLine Name='subline' x='0' y='300' w='10'/>"
    "<Field Type='EditBox' Label='Sub' y='150'>SUB</Field></One></SubDialogs>"
    "</Steps><Done Special='Finish'/>";

// The ids of the page's windows that are shown (the direct children of the content panel).
Ids shownIds(MainFrame& frame) {
    Ids ids;
    for (wxWindow* child : frame.contentPanel->GetChildren()) {
        if (child->IsShown()) ids.push_back(child->GetId());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

template <class Entry>
Ids idsOf(const GrowableArray<Entry>& list) {
    Ids ids;
    for (const Entry& entry : list) ids.push_back(entry.id);
    return ids;
}

template <class Entry>
int aliveWindows(const GrowableArray<Entry>& list) {
    int alive = 0;
    for (const Entry& entry : list) alive += entry.window != nullptr && !entry.window->IsBeingDeleted() ? 1 : 0;
    return alive;
}

void press(MainFrame& frame, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    frame.onButton(click);
}

int buttonWithAction(MainFrame& frame, const char* action) {
    for (const ButtonEntry& button : frame.dialogButtons) {
        if (std::string(button.action) == action) return button.id;
    }
    ADD_FAILURE() << "no button with " << action;
    return -1;
}

wxTextCtrl* textOf(DialogField* field) {
    auto* editBox = dynamic_cast<EditBoxField*>(field);
    return editBox != nullptr ? editBox->text : nullptr;
}

class ExitPageTest : public ostra_test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        guiScale = 1.0;
    }
};

// "ConfirmExit" on a page with a sub-dialog leaves only the exit-confirmation page's elements
// shown (ids from 500 and 600, as their conditions say); "ReturnFromExit" brings back the dialog
// and the sub-dialog with the same windows, the fields laid out again with what was typed into
// them. The page's button hidden by its condition is shown until the next refresh of the buttons.
TEST_F(ExitPageTest, TheExitPageStandsOverThePageAndReturnBringsThePageBack) {
    Wizard wizard(ostra_test::describedPages(kPages, kExitPage));
    wizard.engine.answers.set("EvaluateCondition", "LATER", Answer::of(0));
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(wizard.engine.GetCurrentSubDialog(), 0);
    EXPECT_EQ(idsOf(frame.exitButtons), (Ids{500, 501, 502, 503}));
    EXPECT_EQ(idsOf(frame.exitControls), (Ids{600, 601, 602}));
    EXPECT_EQ(aliveWindows(frame.exitButtons), 4);
    EXPECT_EQ(aliveWindows(frame.exitControls), 3);
    const Ids page = shownIds(frame);
    for (int id : page) EXPECT_LT(id, 500) << "the exit-confirmation page is made hidden";
    ASSERT_EQ(frame.dialogFields.count(), 1);
    ASSERT_EQ(frame.subDialogFields.count(), 1);
    wxWeakRef<wxTextCtrl> name = textOf(frame.dialogFields[0]);
    wxWeakRef<wxTextCtrl> sub = textOf(frame.subDialogFields[0]);
    ASSERT_NE(name.get(), nullptr);
    ASSERT_NE(sub.get(), nullptr);
    EXPECT_EQ(name->GetPosition().y, 65) << "built from the first row of a page";
    EXPECT_EQ(sub->GetPosition().y, 150);
    name->ChangeValue("Ann");
    sub->ChangeValue("typed");
    const wxSize size = frame.GetSize();
    const wxString title = frame.GetTitle();

    wizard.engine.calls.clear();
    press(frame, buttonWithAction(frame, "ConfirmExit"));
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction(ConfirmExit)"});
    EXPECT_EQ(shownIds(frame), (Ids{500, 501, 503, 600, 601}));
    EXPECT_EQ(idsOf(frame.dialogButtons), (Ids{500, 501, 502, 503}));
    EXPECT_EQ(idsOf(frame.dialogControls), (Ids{600, 601, 602}));
    EXPECT_EQ(frame.subDialogButtons.count() + frame.subDialogControls.count(), 0);
    EXPECT_EQ(frame.dialogFields.count() + frame.subDialogFields.count() + frame.fieldControlTable.count(), 0);
    EXPECT_EQ(frame.GetSize(), size);
    EXPECT_EQ(frame.GetTitle(), title);
    EXPECT_EQ(wizard.engine.GetCurrentDialog(), 0);
    EXPECT_EQ(wizard.engine.GetCurrentSubDialog(), 0);
    for (const std::string& line : wizard.engine.log.lines()) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;

    // A refresh of the controls on the exit-confirmation page keeps the hidden one hidden.
    wizard.ui.refreshDialog(0, 0, kUpdateControls | kUpdateButtons, false);
    EXPECT_EQ(shownIds(frame), (Ids{500, 501, 503, 600, 601}));

    wizard.engine.calls.clear();
    press(frame, 501);
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction(ReturnFromExit)"});
    Ids withLater = page;
    const int later = frame.dialogButtons[2].id;
    withLater.push_back(later);
    std::sort(withLater.begin(), withLater.end());
    EXPECT_EQ(shownIds(frame), withLater) << "the page, and its Later button until the buttons' next refresh";
    EXPECT_EQ(name.get(), textOf(frame.dialogFields[0]));
    EXPECT_EQ(sub.get(), textOf(frame.subDialogFields[0]));
    EXPECT_EQ(name->GetValue(), "Ann");
    EXPECT_EQ(sub->GetValue(), "typed");
    EXPECT_EQ(name->GetPosition().y, 60) << "laid out again, from the first row of a layout";
    EXPECT_EQ(sub->GetPosition().y, 150);
    EXPECT_EQ(idsOf(frame.exitButtons), (Ids{500, 501, 502, 503}));
    EXPECT_EQ(aliveWindows(frame.exitButtons), 4);
    EXPECT_EQ(aliveWindows(frame.exitControls), 3);
    for (GrowableArray<ControlEntry>* saved : {&frame.savedPage.dialogControls, &frame.savedPage.subDialogControls})
        EXPECT_EQ(saved->count(), 0);
    EXPECT_EQ(frame.savedPage.dialogButtons.count() + frame.savedPage.dialogFields.count(), 0);

    wizard.ui.refreshDialog(0, 0, kUpdateControls, false);
    EXPECT_EQ(shownIds(frame), withLater);
    wizard.ui.refreshDialog(0, 0, kUpdateButtons, false);
    EXPECT_EQ(shownIds(frame), page);
}

// A second "ConfirmExit" while the exit-confirmation page is shown is ignored, so the page aside
// is the real one when the user returns; "ReturnFromExit" without the exit-confirmation page
// shown changes nothing. "ExitConfirmed" ends the wizard.
TEST_F(ExitPageTest, ASecondConfirmExitIsIgnoredAndAStrayReturnChangesNothing) {
    Wizard wizard(ostra_test::describedPages(kPages, kExitPage));
    MainFrame& frame = *wizard.open();
    const Ids page = shownIds(frame);

    wizard.engine.DoButtonAction(&wizard.ui, "ReturnFromExit");
    EXPECT_EQ(shownIds(frame), page);
    EXPECT_EQ(frame.dialogButtons.count(), 3);
    EXPECT_EQ(frame.dialogFields.count(), 1);

    press(frame, buttonWithAction(frame, "ConfirmExit"));
    wizard.engine.DoButtonAction(&wizard.ui, "ConfirmExit");
    EXPECT_EQ(shownIds(frame), (Ids{500, 501, 503, 600, 601}));
    EXPECT_EQ(frame.savedPage.dialogButtons.count(), 3);
    EXPECT_EQ(frame.savedPage.subDialogFields.count(), 1);
    press(frame, 501);
    EXPECT_EQ(shownIds(frame), page);
    EXPECT_EQ(frame.dialogButtons.count(), 3);
    EXPECT_EQ(frame.subDialogButtons.count(), 1);
    EXPECT_EQ(frame.dialogFields.count(), 1);
    EXPECT_EQ(frame.subDialogFields.count(), 1);

    // Once more, then Yes: the engine reports the exit as confirmed and the idle work takes the
    // window.
    press(frame, buttonWithAction(frame, "ConfirmExit"));
    wxWeakRef<MainFrame> window = &frame;
    press(frame, 500);
    EXPECT_EQ(wizard.engine.IsExitConfirmed(), 1);
    wxTheApp->ProcessIdle();
    wxTheApp->ProcessIdle();
    EXPECT_EQ(window.get(), nullptr);
}

// A button of the exit-confirmation page that moves to another dialog leaves the page the engine
// knows: the page aside comes back and is taken down by the move, while the exit-confirmation
// page's windows stay for the next "ConfirmExit".
TEST_F(ExitPageTest, AMoveFromTheExitPageLeavesThePageAsideAndKeepsTheExitPage) {
    Wizard wizard(ostra_test::describedPages(kPages, kExitPage));
    MainFrame& frame = *wizard.open();
    wxWeakRef<wxWindow> pageButton = frame.dialogButtons[0].window;
    press(frame, buttonWithAction(frame, "ConfirmExit"));
    press(frame, 503);
    EXPECT_EQ(wizard.engine.GetCurrentDialog(), 1);
    EXPECT_EQ(frame.exitPageShown, 0);
    EXPECT_EQ(frame.savedPage.dialogButtons.count() + frame.savedPage.subDialogFields.count(), 0);
    // What the move took down goes when the toolkit is next idle; the exit-confirmation page stays.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(pageButton.get(), nullptr);
    EXPECT_EQ(aliveWindows(frame.exitButtons), 4);
    for (int id : shownIds(frame)) EXPECT_LT(id, 500);

    wizard.engine.DoButtonAction(&wizard.ui, "ConfirmExit");
    EXPECT_EQ(shownIds(frame), (Ids{500, 501, 503, 600, 601}));
    wizard.engine.DoButtonAction(&wizard.ui, "ReturnFromExit");
    for (int id : shownIds(frame)) EXPECT_LT(id, 500);
}

// Enter presses the default button: on the exit-confirmation page its Default button, and once
// the page is back the page's own again (here the first button, the page naming none).
TEST_F(ExitPageTest, EnterPressesThePagesDefaultButtonAgainAfterTheReturn) {
    Wizard wizard(ostra_test::describedPages("<Page w='500' h='400'>"
                                             "<Button x='10' y='360' Action='ConfirmExit'>E&amp;xit</Button>"
                                             "<Button x='100' y='360' DialogShift='1'>&amp;On</Button>"
                                             "</Page><Done Special='Finish'/>",
                                             kExitPage));
    MainFrame& frame = *wizard.open();
    ASSERT_TRUE(ostra_test::showWindow(frame));
    ASSERT_TRUE(ostra_test::settle(2000, [&] { return frame.IsActive(); }));
    ASSERT_EQ(frame.defaultButtonId, 100);
    press(frame, 100);
    EXPECT_EQ(frame.exitPageShown, 1);
    EXPECT_EQ(frame.defaultButtonId, 501);
    wizard.engine.calls.clear();
    press(frame, MainFrame::kDefaultButtonCommand);
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction(ReturnFromExit)"});
    EXPECT_EQ(frame.exitPageShown, 0);
    EXPECT_EQ(frame.defaultButtonId, 100);
    wizard.engine.calls.clear();
    press(frame, MainFrame::kDefaultButtonCommand);
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction(ConfirmExit)"});
    EXPECT_EQ(frame.exitPageShown, 1);
}

// The longest run along a row of the picture of pixels a third or more of the way from the face
// (the colour of the corner) to the white text: an underline's when it is about as long as its
// character, which the letters of "&No" have nowhere else. An underline that falls between two
// pixel rows is lighter than the text.
int longestLightRun(const wxImage& image) {
    const wxColour face = ostra_test::pixelAt(image, 1, 1);
    const int faceSum = face.Red() + face.Green() + face.Blue();
    const int least = faceSum + (3 * 255 - faceSum) / 3;
    int longest = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        int run = 0;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour pixel = ostra_test::pixelAt(image, x, y);
            run = pixel.Red() + pixel.Green() + pixel.Blue() >= least ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// The mnemonics press the exit-confirmation page's buttons, and once the page is back its own
// again: the toolkit's for native buttons, the frame's accelerators for drawn ones, whose
// mnemonic is underlined on the screen while Alt shows mnemonics.
TEST_F(ExitPageTest, TheMnemonicsPressTheButtonsOfBothPagesThemedOrNot) {
    const std::string exitPage =
        "<ExitConfirmation>"
        "<Button x='300' y='340' w='120' h='40' Action='ExitConfirmed' BkgColour='1C467F' FgColour='FFFFFF'>"
        "&amp;Yes</Button>"
        "<Button x='150' y='340' w='120' h='40' Action='ReturnFromExit' Default='1' BkgColour='1C467F' "
        "FgColour='FFFFFF'>&amp;No</Button>"
        "</ExitConfirmation>";
    struct Case {
        const char* name;
        const char* head;
        bool drawn;
    } cases[] = {
        {"native buttons", "", false},
        {"drawn buttons",
         "<ColourTheme><DialogBackground>F3F0E8</DialogBackground></ColourTheme>"
         "<UIConfiguration><DialogButtonsVersion>1</DialogButtonsVersion></UIConfiguration>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(ostra_test::describedPages("<Page w='500' h='400'>"
                                                 "<Button x='10' y='340' w='120' h='40' Action='ConfirmExit'>"
                                                 "E&amp;xit</Button>"
                                                 "<Button x='150' y='340' w='120' h='40' DialogShift='1'>&amp;On"
                                                 "</Button></Page><Done Special='Finish'/>",
                                                 c.head + exitPage));
        MainFrame& frame = *wizard.open();
        ASSERT_TRUE(ostra_test::showWindow(frame));
        ASSERT_TRUE(ostra_test::settle(3000, [&] { return frame.IsActive(); }));
        ostra_test::realKey('x', wxMOD_ALT);
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return frame.exitPageShown == 1; }));

        if (c.drawn) {
            ButtonEntry* no = frame.findButton(501);
            ASSERT_NE(no, nullptr);
            ASSERT_NE(dynamic_cast<wxCustomControl*>(no->window), nullptr);
            wxClientDC measure(no->window);
            measure.SetFont(static_cast<wxCustomControl*>(no->window)->font);
            const int character = measure.GetTextExtent("N").x;
            // Alt shows or hides them by turns; the screen shows the underline under the N
            // exactly while they are shown.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                const bool shown = frame.mnemonicsShown != 0;
                const bool seen = ostra_test::settle(5000, [&] {
                    wxImage shot;
                    const std::string path = ostra_test::saveScreenArea(no->window->GetScreenRect(),
                                                                        shown ? "exit-mnemonics" : "exit-no-mnemonics");
                    if (path.empty() || !shot.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_PNG)) return false;
                    return (longestLightRun(shot) >= character - 1) == shown;
                });
                EXPECT_TRUE(seen) << (shown ? "no underline" : "an underline") << " under a " << character
                                  << "-pixel N";
                const uint8_t before = frame.mnemonicsShown;
                ostra_test::realKey(WXK_ALT);
                ASSERT_TRUE(ostra_test::settle(5000, [&] { return frame.mnemonicsShown != before; }));
            }
        }

        // The exit page's No returns, the page's Exit opens the exit page again, and its Yes
        // ends the run.
        ostra_test::realKey('n', wxMOD_ALT);
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return frame.exitPageShown == 0; }));
        ostra_test::realKey('x', wxMOD_ALT);
        ASSERT_TRUE(ostra_test::settle(5000, [&] { return frame.exitPageShown == 1; }));
        wizard.engine.calls.clear();
        ostra_test::realKey('y', wxMOD_ALT);
        EXPECT_TRUE(ostra_test::settle(5000, [&] { return wizard.engine.IsExitConfirmed() != 0; }));
        EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction(ExitConfirmed)"});
    }
}

// The engine with one picture in its payload, under the alias "pic".
class PictureBackEnd : public ostra_test::GuiBackEnd {
public:
    void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override {
        if (alias == nullptr || std::string(alias) != "pic") return GuiBackEnd::GetAliasData(error, alias, data);
        ErrorChain::release(error);
        heapFree(data->buffer);
        data->buffer = static_cast<uint8_t*>(heapAllocate(picture.size()));
        ASSERT_NE(data->buffer, nullptr);
        std::memcpy(data->buffer, picture.data(), picture.size());
        data->size = static_cast<int64_t>(picture.size());
    }
    ostra_test::Bytes picture;
};

// A picture of the exit-confirmation page gets its window when the page is made (hidden, like
// everything of that page), and the page shows it by its condition, the same window each time.
TEST_F(ExitPageTest, APictureOfTheExitPageHasItsWindowFromTheStart) {
    ostra_test::DescribedWizard<PictureBackEnd> wizard(ostra_test::describedPages(
        kPages, "<ExitConfirmation>"
                "<Image Name='shown' x='10' y='100' w='100' h='50'>pic</Image>"
                "<Image Name='hidden' Condition='0' x='10' y='200' w='100' h='50'>pic</Image>"
                "<Button x='400' y='360' Action='ReturnFromExit'>&amp;No</Button>"
                "</ExitConfirmation>"));
    wizard.engine.picture = ostra_test::makePng(40, 20, 2, 8, ostra_test::repeated({10, 200, 30}, 40 * 20));
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(idsOf(frame.exitControls), (Ids{600, 601}));
    std::vector<wxWeakRef<wxWindow>> windows;
    for (const ControlEntry& entry : frame.exitControls) {
        ASSERT_NE(entry.window, nullptr) << entry.name;
        EXPECT_EQ(entry.window->GetName(), "staticBitmap");
        EXPECT_EQ(entry.window->GetSize(), wxSize(40, 20));
        EXPECT_FALSE(entry.window->IsShown());
        windows.emplace_back(entry.window);
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        wizard.engine.DoButtonAction(&wizard.ui, "ConfirmExit");
        EXPECT_EQ(shownIds(frame), (Ids{500, 600}));
        EXPECT_EQ(frame.dialogControls[0].window, windows[0].get());
        EXPECT_EQ(frame.dialogControls[1].window, windows[1].get());
        press(frame, 500);
        for (int id : shownIds(frame)) EXPECT_LT(id, 500);
        EXPECT_NE(windows[0].get(), nullptr);
        EXPECT_NE(windows[1].get(), nullptr);
    }
}

// Without an ExitConfirmation element the wizard works without the page: making it and showing
// it report the error (the engine logs the second) and nothing changes.
TEST_F(ExitPageTest, WithoutTheElementConfirmExitReportsTheErrorAndChangesNothing) {
    Wizard wizard(ostra_test::describedPages(kPages));
    MainFrame& frame = *wizard.open();
    EXPECT_EQ(frame.exitButtons.count() + frame.exitControls.count(), 0);
    const Ids page = shownIds(frame);

    struct Case {
        const char* location;
        void (WxGUI::*operation)(ErrorChain**);
    } cases[] = {{"WxGUI::createExitConfirmationControls", &WxGUI::createExitConfirmationControls},
                 {"WxGUI::setExitConfirmationDialog", &WxGUI::setExitConfirmationDialog}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ScopedErrorChain error;
        (wizard.ui.*c.operation)(error.out());
        ASSERT_TRUE(error);
        EXPECT_STREQ(error.get()->location, c.location);
        EXPECT_EQ(error.get()->code, -1);
        EXPECT_STREQ(error.get()->message, "Exit confirmation dialog does not exist");
        EXPECT_EQ(shownIds(frame), page);
    }

    wizard.engine.log.clear();
    press(frame, buttonWithAction(frame, "ConfirmExit"));
    EXPECT_EQ(shownIds(frame), page);
    EXPECT_EQ(frame.exitPageShown, 0);
    EXPECT_EQ(frame.dialogButtons.count(), 3);
    EXPECT_EQ(frame.subDialogFields.count(), 1);
    Lines errors;
    for (const std::string& line : wizard.engine.log.lines()) {
        if (line.find("ERROR") != std::string::npos) errors.push_back(line);
    }
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].rfind("ERROR: Failed opening exit confirmation dialog: ", 0), 0U) << errors[0];
    EXPECT_NE(errors[0].find("Exit confirmation dialog does not exist"), std::string::npos) << errors[0];

    // The wizard goes on as usual.
    press(frame, frame.dialogButtons[1].id);
    EXPECT_EQ(wizard.engine.GetCurrentDialog(), 1);
}

}  // namespace

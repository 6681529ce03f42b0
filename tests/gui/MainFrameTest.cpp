// The wizard's main window: what it is made with, its button presses and their actions, the idle
// work and the timer, closing, the page size, the mnemonics and accelerators, the keyboard focus,
// the placement of controls, the fields' validation and dragging. The pages are descriptions read
// by the engine; their buttons are plain toolkit buttons, listed as the button factory lists them.
#include "gui/MainFrame.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "common/ScopedMachineRoot.h"
#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/ImageFixtures.h"
#include "gui/WxGUI.h"
#include "model/dialogs/DialogButtonDesc.h"
#include "model/dialogs/DialogControlDesc.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"

namespace {

using ostra_test::CallLog;
using ostra_test::settle;
using Lines = std::vector<std::string>;

constexpr long kCaptionedStyle = 0x20401c00;

// The front end's rows that the main window calls, written into the engine's call log so that
// one sequence shows both. confirmCancel answers from the list, first first, and no once the
// list is used up.
class PageGUI : public WxGUI {
public:
    explicit PageGUI(CallLog& calls) : WxGUI(0), calls_(calls) {}
    int32_t refreshDialog(int32_t dialog, int32_t sub, int32_t flags, bool restoreFocus) override {
        calls_.note("refreshDialog", dialog, sub, flags, restoreFocus);
        return 0;
    }
    bool confirmCancel() override {
        calls_.note("confirmCancel");
        if (cancelAnswers.empty()) return false;
        const bool answer = cancelAnswers.front();
        cancelAnswers.erase(cancelAnswers.begin());
        return answer;
    }
    void processEvents() override { calls_.note("processEvents"); }

    std::vector<bool> cancelAnswers;

private:
    CallLog& calls_;
};

// A field whose validity the test sets.
class CheckedField : public DialogField {
public:
    explicit CheckedField(const char* validationVariable) : DialogField(8, 0) {
        desc.validationVariable = validationVariable;
    }
    void onControlEvent(int32_t) override {}
    void createControls(int32_t, int32_t&, int32_t&, bool) override {}
    void loadValue() override {}
    void storeValue() override {}
    void layout(int32_t&) override {}
    bool validate() override { return valid; }
    void show(bool) override {}

    bool valid = true;
};

// A description of two dialogs: the first has the buttons given (and whatever else the text
// holds), the second is the finish page.
std::string describedPage(const std::string& content, const std::string& theme = "") {
    return "<OstraGroupInstallation>" + theme + "<Dialogs><Welcome w='500' h='390'>" + content +
           "</Welcome><Done Special='Finish' w='400' h='300'/></Dialogs></OstraGroupInstallation>";
}

// An engine over a description, its front end and the main window on them, the first dialog
// current. The window goes with the wizard.
struct Wizard {
    ostra_test::GuiBackEnd engine;
    PageGUI ui{engine.calls};
    MainFrame* frame = nullptr;
    // Null once the toolkit has deleted the frame.
    wxWeakRef<wxWindow> alive;

    explicit Wizard(const std::string& description) {
        ui.setInstaller(&engine);
        EXPECT_TRUE(engine.describe(description));
        engine.readColourTheme();
        EXPECT_EQ(engine.readDialogs(false), 0);
        engine.setPosition(0, -1);
    }
    // The frame goes before the engine and the front end it uses.
    ~Wizard() {
        if (alive.get() == nullptr) return;
        alive->Destroy();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(alive.get(), nullptr);
    }

    MainFrame* open(wxSize size = wxSize(500, 390)) {
        frame = new MainFrame(&ui, "Setup 1.0", size, kCaptionedStyle);
        alive = frame;
        return frame;
    }

    // The buttons of the dialog (sub < 0) or of its sub-dialog as toolkit buttons at their
    // places, with the factory's ids (from 100 and from 150) and their clicks bound to the
    // frame's handler.
    void listButtons(int32_t sub = -1) {
        GrowableArray<ButtonEntry>& list = sub < 0 ? frame->dialogButtons : frame->subDialogButtons;
        for (int32_t i = 0; i < engine.GetButtonCount(0, sub); ++i) {
            const DialogButtonDesc* record = engine.GetButton(0, i, sub);
            ButtonEntry entry{};
            entry.id = (sub < 0 ? 100 : 150) + i;
            entry.flags = record->flags;
            entry.x = record->style.x;
            entry.y = record->style.y;
            entry.w = record->style.w;
            entry.h = record->style.h;
            copyBounded(entry.label, record->label, DialogButtonDesc::kLabelSize);
            copyBounded(entry.action, record->action, DialogButtonDesc::kActionSize);
            entry.dialogShift = record->dialogShift;
            entry.window = new wxButton(frame->contentPanel, entry.id, wxString::FromUTF8(record->label),
                                        wxPoint(entry.x, entry.y), wxSize(entry.w, entry.h));
            frame->Bind(wxEVT_BUTTON, &MainFrame::onButton, frame, entry.id);
            ASSERT_TRUE(list.append(entry));
        }
    }
    wxWindow* button(int id) {
        ButtonEntry* entry = frame->findButton(id);
        return entry != nullptr ? entry->window : nullptr;
    }

    // A command of the frame, handled at once.
    void command(wxEventType type, int id) {
        wxCommandEvent event(type, id);
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
    }
    void idle() {
        wxIdleEvent event;
        frame->GetEventHandler()->ProcessEvent(event);
    }
    bool destroyed() const { return wxTheApp->IsScheduledForDestruction(frame); }

    // The calls of a press and of the idle work, in order.
    Lines pressCalls() const {
        Lines found;
        for (const std::string& line : engine.calls.lines()) {
            for (const char* operation : {"DoButtonAction(", "ShiftDialog(", "refreshDialog(", "processEvents(",
                                          "confirmCancel("}) {
                if (line.rfind(operation, 0) == 0) found.push_back(line);
            }
        }
        return found;
    }
};

class MainFrameTest : public ostra_test::WizardTest {
protected:
    void TearDown() override {
        WizardTest::TearDown();
        kept.reset();
    }

    // A wizard that lives until the end of the test's tear-down.
    std::unique_ptr<Wizard> kept;
};

TEST_F(MainFrameTest, TheFrameAsMade) {
    Wizard wizard(describedPage(""));
    MainFrame* main = wizard.open();
    EXPECT_EQ(main->GetName(), "frame");
    EXPECT_EQ(main->GetTitle(), "Setup 1.0");
    EXPECT_EQ(main->GetParent(), nullptr);
    EXPECT_EQ(main->GetWindowStyleFlag(), kCaptionedStyle);
    // Centred on the 1280 x 1024 display (no window manager adds a border).
    EXPECT_EQ(main->GetPosition(), wxPoint((1280 - 500) / 2, (1024 - 390) / 2));
    EXPECT_EQ(main->GetFont(), wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    ASSERT_NE(main->contentPanel, nullptr);
    EXPECT_EQ(main->contentPanel->GetParent(), main);
    EXPECT_EQ(main->contentPanel->GetName(), "panel");
    EXPECT_EQ(main->contentPanel->GetWindowStyleFlag() & 0x280000, 0x280000);
    EXPECT_EQ(main->contentPanel->GetFont(), main->GetFont());
    EXPECT_EQ(main->lineHeight, 17) << "the sentence in Sans 10";
    EXPECT_TRUE(main->pollTimer.IsRunning());
    EXPECT_EQ(main->pollTimer.GetInterval(), 1000);
    EXPECT_EQ(main->pollTimer.GetId(), MainFrame::kPollTimerId);
    EXPECT_EQ(main->pollTimer.GetOwner(), main);
    EXPECT_FALSE(main->pollTimer.IsOneShot());
    EXPECT_EQ(main->installer, &wizard.engine);
    EXPECT_EQ(main->frontEnd, &wizard.ui);
    EXPECT_EQ(main->defaultButtonId, 100);
    EXPECT_EQ(main->navigationForward, 1);
    EXPECT_EQ(main->mnemonicsShown, 0);
    EXPECT_EQ(main->textInputFocused, 0);
    EXPECT_EQ(main->rememberedFocus.get(), nullptr);
    EXPECT_EQ(main->stepIcons, nullptr);
    EXPECT_EQ(main->overallProgress, nullptr);
    EXPECT_EQ(main->dragging, 0);
    for (const GrowableArray<ButtonEntry>* list : {&main->dialogButtons, &main->subDialogButtons}) {
        EXPECT_EQ(list->count(), 0);
        EXPECT_EQ(list->step(), 100);
    }
    EXPECT_EQ(main->dialogControls.step(), 100);
    EXPECT_EQ(main->retainedControls.step(), 100);
    EXPECT_EQ(main->fieldControlTable.step(), 100);
    EXPECT_EQ(main->taskRows.step(), 100);
    EXPECT_TRUE(main->IsDoubleBuffered());
    EXPECT_FALSE(main->IsShown());
}

// The theme's page colours and its Enter key; the payload has no "AppIcon": no icon, and nobody
// is told.
TEST_F(MainFrameTest, TheThemesPageColoursAndNoIconWithoutOne) {
    struct Case {
        const char* name;
        const char* theme;
        bool themed;
        wxColour background;
        wxColour text;
    } cases[] = {
        {"no theme", "", false, wxNullColour, wxNullColour},
        {"both colours",
         "<ColourTheme><DialogBackground>102030</DialogBackground><ActiveText>A0B0C0</ActiveText></ColourTheme>",
         true, wxColour(0x10, 0x20, 0x30), wxColour(0xA0, 0xB0, 0xC0)},
        {"other entries only", "<ColourTheme><ListBackground>102030</ListBackground></ColourTheme>", true,
         wxNullColour, wxNullColour},
    };
    wxPanel* plain = new wxPanel(frame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(describedPage("", c.theme));
        ASSERT_EQ(wizard.engine.HasColourTheme(), c.themed);
        MainFrame* main = wizard.open();
        EXPECT_EQ(main->contentPanel->GetBackgroundColour(),
                  c.background.IsOk() ? c.background : plain->GetBackgroundColour());
        EXPECT_EQ(main->contentPanel->GetForegroundColour(),
                  c.text.IsOk() ? c.text : plain->GetForegroundColour());
        EXPECT_EQ(main->GetAcceleratorTable()->IsOk(), c.themed);
        EXPECT_FALSE(main->appIcon.IsOk());
        EXPECT_FALSE(main->GetIcon().IsOk());
        EXPECT_EQ(wizard.engine.log.lines(), Lines());
    }
    EXPECT_EQ(desktop.calls.lines(), Lines());
}

// The icon's data: the payload's "AppIcon" in an installation, the file it was installed as in
// an uninstallation. A picture becomes the window's icon; anything else makes none, and none is
// an error.
TEST_F(MainFrameTest, TheIconsDataComesFromThePayloadOrTheInstalledFile) {
    class IconBackEnd : public ostra_test::GuiBackEnd {
    public:
        bool IsUninstallation() override { return uninstallation; }
        int32_t GetFileSetDest(const char* alias, char* buffer, int32_t size) override {
            calls.note("GetFileSetDest", alias);
            if (installedAs.empty()) return -1;
            copyBounded(buffer, installedAs.c_str(), size);
            return 0;
        }
        void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override {
            calls.note("GetAliasData", alias);
            if (payload.empty()) return GuiBackEnd::GetAliasData(error, alias, data);
            ErrorChain::release(error);
            data->buffer = static_cast<uint8_t*>(heapAllocate(payload.size()));
            std::memcpy(data->buffer, payload.data(), payload.size());
            data->size = int64_t(payload.size());
        }
        bool uninstallation = false;
        std::string installedAs;
        std::string payload;
    };
    const std::string png = ostra_test::asText(
        ostra_test::makePng(24, 16, PNG_COLOR_TYPE_RGBA, 8, ostra_test::repeated({200, 30, 40, 255}, 24 * 16)));
    ostra_test::ScopedMachineRoot scratch;
    const std::string installed = scratch.path() + "/App/app.ico";
    ostra_test::writeNativeFile(installed, "not a picture");
    const std::string installedPicture = scratch.path() + "/App/app.png";
    ostra_test::writeNativeFile(installedPicture, png);
    // The step images come from the same place, and their loading stops at the first that
    // cannot be had; here each asks for the same data.
    const Lines allSteps = {"icon_not_started", "icon_current", "icon_good_finish", "icon_bad_finish", "icon_inactive"};
    auto asked = [&](const char* operation, size_t steps) {
        Lines calls = {std::string(operation) + "(AppIcon)"};
        for (size_t i = 0; i < steps; ++i) calls.push_back(std::string(operation) + "(" + allSteps[i] + ")");
        return calls;
    };
    struct Case {
        const char* name;
        bool uninstallation;
        std::string installedAs;
        std::string payload;
        Lines calls;
        bool icon;
    } cases[] = {
        {"an installation without the alias", false, "", "", asked("GetAliasData", 1), false},
        {"an installation with a picture", false, "", png, asked("GetAliasData", 5), true},
        {"an installation with something else", false, "", "not a picture", asked("GetAliasData", 1), false},
        {"an uninstallation without the file's destination", true, "", "", asked("GetFileSetDest", 1), false},
        {"an uninstallation whose file is gone", true, scratch.path() + "/App/gone.ico", "",
         asked("GetFileSetDest", 1), false},
        {"an uninstallation with a file that is no picture", true, installed, "", asked("GetFileSetDest", 1), false},
        {"an uninstallation with a picture", true, installedPicture, "", asked("GetFileSetDest", 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IconBackEnd engine;
        engine.uninstallation = c.uninstallation;
        engine.installedAs = c.installedAs;
        engine.payload = c.payload;
        PageGUI ui(engine.calls);
        ui.setInstaller(&engine);
        auto* main = new MainFrame(&ui, "Setup", wxSize(500, 390), kCaptionedStyle);
        EXPECT_EQ(engine.calls.lines(), c.calls);
        EXPECT_EQ(main->appIcon.IsOk(), c.icon);
        ASSERT_EQ(main->GetIcons().GetIconCount(), c.icon ? 1u : 0u);
        if (c.icon) {
            EXPECT_EQ(main->GetIcons().GetIconByIndex(0).GetSize(), wxSize(24, 16));
        }
        // The same picture serves as every step image, or there are none.
        ASSERT_EQ(main->stepIcons != nullptr, c.icon);
        if (c.icon) {
            for (int i = 0; i < MainFrame::kStepIconCount; ++i) EXPECT_EQ(main->stepIcons[i].GetSize(), wxSize(24, 16));
        }
        EXPECT_EQ(engine.log.lines(), Lines());
        main->Destroy();
        wxTheApp->ProcessIdle();
    }
    EXPECT_EQ(desktop.calls.lines(), Lines());
}

TEST_F(MainFrameTest, APressRunsTheButtonsActionOrShiftsTheDialog) {
    struct Case {
        const char* name;
        const char* button;
        bool enabled;
        int command;
        Lines calls;
    } cases[] = {
        {"an action without a shift", "<Button x='20' y='300' Action=\"[X]='4'\">&amp;Apply</Button>", true, 100,
         {"DoButtonAction([X]='4')", "refreshDialog(0, -1, 31, true)"}},
        {"an action with a shift", "<Button x='20' y='300' Action=\"[X]='5'\" DialogShift='1'>&amp;Go</Button>", true,
         100, {"DoButtonAction([X]='5')", "ShiftDialog(1)"}},
        {"a shift alone", "<Button x='20' y='300' DialogShift='1'>&amp;On</Button>", true, 100, {"ShiftDialog(1)"}},
        {"neither", "<Button x='20' y='300'>&amp;Nothing</Button>", true, 100, {}},
        {"Enter presses the default button", "<Button x='20' y='300' Name='Next'>&amp;Next</Button>", true, 400,
         {"ShiftDialog(1)"}},
        {"Enter with the Default button disabled", "<Button x='20' y='300' Name='Next'>&amp;Next</Button>", false, 400,
         {}},
        {"a disabled button", "<Button x='20' y='300' Action=\"[X]='6'\">&amp;Apply</Button>", false, 100, {}},
        {"an id without a button", "<Button x='20' y='300' Action=\"[X]='7'\">&amp;Apply</Button>", true, 101, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(describedPage(c.button));
        wizard.open();
        wizard.listButtons();
        wizard.button(100)->Enable(c.enabled);
        wizard.engine.calls.clear();
        wizard.command(wxEVT_BUTTON, c.command);
        EXPECT_EQ(wizard.pressCalls(), c.calls);
    }

    // The pressed button is remembered for the focus, and the engine ran the action.
    Wizard wizard(describedPage(cases[0].button));
    wizard.open();
    wizard.listButtons();
    wizard.command(wxEVT_BUTTON, 100);
    EXPECT_EQ(wizard.frame->rememberedFocus.get(), wizard.button(100));
    char value[8] = {};
    EXPECT_GE(wizard.engine.GetVariable("X", value, sizeof value), 0);
    EXPECT_STREQ(value, "4");
    // The default button's id comes from the page: Enter presses the button it names.
    wizard.frame->defaultButtonId = 100;
    wizard.engine.calls.clear();
    wizard.command(wxEVT_MENU, MainFrame::kDefaultButtonCommand);
    EXPECT_EQ(wizard.pressCalls(), (Lines{"DoButtonAction([X]='4')", "refreshDialog(0, -1, 31, true)"}));
}

TEST_F(MainFrameTest, WithoutAnInstallerNothingHappens) {
    Wizard wizard(describedPage("<Button x='20' y='300' Name='Next'>&amp;Next</Button>"));
    wizard.open();
    wizard.listButtons();
    wizard.frame->installer = nullptr;
    wizard.engine.calls.clear();
    desktop.now += 5000;
    wizard.command(wxEVT_BUTTON, 100);
    wizard.command(wxEVT_MENU, MainFrame::kDefaultButtonCommand);
    wizard.idle();
    wxTimerEvent tick(wizard.frame->pollTimer);
    wizard.frame->GetEventHandler()->ProcessEvent(tick);
    EXPECT_EQ(wizard.engine.calls.lines(), Lines());
    EXPECT_FALSE(wizard.destroyed());
}

// The engine's own ends: the exit confirmed by a button's action, the finish page left; either
// destroys the frame at the next idle time.
TEST_F(MainFrameTest, TheIdleWorkDestroysTheFrameWhenTheInstallerIsDone) {
    struct Case {
        const char* name;
        const char* button;
        int32_t dialog;
    } cases[] = {
        {"exit confirmed", "<Button x='20' y='300' Action='ExitConfirmed'>E&amp;xit</Button>", 0},
        {"finished", "<Button x='20' y='300' Name='Next'>&amp;Finish</Button>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(describedPage(c.button));
        wizard.open();
        wizard.listButtons();
        wizard.engine.setPosition(c.dialog, -1);
        wizard.idle();
        EXPECT_FALSE(wizard.destroyed());
        wizard.command(wxEVT_BUTTON, 100);
        EXPECT_TRUE(wizard.engine.IsExitConfirmed() != 0 || wizard.engine.IsFinished() != 0);
        EXPECT_FALSE(wizard.destroyed());
        wizard.idle();
        EXPECT_TRUE(wizard.destroyed());
    }
}

// However many idle events come, the page's controls are refreshed once a second at most.
TEST_F(MainFrameTest, TheIdleWorkRefreshesTheControlsAtMostOnceASecond) {
    Wizard wizard(describedPage(""));
    wizard.open();
    wizard.engine.calls.clear();
    for (int i = 0; i < 50; ++i) {
        desktop.now = 10000 + i * 20;
        wizard.idle();
    }
    desktop.now = 11000;
    wizard.idle();
    EXPECT_EQ(wizard.pressCalls(), Lines());
    desktop.now = 11001;
    wizard.idle();
    wizard.idle();
    EXPECT_EQ(wizard.pressCalls(), Lines{"refreshDialog(0, -1, 1, false)"});
    // The timer's work shares the stopwatch.
    desktop.now = 12002;
    wxTimerEvent tick(wizard.frame->pollTimer);
    wizard.frame->GetEventHandler()->ProcessEvent(tick);
    wizard.idle();
    EXPECT_EQ(wizard.pressCalls(),
              (Lines{"refreshDialog(0, -1, 1, false)", "refreshDialog(0, -1, 1, false)", "processEvents()"}));
}

// The installation pumps the events itself while it runs (state 1); otherwise the timer does.
TEST_F(MainFrameTest, TheTimerPumpsTheEventsUnlessAnOperationRuns) {
    Wizard wizard(describedPage(""));
    wizard.open();
    wizard.frame->pollTimer.Stop();
    struct Case {
        int32_t state;
        Lines calls;
    } cases[] = {{1, {}}, {0, {"processEvents()"}}, {5, {"processEvents()"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        wizard.engine.SetState(c.state);
        wizard.engine.calls.clear();
        wxTimerEvent tick(wizard.frame->pollTimer);
        wizard.frame->GetEventHandler()->ProcessEvent(tick);
        EXPECT_EQ(wizard.pressCalls(), c.calls);
    }
}

TEST_F(MainFrameTest, ACloseIsConfirmedUnlessItCannotBeRefused) {
    Wizard wizard(describedPage(""));
    wizard.open();
    wizard.ui.cancelAnswers = {false, true};
    EXPECT_FALSE(wizard.frame->Close(false));
    EXPECT_FALSE(wizard.destroyed());
    EXPECT_TRUE(wizard.frame->Close(false));
    EXPECT_TRUE(wizard.destroyed());
    EXPECT_EQ(wizard.pressCalls(), (Lines{"confirmCancel()", "confirmCancel()"}));

    Wizard forced(describedPage(""));
    forced.open();
    EXPECT_TRUE(forced.frame->Close(true));
    EXPECT_TRUE(forced.destroyed());
    EXPECT_EQ(forced.pressCalls(), Lines());
}

// A frame whose toolkit window reports the client size given: GTK gives every frame a client
// area of at least 1 x 1 at once.
class UnplacedFrame : public MainFrame {
public:
    UnplacedFrame(WxGUI* frontEnd, wxSize client)
        : MainFrame(frontEnd, "Setup", wxSize(500, 390), kCaptionedStyle), client_(client) {}

protected:
    void DoGetClientSize(int* width, int* height) const override {
        *width = client_.x;
        *height = client_.y;
    }

private:
    wxSize client_;
};

// Before its first layout a frame has no client area: the fields are laid out in the dialog's
// own size, as designed (not scaled), and that size is kept for later frames without one.
TEST_F(MainFrameTest, ThePageSizeBeforeTheFirstLayoutIsTheDialogsSize) {
    guiScale = 2.0;
    // With a button: a description without any gets the standard 500 x 390 for every dialog.
    Wizard wizard(describedPage("<Button x='20' y='300'>&amp;Go</Button>"));
    struct Step {
        const char* name;
        wxSize client;
        int32_t dialog;
        wxSize expected;
    } steps[] = {
        {"no client area: the current dialog's size", wxSize(0, 0), 0, wxSize(500, 390)},
        {"no client area again: the size kept", wxSize(0, 0), 1, wxSize(500, 390)},
        {"a client area", wxSize(640, 480), 1, wxSize(640, 480)},
        {"one positive dimension is a client area", wxSize(300, 0), 1, wxSize(300, 0)},
        {"then none: the last kept, which lacks a height, gives way to the dialog's", wxSize(0, 0), 1,
         wxSize(400, 300)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        wizard.engine.setPosition(step.dialog, -1);
        MainFrame* main = new UnplacedFrame(&wizard.ui, step.client);
        ASSERT_EQ(main->GetClientSize(), step.client);
        int width = -1;
        int height = -1;
        main->getPageSize(&width, &height);
        EXPECT_EQ(wxSize(width, height), step.expected);
        main->Destroy();
    }
}

TEST_F(MainFrameTest, AltAloneTogglesTheDefaultButtonsMnemonics) {
    Wizard wizard(describedPage("<Button x='20' y='300'>&amp;Back</Button>"
                                "<Button x='120' y='300' Name='Next'>&amp;Next</Button>"));
    wizard.open();
    wizard.listButtons();
    wizard.frame->defaultButtonId = 101;
    std::vector<bool> altStates;
    std::vector<int> otherPresses;
    wizard.button(101)->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { altStates.push_back(event.AltDown()); });
    wizard.button(100)->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { otherPresses.push_back(event.GetKeyCode()); });
    wizard.command(wxEVT_MENU, MainFrame::kMnemonicCommand);
    EXPECT_EQ(wizard.frame->mnemonicsShown, 1);
    wizard.command(wxEVT_MENU, MainFrame::kMnemonicCommand);
    EXPECT_EQ(wizard.frame->mnemonicsShown, 0);
    // Posted: the button hears of it when the events are handled.
    EXPECT_TRUE(altStates.empty());
    EXPECT_TRUE(settle(5000, [&] { return altStates.size() == 2; }));
    EXPECT_EQ(altStates, (std::vector<bool>{true, false}));
    EXPECT_TRUE(otherPresses.empty());

    // A page without the default button still toggles, and tells nobody.
    wizard.frame->defaultButtonId = 140;
    wizard.command(wxEVT_MENU, MainFrame::kMnemonicCommand);
    EXPECT_EQ(wizard.frame->mnemonicsShown, 1);
    settle(50);
    EXPECT_EQ(altStates.size(), 2u);
}

// Every Default button met on the way to the focus becomes the default button, whether or not
// it can take the focus; a frame that is not active is left alone unless forced.
TEST_F(MainFrameTest, EveryDefaultButtonMetBecomesTheDefault) {
    Wizard wizard(describedPage("<Button x='20' y='300' Default='1' DialogShift='1'>&amp;Go</Button>"
                                "<Button x='120' y='300' DialogShift='-1'>&amp;Back</Button>"));
    wizard.open();
    wizard.listButtons();
    ButtonEntry sub{};
    sub.id = 150;
    sub.flags = DialogButtonDesc::kDefaultButton;
    ASSERT_TRUE(wizard.frame->subDialogButtons.append(sub));
    wizard.button(100)->Disable();
    ASSERT_FALSE(wizard.frame->IsActive());
    wizard.frame->defaultButtonId = 999;
    wizard.frame->focusDefault(false);
    EXPECT_EQ(wizard.frame->defaultButtonId, 999);
    // The dialog's Default, the sub-dialog's (without a window), then the dialog's buttons in
    // order: the disabled Default again, and the button that takes the focus.
    wizard.frame->focusDefault(true);
    EXPECT_EQ(wizard.frame->defaultButtonId, 100);
    wizard.engine.calls.clear();
    wizard.command(wxEVT_MENU, MainFrame::kDefaultButtonCommand);
    EXPECT_EQ(wizard.pressCalls(), Lines()) << "Enter does not press the button that merely has the focus";
}

TEST_F(MainFrameTest, EachButtonsMnemonicIsAnAccelerator) {
    Wizard wizard(describedPage("<Button x='20' y='300' Name='Next'>&amp;Next</Button>"
                                "<Button x='120' y='300'>E&amp;xit</Button>"
                                "<Button x='220' y='300'>Plain</Button>"
                                "<Button x='420' y='300'>&amp;One &amp;Two</Button>"));
    wizard.open();
    wizard.listButtons();
    // Entries without windows: what the accelerators read is the label.
    ButtonEntry last{};
    last.id = 104;
    copyBounded(last.label, "Last&", DialogButtonDesc::kLabelSize);
    ASSERT_TRUE(wizard.frame->dialogButtons.append(last));
    ButtonEntry sub{};
    sub.id = 150;
    copyBounded(sub.label, "&Options", DialogButtonDesc::kLabelSize);
    ASSERT_TRUE(wizard.frame->subDialogButtons.append(sub));

    Lines shown;
    for (const wxAcceleratorEntry& entry : wizard.frame->acceleratorEntries()) {
        shown.push_back(std::to_string(entry.GetFlags()) + " " + std::to_string(entry.GetKeyCode()) + " " +
                        std::to_string(entry.GetCommand()));
    }
    const std::string alt = std::to_string(wxACCEL_ALT) + " ";
    // The character as the label has it: the toolkit matches a letter in either case.
    EXPECT_EQ(shown, (Lines{alt + std::to_string('N') + " 100", alt + std::to_string('x') + " 101",
                            alt + std::to_string('O') + " 103", alt + std::to_string('O') + " 150", "0 13 400",
                            alt + "307 401"}));
    wizard.frame->buildAccelerators();
    EXPECT_TRUE(wizard.frame->GetAcceleratorTable()->IsOk());
    // A page built again: the button's command still presses it once.
    wizard.frame->buildAccelerators();
    wizard.engine.calls.clear();
    wizard.command(wxEVT_MENU, 100);
    EXPECT_EQ(wizard.pressCalls(), Lines{"ShiftDialog(1)"});
}

TEST_F(MainFrameTest, PlacingAControlAfterItsDescription) {
    struct Case {
        const char* name;
        double scale;
        ElementStyle style;
        wxRect expected;
    };
    auto style = [](int32_t x, int32_t y, int32_t w, int32_t h, int32_t horizontal, int32_t vertical) {
        ElementStyle made;
        made.x = x;
        made.y = y;
        made.w = w;
        made.h = h;
        made.horizontalAlignment = horizontal;
        made.verticalAlignment = vertical;
        return made;
    };
    const Case cases[] = {
        {"ends 10 pixels before the right edge", 1.0, style(20, 5, -10, 30, kAlignNone, kAlignNone),
         wxRect(20, 5, 471, 30)},
        {"from the right edge", 1.0, style(30, 5, 100, 30, kAlignRight, kAlignNone), wxRect(470, 5, 100, 30)},
        {"from the bottom, ending before it", 1.0, style(0, 50, 80, -20, kAlignLeft, kAlignBottom),
         wxRect(0, 340, 80, 31)},
        {"no size", 1.0, style(7, 8, 0, 0, kAlignNone, kAlignNone), wxRect(7, 8, 0, 0)},
        {"scaled and truncated", 1.5, style(11, 3, 33, -3, kAlignNone, kAlignNone), wxRect(16, 4, 49, 383)},
        {"scaled from the right", 1.5, style(11, 3, -1, 9, kAlignRight, kAlignNone), wxRect(484, 4, 16, 13)},
    };
    Wizard wizard(describedPage(""));
    wizard.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiScale = c.scale;
        DialogControlDesc description;
        description.style = c.style;
        ControlEntry entry;
        entry.window = new wxPanel(wizard.frame->contentPanel);
        wizard.frame->placeControl(description, entry);
        EXPECT_EQ(wxRect(entry.x, entry.y, entry.w, entry.h), c.expected);
        EXPECT_EQ(entry.horizontalAnchor, c.style.horizontalAlignment);
        EXPECT_EQ(entry.verticalAnchor, c.style.verticalAlignment);
        if (c.expected.width > 0 && c.expected.height > 0) {
            EXPECT_EQ(entry.window->GetRect(), c.expected);
        }
        // Without a window only the entry changes.
        ControlEntry bare;
        wizard.frame->placeControl(description, bare);
        EXPECT_EQ(wxRect(bare.x, bare.y, bare.w, bare.h), c.expected);
    }
    // Values far out of the page stay numbers of the int range.
    guiScale = 2.0;
    DialogControlDesc far;
    far.style = style(1000, INT32_MIN, INT32_MIN, 5, kAlignNone, kAlignBottom);
    ControlEntry entry;
    wizard.frame->placeControl(far, entry);
    EXPECT_EQ(wxRect(entry.x, entry.y, entry.w, entry.h), wxRect(2000, INT32_MAX, INT32_MIN, 10));
}

TEST_F(MainFrameTest, TheFieldsValidityGoesToTheirVariablesAndBlocksTheNavigation) {
    Wizard wizard(describedPage(""));
    wizard.open();
    auto* named = new CheckedField("PATH_OK");
    auto* unnamed = new CheckedField("");
    auto* inSub = new CheckedField("SUB_OK");
    ASSERT_TRUE(wizard.frame->dialogFields.append(named));
    ASSERT_TRUE(wizard.frame->dialogFields.append(unnamed));
    ASSERT_TRUE(wizard.frame->subDialogFields.append(inSub));
    struct Case {
        const char* name;
        bool namedValid, unnamedValid, subValid;
        int32_t state;
        int32_t navigation;
        Lines variables;
    } cases[] = {
        {"all valid", true, true, true, 0, 0, {"SetVariable(PATH_OK, 1)", "SetVariable(SUB_OK, 1)"}},
        {"a named field invalid", false, true, true, 0, 4, {"SetVariable(PATH_OK, 0)", "SetVariable(SUB_OK, 1)"}},
        {"an unnamed field invalid", true, false, true, 0, 4, {"SetVariable(PATH_OK, 1)", "SetVariable(SUB_OK, 1)"}},
        {"the sub-dialog's field invalid", true, true, false, 0, 4,
         {"SetVariable(PATH_OK, 1)", "SetVariable(SUB_OK, 0)"}},
        {"valid again after an invalid state", true, true, true, 4, 0,
         {"SetVariable(PATH_OK, 1)", "SetVariable(SUB_OK, 1)"}},
        {"an operation runs", true, true, true, 1, 1, {"SetVariable(PATH_OK, 1)", "SetVariable(SUB_OK, 1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        named->valid = c.namedValid;
        unnamed->valid = c.unnamedValid;
        inSub->valid = c.subValid;
        wizard.engine.SetState(c.state);
        wizard.engine.calls.clear();
        EXPECT_EQ(wizard.frame->getNavigationState(), c.navigation);
        EXPECT_EQ(wizard.engine.calls.of("SetVariable"), c.variables);
    }
    named->valid = false;
    EXPECT_TRUE(wizard.frame->validateFields(wizard.frame->dialogFields));
    EXPECT_FALSE(wizard.frame->validateFields(wizard.frame->subDialogFields));
    char value[4] = {};
    EXPECT_GE(wizard.engine.GetVariable("PATH_OK", value, sizeof value), 0);
    EXPECT_STREQ(value, "0");
    // The frame deletes the fields it still lists (the leak check sees any it does not).
}

// The focus and the keyboard on a shown frame: command 405, the Default buttons, the remembered
// window, Enter in a text field, Tab past the task list, a press that stays on the page, and the
// real keys of a themed page.
TEST_F(MainFrameTest, TheKeyboardFocusOnAShownFrame) {
    Wizard wizard(describedPage(
        "<Button x='20' y='300' Action=\"[LEFT]='1'\">E&amp;xit</Button>"
        "<Button x='120' y='300' Default='1' Action=\"[X]='1'\">&amp;First</Button>"
        "<Button x='220' y='300' Name='Next'>&amp;Next</Button>",
        "<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>"));
    MainFrame* main = wizard.open();
    // The timer's pumps are not what this test looks at.
    main->pollTimer.Stop();
    wizard.listButtons();
    main->buildAccelerators();
    wxTextCtrl* text = new wxTextCtrl(main->contentPanel, 200, "", wxPoint(20, 100), wxSize(200, 30));
    wxTextCtrl* after = new wxTextCtrl(main->contentPanel, 201, "", wxPoint(20, 140), wxSize(200, 30));
    // A window that must not keep the focus, as the task list.
    wxListBox* tasks = new wxListBox(main->contentPanel, 300, wxPoint(250, 100), wxSize(100, 70));
    tasks->Bind(wxEVT_SET_FOCUS, &MainFrame::passFocusOn, main);
    text->MoveBeforeInTabOrder(wizard.button(100));
    after->MoveAfterInTabOrder(text);
    tasks->MoveAfterInTabOrder(after);
    wizard.button(101)->Disable();

    // Command 405: shown, and the first Default button that can take the focus has it.
    wxQueueEvent(main, new wxCommandEvent(wxEVT_MENU, MainFrame::kShowCommand));
    ASSERT_TRUE(settle(5000, [&] { return main->IsShownOnScreen() && wxWindow::FindFocus() == wizard.button(102); }))
        << "shown " << main->IsShownOnScreen();
    EXPECT_EQ(main->defaultButtonId, 102);
    settle(300);
    ASSERT_TRUE(main->IsActive());

    // A shown remembered window keeps the focus; a hidden one gives way to the default.
    main->rememberedFocus = text;
    main->focusDefault(false);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == text; }));
    text->Hide();
    main->focusDefault(false);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == wizard.button(102); }));
    text->Show();
    main->rememberedFocus = nullptr;

    // Enter in a one-line text field presses the default button, once.
    text->SetFocus();
    ASSERT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == text; }));
    main->textInputFocused = 1;
    main->defaultButtonId = 100;
    wizard.engine.calls.clear();
    ostra_test::realKey(WXK_RETURN);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == wizard.button(100); }));
    EXPECT_EQ(wizard.pressCalls(), (Lines{"DoButtonAction([LEFT]='1')", "refreshDialog(0, -1, 31, true)"}));
    main->textInputFocused = 0;
    main->rememberedFocus = nullptr;
    main->defaultButtonId = 102;
    wizard.engine.calls.clear();
    after->SetFocus();
    ASSERT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == after; }));

    // Tab and Shift+Tab: the direction is kept, and the task list passes the focus on in it.
    ostra_test::realKey(WXK_TAB);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == wizard.button(100); }));
    EXPECT_EQ(main->navigationForward, 1);
    ostra_test::realKey(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == after; }))
        << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetId() : -1);
    EXPECT_EQ(main->navigationForward, 0);

    // A press that stays on the page keeps the focus on its button.
    wizard.button(101)->Enable();
    wizard.command(wxEVT_BUTTON, 101);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == wizard.button(101); }));
    EXPECT_EQ(wizard.pressCalls(), (Lines{"DoButtonAction([X]='1')", "refreshDialog(0, -1, 31, true)"}));

    // The theme's keys: Alt and a button's mnemonic, and Enter for the default button.
    wizard.engine.calls.clear();
    ostra_test::realKey('x', wxMOD_ALT);
    EXPECT_TRUE(settle(5000, [&] { return wizard.pressCalls().size() == 2; }));
    EXPECT_EQ(wizard.pressCalls(), (Lines{"DoButtonAction([LEFT]='1')", "refreshDialog(0, -1, 31, true)"}));
    EXPECT_TRUE(settle(5000, [&] { return main->mnemonicsShown == 1; })) << "Alt pressed alone first";
    main->rememberedFocus = nullptr;
    main->defaultButtonId = 102;
    wizard.engine.calls.clear();
    ostra_test::realKey(WXK_RETURN);
    EXPECT_TRUE(settle(5000, [&] { return !wizard.pressCalls().empty(); }));
    EXPECT_EQ(wizard.pressCalls(), Lines{"ShiftDialog(1)"});
}

// A frameless window moves with the pointer dragged on an empty part of its page.
TEST_F(MainFrameTest, DraggingThePageMovesTheFrame) {
    // Kept until the pointer is back in its corner at the end of the test.
    kept = std::make_unique<Wizard>(describedPage(""));
    MainFrame* main = kept->open();
    ASSERT_TRUE(ostra_test::showWindow(*main));
    wxPanel* page = main->contentPanel;
    const wxPoint start = main->GetPosition();

    ostra_test::sendMouse(*page, wxEVT_LEFT_DOWN, wxPoint(50, 50), true);
    EXPECT_EQ(main->dragging, 1);
    EXPECT_TRUE(main->HasCapture());
    EXPECT_EQ(main->dragOffset, page->ClientToScreen(wxPoint(50, 50)) - start);
    // A move without the left button held is no drag.
    ostra_test::sendMouse(*page, wxEVT_MOTION, wxPoint(60, 60), false);
    EXPECT_EQ(main->GetPosition(), start);
    ostra_test::sendMouse(*page, wxEVT_MOTION, wxPoint(80, 60), true);
    EXPECT_TRUE(settle(5000, [&] { return main->GetPosition() == start + wxPoint(30, 10); }))
        << main->GetPosition().x << "," << main->GetPosition().y;
    ostra_test::sendMouse(*page, wxEVT_LEFT_UP, wxPoint(80, 60), false);
    EXPECT_EQ(main->dragging, 0);
    EXPECT_FALSE(main->HasCapture());
    ostra_test::sendMouse(*page, wxEVT_MOTION, wxPoint(90, 90), true);
    settle(50);
    EXPECT_EQ(main->GetPosition(), start + wxPoint(30, 10)) << "the drag has ended";

    // With a real pointer: press on the page, move and release.
    const wxPoint before = main->GetPosition();
    const wxPoint centre = page->ClientToScreen(wxPoint(page->GetClientSize().x / 2, page->GetClientSize().y / 2));
    ostra_test::realDrag(*page, centre + wxPoint(-40, 25));
    EXPECT_TRUE(settle(5000, [&] { return main->GetPosition() == before + wxPoint(-40, 25) && main->dragging == 0; }))
        << main->GetPosition().x << "," << main->GetPosition().y;
    EXPECT_FALSE(main->HasCapture());
}

}  // namespace

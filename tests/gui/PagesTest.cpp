// The wizard's pages: the main window made for the first dialog and each page built into it by
// the engine's own navigation, the window ids, the places of buttons, controls and fields, the
// controls a sub-dialog keeps, the refresh after a change, the buttons by the run state and by
// their conditions, the page's log, status text and progress bar, and the page operations
// without an installer. The pages are descriptions read by the engine; the fields are test fields
// made through the field factory's test hook, which write what is asked of them into the
// engine's call log, so one sequence shows both.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiWizard.h"
#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/ProgressBarInterface.h"
#include "gui/fields/FieldFactory.h"
#include "model/dialogs/DialogTriggerDesc.h"
#include "support/strings/CString.h"

namespace {

using ostra_test::Answer;
using ostra_test::CallLog;
using ostra_test::settle;
using Lines = std::vector<std::string>;

// The engine over a description, with the run of its dialog condition (CheckDialogCondition) and
// task updates written down, and the dialog condition answered by the test when it says.
class PageBackEnd : public ostra_test::GuiBackEnd {
public:
    int32_t CheckDialogCondition(InstallerUI* ui) override {
        calls.note("CheckDialogCondition");
        return dialogCondition.has_value() ? *dialogCondition : GuiBackEnd::CheckDialogCondition(ui);
    }
    int32_t UpdateTasks(InstallerUI* ui) override {
        calls.note("UpdateTasks");
        return GuiBackEnd::UpdateTasks(ui);
    }

    std::optional<int32_t> dialogCondition;
};

// A field of one row, 30 pixels high, whose one control (a panel) takes one id; it registers the
// control in the frame's table of field controls and writes every operation, with its index,
// into the log.
class TestField : public DialogField {
public:
    static constexpr int32_t kHeight = 30;

    TestField(CallLog& calls, int32_t index) : DialogField(8, index), calls_(calls) {}

    void onControlEvent(int32_t controlId) override { calls_.note("onControlEvent", index, controlId); }
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool shown) override {
        mainControl = new wxPanel(frame->contentPanel, nextId, wxPoint(x, y), wxSize(100, kHeight));
        static_cast<void>(frame->fieldControlTable.append(FieldControlEntry{nextId, this}));
        ++nextId;
        height = kHeight;
        show(shown);
        if (shown) y += height;
    }
    void destroyControls() override {
        calls_.note("destroyControls", index);
        DialogField::destroyControls();
    }
    void setEnabled(bool enable) override {
        calls_.note("setEnabled", index, enable);
        DialogField::setEnabled(enable);
    }
    void loadValue() override { calls_.note("loadValue", index); }
    void storeValue() override { calls_.note("storeValue", index); }
    void layout(int32_t& y) override {
        calls_.note("layout", index, y);
        if ((flags & kVisible) != 0) y += height;
    }
    bool validate() override {
        calls_.note("validate", index);
        return valid;
    }
    void show(bool shown) override {
        flags = static_cast<uint8_t>(shown ? flags | kVisible : flags & ~kVisible);
        if (mainControl != nullptr) mainControl->Show(shown);
    }

    bool valid = true;

private:
    CallLog& calls_;
};

std::string pages(const std::string& dialogs, const std::string& head = "") {
    return ostra_test::describedPages(dialogs, head);
}

struct Wizard : ostra_test::DescribedWizard<PageBackEnd> {
    using DescribedWizard::DescribedWizard;

    // The calls of those operations, in order.
    Lines callsOf(const std::vector<std::string>& operations) const {
        Lines found;
        for (const std::string& line : engine.calls.lines()) {
            for (const std::string& operation : operations) {
                if (line.rfind(operation + "(", 0) == 0) found.push_back(line);
            }
        }
        return found;
    }
};

template <class Entry>
std::vector<int32_t> idsOf(const GrowableArray<Entry>& list) {
    std::vector<int32_t> ids;
    for (const Entry& entry : list) ids.push_back(entry.id);
    return ids;
}

wxRect rectOf(const ButtonEntry& entry) { return wxRect(entry.x, entry.y, entry.w, entry.h); }
wxRect rectOf(const ControlEntry& entry) { return wxRect(entry.x, entry.y, entry.w, entry.h); }

class PagesTest : public ostra_test::WizardTest {
protected:
    void SetUp() override {
        WizardTest::SetUp();
        replaceFieldFactory([this](MainFrame* frame, const DialogFieldDesc& desc, int32_t x, int32_t& y,
                                   int32_t& nextId, int32_t index, bool show) -> DialogField* {
            std::string colours = "unset";
            for (uint32_t colour : desc.style.colours) {
                if (colour != kUnsetColour) colours = "set";
            }
            fieldCalls->note("createField", index, desc.variable, x, y, nextId, show, colours);
            auto* field = new TestField(*fieldCalls, index);
            field->frame = frame;
            static_cast<void>(field->desc.assign(desc));
            field->createControls(x, y, nextId, show);
            made.push_back(field);
            return field;
        });
    }
    void TearDown() override {
        replaceFieldFactory({});
        WizardTest::TearDown();
    }
    // The log the test fields write into: the engine's, so that one sequence shows both.
    void fieldsWriteInto(Wizard& wizard) { fieldCalls = &wizard.engine.calls; }

    CallLog ownCalls;
    CallLog* fieldCalls = &ownCalls;
    std::vector<TestField*> made;
};

TEST_F(PagesTest, TheFrameTakesEachPagesStyleAndSize) {
    // Without a window manager the toolkit knows no decoration sizes (-1): the frame is the page.
    for (wxSystemMetric metric : {wxSYS_FRAMESIZE_X, wxSYS_FRAMESIZE_Y, wxSYS_CAPTION_Y})
        EXPECT_EQ(wxSystemSettings::GetMetric(metric), -1) << metric;
    guiScale = 1.5;
    const std::string dialogs =
        "<Bare Special='NoCaption' w='333' h='201'><Button x='10' y='10' Name='Next'>&amp;Next</Button></Bare>"
        "<Plain w='400' h='300'><Button x='10' y='10' Name='Next'>&amp;Next</Button></Plain>"
        "<Done Special='Finish'/>";
    const std::string product =
        "<ProductDesc><Fullname>Pages</Fullname><MajorVersion>2</MajorVersion><MinorVersion>1</MinorVersion>"
        "</ProductDesc>";
    struct Step {
        int32_t shift;
        long style;
        wxSize page;
    };
    struct Case {
        const char* name;
        const char* configuration;
        long madeStyle;
        std::vector<Step> steps;
    } cases[] = {
        {"captioned, a NoCaption page first",
         "",
         MainFrame::kCaptionedStyle,
         {{0, 0x400800, wxSize(499, 301)}, {1, 0x20401c00, wxSize(600, 450)}, {-1, 0x400800, wxSize(499, 301)}}},
        // Every page of a frameless wizard is NoCaption, and its client area is the page exactly.
        {"frameless",
         "<UIConfiguration><DialogsStyle>Frameless</DialogsStyle></UIConfiguration>",
         MainFrame::kFramelessStyle,
         {{0, 0x400800, wxSize(499, 301)}, {1, 0x400800, wxSize(600, 450)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard wizard(pages(dialogs, product + c.configuration));
        MainFrame* frame = wizard.open();
        ASSERT_NE(frame, nullptr);
        char title[400] = {};
        wizard.engine.GetTitle(title, sizeof title);
        EXPECT_EQ(frame->GetTitle(), wxString::FromUTF8(title));
        EXPECT_FALSE(frame->IsShown());
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.shift);
            if (step.shift != 0) wizard.shift(step.shift);
            EXPECT_EQ(frame->GetWindowStyleFlag(), step.style);
            EXPECT_EQ(frame->GetClientSize(), step.page);
            EXPECT_EQ(frame->GetSize(), step.page);
        }
    }
    EXPECT_EQ(MainFrame::kCaptionedStyle, 0x20401c00);
    EXPECT_EQ(MainFrame::kFramelessStyle, 0x400800);
}

// The wizard opens with its first page at the page's size, frameless too: the toolkit would show
// a frameless frame that kept the size it was made with as a single pixel.
TEST_F(PagesTest, TheWizardOpensAtItsFirstPagesSize) {
    const std::string product =
        "<ProductDesc><Fullname>Pages</Fullname><MajorVersion>2</MajorVersion><MinorVersion>1</MinorVersion>"
        "</ProductDesc>";
    const std::string dialogs = "<First w='499' h='301'><Button x='10' y='10' Name='Next'>&amp;Next</Button></First>"
                                "<Done Special='Finish'/>";
    for (const char* configuration : {"", "<UIConfiguration><DialogsStyle>Frameless</DialogsStyle></UIConfiguration>"}) {
        SCOPED_TRACE(configuration);
        Wizard wizard(pages(dialogs, product + configuration));
        ASSERT_EQ(wizard.ui.startDialogs(), 0);
        MainFrame* frame = wizard.ui.mainFrame();
        ASSERT_NE(frame, nullptr);
        settle(300);
        EXPECT_TRUE(frame->IsShown());
        EXPECT_EQ(frame->GetClientSize(), wxSize(499, 301));
        frame->Destroy();
        settle(100);
    }
}

// The fields go down the page from its top margin, each at its own place where it has one;
// laid out again, they start 5 units higher, as designed, and a y of 0 counts only when building.
TEST_F(PagesTest, FieldsArePlacedDownThePageAndLaidOutAgain) {
    const std::string dialogs =
        "<Page w='500' h='400'>"
        "<Field Type='EditBox' Label='Name' LabelColour='FF0000' InputBkgColour='00FF00'>NAME</Field>"
        "<Field Type='EditBox' x='100' HAlign='right'>RIGHT</Field>"
        "<Field Type='EditBox' y='40' VAlign='bottom'>LOW</Field>"
        "<Field Type='EditBox' x='5' y='0' Condition='0'>HIDDEN</Field>"
        "<Field Type='CheckBox' x='7'>AFTER</Field>"
        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Page>"
        "<Done Special='Finish'/>";
    struct Case {
        double scale;
        Lines built;
        Lines laidOut;
    } cases[] = {
        {1.0,
         {"createField(0, NAME, 25, 65, 200, true, set)", "createField(1, RIGHT, 400, 95, 201, true, unset)",
          "createField(2, LOW, 25, 360, 202, true, unset)", "createField(3, HIDDEN, 5, 0, 203, false, unset)",
          "createField(4, AFTER, 7, 0, 204, true, unset)"},
         {"layout(0, 60)", "layout(1, 90)", "layout(2, 360)", "layout(3, 390)", "layout(4, 390)"}},
        {1.5,
         {"createField(0, NAME, 37, 97, 200, true, set)", "createField(1, RIGHT, 600, 127, 201, true, unset)",
          "createField(2, LOW, 37, 540, 202, true, unset)", "createField(3, HIDDEN, 7, 0, 203, false, unset)",
          "createField(4, AFTER, 10, 0, 204, true, unset)"},
         {"layout(0, 90)", "layout(1, 120)", "layout(2, 540)", "layout(3, 570)", "layout(4, 570)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        guiScale = c.scale;
        made.clear();
        Wizard wizard(pages(dialogs));
        fieldsWriteInto(wizard);
        wizard.open();
        EXPECT_EQ(wizard.callsOf({"createField"}), c.built);
        ASSERT_EQ(wizard.frame().dialogFields.count(), 5);
        ASSERT_EQ(made.size(), 5u);
        // The field keeps the description's texts and colours.
        EXPECT_STREQ(made[0]->desc.label, "Name");
        EXPECT_EQ(made[0]->desc.style.colours[DialogFieldDesc::kLabelColour], 0xFF0000FFu);
        EXPECT_EQ(made[1]->desc.style.horizontalAlignment, kAlignRight);

        wizard.engine.calls.clear();
        EXPECT_EQ(wizard.ui.refreshDialog(0, -1, kUpdateFields, false), 0);
        EXPECT_EQ(wizard.callsOf({"layout"}), c.laidOut);
    }
}

// A field gets its record's colours: those its description gives and, with a theme, those the
// theme filled in where the description gave none; a colour neither gave stays unset.
TEST_F(PagesTest, AFieldGetsTheColoursOfItsDescriptionAndOfTheTheme) {
    const std::string dialogs =
        "<Page w='500' h='400'>"
        "<Field Type='EditBox' Label='Name' LabelColour='FF0000' InputBkgColour='00FF00'>NAME</Field>"
        "<Field Type='CheckBox' Label='Icon'>ICON</Field>"
        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Page>"
        "<Done Special='Finish'/>";
    const std::string theme =
        "<ColourTheme><DialogBackground>F3F0E8</DialogBackground><ActiveText>1E2630</ActiveText>"
        "<InputBoxBackground>FFFFFF</InputBoxBackground><InputBoxText>101820</InputBoxText></ColourTheme>";
    constexpr uint32_t kUnset = kUnsetColour;
    struct Case {
        const char* name;
        std::string head;
        // Each field's eight colours: background, label, input background and text, button
        // background and text, invalid background and text.
        std::vector<uint32_t> nameField, iconField;
    } cases[] = {
        {"no theme",
         "",
         {kUnset, 0xFF0000FFu, 0xFF00FF00u, kUnset, kUnset, kUnset, kUnset, kUnset},
         {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}},
        {"a theme: the description's colours stay, the unset ones take the theme's where it has one",
         theme,
         {0xFFE8F0F3u, 0xFF0000FFu, 0xFF00FF00u, 0xFF201810u, kUnset, kUnset, kUnset, kUnset},
         {0xFFE8F0F3u, 0xFF30261Eu, 0xFFFFFFFFu, 0xFF201810u, kUnset, kUnset, kUnset, kUnset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made.clear();
        Wizard wizard(pages(dialogs, c.head));
        wizard.applyColourTheme();
        ASSERT_NE(wizard.open(), nullptr);
        ASSERT_EQ(made.size(), 2u);
        const std::vector<uint32_t>* expected[] = {&c.nameField, &c.iconField};
        for (size_t field = 0; field < 2; ++field) {
            SCOPED_TRACE(made[field]->desc.variable);
            const uint32_t* colours = made[field]->desc.style.colours;
            EXPECT_EQ(std::vector<uint32_t>(colours, colours + ElementStyle::kColourCount), *expected[field]);
        }
    }
}

// Each kind of element is numbered from its own first id; a sub-dialog's controls from 350, or
// above a control that the sub-dialog before it kept.
TEST_F(PagesTest, EachKindOfElementIsNumberedFromItsFirstId) {
    std::string first = "<One Retain='progress'><Button x='10' y='10'>&amp;Sub</Button>";
    for (int i = 0; i < 10; ++i) first += "<HLine Name='line" + std::to_string(i) + "' x='10' y='50' w='100'/>";
    first += "<List Name='progress' Condition='0' x='10' y='100' w='200' h='60'/></One>";
    const std::string second =
        "<Two><HLine Name='fresh' x='10' y='50' w='100'/>"
        "<List Name='Progress' Condition='1' x='20' y='200' w='300' h='80'/></Two>";
    Wizard wizard(pages("<Steps Special='HasSubDialogs' w='500' h='400'>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button>"
                        "<Button x='100' y='360' Name='Back'>&amp;Back</Button>"
                        "<HLine x='0' y='340' w='500'/><Border x='5' y='5' w='490' h='330'/>"
                        "<Field Type='EditBox'>NAME</Field>"
                        "<SubDialogs>" +
                        first + second + "</SubDialogs></Steps><Done Special='Finish'/>"));
    MainFrame& frame = *wizard.open();
    EXPECT_EQ(idsOf(frame.dialogButtons), (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(idsOf(frame.subDialogButtons), (std::vector<int32_t>{150}));
    EXPECT_EQ(idsOf(frame.dialogControls), (std::vector<int32_t>{300, 301}));
    EXPECT_EQ(idsOf(frame.subDialogControls),
              (std::vector<int32_t>{350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360}));
    ASSERT_EQ(frame.dialogFields.count(), 1);
    ASSERT_EQ(frame.fieldControlTable.count(), 1);
    EXPECT_EQ(frame.fieldControlTable[0].controlId, 200);
    const ControlEntry& kept = frame.subDialogControls[10];
    wxWeakRef<wxWindow> keptWindow = kept.window;
    ASSERT_NE(keptWindow.get(), nullptr);
    EXPECT_FALSE(keptWindow->IsShown()) << "its condition is false on the first sub-dialog";

    // The next sub-dialog: "progress" was kept and "Progress" is described again.
    wizard.shift(1);
    ASSERT_EQ(wizard.engine.GetCurrentSubDialog(), 1);
    EXPECT_EQ(frame.retainedControls.count(), 0);
    EXPECT_EQ(idsOf(frame.subDialogControls), (std::vector<int32_t>{360, 361}));
    const ControlEntry& taken = frame.subDialogControls[0];
    EXPECT_EQ(taken.window, keptWindow.get()) << "the same window, with its state";
    EXPECT_STREQ(taken.name, "progress");
    EXPECT_STREQ(taken.condition, "1");
    EXPECT_EQ(rectOf(taken), wxRect(20, 200, 300, 80));
    EXPECT_EQ(keptWindow->GetRect(), wxRect(20, 200, 300, 80));
    EXPECT_TRUE(keptWindow->IsShown()) << "shown by its new condition";
    EXPECT_EQ(idsOf(frame.subDialogButtons), std::vector<int32_t>{});
    EXPECT_EQ(idsOf(frame.dialogButtons), (std::vector<int32_t>{100, 101}));
}

// The buttons of the dialog and the sub-dialog as the run state, the dialog's condition and their
// own conditions say: Disableable buttons follow the state, a button with an enable condition
// follows the condition, a button with neither keeps what it had; a condition that cannot be
// evaluated counts as holding.
TEST_F(PagesTest, TheButtonsFollowTheRunStateAndTheirConditions) {
    Wizard wizard(pages("<Page w='500' h='400'>"
                        "<Button x='10' y='10' Disableable='1'>Plain</Button>"
                        "<Button x='100' y='10'>Free</Button>"
                        "<Button x='200' y='10' Disableable='1' EnableCondition='ON'>Both</Button>"
                        "<Button x='300' y='10' Condition='FAILS' EnableCondition='FAILS'>Odd</Button>"
                        "<HLine Name='line' Condition='FAILS' x='0' y='300' w='500'/>"
                        "<Field Type='EditBox' Condition='FAILS'>NAME</Field>"
                        "</Page><Done Special='Finish'/>"));
    wizard.engine.answers.set("EvaluateCondition", "FAILS", Answer::of(-1));
    wizard.engine.answers.set("EvaluateCondition", "ON", Answer::of(1));
    fieldsWriteInto(wizard);
    MainFrame& frame = *wizard.open();
    wizard.ui.showControls(0, -1, true);
    auto window = [&frame](int id) { return frame.findButton(id)->window; };
    EXPECT_TRUE(window(103)->IsShown());
    EXPECT_TRUE(window(103)->IsEnabled());
    EXPECT_TRUE(frame.dialogControls[0].window->IsShown());
    EXPECT_EQ(wizard.callsOf({"createField"}), Lines{"createField(0, NAME, 25, 65, 200, true, unset)"});

    // Each window starts the row disabled but "Free", which starts enabled, so that what was
    // left alone shows.
    struct Case {
        int32_t state;
        std::optional<int32_t> dialogCondition;
        int32_t on;
        int32_t navigated;
        bool plain, free, both;
    } cases[] = {
        {0, std::nullopt, 1, 0, true, true, true},
        {0, std::nullopt, 0, 0, true, true, false},
        {1, std::nullopt, 1, 1, false, true, true},
        {2, std::nullopt, 1, 2, false, true, false},
        {3, std::nullopt, 1, 3, false, true, true},
        {4, std::nullopt, 0, 4, false, true, false},
        {5, std::nullopt, 1, 5, false, true, true},
        // The dialog's condition is false: state 3, whatever the installer's was.
        {0, 0, 1, 3, false, true, true},
        {2, 0, 1, 3, false, true, true},
        {0, 1, 1, 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " / " + std::to_string(c.dialogCondition.value_or(2)) + " / " +
                     std::to_string(c.on));
        for (int id : {100, 102, 103}) window(id)->Disable();
        window(101)->Enable();
        wizard.engine.dialogCondition = c.dialogCondition;
        wizard.engine.answers.set("EvaluateCondition", "ON", Answer::of(c.on));
        wizard.engine.SetState(c.state);
        EXPECT_EQ(wizard.ui.updateNavigation(0, -1), 0);
        EXPECT_EQ(wizard.engine.GetState(), c.navigated);
        EXPECT_EQ(window(100)->IsEnabled(), c.plain);
        EXPECT_EQ(window(101)->IsEnabled(), c.free);
        EXPECT_EQ(window(102)->IsEnabled(), c.both);
        EXPECT_EQ(window(103)->IsEnabled(), c.state != 2 || c.dialogCondition.has_value());
    }

    // Whatever enableButtons is asked, an enable condition decides.
    wizard.engine.dialogCondition.reset();
    for (bool enable : {false, true}) {
        for (int32_t on : {0, 1}) {
            SCOPED_TRACE(std::to_string(enable) + " / " + std::to_string(on));
            wizard.engine.answers.set("EvaluateCondition", "ON", Answer::of(on));
            EXPECT_EQ(wizard.ui.enableButtons(enable), 0);
            EXPECT_EQ(window(100)->IsEnabled(), enable);
            EXPECT_EQ(window(102)->IsEnabled(), on == 1);
            EXPECT_TRUE(window(103)->IsEnabled());
        }
    }

    // The buttons' conditions at a refresh with kUpdateButtons.
    wizard.engine.answers.set("EvaluateCondition", "FAILS", Answer::of(0));
    wizard.engine.SetState(0);
    wizard.ui.refreshDialog(0, -1, kUpdateButtons, false);
    EXPECT_FALSE(window(103)->IsShown());
    EXPECT_FALSE(window(103)->IsEnabled());
    wizard.engine.answers.set("EvaluateCondition", "FAILS", Answer::of(-1));
    wizard.ui.applyConditions();
    EXPECT_TRUE(window(103)->IsShown());
    EXPECT_TRUE(window(103)->IsEnabled());
}

// A press that changes the page starts in the pressed button's own handler: the button is hidden
// and outlives the handler, and goes when the toolkit is next idle. The new page's button with
// the same id is pressed once per click.
TEST_F(PagesTest, APressThatChangesThePageLetsItsButtonOutliveTheHandler) {
    Wizard wizard(pages("<First w='500' h='400'><Button x='10' y='10' Name='Next'>&amp;Next</Button></First>"
                        "<Second w='500' h='400'><Button x='20' y='20' Name='Next'>&amp;Next</Button></Second>"
                        "<Third w='500' h='400'><Button x='30' y='30' Name='Next'>&amp;Next</Button></Third>"
                        "<Done Special='Finish'/>"));
    MainFrame& frame = *wizard.open();
    for (int32_t page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        wxWeakRef<wxWindow> pressed = frame.findButton(100)->window;
        wizard.engine.calls.clear();
        wxCommandEvent click(wxEVT_BUTTON, 100);
        click.SetEventObject(pressed.get());
        pressed->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{"ShiftDialog(1)"});
        EXPECT_EQ(wizard.engine.GetCurrentDialog(), page);
        ASSERT_NE(pressed.get(), nullptr);
        EXPECT_FALSE(pressed->IsShown());
        EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(pressed.get()));
        EXPECT_NE(frame.findButton(100)->window, pressed.get());
        EXPECT_EQ(frame.findButton(100)->window->GetPosition(), wxPoint(10 * (page + 1), 10 * (page + 1)));
        wxTheApp->ProcessIdle();
        EXPECT_EQ(pressed.get(), nullptr);
    }
}

TEST_F(PagesTest, ThePagesLogStatusTextAndProgressBar) {
    Wizard wizard(pages("<Copy w='500' h='400'>"
                        "<List Name='destfilelist' x='10' y='10' w='300' h='100'/>"
                        "<Text Name='Destination' x='10' y='120' w='300' h='20'>Copying</Text>"
                        "<Progress Name='Overall' x='10' y='150' w='300' h='20'/>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Copy>"
                        "<Swapped w='500' h='400'>"
                        "<Text Name='Destfilelist' x='10' y='10' w='300' h='20'>Log</Text>"
                        "<List Name='Destination' x='10' y='40' w='300' h='100'/>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Swapped>"
                        "<Done Special='Finish'/>"));
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(frame.dialogControls.count(), 3);
    EXPECT_EQ(wizard.ui.logWindow(), frame.dialogControls[0].window);
    ASSERT_NE(wizard.ui.statusText(), nullptr);
    EXPECT_EQ(wizard.ui.statusText()->GetParent(), frame.dialogControls[1].window);
    EXPECT_EQ(wizard.ui.statusText()->GetLabel(), "Copying");
    // The bar that the factory makes for "Overall" is the frame's; binding takes it.
    ASSERT_NE(frame.overallProgress, nullptr);
    EXPECT_EQ(dynamic_cast<wxWindow*>(frame.overallProgress), frame.dialogControls[2].window);
    EXPECT_EQ(wizard.ui.progress(), frame.overallProgress);

    // A List is no status text and a Text no log; the bar went with its control.
    wizard.shift(1);
    EXPECT_EQ(wizard.ui.logWindow(), nullptr);
    EXPECT_EQ(wizard.ui.statusText(), nullptr);
    EXPECT_EQ(wizard.ui.progress(), nullptr);
    EXPECT_EQ(frame.overallProgress, nullptr);
}

// The steps of a refresh, in order; the fields' steps, the tasks, the controls and the buttons'
// conditions only when flags names them. The state goes back to 0 unless an operation runs or the
// page is busy, and to 4 while a field is invalid.
TEST_F(PagesTest, ARefreshTakesItsStepsInOrder) {
    Wizard wizard(pages("<Page w='500' h='400'>"
                        "<Field Type='EditBox' Enable='FE'>NAME</Field>"
                        "<HLine Name='line' Condition='CTL' x='0' y='300' w='500'/>"
                        "<Button x='10' y='360' Condition='BTN'>&amp;Go</Button>"
                        "</Page><Done Special='Finish'/>"));
    for (const char* condition : {"FE", "CTL", "BTN"})
        wizard.engine.answers.set("EvaluateCondition", condition, Answer::of(1));
    fieldsWriteInto(wizard);
    wizard.open();
    const std::vector<std::string> steps = {"SetState",  "EvaluateTriggers", "storeValue",    "layout",
                                            "loadValue", "EvaluateCondition", "setEnabled",    "validate",
                                            "UpdateTasks", "CheckDialogCondition"};
    struct Case {
        const char* name;
        int32_t flags;
        int32_t state;
        bool valid;
        Lines calls;
    } cases[] = {
        {"everything",
         InstallerUI::kRefreshEverything,
         0,
         true,
         {"SetState(0)", "EvaluateTriggers(2, 0, -1)", "storeValue(0)", "layout(0, 60)", "loadValue(0)",
          "EvaluateCondition(FE)", "setEnabled(0, true)", "validate(0)", "UpdateTasks()", "EvaluateCondition(CTL)",
          "EvaluateCondition(BTN)", "CheckDialogCondition()"}},
        {"nothing named",
         0,
         3,
         true,
         {"SetState(0)", "EvaluateTriggers(2, 0, -1)", "validate(0)", "CheckDialogCondition()"}},
        {"an operation runs", kUpdateControls, 1, true,
         {"EvaluateTriggers(2, 0, -1)", "validate(0)", "EvaluateCondition(CTL)", "CheckDialogCondition()"}},
        {"busy, an invalid field", kUpdateTasks, 5, false,
         {"EvaluateTriggers(2, 0, -1)", "validate(0)", "SetState(4)", "UpdateTasks()", "CheckDialogCondition()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        made[0]->valid = c.valid;
        wizard.engine.SetState(c.state);
        wizard.engine.calls.clear();
        EXPECT_EQ(wizard.ui.refreshDialog(0, -1, c.flags, true), 0);
        EXPECT_EQ(wizard.callsOf(steps), c.calls);
    }
}

// A field-change trigger that refreshes the page (a UI trigger "update") runs again inside that
// refresh's own trigger step; the engine lets it run once per change, so nothing recurses.
TEST_F(PagesTest, ARefreshingFieldChangeTriggerRunsOncePerChange) {
    Wizard wizard(pages("<Page w='500' h='400'>"
                        "<Trigger EvaluateOn='Dynamic' Type='VarChange' Variable='RUNS' Value='[RUNS]x'/>"
                        "<Trigger EvaluateOn='Dynamic' Type='UI' Value='update'/>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Page><Done Special='Finish'/>"));
    wizard.open();
    static_cast<void>(wizard.engine.SetVariable("RUNS", ""));
    for (const char* runs : {"x", "xx"}) {
        SCOPED_TRACE(runs);
        wizard.engine.calls.clear();
        EXPECT_EQ(wizard.ui.refreshDialog(0, -1, kUpdateFields, false), 0);
        char value[16] = {};
        EXPECT_GE(wizard.engine.GetVariable("RUNS", value, sizeof value), 0);
        EXPECT_STREQ(value, runs);
        // The change's refresh, and the one the trigger asked for.
        EXPECT_EQ(wizard.engine.calls.of("EvaluateTriggers"),
                  (Lines{"EvaluateTriggers(2, 0, -1)", "EvaluateTriggers(2, 0, -1)"}));
    }
}

// A sub-dialog's controls, buttons and fields go with it; the controls it kept and the dialog's
// own fields stay, and so do the dialog's entries in the table of field controls, so that their
// controls keep working on every sub-dialog.
TEST_F(PagesTest, ASubDialogGoesAndTheDialogStays) {
    Wizard wizard(pages("<Steps Special='HasSubDialogs' w='500' h='400'>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button>"
                        "<Field Type='CheckBox'>OWN</Field><SubDialogs>"
                        "<One><Button x='100' y='10'>&amp;Sub</Button><Field Type='EditBox'>SUB</Field>"
                        "<List Name='a' x='0' y='10' w='10' h='10'/><List Name='keep' x='0' y='30' w='10' h='10'/>"
                        "<HLine Name='b' x='0' y='50' w='10'/><HLine Name='KEEP' x='0' y='70' w='10'/>"
                        "<HLine Name='c' x='0' y='90' w='10'/></One>"
                        "<Two><Field Type='EditBox'>TWO</Field></Two>"
                        "</SubDialogs></Steps><Done Special='Finish'/>"));
    fieldsWriteInto(wizard);
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(frame.dialogFields.count(), 1);
    ASSERT_EQ(frame.subDialogFields.count(), 1);
    auto tableIds = [&frame] {
        std::vector<int32_t> ids;
        for (const FieldControlEntry& entry : frame.fieldControlTable) ids.push_back(entry.controlId);
        return ids;
    };
    // The sub-dialog's fields are numbered above the dialog's, which stay on the page: an id in the
    // table names one field, so each control's event reaches its own field.
    EXPECT_EQ(wizard.callsOf({"createField"}), (Lines{"createField(0, OWN, 25, 65, 200, true, unset)",
                                                      "createField(0, SUB, 25, 65, 201, true, unset)"}));
    ASSERT_EQ(tableIds(), (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(frame.fieldControlTable[0].field, frame.dialogFields[0]);

    // Both names "keep" go to the kept list; the last entry fills each hole.
    EXPECT_EQ(wizard.ui.retainControl("Keep"), 0);
    Lines names;
    for (const ControlEntry& entry : frame.subDialogControls) names.push_back(entry.name);
    EXPECT_EQ(names, (Lines{"a", "c", "b"}));
    names.clear();
    for (const ControlEntry& entry : frame.retainedControls) names.push_back(entry.name);
    EXPECT_EQ(names, (Lines{"keep", "KEEP"}));

    wxWeakRef<wxWindow> subButton = frame.subDialogButtons[0].window;
    wxWeakRef<wxWindow> subControl = frame.subDialogControls[0].window;
    wxWeakRef<wxWindow> keptControl = frame.retainedControls[0].window;
    wizard.engine.calls.clear();
    EXPECT_EQ(wizard.ui.destroySubDialog(), 0);
    EXPECT_EQ(wizard.engine.calls.of("destroyControls"), Lines{"destroyControls(0)"});
    EXPECT_EQ(frame.subDialogControls.count(), 0);
    EXPECT_EQ(frame.subDialogButtons.count(), 0);
    EXPECT_EQ(frame.subDialogFields.count(), 0);
    EXPECT_EQ(subControl.get(), nullptr);
    ASSERT_NE(subButton.get(), nullptr) << "a button goes when the toolkit is next idle";
    EXPECT_FALSE(subButton->IsShown());
    EXPECT_EQ(frame.retainedControls.count(), 2);
    EXPECT_NE(keptControl.get(), nullptr);
    EXPECT_EQ(tableIds(), std::vector<int32_t>{200});
    wxTheApp->ProcessIdle();
    EXPECT_EQ(subButton.get(), nullptr);

    // Entering a sub-dialog again: the dialog's field keeps its entry.
    wizard.engine.SetSubDialog(0, 1, &wizard.ui);
    ASSERT_EQ(frame.subDialogFields.count(), 1);
    ASSERT_EQ(tableIds(), (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(frame.fieldControlTable[0].field, frame.dialogFields[0]);
    EXPECT_EQ(frame.fieldControlTable[1].field, frame.subDialogFields[0]);
}

// Leaving a page: its fields store their values, what its controls queued is handled once, and
// the frame's focus, keyboard flags and default button start afresh.
TEST_F(PagesTest, LeavingAPageStoresItsFieldsAndStartsTheFrameAfresh) {
    Wizard wizard(pages("<Steps Special='HasSubDialogs' w='500' h='400'>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button><Field Type='CheckBox'>OWN</Field>"
                        "<SubDialogs><One><Field Type='EditBox'>SUB</Field></One></SubDialogs></Steps>"
                        "<Done Special='Finish'/>"));
    fieldsWriteInto(wizard);
    MainFrame& frame = *wizard.open();
    struct Case {
        const char* name;
        bool sub;
        Lines stored;
        std::vector<int32_t> table;
    } cases[] = {
        {"the sub-dialog", true, {"storeValue(0)"}, {200}},
        {"the dialog", false, {"storeValue(0)"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.rememberedFocus = frame.contentPanel;
        frame.mnemonicsShown = 1;
        frame.textInputFocused = 1;
        frame.defaultButtonId = 150;
        int handled = 0;
        frame.CallAfter([&handled] { ++handled; });
        wizard.engine.calls.clear();
        EXPECT_EQ(c.sub ? wizard.ui.finishSubDialog(0, 0) : wizard.ui.finishDialog(0), 0);
        EXPECT_EQ(wizard.callsOf({"storeValue"}), c.stored);
        EXPECT_EQ(handled, 1);
        EXPECT_EQ(frame.rememberedFocus.get(), nullptr);
        EXPECT_EQ(frame.mnemonicsShown, 0);
        EXPECT_EQ(frame.textInputFocused, 0);
        EXPECT_EQ(frame.defaultButtonId, 100);
        std::vector<int32_t> table;
        for (const FieldControlEntry& entry : frame.fieldControlTable) table.push_back(entry.controlId);
        ASSERT_EQ(table, c.table);
        if (c.sub) {
            EXPECT_EQ(frame.fieldControlTable[0].field, frame.dialogFields[0]);
        }
    }
    // The dialog's and the sub-dialog's fields store their values when asked.
    wizard.engine.calls.clear();
    made[0]->index = 7;
    EXPECT_EQ(wizard.ui.commitFields(0), 0);
    EXPECT_EQ(wizard.ui.commitSubDialogFields(0, 0), 0);
    EXPECT_EQ(wizard.ui.commitSubDialogFields(0, -1), 0);
    EXPECT_EQ(wizard.callsOf({"storeValue"}), (Lines{"storeValue(7)", "storeValue(0)", "storeValue(7)"}));
}

// The buttons of a page without a colour theme: the rectangle after the record (from the far
// edges, up to them, or the label's measure) at the GUI scale, native buttons but for the link,
// and the click bound once.
TEST_F(PagesTest, TheButtonsOfAPage) {
    struct Case {
        double scale;
        wxRect wide, anchored;
    } cases[] = {
        {1.0, wxRect(30, 10, 550, 30), wxRect(570, 350, 80, 30)},
        {1.5, wxRect(45, 15, 825, 45), wxRect(855, 525, 120, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        guiScale = c.scale;
        Wizard wizard(pages("<Page w='600' h='400'>"
                            "<Button x='30' y='10' w='-20' DialogShift='2'>&amp;Wide</Button>"
                            "<Button x='30' y='50' HAlign='right' VAlign='bottom' Disableable='1'"
                            " Condition='1' EnableCondition='1' Action=\"[X]='1'\">&amp;Anchored</Button>"
                            "<Button x='0' y='100' w='0' h='0'>Measured</Button>"
                            "<Button x='0' y='150' w='0' h='0' LinkStyle='1'>Link</Button>"
                            "<Button x='0' y='200' Condition='0'>Hidden</Button>"
                            "</Page><Done Special='Finish'/>"));
        MainFrame& frame = *wizard.open();
        ASSERT_EQ(frame.dialogButtons.count(), 5);
        const ButtonEntry& wide = frame.dialogButtons[0];
        const ButtonEntry& anchored = frame.dialogButtons[1];
        EXPECT_EQ(rectOf(wide), c.wide);
        EXPECT_EQ(wide.window->GetRect(), c.wide);
        EXPECT_EQ(wide.dialogShift, 2);
        EXPECT_EQ(rectOf(anchored), c.anchored);
        EXPECT_EQ(anchored.horizontalAnchor, kAlignRight);
        EXPECT_EQ(anchored.verticalAnchor, kAlignBottom);
        EXPECT_STREQ(anchored.label, "&Anchored");
        EXPECT_STREQ(anchored.condition, "1");
        EXPECT_STREQ(anchored.enableCondition, "1");
        EXPECT_STREQ(anchored.action, "[X]='1'");
        EXPECT_EQ(anchored.flags, DialogButtonDesc::kHasAction | DialogButtonDesc::kDisableable);
        // The label measured in the page's font, with a margin of 10 units (4 for a link).
        for (int32_t i : {2, 3}) {
            const ButtonEntry& measured = frame.dialogButtons[i];
            wxSize text = frame.GetTextExtent(wxString::FromUTF8(measured.label));
            const int32_t margin = guiScaled(i == 2 ? 10 : 4);
            EXPECT_EQ(wxSize(measured.w, measured.h), wxSize(text.x + margin, text.y + margin)) << i;
        }
        for (const ButtonEntry& button : frame.dialogButtons) {
            EXPECT_EQ(button.window->GetParent(), frame.contentPanel);
            EXPECT_EQ(button.window->GetId(), button.id);
            if (&button == &frame.dialogButtons[3]) {
                EXPECT_NE(dynamic_cast<wxLinkStyledButton*>(button.window), nullptr);
                continue;
            }
            ASSERT_NE(dynamic_cast<wxButton*>(button.window), nullptr);
            EXPECT_EQ(button.window->GetName(), "button");
            EXPECT_EQ(button.window->GetLabel(), wxString::FromUTF8(button.label));
        }
        EXPECT_FALSE(frame.dialogButtons[4].window->IsShown());
        EXPECT_TRUE(frame.dialogButtons[3].window->IsShown());
        // A Disableable button leaves the factory disabled (the page's run state then decides),
        // any other enabled; the counter moves on by one.
        for (int32_t i : {0, 1}) {
            ButtonEntry made{};
            int32_t next = 120;
            frame.createButton(made, *wizard.engine.GetButton(0, i, -1), next);
            EXPECT_EQ(made.id, 120);
            EXPECT_EQ(next, 121);
            EXPECT_EQ(made.window->IsEnabled(), i == 0) << i;
            made.window->Destroy();
        }

        // Built again, the page's buttons are still pressed once per click.
        wizard.ui.showDialog(0);
        wizard.engine.calls.clear();
        wxCommandEvent click(wxEVT_BUTTON, 100);
        frame.findButton(100)->window->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), Lines{"ShiftDialog(2)"});
    }

    // With a colour theme the buttons' mnemonics press them: Alt+N is the menu command of id 100.
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed);
        Wizard wizard(pages("<Page w='600' h='400'><Button x='30' y='10' Name='Next'>&amp;Next</Button></Page>"
                            "<Done Special='Finish'/>",
                            themed ? "<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>" : ""));
        MainFrame& frame = *wizard.open();
        wizard.engine.calls.clear();
        wxCommandEvent mnemonic(wxEVT_MENU, 100);
        frame.GetEventHandler()->ProcessEvent(mnemonic);
        EXPECT_EQ(wizard.engine.calls.of("ShiftDialog"), themed ? Lines{"ShiftDialog(1)"} : Lines{});
    }
}

// The control factory of this build, and the controls shown and hidden by their conditions: a
// picture gets its window when it is first shown.
TEST_F(PagesTest, TheControlsOfAPageAndTheirConditions) {
    Wizard wizard(pages("<Page w='500' h='400'>"
                        "<HLine Name='line' x='0' y='300' w='-10'/>"
                        "<List Name='list' x='10' y='10' w='200' h='100'/>"
                        "<Border Name='frame' Condition='SHOW' x='5' y='5' w='300' h='200'/>"
                        "<Text Name='label' x='10' y='120' w='200' h='20' Condition='SHOW'>A [WHO] label</Text>"
                        "<Text Name='empty' x='10' y='150' w='200' h='20'/>"
                        "<Image Name='picture' x='20' y='20' w='100' h='50' HAlign='center' VAlign='bottom'>pic</Image>"
                        "<Progress Name='bar' x='10' y='200' w='200' h='20'/>"
                        "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Page><Done Special='Finish'/>"));
    wizard.engine.answers.set("EvaluateCondition", "SHOW", Answer::of(0));
    static_cast<void>(wizard.engine.SetVariable("WHO", "\tpl\rain\x01\n"));
    MainFrame& frame = *wizard.open();
    ASSERT_EQ(frame.dialogControls.count(), 7);
    EXPECT_EQ(idsOf(frame.dialogControls), (std::vector<int32_t>{300, 301, 302, 303, 304, 305, 306}));
    const GrowableArray<ControlEntry>& controls = frame.dialogControls;
    struct Made {
        const char* name;
        const char* windowName;
    } kinds[] = {
        {"line", "staticLine"}, {"list", "text"}, {"frame", "groupBox"}, {"label", "panel"},
        {"empty", nullptr},     {"picture", nullptr}, {"bar", "gauge"},
    };
    for (int32_t i = 0; i < controls.count(); ++i) {
        SCOPED_TRACE(kinds[i].name);
        EXPECT_STREQ(controls[i].name, kinds[i].name);
        if (kinds[i].windowName == nullptr) {
            EXPECT_EQ(controls[i].window, nullptr);
            continue;
        }
        ASSERT_NE(controls[i].window, nullptr);
        EXPECT_EQ(controls[i].window->GetName(), kinds[i].windowName);
        EXPECT_EQ(controls[i].window->GetId(), controls[i].id);
        EXPECT_EQ(controls[i].window->GetParent(), frame.contentPanel);
    }
    EXPECT_EQ(rectOf(controls[0]), wxRect(0, 300, 491, 0));
    EXPECT_NE(dynamic_cast<wxStaticLine*>(controls[0].window), nullptr);
    auto* list = dynamic_cast<wxTextCtrl*>(controls[1].window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(list->GetWindowStyleFlag()) & 0x81000030u, 0x81000030u);
    EXPECT_EQ(list->GetRect(), wxRect(10, 10, 200, 100));
    EXPECT_NE(dynamic_cast<wxStaticBox*>(controls[2].window), nullptr);
    EXPECT_EQ(controls[3].window->GetWindowStyleFlag() & 0x280000, 0x280000);
    ASSERT_EQ(controls[3].window->GetChildren().size(), 1u);
    wxWindow* text = controls[3].window->GetChildren().front();
    EXPECT_EQ(text->GetName(), "staticText");
    // The label's variables expanded; of the control characters only the line feed is kept.
    EXPECT_EQ(text->GetLabel(), "A plain\n label");

    // The engine showed the page's controls on entering it: those whose condition holds.
    auto shownNow = [&] {
        Lines names;
        for (const ControlEntry& entry : controls) {
            if (entry.window != nullptr && entry.window->IsShown()) names.push_back(entry.name);
        }
        return names;
    };
    EXPECT_EQ(shownNow(), (Lines{"line", "list", "bar"}));
    wizard.engine.answers.set("EvaluateCondition", "SHOW", Answer::of(1));
    EXPECT_EQ(wizard.ui.refreshControls(), 0);
    EXPECT_EQ(shownNow(), (Lines{"line", "list", "frame", "label", "bar"}));
    wizard.engine.answers.set("EvaluateCondition", "SHOW", Answer::of(0));
    wizard.ui.refreshDialog(0, -1, kUpdateControls, false);
    EXPECT_EQ(shownNow(), (Lines{"line", "list", "bar"})) << "a control without condition is left as it is";
    wizard.ui.showControls(0, -1, false);
    EXPECT_EQ(shownNow(), Lines{});
    wizard.ui.showControls(0, -1, true);
    EXPECT_EQ(shownNow(), (Lines{"line", "list", "bar"}));

    // A picture that has its bitmap gets its window when shown, inside its rectangle as its
    // anchors say.
    ControlEntry& picture = frame.dialogControls[5];
    picture.bitmap = wxBitmap(40, 30);
    wizard.ui.showControls(0, -1, true);
    ASSERT_NE(picture.window, nullptr);
    EXPECT_NE(dynamic_cast<wxStaticBitmap*>(picture.window), nullptr);
    EXPECT_EQ(picture.window->GetName(), "staticBitmap");
    EXPECT_EQ(picture.window->GetId(), 305);
    // Its rectangle is (20, 380) 100 x 50 on the page (y from the bottom edge).
    EXPECT_EQ(rectOf(picture), wxRect(20, 380, 100, 50));
    EXPECT_EQ(picture.window->GetRect(), wxRect(20 + 30, 380 + 50 - 30 - 1, 40, 30));
    EXPECT_TRUE(picture.window->IsShown());
}

TEST_F(PagesTest, ThePageOperationsWithoutAnInstallerOrAWindow) {
    PageBackEnd engine;
    for (bool withInstaller : {false, true}) {
        SCOPED_TRACE(withInstaller);
        WxGUI ui(0);
        if (withInstaller) ui.setInstaller(&engine);
        const std::vector<std::pair<const char*, int32_t>> results = {
            {"showDialog", ui.showDialog(0)},
            {"showSubDialog", ui.showSubDialog(0, 0)},
            {"refreshDialog", ui.refreshDialog(0, -1, 31, true)},
            {"refreshFields", ui.refreshFields()},
            {"refreshControls", ui.refreshControls()},
            {"finishDialog", ui.finishDialog(0)},
            {"finishSubDialog", ui.finishSubDialog(0, 0)},
            {"commitFields", ui.commitFields(0)},
            {"commitSubDialogFields", ui.commitSubDialogFields(0, 0)},
            {"clearTasks", ui.clearTasks()},
            {"destroySubDialog", ui.destroySubDialog()},
            {"retainControl", ui.retainControl("a")},
            {"enableButtons", ui.enableButtons(true)},
        };
        for (const auto& [operation, result] : results) EXPECT_EQ(result, -1) << operation;
        ui.showControls(0, -1, true);
        ui.applyConditions();
        ui.bindProgressControls();
        EXPECT_EQ(ui.mainFrame(), nullptr);
        if (!withInstaller) {
            EXPECT_EQ(ui.updateNavigation(0, -1), -1);
        }
    }
    EXPECT_TRUE(wxTopLevelWindows.size() == 1u) << "only the fixture's frame";
}

}  // namespace

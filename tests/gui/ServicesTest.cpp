// The graphical front end's services to the engine's work: the event pump and its clock, the
// page's log, status text, progress bar and task rows, the cancel question, the message boxes,
// the window commands and the help address. Boxes, the address and the clock go through the
// recorded desktop, which writes down caption, text and style.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/ProgressBarInterface.h"
#include "host/MessageBox.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::RecordedDesktop;
using Lines = std::vector<std::string>;

// The engine over a description, whose run state, abort text, full name and help address the
// test sets.
class ServiceBackEnd : public ostra_test::GuiBackEnd {
public:
    int32_t GetState() override { return state; }
    // Both outputs are optional, so a caller may ask for the skip condition alone. With no string
    // to fill, the returned pointer is null as well.
    String* GetAbortMessage(String* out, int32_t, int32_t* skipOut) override {
        if (out != nullptr) out->assign(abortText.c_str());
        if (skipOut != nullptr) *skipOut = skip;
        return out;
    }
    int32_t GetFullName(char* buffer, int32_t size) override {
        // The caller's size bounds the copy, so a name longer than the buffer arrives cut and the
        // call still returns 0.
        copyBounded(buffer, fullName.c_str(), size);
        return 0;
    }
    int32_t GetInstallHelpURL(char* buffer, int32_t size) override {
        // -1 means there is no address at all. With hasHelp set and helpUrl left empty the call
        // succeeds with an empty string, which the help test treats as a case of its own.
        if (!hasHelp) return -1;
        copyBounded(buffer, helpUrl.c_str(), size);
        return 0;
    }

    int32_t state = 0;
    std::string abortText;
    // Anything but 0 makes the cancel question pass without a box; the run state alone then
    // decides.
    int32_t skip = 0;
    std::string fullName = "Sample Product";
    bool hasHelp = false;
    std::string helpUrl;
};

std::string pages(const std::string& dialogs, const std::string& head = "") {
    return ostra_test::describedPages(dialogs, head);
}

// A page with a log window and a status text, and one with neither.
const std::string kCopyPages = pages(
    "<Prepare w='500' h='400'><Button x='10' y='360' Name='Next'>&amp;Next</Button></Prepare>"
    "<Copy w='500' h='400'>"
    "<List Name='Destfilelist' x='10' y='10' w='300' h='100'/>"
    "<Text Name='Destination' x='10' y='120' w='300' h='20'>Copying</Text>"
    "<Button x='10' y='360' Name='Next'>&amp;Next</Button></Copy>"
    "<Done Special='Finish'/>");

using Wizard = ostra_test::DescribedWizard<ServiceBackEnd>;

// A bar that keeps what it is given.
class KeptBar : public ProgressBarInterface {
public:
    int getRange() override { return 100; }
    // Ignored, so the range stays 100 and a value arrives here as it was passed, with no clamping
    // to hide a wrong number.
    void setRange(int) override {}
    int getValue() override { return value; }
    void setValue(int v) override { value = v; }
    // Starts outside the range of 0 to 100, so a progress value that never arrives cannot be
    // mistaken for one that did.
    int value = -1;
};

class ServicesTest : public GuiTest {
protected:
    // Takes the place of the real boxes, browser and clock for the length of one test: now is the
    // time the front end reads, boxAnswers what the boxes return, and calls the written record.
    RecordedDesktop desktop;
};

TEST_F(ServicesTest, TheEventPumpRunsAtMostEvery64MillisecondsAndNeverInsideItself) {
    WxGUI ui(0);
    int handled = 0;
    // CallAfter only queues the function; it runs when the application next handles its pending
    // events. A rise in handled therefore shows that the pump really ran.
    auto queue = [&handled] { wxTheApp->CallAfter([&handled] { ++handled; }); };

    // Started with the front end at 0: nothing is due yet.
    queue();
    // Exactly 64 ms after the start is still too early: the pump needs more than 64 to have
    // passed.
    desktop.now = 64;
    ui.processEvents();
    EXPECT_EQ(handled, 0);
    // 100 ms since the start is past the limit, so the queued function runs and the clock restarts
    // at 100.
    desktop.now = 100;
    ui.processEvents();
    EXPECT_EQ(handled, 1);
    // 10 ms later it only reads the clock; 70 ms after that it pumps again.
    queue();
    desktop.now = 110;
    ui.processEvents();
    EXPECT_EQ(handled, 1);
    // 180 - 100 = 80 ms. The call at 110 was turned away and did not restart the clock, or only 70
    // ms would count here.
    desktop.now = 180;
    EXPECT_EQ(ui.pumpEvents(), 0);
    EXPECT_EQ(handled, 2);

    // A handler that runs inside the pump and pumps again: the inner call restarts the clock and
    // lets nothing run.
    bool laterRanInside = true;
    // laterRanInside begins as true, so the check below also fails if this handler is never run.
    wxTheApp->CallAfter([&] {
        desktop.now = 400;
        bool laterRan = false;
        // Queued from inside the pump, so it would run during the inner call if that call handled
        // events again.
        wxTheApp->CallAfter([&laterRan] { laterRan = true; });
        ui.processEvents();
        // Takes the flag as it stands when the inner call returns; what runs later does not count.
        laterRanInside = laterRan;
    });
    desktop.now = 300;
    ui.processEvents();
    EXPECT_FALSE(laterRanInside);
    queue();
    // 420 - 400 = 20 ms, so the pump stays idle. Had the clock still stood at 300, the time of the
    // outer call, 120 ms would have passed and handled would be 3.
    desktop.now = 420;
    ui.processEvents();
    EXPECT_EQ(handled, 2) << "the inner call at 400 restarted the clock";
    // The last queued function is still waiting and refers to the local handled, so it is let run
    // before the test returns.
    ostra_test::settle(0);
}

TEST_F(ServicesTest, TheLogReachesItsWindowInOneAppendPerFlush) {
    Wizard wizard(kCopyPages);
    wizard.open();
    // The first page has no log: what it is given is not kept for a later page.
    EXPECT_EQ(wizard.ui.logWindow(), nullptr);
    // The second argument asks for a flush. Both ways are tried without a log window, and both
    // return 0 rather than an error.
    EXPECT_EQ(wizard.ui.appendLog("lost", false), 0);
    EXPECT_EQ(wizard.ui.appendLog("lost too", true), 0);
    wizard.shift(1);
    wxTextCtrl* log = wizard.ui.logWindow();
    ASSERT_NE(log, nullptr);
    int appends = 0;
    // The control sends a text event for each change of its content, so the count tells one joined
    // append from one append per line.
    log->Bind(wxEVT_TEXT, [&appends](wxCommandEvent&) { ++appends; });
    // A null text adds no line, not even an empty one; with the flag set it only flushes what is
    // waiting.
    wizard.ui.appendLog(nullptr, true);
    EXPECT_EQ(log->GetValue(), "");

    // Lines without the flush flag wait in the buffer, each ending in its own line feed, and the
    // window stays empty until a flush.
    wizard.ui.appendLog("a", false);
    wizard.ui.appendLog("b", false);
    EXPECT_EQ(log->GetValue(), "");
    wizard.ui.appendLog(nullptr, true);
    EXPECT_EQ(log->GetValue(), "a\nb\n");
    EXPECT_EQ(appends, 1);
    // The buffer was emptied: a flush with nothing new appends nothing.
    wizard.ui.appendLog(nullptr, true);
    EXPECT_EQ(appends, 1);
    // Text and flush in one call. The bytes are UTF-8 and must be decoded as such on their way to
    // the control.
    wizard.ui.appendLog("Copying \xC3\xBC.txt", true);
    EXPECT_EQ(log->GetValue(), wxString::FromUTF8("a\nb\nCopying \xC3\xBC.txt\n"));
    EXPECT_EQ(appends, 2);

    wizard.ui.clearLog();
    EXPECT_EQ(log->GetValue(), "");
}

TEST_F(ServicesTest, TheStatusTextAndTheProgressBarOfThePage) {
    Wizard wizard(kCopyPages);
    MainFrame& frame = *wizard.open();
    // The first page has neither: both are dropped.
    EXPECT_EQ(wizard.ui.setStatusText("nowhere"), 0);
    EXPECT_EQ(wizard.ui.setProgress(10), 0);

    wizard.shift(1);
    ASSERT_NE(wizard.ui.statusText(), nullptr);
    EXPECT_EQ(wizard.ui.setStatusText("Copying \xC3\xA9t\xC3\xA9.txt"), 0);
    EXPECT_EQ(wizard.ui.statusText()->GetLabel(), wxString::FromUTF8("Copying \xC3\xA9t\xC3\xA9.txt"));
    // A null text empties the label instead of leaving the last file name standing.
    wizard.ui.setStatusText(nullptr);
    EXPECT_EQ(wizard.ui.statusText()->GetLabel(), "");

    KeptBar bar;
    frame.overallProgress = &bar;
    // The bar was put into the frame after the page was shown, so the front end has to take up the
    // page's progress controls again.
    wizard.ui.bindProgressControls();
    EXPECT_EQ(wizard.ui.setProgress(42), 0);
    EXPECT_EQ(bar.value, 42);
    // The bar is a local that is destroyed before the wizard declared above it, so the frame must
    // not keep pointing to it.
    frame.overallProgress = nullptr;
}

// A task list as the control factory makes it: a report list with one image per state, one item
// per row.
wxListCtrl* addTaskList(MainFrame& frame, GrowableArray<ControlEntry>& list, const char* name, int items) {
    // The content panel is the parent and so owns the list; nothing here deletes it.
    auto* tasks = new wxListCtrl(frame.contentPanel, 320, wxPoint(0, 0), wxSize(200, 120), wxLC_REPORT);
    auto* images = new wxImageList(16, 16);
    // Five images give the indexes 0 to 4, so a task state can serve directly as the index of its
    // image.
    for (int i = 0; i < 5; ++i) images->Add(wxBitmap(16, 16));
    // AssignImageList hands the images over to the control, which deletes them; SetImageList would
    // leave that to the caller.
    tasks->AssignImageList(images, wxIMAGE_LIST_SMALL);
    // A report list shows its items in columns, so it needs this one before any row can appear.
    tasks->InsertColumn(0, "Task");
    for (int i = 0; i < items; ++i) tasks->InsertItem(i, "row", 0);
    ControlEntry entry;
    entry.window = tasks;
    // The name is what the lookup goes by. The copy is bounded by the size of the entry's own
    // array.
    copyBounded(entry.name, name, sizeof entry.name);
    EXPECT_TRUE(list.append(entry));
    return tasks;
}

void addRows(MainFrame& frame, const std::vector<const char*>& names) {
    for (const char* name : names) {
        // The braces zero the row, so its state starts at 0, the value the tests expect of rows
        // left untouched.
        TaskRow row{};
        copyBounded(row.name, name, sizeof row.name);
        EXPECT_TRUE(frame.taskRows.append(row));
    }
}

int imageOf(wxListCtrl& list, long item) {
    wxListItem info;
    info.SetId(item);
    // GetItem fills in only the fields named in the mask, so the image has to be asked for.
    info.SetMask(wxLIST_MASK_IMAGE);
    EXPECT_TRUE(list.GetItem(info));
    return info.GetImage();
}

TEST_F(ServicesTest, ATaskStateReachesEveryRowOfItsName) {
    // Both rounds run the same steps; only the source of the two text colours differs, the theme
    // or the system.
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "with a colour theme" : "without a theme");
        Wizard wizard(pages("<Tasks w='500' h='400'><Button x='10' y='360'>&amp;Next</Button></Tasks>",
                            themed ? "<ColourTheme><ActiveText>102030</ActiveText>"
                                     "<InactiveText>A0B0C0</InactiveText></ColourTheme>"
                                   : ""));
        MainFrame& frame = *wizard.open();
        // Found among the sub-dialog's controls, without regard to case; the fourth row has no
        // item in the list, and only its state is kept.
        wxListCtrl* list = addTaskList(frame, frame.subDialogControls, "tasklist", 3);
        // Rows 0, 2 and 3 match "copy" in any case and row 1 does not. The list was made with 3
        // items, so row 3 has no item.
        addRows(frame, {"Copy", "Other", "COPY", "copy"});

        EXPECT_EQ(wizard.ui.setTaskState("copy", "Skipped", 4), 0);
        // State 4 takes the inactive colour. The theme writes it as hexadecimal red, green and
        // blue: A0B0C0 becomes (0xA0, 0xB0, 0xC0).
        const wxColour grey = themed ? wxColour(0xA0, 0xB0, 0xC0)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        for (long item : {0L, 2L}) {
            EXPECT_EQ(frame.taskRows[item].state, 4);
            EXPECT_EQ(imageOf(*list, item), 4);
            EXPECT_EQ(list->GetItemText(item), "Skipped");
            EXPECT_EQ(list->GetItemTextColour(item), grey);
        }
        // The row without an item still takes the state, and the missing item does not stop the
        // update of the others.
        EXPECT_EQ(frame.taskRows[3].state, 4);
        EXPECT_EQ(frame.taskRows[1].state, 0);
        EXPECT_EQ(imageOf(*list, 1), 0);
        EXPECT_EQ(list->GetItemText(1), "row");

        // A later state sets the normal text colour again, so a row does not stay grey after it
        // was once skipped.
        wizard.ui.setTaskState("COPY", "Copying \xC3\xBC", 1);
        const wxColour text = themed ? wxColour(0x10, 0x20, 0x30) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        EXPECT_EQ(imageOf(*list, 2), 1);
        EXPECT_EQ(list->GetItemText(2), wxString::FromUTF8("Copying \xC3\xBC"));
        EXPECT_EQ(list->GetItemTextColour(2), text);
        if (!themed) {
            // The system's colours under Xvfb (Adwaita).
            EXPECT_EQ(grey, wxColour(0x92, 0x95, 0x95));
            EXPECT_EQ(text, *wxBLACK);
        }
    }
}

TEST_F(ServicesTest, ATaskListThatIsNoListControlIsLeftAlone) {
    Wizard wizard(pages("<Tasks w='500' h='400'><Button x='10' y='360'>&amp;Next</Button></Tasks>"));
    MainFrame& frame = *wizard.open();
    addRows(frame, {"Copy"});
    // No control of that name at all, then a panel of that name.
    EXPECT_EQ(wizard.ui.setTaskState("Copy", "Done", 2), 0);
    ControlEntry entry;
    entry.window = new wxPanel(frame.contentPanel);
    // The name matches and the type does not: the control has to be checked for being a list
    // before it is used as one.
    copyBounded(entry.name, "TaskList", sizeof entry.name);
    ASSERT_TRUE(frame.dialogControls.append(entry));
    EXPECT_EQ(wizard.ui.setTaskState("Copy", "Done", 2), 0);
    // Without a list not even the row's state changes, unlike the row above that lacked only its
    // item.
    EXPECT_EQ(frame.taskRows[0].state, 0);
}

// One run of the question: what the engine reports, what the user would press, and what must come
// of it.
struct CancelCase {
    const char* name;
    int32_t state;
    const char* abortText;
    int32_t skip;
    // Queued for every case, needed or not. A wxYES where false is expected shows that pressing a
    // button cannot cancel a running installation.
    int answer;
    bool expected;
    Lines boxes;
};

TEST_F(ServicesTest, TheCancelQuestionByRunStateAbortTextAndSkipCondition) {
    // 2058 is wxYES_NO (10) with the information icon (2048). The notices that leave no choice
    // have style 4, wxOK alone.
    const std::string confirmation =
        "messageBox(Cancel confirmation, This will cancel the installation of\nSample Product\nAre you sure?, 2058)";
    // The skip condition comes first: no box, and the answer is yes unless the state is 1 or 5.
    // Next comes the engine's abort text, which replaces the built-in wording but not the buttons:
    // Yes and No when idle, OK alone when running. State 4, an invalid field, behaves like idle.
    const std::vector<CancelCase> cases = {
        {"running, no text", 1, "", 0, wxYES, false,
         {"messageBox(Cancel information, The installation is running and can not be aborted!, 4)"}},
        {"busy, no text", 5, "", 0, wxYES, false,
         {"messageBox(Cancel information, The installer is busy and cannot be interrupted, 4)"}},
        {"idle, no text, Yes", 0, "", 0, wxYES, true, {confirmation}},
        {"idle, no text, No", 0, "", 0, wxNO, false, {confirmation}},
        {"a field invalid, no text, Yes", 4, "", 0, wxYES, true, {confirmation}},
        {"running, skip", 1, "", 1, wxYES, false, {}},
        {"busy, skip", 5, "Not now.", 1, wxYES, false, {}},
        {"idle, skip", 0, "Really?", 1, wxNO, true, {}},
        {"idle, abort text, Yes", 0, "Really?", 0, wxYES, true, {"messageBox(Cancel information, Really?, 2058)"}},
        {"idle, abort text, No", 0, "Really?", 0, wxNO, false, {"messageBox(Cancel information, Really?, 2058)"}},
        {"running, abort text", 1, "Wait.", 0, wxYES, false, {"messageBox(Cancel information, Wait., 4)"}},
    };
    // The wizard is never opened, so the question has to work without a main window.
    Wizard wizard(pages("<Page w='500' h='400'/>"));
    for (const CancelCase& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.calls.clear();
        // Replaced in each round, so that an answer no box asked for does not reach the next case.
        desktop.boxAnswers = {c.answer};
        wizard.engine.state = c.state;
        wizard.engine.abortText = c.abortText;
        wizard.engine.skip = c.skip;
        EXPECT_EQ(wizard.ui.confirmCancel(), c.expected);
        EXPECT_EQ(desktop.calls.lines(), c.boxes);
    }

    // The full name takes at most 199 bytes.
    desktop.calls.clear();
    wizard.engine.state = 0;
    wizard.engine.abortText = "";
    wizard.engine.skip = 0;
    wizard.engine.fullName = std::string(300, 'n');
    // No new answer is queued for this box, and the call is expected to return false; the text it
    // shows is the point here.
    EXPECT_FALSE(wizard.ui.confirmCancel());
    EXPECT_EQ(desktop.calls.lines(),
              (Lines{"messageBox(Cancel confirmation, This will cancel the installation of\n" + std::string(199, 'n') +
                     "\nAre you sure?, 2058)"}));

    // Cut inside a character, the name loses that character, not the whole text.
    desktop.calls.clear();
    const std::string euro = "\xE2\x82\xAC";
    // 99 + 40 × 3 = 219 bytes, cut at 199. The first 99 leave room for 100, which holds 33 whole
    // characters (99 bytes) and the first byte of the next; that byte has to go.
    wizard.engine.fullName = std::string(99, 'n');
    for (int i = 0; i < 40; ++i) wizard.engine.fullName += euro;
    EXPECT_FALSE(wizard.ui.confirmCancel());
    std::string kept = std::string(99, 'n');
    for (int i = 0; i < 33; ++i) kept += euro;
    EXPECT_EQ(desktop.calls.lines(),
              (Lines{"messageBox(Cancel confirmation, This will cancel the installation of\n" + kept +
                     "\nAre you sure?, 2058)"}));

    // Without an installer nothing holds the user back.
    desktop.calls.clear();
    // With no back end there is no run state to ask about, so the result is true at once and no
    // box appears.
    WxGUI alone(0);
    EXPECT_TRUE(alone.confirmCancel());
    EXPECT_TRUE(desktop.calls.lines().empty());
}

TEST_F(ServicesTest, TheMessageBoxesOfTheEngine) {
    struct Case {
        int32_t type;
        int answer;
        int32_t expected;
        long style;
    };
    // The type picks the buttons, and the result is 1 for OK or Yes and 0 for Cancel or No. An
    // unknown type such as 7 gets style 0 and returns 0, even though the box was answered with OK.
    const std::vector<Case> cases = {
        {InstallerUI::kMessageBoxOkCancel, wxCANCEL, 0, wxOK | wxCANCEL},
        {InstallerUI::kMessageBoxOkCancel, wxOK, 1, wxOK | wxCANCEL},
        {InstallerUI::kMessageBoxOk, wxOK, 1, wxOK},
        {InstallerUI::kMessageBoxYesNo, wxYES, 1, wxYES_NO},
        {InstallerUI::kMessageBoxYesNo, wxNO, 0, wxYES_NO},
        {7, wxOK, 0, 0},
    };
    WxGUI ui(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", answer " << c.answer);
        desktop.calls.clear();
        desktop.boxAnswers = {c.answer};
        EXPECT_EQ(ui.messageBox("Go on?", c.type), c.expected);
        EXPECT_EQ(desktop.calls.lines(), (Lines{"messageBox(Installation, Go on?, " + std::to_string(c.style) + ")"}));
    }
}

TEST_F(ServicesTest, AMessageWithItsTitleOrTheKindsAndItsIcon) {
    struct Case {
        const char* text;
        const char* title;
        int32_t kind;
        int32_t flags;
        Lines boxes;
    };
    // The style is wxOK (4) plus the icon: 256 for a warning, 512 for an error, 2048 for
    // information. So 260 is a warning, and the unknown kind 7 keeps the plain 4 with an empty
    // title. An empty title counts like a null one and takes the kind's own, while an empty or
    // null text shows no box.
    const std::vector<Case> cases = {
        {"", "Setup", InstallerUI::kMessageError, 0, {}},
        {nullptr, nullptr, InstallerUI::kMessageError, 0, {}},
        {"Disk full", "", InstallerUI::kMessageWarning, 0, {"messageBox(Ostra Group Installer Warning, Disk full, 260)"}},
        {"Done", nullptr, InstallerUI::kMessageInformation, 0,
         {"messageBox(Ostra Group Installer Information, Done, 2052)"}},
        {"Failed", nullptr, InstallerUI::kMessageError, 0, {"messageBox(Ostra Group Installer Error, Failed, 516)"}},
        {"Own", "Setup", InstallerUI::kMessageError, 0, {"messageBox(Setup, Own, 516)"}},
        {"Untitled", nullptr, InstallerUI::kMessageWarning, InstallerUI::kMessageUntitled,
         {"messageBox(, Untitled, 260)"}},
        {"Odd kind", nullptr, 7, 0, {"messageBox(, Odd kind, 4)"}},
    };
    WxGUI ui(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        desktop.calls.clear();
        ui.showMessage(c.text, c.title, c.kind, c.flags);
        EXPECT_EQ(desktop.calls.lines(), c.boxes);
    }

    // Before the toolkit runs, the host's box says it.
    std::vector<std::string> hostBoxes;
    host::setMessageBoxCapture([&hostBoxes](std::string_view caption, std::string_view text) {
        // The views are copied into strings, since they need not outlast the call.
        hostBoxes.push_back(std::string(caption) + ": " + std::string(text));
    });
    desktop.calls.clear();
    wxAppConsole* app = wxApp::GetInstance();
    // With no application instance the toolkit counts as not running. The pointer was saved first
    // because the later tests need the same application.
    wxApp::SetInstance(nullptr);
    ui.showMessage("No display", nullptr, InstallerUI::kMessageError, 0);
    wxApp::SetInstance(app);
    // The capture refers to the local hostBoxes and must be gone before the test returns.
    host::setMessageBoxCapture(nullptr);
    EXPECT_EQ(hostBoxes, (std::vector<std::string>{"Ostra Group Installer Error: No display"}));
    EXPECT_TRUE(desktop.calls.lines().empty());
}

TEST_F(ServicesTest, TheHelpAddressOpenedUnderABusyCursor) {
    Wizard wizard(pages("<Page w='500' h='400'/>"));
    bool busyWhileOpening = false;
    // A copy of the recording function, taken before it is replaced; the wrapper would otherwise
    // end up calling itself.
    auto recordedOpener = desktopCalls().openUrl;
    desktopCalls().openUrl = [&](const std::string& url) {
        // Read while the address is being opened, the only moment at which the busy cursor can be
        // observed.
        busyWhileOpening = wxIsBusy();
        return recordedOpener(url);
    };
    const std::string noHelp = "messageBox(Error, Sorry, no help is available for this product, 2052)";

    wizard.ui.showHelp();
    wizard.engine.hasHelp = true;
    wizard.ui.showHelp();
    // A failed call and a successful one with an empty address give the user the same notice, and
    // neither tries to open anything.
    EXPECT_EQ(desktop.calls.lines(), (Lines{noHelp, noHelp})) << "none, then an empty one";

    desktop.calls.clear();
    wizard.engine.helpUrl = "https://example.org/help";
    // The attempt is recorded first and then fails, which has to lead to an error box (516 = wxOK
    // + 512).
    desktop.urlOpens = false;
    wizard.ui.showHelp();
    EXPECT_EQ(desktop.calls.lines(), (Lines{"openUrl(https://example.org/help)",
                                            "messageBox(Error, The help WebPage could not be opened., 516)"}));
    EXPECT_TRUE(busyWhileOpening);
    // The busy cursor has to end after a failed attempt too.
    EXPECT_FALSE(wxIsBusy());

    desktop.calls.clear();
    desktop.urlOpens = true;
    wizard.ui.showHelp();
    EXPECT_EQ(desktop.calls.lines(), (Lines{"openUrl(https://example.org/help)"}));

    desktop.calls.clear();
    WxGUI alone(0);
    alone.showHelp();
    EXPECT_EQ(desktop.calls.lines(), (Lines{noHelp}));
}

TEST_F(ServicesTest, TheWindowCommandsOnTheMainWindow) {
    Wizard wizard(pages("<Page w='500' h='400'/>"));
    // Nothing happens without a main window.
    wizard.ui.windowCommand(InstallerUI::kWindowShow);
    MainFrame& frame = *wizard.open();
    // Opening the wizard leaves the window hidden; it appears only on the show command.
    ASSERT_FALSE(frame.IsShown());
    wizard.ui.windowCommand(InstallerUI::kWindowShow);
    EXPECT_TRUE(frame.IsShown());
    wizard.ui.windowCommand(InstallerUI::kWindowHide);
    EXPECT_FALSE(frame.IsShown());
    // A number that is no known command leaves the window as it is.
    wizard.ui.windowCommand(9);
    EXPECT_FALSE(frame.IsShown());
    EXPECT_FALSE(frame.IsIconized());

    // Without a window manager a hidden window takes the states at once.
    frame.Maximize(true);
    // Waits up to 2 seconds for the state to arrive. The result is not looked at here because the
    // next line asserts it.
    ostra_test::settle(2000, [&frame] { return frame.IsMaximized(); });
    ASSERT_TRUE(frame.IsMaximized());
    // The command switches: sent to a window that is already maximized, it restores it.
    wizard.ui.windowCommand(InstallerUI::kWindowMaximize);
    EXPECT_TRUE(ostra_test::settle(2000, [&frame] { return !frame.IsMaximized(); }));
    wizard.ui.windowCommand(InstallerUI::kWindowIconize);
    EXPECT_TRUE(ostra_test::settle(2000, [&frame] { return frame.IsIconized(); }));
}

}  // namespace

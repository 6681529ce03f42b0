#include "gui/WxGUI.h"

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include <string>
#include <vector>

#include "gui/FullInstallerInitializationProcedure.h"
#include "gui/InstallerApp.h"
#include "gui/MainFrame.h"
#include "gui/PageProbe.h"
#include "host/Environment.h"
#include "host/File.h"
#include "host/MessageBox.h"
#include "host/TemporaryFiles.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "model/Installer.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/Utf.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/threads/ThreadManager.h"

namespace {

// The UTF-8 text as the toolkit's wide characters (UTF-32 here), at most capacity - 1 of them
// and the terminator. Bytes that are not UTF-8 travel as the host's escaped code points.
void toToolkitText(const char* text, wchar_t* buffer, int32_t capacity) {
    std::vector<char16_t> units(static_cast<size_t>(utf8ToWide(text, nullptr, 0)) + 1);
    utf8ToWide(text, units.data(), static_cast<int32_t>(units.size()));
    int32_t length = 0;
    for (size_t i = 0; units[i] != 0 && length < capacity - 1; ++i) {
        char32_t c = units[i];
        const char16_t next = units[i + 1];
        if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        buffer[length++] = static_cast<wchar_t>(c);
    }
    buffer[length] = L'\0';
}

// A folder of the run's own in the host's temporary folder for what the toolkit keeps of its
// own (settings, caches, the recently used files), removed when the toolkit is done.
class ToolkitFolder {
public:
    ToolkitFolder() {
        const std::string temporary = host::temporaryDirectory();
        if (temporary.empty() || !host::createPrivateDirectory(temporary + "ostra-toolkit-", path_).ok()) return;
        (void)host::keepLibraryFilesIn(path_);
    }
    ~ToolkitFolder() {
        if (!path_.empty()) (void)host::removeTree(path_);
    }
    ToolkitFolder(const ToolkitFolder&) = delete;
    ToolkitFolder& operator=(const ToolkitFolder&) = delete;

private:
    std::string path_;
};

bool optionsEndTheRunEarly(const InstallerRunContext* context) {
    return context != nullptr && context->options != nullptr && context->options->help > 0;
}

}  // namespace

WxGUI::WxGUI(int32_t uninstallMode) : GenericUI(uninstallMode, 0) {}

WxGUI::~WxGUI() {
    // The manager first: its stop waits for a worker that still runs the procedure.
    TUtils::destroyThreadManager(threadManager_);
    threadManager_ = nullptr;
    delete initialization_;
    initialization_ = nullptr;
    deleteSplashScreen();
    if (activeWxGUI == this) activeWxGUI = nullptr;
}

int32_t WxGUI::run(RunProcedure procedure, InstallerRunContext* context) {
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    if (procedure != nullptr) {
        runProcedure_ = procedure;
        runContext_ = context;
    }
    // The usage text is all such a run shows: it needs no display.
    if (optionsEndTheRunEarly(runContext_)) {
        const int32_t result = runProcedure_ != nullptr ? runProcedure_(runContext_) : -1;
        return resultOrExitCode(result);
    }
    return runToolkit();
}

int32_t WxGUI::runToolkit() {
    wchar_t programPath[kArgumentSize];
    toToolkitText(InstallerFileUtils::getProgramPath(), programPath, kArgumentSize);
    wchar_t* arguments[] = {programPath, nullptr};
    int count = 1;
    activeWxGUI = this;

    // The toolkit keeps its settings and caches in a folder of the run's own, which goes with it,
    // not in the home of whoever runs the installer.
    const ToolkitFolder toolkitFolder;

    // The toolkit's entry in its steps, so that a toolkit that cannot start (no display) is told
    // from a start hook that failed. Its own complaint is dropped: ours says what to do.
    bool started = false;
    {
        wxLogNull quiet;
        started = wxEntryStart(count, arguments);
    }
    if (!started) {
        activeWxGUI = nullptr;
        host::messageBox(kErrorTitle, kNoDisplay);
        return -1;
    }
    int32_t result = -1;
    bool loopRan = false;
    if (wxTheApp->CallOnInit()) {
        loopRan = true;
        result = wxTheApp->OnRun();
        wxTheApp->OnExit();
    }
    // No worker may queue at an application that is going, and the toolkit's clean-up destroys
    // the windows it still has: the splash screen goes here, while it is still ours.
    TUtils::destroyThreadManager(threadManager_);
    threadManager_ = nullptr;
    deleteSplashScreen();
    pageProbe::finish();
    wxEntryCleanup();
    mainFrame_.Release();
    logWindow_.Release();
    statusText_.Release();
    progress_ = nullptr;
    activeWxGUI = nullptr;

    if (exitCodeSet_ != 0) return exitCode_;
    // The loop ended without the installer's end: the user left, the orderly stop.
    if (loopRan && (installer_ == nullptr || installer_->IsFinished() == 0)) return 1;
    return result;
}

void WxGUI::startInitialization(InstallerRunContext* context, PFileConsole* log) {
    TUtils::destroyThreadManager(threadManager_);
    threadManager_ = TUtils::createThreadManager();
    delete initialization_;
    initialization_ = new FullInstallerInitializationProcedure(context, log, ++initializations_);
    const int32_t failed = threadManager_ != nullptr ? threadManager_->startProcedure(initialization_, nullptr) : 8;
    if (failed == 0) return;
    // Without a worker nothing would ever end the splash screen: the failure takes the
    // notification's road.
    ErrorChain* error = nullptr;
    makeError(&error, "WxGUI::startInitialization", -1, "The initialization worker could not be started (error %d).",
              static_cast<int>(failed));
    initialization_->finish(&error);
}

void WxGUI::onInitializationFinished(wxCommandEvent& event) {
    FullInstallerInitializationProcedure* procedure = initialization_;
    if (procedure != nullptr && event.GetExtraLong() != procedure->number()) return;
    if (procedure == nullptr || procedure->result() == nullptr) {
        startDialogs();
        return;
    }
    const ErrorChain* error = procedure->result();
    if (procedure->console() != nullptr)
        procedure->console()->Printf("Failed to initialize the installer: %s", errorChainToText(error).c_str());
    deleteSplashScreen();
    // A double-clicked installer must not vanish without a word. An orderly stop (a code of 0 or
    // more) has stored its code and said what it had to.
    if (error->code < 0) {
        const InstallerRunContext* context = procedure->context();
        const int32_t debug = context != nullptr && context->options != nullptr ? context->options->debug : 0;
        showMessage(errorChainForUser(error, debug).c_str(), nullptr, kMessageError, 0);
    }
    if (exitCodeSet_ == 0) setExitCode(-1);
    if (wxTheApp != nullptr) wxTheApp->ExitMainLoop();
}

void WxGUI::setSplashScreen(wxFrame* splash) {
    if (splash == splashScreen_) return;
    if (splashScreen_ != nullptr) pageProbe::splashGoing(*this, splashScreen_);
    delete splashScreen_;
    splashScreen_ = splash;
}

int32_t WxGUI::startDialogs() {
    createMainFrame();
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr) {
        // No wizard can open: a loop without a window would never end.
        deleteSplashScreen();
        if (wxTheApp != nullptr && wxApp::IsMainLoopRunning()) {
            if (exitCodeSet_ == 0) setExitCode(-1);
            wxTheApp->ExitMainLoop();
        }
        return -1;
    }
    wxTheApp->SetTopWindow(frame);
    deleteSplashScreen();
    const wxSize page = frame->GetClientSize();
    frame->Show();
    // The toolkit shows a frame without caption or border whose size never changed since it was
    // made at 1 x 1: the first page of a frameless wizard would be a single pixel.
    if (frame->GetClientSize() != page) frame->SetClientSize(page);
    frame->SetFocus();
    // Handled once the loop runs and the window is up: shown and raised again, and the default
    // button focused.
    wxQueueEvent(frame->GetEventHandler(), new wxCommandEvent(wxEVT_MENU, MainFrame::kShowCommand));
    return 0;
}

void WxGUI::endDialogs() {}

int32_t WxGUI::refreshFields() {
    if (installer_ == nullptr) return -1;
    return refreshFields(installer_->GetCurrentDialog(), installer_->GetCurrentSubDialog());
}

int32_t WxGUI::refreshControls() {
    if (installer_ == nullptr) return -1;
    return refreshControls(installer_->GetCurrentDialog(), installer_->GetCurrentSubDialog());
}

int32_t WxGUI::beginProgress() { return 0; }
int32_t WxGUI::endProgress() { return 0; }
int32_t WxGUI::isGraphical() { return 1; }
const char* WxGUI::getName() { return "WxGUI"; }


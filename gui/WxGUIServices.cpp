// The graphical front end's services to the engine's work: the event pump, the page's progress,
// status text, log and task rows, the cancel question, message boxes, window commands and the
// help address.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gui/ControlEntry.h"
#include "gui/MainFrame.h"
#include "gui/PageProbe.h"
#include "gui/WxGUI.h"
#include "gui/controls/ProgressBarInterface.h"
#include "host/MessageBox.h"
#include "model/Installer.h"
#include "model/dialogs/DialogTaskDesc.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/strings/Utf.h"

namespace {

constexpr const char* kTaskListName = "TaskList";
constexpr const char* kMessageBoxCaption = "Installation";
constexpr const char* kCancelInformation = "Cancel information";
constexpr const char* kCancelConfirmation = "Cancel confirmation";
constexpr const char* kRunningText = "The installation is running and can not be aborted!";
constexpr const char* kBusyText = "The installer is busy and cannot be interrupted";
constexpr const char* kNoHelpText = "Sorry, no help is available for this product";
constexpr const char* kHelpFailedText = "The help WebPage could not be opened.";
constexpr const char* kHelpCaption = "Error";
// The product's full name in the cancel question, with its terminator.
constexpr int32_t kFullNameSize = 200;
constexpr int32_t kHelpUrlSize = 4096;

// The box through the desktop, without a parent window; the button chosen.
int askDesktop(const char* caption, const std::string& text, long style) {
    return desktopCalls().messageBox(caption, text, style);
}

bool answeredYes(const char* caption, const std::string& text) {
    return askDesktop(caption, text, wxYES_NO | wxICON_INFORMATION) == wxYES;
}

long iconOfKind(int32_t kind) {
    switch (kind) {
        case InstallerUI::kMessageInformation: return wxICON_INFORMATION;
        case InstallerUI::kMessageWarning: return wxICON_WARNING;
        case InstallerUI::kMessageError: return wxICON_ERROR;
        default: return 0;
    }
}

}  // namespace

void WxGUI::processEvents() {
    if (pumpStopwatch_.elapsed() <= kPumpMilliseconds) return;
    pumpStopwatch_.start();
    if (pumping_ != 0 || wxTheApp == nullptr) return;
    // A handler that runs inside someone else's yield (a test's, the toolkit's own) would make
    // the toolkit yield recursively, which it refuses.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop != nullptr && loop->IsYielding()) return;
    pumping_ = 1;
    wxTheApp->Yield(false);
    pumping_ = 0;
}

int32_t WxGUI::pumpEvents() {
    processEvents();
    return 0;
}

int32_t WxGUI::setProgress(int32_t percent) {
    pageProbe::pageTouched();
    if (progress_ != nullptr) progress_->setValue(percent);
    return 0;
}

int32_t WxGUI::setStatusText(const char* text) {
    pageProbe::pageTouched();
    if (wxStaticText* status = statusText_.get()) status->SetLabel(wxString::FromUTF8(text != nullptr ? text : ""));
    return 0;
}

int32_t WxGUI::appendLog(const char* text, bool flush) {
    pageProbe::pageTouched();
    wxTextCtrl* log = logWindow_.get();
    if (log == nullptr) return 0;
    if (text != nullptr) {
        logBuffer_.append(text);
        logBuffer_.append("\n");
    }
    if (flush && logBuffer_.length() > 0) {
        log->AppendText(wxString::FromUTF8(logBuffer_.c_str(), static_cast<size_t>(logBuffer_.length())));
        logBuffer_.clear();
    }
    return 0;
}

void WxGUI::clearLog() {
    if (wxTextCtrl* log = logWindow_.get()) log->Clear();
}

int32_t WxGUI::setTaskState(const char* taskName, const char* label, int32_t state) {
    pageProbe::pageTouched();
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr || taskName == nullptr) return 0;
    const ControlEntry* entry = frame->findControl(kTaskListName);
    auto* list = entry != nullptr ? dynamic_cast<wxListCtrl*>(entry->window) : nullptr;
    if (list == nullptr) return 0;

    const wxColour colour = frame->taskTextColour(state);
    const wxString text = wxString::FromUTF8(label != nullptr ? label : "");
    const long items = static_cast<long>(list->GetItemCount());
    for (int32_t j = 0; j < frame->taskRows.count(); ++j) {
        TaskRow& row = frame->taskRows[j];
        if (!equalsIgnoringCase(row.name, taskName)) continue;
        row.state = state;
        // A row the list does not show has no item to change.
        if (j >= items) continue;
        list->SetItemImage(j, state);
        list->SetItemText(j, text);
        list->SetItemTextColour(j, colour);
    }
    return 0;
}

bool WxGUI::confirmCancel() {
    if (installer_ == nullptr) return true;
    const int32_t state = installer_->GetState();
    String text;
    int32_t skip = 0;
    (void)installer_->GetAbortMessage(&text, state, &skip);
    const bool running = state == InstallExchangeInfo::kStateOperation || state == InstallExchangeInfo::kStateBusy;
    if (skip != 0) return !running;
    if (text.length() > 0) {
        if (running) {
            (void)askDesktop(kCancelInformation, text.text(), wxOK);
            return false;
        }
        return answeredYes(kCancelInformation, text.text());
    }
    if (state == InstallExchangeInfo::kStateOperation) {
        (void)askDesktop(kCancelInformation, kRunningText, wxOK);
        return false;
    }
    if (state == InstallExchangeInfo::kStateBusy) {
        (void)askDesktop(kCancelInformation, kBusyText, wxOK);
        return false;
    }
    char name[kFullNameSize] = {};
    (void)installer_->GetFullName(name, kFullNameSize);
    // A name cut inside a character would show as nothing at all.
    dropCutUtf8Character(name);
    return answeredYes(kCancelConfirmation,
                       std::string("This will cancel the installation of\n") + name + "\nAre you sure?");
}

int32_t WxGUI::messageBox(const char* text, int32_t type) {
    const std::string message = text != nullptr ? text : "";
    switch (type) {
        case kMessageBoxOkCancel: return askDesktop(kMessageBoxCaption, message, wxOK | wxCANCEL) == wxOK ? 1 : 0;
        case kMessageBoxOk: (void)askDesktop(kMessageBoxCaption, message, wxOK); return 1;
        case kMessageBoxYesNo: return askDesktop(kMessageBoxCaption, message, wxYES_NO) == wxYES ? 1 : 0;
        default: (void)askDesktop(kMessageBoxCaption, message, 0); return 0;
    }
}

void WxGUI::showMessage(const char* text, const char* title, int32_t kind, int32_t flags) {
    if (isEmptyText(text)) return;
    title = messageTitle(title, kind, flags);
    if (title == nullptr) title = "";
    // Before the toolkit runs (the usage text, a display that could not be opened) there is no
    // toolkit to show a box.
    if (wxTheApp == nullptr) {
        host::messageBox(title, text);
        return;
    }
    (void)askDesktop(title, text, wxOK | iconOfKind(kind));
}

void WxGUI::windowCommand(int32_t op) {
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr) return;
    switch (op) {
        case kWindowShow:
            frame->Show(true);
            frame->Update();
            frame->Refresh();
            break;
        case kWindowHide: frame->Hide(); break;
        case kWindowIconize: frame->Iconize(true); break;
        // The frame has no maximise box and is never maximised: the call changes nothing seen.
        case kWindowMaximize: frame->Maximize(false); break;
        default: break;
    }
}

void WxGUI::showHelp() {
    char url[kHelpUrlSize] = {};
    if (installer_ == nullptr || installer_->GetInstallHelpURL(url, kHelpUrlSize) != 0 || url[0] == '\0') {
        (void)askDesktop(kHelpCaption, kNoHelpText, wxOK | wxICON_INFORMATION);
        return;
    }
    bool opened = false;
    {
        // The desktop may take a moment to start the browser.
        wxBusyCursor busy;
        opened = desktopCalls().openUrl(url);
    }
    if (!opened) (void)askDesktop(kHelpCaption, kHelpFailedText, wxOK | wxICON_ERROR);
}

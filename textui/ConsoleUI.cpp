#include "textui/ConsoleUI.h"

#include <atomic>
#include <cstdio>
#include <optional>
#include <string>

#include "host/Environment.h"
#include "host/Time.h"
#include "model/Installer.h"
#include "model/dialogs/DialogDesc.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "support/tutils/console/ConsolePrint.h"

namespace {

// The colour switch of the messages: -1 not read yet, else 0 or 1. Read at the first message
// and kept for the rest of the process.
std::atomic<int> colourSwitch{-1};

bool coloursOn() {
    int state = colourSwitch.load(std::memory_order_relaxed);
    if (state < 0) {
        std::optional<std::string> value = host::getEnv("OSTRA_INSTALLER_COLOR_OUTPUT");
        int number = 1;
        state = value && std::sscanf(value->c_str(), "%i", &number) == 1 && number == 0 ? 0 : 1;
        colourSwitch.store(state, std::memory_order_relaxed);
    }
    return state == 1;
}

const char* colourOf(int32_t kind) {
    switch (kind) {
        case InstallerUI::kMessageInformation: return TUTILS_COLOR_GREEN;
        case InstallerUI::kMessageWarning: return TUTILS_COLOR_YELLOW;
        case InstallerUI::kMessageError: return TUTILS_COLOR_RED;
        default: return TUTILS_COLOR_RESET;
    }
}

// The blanks that wipe a progress line.
constexpr int kProgressLineWidth = 78;
// What quiet mode keeps of a page's log lines for a hold.
constexpr size_t kPageLogLimit = 64 * 1024;

}  // namespace

ConsoleUI::ConsoleUI(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet)
    : GenericUI(uninstallMode, ignoreErrors), quiet_(quiet) {}

void ConsoleUI::resetColourSwitch() { colourSwitch.store(-1, std::memory_order_relaxed); }

int32_t ConsoleUI::startDialogs() {
    walkResult_ = walkPages();
    return walkResult_;
}

int32_t ConsoleUI::walkPages() {
    if (installer_ == nullptr) return -1;
    Installer& engine = *installer_;
    pageLog_.clear();
    (void)engine.StartDialogs(this);
    if (engine.IsExitConfirmed() != 0) return kWalkCancelled;
    int32_t result = 0;
    while (engine.IsFinished() == 0 && result == 0) {
        DialogDesc* page = engine.GetDialog(engine.GetCurrentDialog(), engine.GetCurrentSubDialog());
        if (page != nullptr && engine.CheckDialogCondition(this) != 2 &&
            (page->specialFlags & kSpecialAutomated) != 0) {
            holdPage();
            // Ctrl+C confirms the exit from the console control thread: the wait ends then, and
            // the page that still does not hold is not left.
            if (engine.IsExitConfirmed() != 0) return kWalkCancelled;
        }
        pageLog_.clear();
        result = engine.ShiftDialogNext(this, 1);
        if (engine.IsExitConfirmed() != 0) return kWalkCancelled;
    }
    // A page that refused the move says why.
    if (result != 0) showPageLog();
    // The walk ran off its last dialog, or a step failed: never a success.
    if (result == 0 && engine.HasErrors() != 0) return kWalkFailed;
    return result;
}

void ConsoleUI::showPageLog() {
    if (quiet_ != 0 && !pageLog_.empty()) {
        std::fputs(pageLog_.c_str(), stdout);
        std::fflush(stdout);
    }
    pageLog_.clear();
}

void ConsoleUI::holdPage() {
    Installer& engine = *installer_;
    if (engine.CheckDialogCondition(this) != 0) return;
    // A held page says why even in quiet mode: the run waits for the user to act.
    showPageLog();
    do {
        if (engine.IsExitConfirmed() != 0) return;
        host::sleepMilliseconds(kAutomatedPollMilliseconds);
    } while (engine.CheckDialogCondition(this) == 0);
}

void ConsoleUI::endDialogs() {
    clearProgressLine();
    if (inputProvider_ == nullptr) return;
    // A run the user cancelled, or whose last move was refused, has not succeeded, though no
    // step may have failed.
    const bool failed = walkResult_ != 0 ||
                        (installer_ != nullptr && (installer_->HasErrors() != 0 || installer_->IsExitConfirmed() != 0));
    inputProvider_->finish(failed);
}

bool ConsoleUI::confirmCancel() {
    if (installer_ == nullptr) return false;
    const int32_t state = installer_->GetState();
    const bool refused = state == InstallExchangeInfo::kStateOperation || state == InstallExchangeInfo::kStateBusy;
    String text;
    int32_t skip = 0;
    // During the start-up the main thread is still reading the description and the variables
    // that the abort texts are made of.
    if (inputProvider_ != nullptr) (void)installer_->GetAbortMessage(&text, state, &skip);
    bool aborted = false;
    if (skip != 0) {
        aborted = !refused;
    } else if (text.length() > 0) {
        std::printf("%s\n", text.c_str());
        aborted = !refused;
    } else if (state == InstallExchangeInfo::kStateOperation) {
        std::printf("\n[CTRL-C] The installation is running and can not be aborted!\n");
    } else if (state == InstallExchangeInfo::kStateBusy) {
        std::printf("\n[CTRL-C] The installer is busy and cannot be interrupted\n");
    } else {
        std::printf("\n[CTRL-C] Aborting installation...\n");
        aborted = true;
    }
    if (aborted && inputProvider_ != nullptr) inputProvider_->abort();
    std::fflush(stdout);
    return aborted;
}


int32_t ConsoleUI::setProgress(int32_t percent) {
    progress_ = percent;
    return 0;
}


int32_t ConsoleUI::appendLog(const char* text, bool) {
    if (text == nullptr) return 0;
    if (quiet_ == 0) {
        std::printf("%s\n", text);
    } else if (pageLog_.size() < kPageLogLimit) {
        // The few lines of why a page holds are kept; a long operation's are not.
        pageLog_.append(text).push_back('\n');
    }
    return 0;
}

void ConsoleUI::clearLog() { pageLog_.clear(); }


int32_t ConsoleUI::messageBox(const char* text, int32_t type) {
    if (text == nullptr || text[0] == '\0') return 0;
    if (quiet_ != 0) return 1;
    std::printf("\n");
    InputProvider* provider = inputProvider_.get();
    switch (type) {
        case kMessageBoxOkCancel: {
            int32_t answer = provider != nullptr ? provider->getYesNo(text, 0, "OK", "Cancel", true, true) : -1;
            return answer == 0 || answer == -1 ? 1 : 0;
        }
        case kMessageBoxOk:
            if (provider != nullptr) provider->showMessage(text);
            return 0;
        case kMessageBoxYesNo: {
            int32_t answer = provider != nullptr ? provider->getYesNo(text, 0, "yes", "no", false, false) : -1;
            return answer == 0 || answer == -1 ? 1 : 0;
        }
        default: return 1;
    }
}

int32_t ConsoleUI::beginProgress() { return 0; }
int32_t ConsoleUI::endProgress() { return 0; }
int32_t ConsoleUI::isGraphical() { return 0; }
const char* ConsoleUI::getName() { return "ConsoleUI"; }

void ConsoleUI::showMessage(const char* text, const char* title, int32_t kind, int32_t flags) {
    if (text == nullptr || text[0] == '\0') return;
    title = messageTitle(title, kind, flags);
    StringBuilder message(512, 0.0f);
    if (title != nullptr) {
        message.append(colourOf(kind)).appendChar('[').append(title).appendChar(']');
        message.append(TUTILS_COLOR_RESET).appendChar('\n');
    }
    message.append(text).appendChar('\n');
    tutils_cprint(coloursOn(), message.c_str());
    std::fflush(stdout);
}

void ConsoleUI::clearProgressLine() {
    if (quiet_ != 0) return;
    progressLine_ = 0;
    std::printf("\r%*s\r", kProgressLineWidth, "");
    std::fflush(stdout);
    std::printf("\n");
}

/*
 * Answers the prompts of an unattended run from the values the caller passes in, so no call waits
 * for a person. Messages and the closing verdict go to standard output, the list of failures to
 * standard error. The constructor's two values are the only state: the path serves open, which
 * alone can refuse the run, and the mode only changes the wording.
 */
#include "textui/Automated.h"

#include <cstdio>

#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"
#include "support/xml/PXML.h"

Automated::Automated(const char* answerFile, bool uninstallMode) : uninstallMode_(uninstallMode ? 1 : 0) {
    if (answerFile != nullptr) copyBounded(answerFile_, answerFile, kPathSize);
}

bool Automated::open() {
    if (answerFile_[0] == '\0') return true;
    if (!pathExists(answerFile_)) {
        std::printf("The file \"%s\" does not exist! Please specify existing file!\n", answerFile_);
        std::fflush(stdout);
        return false;
    }
    // The document is only checked: the engine reads the answers from the same file itself.
    PXML document;
    ScopedErrorChain error;
    document.ParseFileStrict(error.out(), answerFile_, PXML::kStrict);
    if (error) {
        String text = errorChainToText(error.get());
        std::printf("Error parsing %s: %s\n", answerFile_, text.c_str() != nullptr ? text.c_str() : "unknown");
    }
    // A failed parse has already printed its reason and gets this refusal as well; the test of
    // error comes first, so a document that did not parse is not searched.
    if (error || document.FindTag("DefValues", -1) < 0) {
        std::printf("The file \"%s\" is not a propper XML installation config file. The installation can not "
                    "continue!\n",
                    answerFile_);
        std::fflush(stdout);
        return false;
    }
    return true;
}

// True makes askText keep this answer; false would replace it with the variable's default.
bool Automated::getString(const char*, char* buffer, int32_t size, const char* current, const char*, bool) {
    if (buffer != nullptr && size > 0) copyBounded(buffer, current != nullptr ? current : "", size);
    return true;
}

// A default of -1 is passed back too: a check box holding "7" has no valid default, so "-1" is
// stored.
int32_t Automated::getYesNo(const char*, int32_t defaultIndex, const char*, const char*, bool, bool) {
    return defaultIndex;
}

int32_t Automated::getChoice(const char*, int32_t defaultIndex, const GrowableArray<String>&, const uint8_t*) {
    return defaultIndex;
}

void Automated::showMessage(const char* text) {
    std::printf("%s", text != nullptr ? text : "");
    std::fflush(stdout);
}

void Automated::reportFailures(const MessageList& failures) {
    const int32_t count = failures.count();
    if (count == 0) return;
    // Flushed first so that earlier output precedes the list when both streams share a screen.
    std::fflush(stdout);
    std::fprintf(stderr, "The %s failed:\n", uninstallMode_ != 0 ? "uninstallation" : "installation");
    for (int32_t i = 0; i < count && i < kReportedFailures; ++i) std::fprintf(stderr, "%s\n", failures.text(i));
    // With 23 failures, 20 are listed and this line says 3 more.
    if (count > kReportedFailures) std::fprintf(stderr, "... and %d more\n", count - kReportedFailures);
    std::fflush(stderr);
}

bool Automated::finish(bool error) {
    const char* un = uninstallMode_ != 0 ? "un" : "";
    if (error)
        std::printf("The automatic %sinstaller has encountered an ERROR!\n", un);
    else
        std::printf("Automatic %sinstallation was successful!\n", un);
    std::fflush(stdout);
    return true;
}

// Giving every variable its start value: the description's DefValues, then the answer file's
// (not in an uninstallation), then the VARIABLE_ arguments; at debug level 2 the result is
// listed in the debug log.
#include <cstdio>

#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/xml/PXML.h"

namespace {

// The message of an answer file that cannot be used keeps at most 2047 characters.
constexpr int32_t kMessageSize = 2048;
constexpr int32_t kDumpDebugLevel = 2;

}  // namespace

int32_t Installer::readAnswerFile(InstallerUI* ui, const char* path) {
    PXML answers;
    ScopedErrorChain error;
    answers.ParseFileStrict(error.out(), path, PXML::kStrict);
    const char* reason = nullptr;
    readingAnswerFile_ = 1;
    const int32_t read = error ? -1 : readDefValues(answers);
    readingAnswerFile_ = 0;
    if (error) {
        reason = error.get()->message[0] != '\0' ? error.get()->message : "unknown";
    } else if (read == 0) {
        return 0;
    } else {
        // Read as the run's answers, a file without any would end the run without a word.
        reason = "no DefValues element";
    }
    char message[kMessageSize];
    std::snprintf(message, sizeof message,
                  "Error loading configuration file \"%s\" (%s). Installation can not continue.", path, reason);
    if (ui != nullptr) ui->messageBox(message, InstallerUI::kMessageBoxOk);
    return -1;
}

void Installer::logVariables() {
    if (debugLog_ == nullptr || debugLevel_ < kDumpDebugLevel) return;
    VariablesGuard guard(variablesMutex_);
    debugLog_->Printf("Installation variables used (%d):", variables_.count());
    for (const InstallVariable& variable : variables_) {
        if (isVariableSecret(variable.name)) {
            debugLog_->Printf("  [%s] = \"********\"", variable.name.c_str());
        } else if (!equalsIgnoringCase(variable.value, variable.defaultValue)) {
            debugLog_->Printf("  [%s] = \"%s\" (%s)", variable.name.c_str(), variable.value.c_str(),
                              variable.defaultValue.c_str());
        } else {
            debugLog_->Printf("  [%s] = \"%s\"", variable.name.c_str(), variable.value.c_str());
        }
    }
}

int32_t Installer::initVariables(InstallerUI* ui) {
    int32_t result = readDefValues(description_);
    if (result == 0 && openActionLog_ == nullptr) {
        char path[kPathSize] = {};
        if (getConfigFilePath(path, sizeof path) && path[0] != '\0') result = readAnswerFile(ui, path);
    }
    static_cast<void>(readCommandLineVariables());
    logVariables();
    return result;
}

// The installation run: the journal that records everything before it is changed, the files
// (WiniInstallFiles.cpp), the system-change sections, the outcome, and at the end the backup, the
// description and the action log placed where the description wants them.
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "host/File.h"
#include "host/PathMapping.h"
#include "model/ControlVariable.h"
#include "model/InstallerUI.h"
#include "model/FileSetDesc.h"
#include "model/product/DescriptionPaths.h"
#include "operations/BackupFile.h"
#include "operations/windows/Wini.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"

namespace {

// The system-change sections, in the order they run, with the bit a failure sets.
struct LaterStep {
    int32_t bit;
    const char* debugLine;
    const char* statusText;
};
constexpr LaterStep kLaterSteps[] = {
    {1, "Updating environment variables", "Updating environment variables"},
    {2, "Updating INI files", "Updating .ini files"},
    {4, "Modifying files", "Modifying files"},
    {8, "Creating shortcuts", "Creating shortcuts"},
    {16, "Updating firewall rules", "Updating Firewall"},
    {32, "Performing additional installations", "Running additional installations"},
};

constexpr const char* kTempLogFailure = "ERROR: Obtaining temp filename for install temp log!";
constexpr const char* kTempBackupFailure = "ERROR: Obtaining temp filename for install temp backup!";

}  // namespace

void Wini::debugLine(const char* format, ...) {
    if (debugLog_ == nullptr && stepErrors_ == nullptr) return;
    char line[MessageList::kEntrySize + 512];
    va_list args;
    va_start(args, format);
    (void)formatToBufferV(line, sizeof line, format, args);
    va_end(args);
    if (stepErrors_ != nullptr && std::strncmp(line, "ERROR: ", 7) == 0 &&
        stepErrors_->size() < static_cast<size_t>(MessageList::kEntrySize)) {
        if (!stepErrors_->empty()) *stepErrors_ += "; ";
        *stepErrors_ += line + 7;
    }
    if (debugLog_ != nullptr) debugLog_->PrintLine(line);
}

std::string Wini::chainLine(const ErrorChain* error) {
    const String text = errorChainToText(error);
    std::string line = text.c_str() != nullptr ? text.c_str() : "";
    for (char& c : line) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string Wini::reasonOf(const ErrorChain* error) {
    std::string reason;
    for (const ErrorChain* record = error; record != nullptr; record = record->cause) {
        std::string message = record->message;
        if (message.rfind("ERROR: ", 0) == 0) message.erase(0, 7);
        for (char& c : message) {
            if (c == '\r' || c == '\n') c = ' ';
        }
        while (!message.empty() && message.back() == ' ') message.pop_back();
        if (message.empty()) continue;
        if (!reason.empty()) reason += ": ";
        reason += message;
    }
    return reason;
}

bool Wini::isAbsoluteTarget(const char* path, std::string* why) {
    std::string native;
    const host::Result placed = host::resolvePathLexically(path, native);
    if (!placed.ok() && why != nullptr) *why = placed.detail;
    return placed.ok();
}

void Wini::refuseRelativeTarget(const char* text, const char* what, const std::string& why) {
    // A text that begins with a variable takes its place from it: the variable is what to mend.
    const char* close = text[0] == '[' ? std::strchr(text, ']') : nullptr;
    if (close != nullptr && close - text > 1) {
        const std::string name(text + 1, close);
        char value[kPathSize] = {};
        std::string reason;
        if (GetVariable(name.c_str(), value, kPathSize) >= 0 && !isAbsoluteTarget(value, &reason)) {
            reportFailure("ERROR: The folder variable %s names no place of this machine for the %s: %s. Nothing was "
                          "changed.",
                          name.c_str(), what, reason.c_str());
            return;
        }
    }
    reportFailure("ERROR: The %s names no place of this machine: %s, from \"%s\". Nothing was changed.", what,
                  why.c_str(), text);
}

bool Wini::targetsAreAbsolute() {
    using namespace description_paths;
    struct Place {
        const char* element;
        int32_t (Installer::*pathOf)(char*, int32_t);
        const char* what;
    };
    const Place places[] = {
        {kUninstallCmd, &Installer::GetUninstallCmd, "uninstaller"},
        {kInstallLogFile, &Installer::GetInstallLogFile, "action log"},
        {kInstallBackupFile, &Installer::GetInstallBackupFile, "backup"},
        {kUninstallXmlFile, &Installer::GetUninstallXmlFile, "description's copy"},
    };
    for (const Place& place : places) {
        const char* text = textAt(description_, place.element);
        char path[kPathSize] = {};
        if (text == nullptr || (this->*place.pathOf)(path, kPathSize) != 0 || path[0] == '\0') continue;
        std::string why;
        if (isAbsoluteTarget(path, &why)) continue;
        refuseRelativeTarget(text, place.what, why);
        return false;
    }
    for (int32_t i = 0; i < files_.count(); ++i) {
        const InstallFileDesc& file = files_[i];
        if (file.dest.empty()) continue;
        if (!file.condition.empty() && EvaluateCondition(file.condition.c_str()) == 0) continue;
        if (file.fileSet >= 0 && file.fileSet < fileSets_.count()) {
            const char* setCondition = fileSets_[file.fileSet].condition;
            if (setCondition[0] != '\0' && EvaluateCondition(setCondition) == 0) continue;
        }
        char dest[kPathSize];
        // One too long for its room fails in the file phase, as it always has.
        if (ExpandString(file.dest.c_str(), dest, sizeof dest, 0) > static_cast<int32_t>(sizeof dest)) continue;
        std::string why;
        if (isAbsoluteTarget(dest, &why)) continue;
        const std::string what = std::string("folder of ") + file.fileName;
        refuseRelativeTarget(file.dest.c_str(), what.c_str(), why);
        return false;
    }
    return true;
}

int32_t Wini::install(InstallerUI* ui) {
    if (ui != nullptr) {
        const char* name = ui->getName();
        debugLine("Installer UI implementation is %s", name != nullptr ? name : "<unspecified>");
    } else {
        debugLine("No installer UI specified");
    }
    // A place that is no absolute path would be the working directory's: nothing is begun.
    if (!targetsAreAbsolute()) {
        if (messageList_ != nullptr) messageList_->printTo(ui, "Encountered errors during installation:");
        setControlVariable(kControlInstallError, "1");
        installError_ = 1;
        return -1;
    }
    if (legacyUninstalled_ == 0) {
        try {
            (void)uninstallLegacyApplications(ui);
        } catch (const GenericError& failure) {
            debugLine("%s", failure.getText());
        }
    }

    // The removal's failure is logged and the installation goes on, also when the removal is
    // not in this build; an operation of the run itself that is not fails the run.
    const int32_t reportsBefore = unavailableReports_;
    BackupFile backup;
    if (!beginJournal(backup)) {
        setControlVariable(kControlInstallError, "1");
        installError_ = 1;
        return -1;
    }
    if (ui != nullptr) ui->beginProgress();
    const bool fileErrors = installFiles(backup, ui);
    if (ui != nullptr) ui->appendLog(nullptr, true);
    debugLine("Main installation complete, error=%i", fileErrors ? 1 : 0);

    std::vector<std::string> stepReasons;
    const int32_t failedSteps = runLaterSteps(ui, stepReasons);
    debugLine("error=%i, additionalErrors=%i", fileErrors ? 1 : 0, failedSteps);
    if (updateCleanupLog() != 0) debugLine("ERROR: Could not update the installation cleanup log.");
    // A step that reached an operation this build lacks did not do all it was asked.
    const bool failed = fileErrors || failedSteps != 0 || unavailableReports_ != reportsBefore;

    if (ui != nullptr) {
        ui->setProgress(100);
        ui->endProgress();
        ui->appendLog(nullptr, true);
        ui->setStatusText(failed ? "There were errors during the installation." : "The installation was successful.");
    }
    actionLog_.close();
    (void)backup.close();

    if (!failed) {
        debugLine("No errors occurred.");
    } else if (ui != nullptr && ui->getIgnoreErrors() != 0) {
        debugLine("There were errors but UI was set to ignore errors");
    } else {
        debugLine("WARNING: An error ocurred during installation");
        for (const LaterStep& step : kLaterSteps) {
            if ((failedSteps & step.bit) != 0) debugLine("ERROR: Encountered an error during %s", step.statusText);
        }
        setControlVariable(kControlInstallError, "1");
        installError_ = 1;
        if (messageList_ != nullptr) {
            for (size_t i = 0; i < std::size(kLaterSteps); ++i) {
                if ((failedSteps & kLaterSteps[i].bit) == 0) continue;
                std::string text = std::string("Error during: ") + kLaterSteps[i].statusText;
                if (i < stepReasons.size() && !stepReasons[i].empty()) text += ": " + stepReasons[i];
                (void)messageList_->add(text.c_str());
            }
            messageList_->printTo(ui, "Encountered errors during installation:");
        }
    }

    if (!placeJournal()) {
        if (journal_.directory() == productFolder_) keepJournal_ = true;
        char text[MessageList::kEntrySize];
        (void)formatToBuffer(text, sizeof text,
                             "ERROR: Could not place the action log and the backup; the installation journal is kept "
                             "in %s",
                             journal_.directory().c_str());
        debugLine("%s", text);
        if (messageList_ != nullptr) (void)messageList_->add(text);
        setControlVariable(kControlInstallError, "1");
        installError_ = 1;
        return -1;
    }
    return failed ? -1 : 0;
}

bool Wini::beginJournal(BackupFile& backup) {
    ScopedErrorChain error;
    // The product's journal folder, made for this run; a run that installs twice keeps the second
    // journal in the temporary directory.
    const bool productFolder = productJournal_ && journal_.directory() == productFolder_ &&
                               !journal_.holds(InstallationJournal::kLogName);
    if (!productFolder) journal_.create(error.out());
    if (error) {
        debugLine("%s", kTempLogFailure);
        debugLine("ERROR: %s", chainLine(error.get()).c_str());
        return false;
    }
    debugLine("Installation journal: %s", journal_.directory().c_str());
    const std::string descriptionPath = journal_.pathOf(InstallationJournal::kDescriptionName);
    const std::string backupPath = journal_.pathOf(InstallationJournal::kBackupName);

    // The uninstallation of the journal's log reads the description that this run follows.
    PayloadData description;
    decompressAlias(error.out(), kDescriptionAlias, &description, nullptr);
    HeapBlock<uint8_t> owned(description.buffer);
    if (!error) {
        journal_.writeFile(error.out(), InstallationJournal::kDescriptionName, description.buffer,
                           static_cast<size_t>(description.size));
    }
    if (!error) actionLog_.create(error.out(), journal_.pathOf(InstallationJournal::kLogName).c_str());
    const char* failure = error ? kTempLogFailure : nullptr;
    if (failure == nullptr && backup.create(backupPath.c_str()) != 0) failure = kTempBackupFailure;
    if (failure == nullptr) {
        actionLog_.line(error.out(), descriptionPath.c_str());
        if (!error) actionLog_.line(error.out(), backupPath.c_str());
        if (error || writeActionLogVariables(actionLog_) != 0) failure = kTempLogFailure;
    }
    if (failure == nullptr) return true;

    debugLine("%s", failure);
    if (error) debugLine("ERROR: %s", chainLine(error.get()).c_str());
    actionLog_.close();
    (void)backup.close();
    // Nothing was changed yet: the journal has nothing to keep (the product's folder goes at the
    // run's end, with what the removal of an earlier version set aside in it).
    if (!productFolder) journal_.remove(error.out());
    return false;
}

int32_t Wini::runLaterSteps(InstallerUI* ui, std::vector<std::string>& reasons) {
    int32_t failed = 0;
    reasons.assign(std::size(kLaterSteps), std::string());
    for (size_t i = 0; i < std::size(kLaterSteps); ++i) {
        const LaterStep& step = kLaterSteps[i];
        debugLine("%s", step.debugLine);
        if (ui != nullptr) ui->setStatusText(step.statusText);
        bool stepFailed = false;
        // What failed inside the step: the failures it listed, else the errors it logged.
        std::string errors;
        const int32_t listedBefore = messageList_ != nullptr ? messageList_->count() : 0;
        stepErrors_ = &errors;
        // Also when the step throws: the gathering ends with it.
        struct Gathering {
            std::string*& at;
            ~Gathering() { at = nullptr; }
        } gathering{stepErrors_};
        switch (step.bit) {
            case 1:
                stepFailed = updateEnvironment(actionLog_, ui) != 0;
                break;
            case 2:
                stepFailed = updateIniFiles(actionLog_, ui) != 0;
                break;
            case 4:
                stepFailed = modifyFiles(actionLog_, ui) != 0;
                break;
            case 8:
                stepFailed = createShortcuts(actionLog_, ui);
                break;
            case 16:
                stepFailed = updateFirewall(actionLog_, ui) != 0;
                break;
            default:
                stepFailed = RunFiles(ui, "AdditionalInstall") != 0;
                break;
        }
        if (!stepFailed) continue;
        failed |= step.bit;
        const int32_t listed = (messageList_ != nullptr ? messageList_->count() : 0) - listedBefore;
        if (listed > 0) {
            reasons[i] = listed == 1 ? "the failure listed above" : "the " + std::to_string(listed) + " failures listed above";
        } else if (!errors.empty()) {
            reasons[i] = errors;
        }
    }
    return failed;
}

// A file of the journal copied to the path that the description's element names (none: nothing
// to do, and the path stays empty).
bool Wini::placeJournalCopy(const char* element, int32_t (Installer::*pathOf)(char*, int32_t), const char* name,
                            const char* what, char (&path)[kPathSize]) {
    if (description_paths::textAt(description_, element) == nullptr) return true;
    if ((this->*pathOf)(path, kPathSize) != 0) {
        debugLine("ERROR: The path of the %s cannot be had", what);
        return false;
    }
    // The journal's files are finished: on their volume the placed one is a second name of each,
    // which spares a copy of every saved file. It stands whole or not at all, which a killed run
    // cannot cut, so nothing waits for the disk to write the saved files out.
    const host::Result placed = host::placeFileCopy(journal_.pathOf(name), path, host::kReplaceUnflushed);
    if (!placed.ok()) {
        ScopedErrorChain error;
        makeHostError(error.out(), "Wini::install", placed);
        debugLine("ERROR: Could not copy the %s to %s: %s", what, path, chainLine(error.get()).c_str());
        return false;
    }
    return true;
}

// The backup and the description go first: a log placed without them would send the
// uninstallation to another backup, or leave it without the description it rebuilds itself from.
// Only when all three stand where the description wants them is the journal removed.
bool Wini::placeJournal() {
    using namespace description_paths;
    char backupPath[kPathSize] = {};
    char descriptionPath[kPathSize] = {};
    if (!placeJournalCopy(kInstallBackupFile, &Installer::GetInstallBackupFile, InstallationJournal::kBackupName,
                          "backup", backupPath) ||
        !placeJournalCopy(kUninstallXmlFile, &Installer::GetUninstallXmlFile, InstallationJournal::kDescriptionName,
                          "description", descriptionPath)) {
        return false;
    }
    if (textAt(description_, kInstallLogFile) != nullptr) {
        char logPath[kPathSize] = {};
        if (GetInstallLogFile(logPath, sizeof logPath) != 0) {
            debugLine("ERROR: The path of the action log cannot be had");
            return false;
        }
        ScopedErrorChain error;
        journal_.placeLog(error.out(), logPath, descriptionPath, backupPath);
        if (error) {
            debugLine("ERROR: Could not write the action log to %s: %s", logPath, chainLine(error.get()).c_str());
            return false;
        }
    }
    // The product's journal folder stays until the run ends: a run killed before then is undone by
    // the next one.
    if (productJournal_ && journal_.directory() == productFolder_) return true;
    ScopedErrorChain error;
    journal_.remove(error.out());
    if (error) debugLine("WARNING: Could not remove the installation journal: %s", chainLine(error.get()).c_str());
    return true;
}

// The uninstallation: an uninstaller prepared from an action log (initUninstall), the backup's
// path fixed and the PreUninstall actions run (prepareUninstall), and the run itself (uninstall):
// the backup restored first, then the log's records replayed (UninstallReplay.h), the
// description's wildcard rules applied and the directories removed. A replay that did not get
// through leaves the uninstaller, the wildcard rules' files and the uninstall entry, so that the
// same uninstall command finishes the removal once the cause is gone.
#include <cstdio>
#include <cstring>
#include <string>

#include "model/ActionLogFirstLine.h"
#include "model/ControlVariable.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/ActionLogBlock.h"
#include "operations/BackupFile.h"
#include "operations/windows/RegistryChanges.h"
#include "operations/windows/UninstallReplay.h"
#include "operations/windows/Wini.h"
#include "support/Memory.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/MessageList.h"
#include "support/streams/PBufStream.h"
#include "support/strings/CString.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

constexpr const char* kWildcardsTag = "UninstallWildcards";
constexpr const char* kPreUninstallTag = "PreUninstall";
// The front end's log is flushed on every 32nd wildcard rule.

void debugLineTo(PFileConsole* log, const char* text) {
    if (log != nullptr) log->PrintLine(text);
}

}  // namespace

void Wini::initUninstall(InstallerUI* ui, PFileConsole* debugLog) {
    if (openActionLog_ == nullptr) throw InstallerError("ERROR: Uninstallation action file is NOT opened!");

    debugLineTo(debugLog, "Uninstall: Reading installation file name from action log");
    char path[InstallerFileUtils::kPathBufferSize];
    // An empty line is what a log gets whose installation had no place for its description.
    if (std::fseek(openActionLog_, 0, SEEK_SET) != 0 || readFirstLinePath(openActionLog_, path) != FirstLineRead::kRead ||
        path[0] == '\0') {
        debugLineTo(debugLog, "Could not obtain installation file from action log");
        throw InstallerError("ERROR: Unable to obtain installation file from action log");
    }

    debugLineTo(debugLog, "Uninstall: Reading installation file");
    ScopedErrorChain error;
    int64_t size = 0;
    char* read = nullptr;
    InstallerFileUtils::readFileBuf(error.out(), path, &size, &read);
    HeapBlock<char> bytes(read);
    if (error) {
        throw InstallerError("ERROR: Unable to read installation file %s (error: %s)!", path,
                             chainLine(error.get()).c_str());
    }
    const int64_t checked = descriptionSizeForLimit(size);
    if (checked > kMaxDescriptionSize) {
        throw InstallerError("ERROR: Installation file too big to be processed (size: %lld)!",
                             static_cast<long long>(checked));
    }

    debugLineTo(debugLog, "Uninstall: Parsing installation file");
    PBufStream stream;
    stream.Attach(bytes.get(), static_cast<int32_t>(size));
    description_.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
    if (error) throw InstallerError("ERROR: Error parsing installation file: %s", chainLine(error.get()).c_str());

    debugLineTo(debugLog, "Uninstall: Getting product description");
    if (readProductDesc() != 0) throw InstallerError("ERROR: Unable to get product description");
    debugLineTo(debugLog, "Uninstall: Getting file sets");
    if (readFileSets() != 0) throw InstallerError("ERROR: Unable to get file sets");

    debugLineTo(debugLog, "Uninstall: Initializing values from previous log");
    try {
        (void)readVariablesFromLog(openActionLog_);
    } catch (const GenericError& failure) {
        debugLineTo(debugLog, failure.getText());
        debugLineTo(debugLog, "Uninstall: Initializing default values");
        if (initVariables(ui) != 0) throw InstallerError("ERROR: Unable to initialize default values");
    }
}

int32_t Wini::prepareUninstall(InstallerUI* ui, const char* backupPath) {
    if (uninstallPrepared_ != 0) return 0;
    uninstallPrepared_ = 1;
    uninstallBackupPath_[0] = '\0';
    uninstallBackupRefused_ = false;
    // A path cut to fit, or one the log ends in without its line end, could name another backup,
    // whose files would be written over this machine's: none is used then.
    if (backupPath != nullptr) {
        if (std::strlen(backupPath) > static_cast<size_t>(InstallerFileUtils::kMaxPathCharacters)) {
            reportFailure("ERROR: The backup file name is longer than %d characters",
                          InstallerFileUtils::kMaxPathCharacters);
            uninstallBackupRefused_ = true;
        } else {
            std::strcpy(uninstallBackupPath_, backupPath);
        }
    } else if (openActionLog_ != nullptr) {
        if (std::fseek(openActionLog_, 0, SEEK_SET) == 0) {
            TextLineReader reader(openActionLog_);
            char* line = reader.next() != nullptr ? reader.next() : nullptr;
            if (line != nullptr) {
                ActionLogBlock::cutTrailingWhitespace(line);
                if (std::strlen(line) > static_cast<size_t>(InstallerFileUtils::kMaxPathCharacters)) {
                    reportFailure("ERROR: The backup file name in the action log is longer than %d characters",
                                  InstallerFileUtils::kMaxPathCharacters);
                    uninstallBackupRefused_ = true;
                } else if (!reader.ended()) {
                    reportFailure("ERROR: The backup file name in the action log is cut off: %s", line);
                    uninstallBackupRefused_ = true;
                } else {
                    std::strcpy(uninstallBackupPath_, line);
                }
            }
        }
    } else {
        debugLine("WARNING: PrepareUninstall called without open action log and no specified backup file!");
    }
    if (preUninstallDone_ == 0) {
        preUninstallDone_ = 1;
        (void)RunFiles(ui, kPreUninstallTag);
    }
    return 0;
}

int32_t Wini::uninstall(InstallerUI* ui, const char* backupPath) {
    const int32_t reportsBefore = unavailableReports_;
    (void)prepareUninstall(ui, backupPath);
    bool failed = false;
    GrowableArray<String> reached(0);
    const int32_t restored = restoreUninstallBackup(ui, reached, failed);
    if (ui != nullptr) ui->setStatusText("Uninstalling");

    UninstallReplay replay(*this, ui, restored, reached);
    if (replay.replayRecords()) failed = true;
    // A record that reached an operation this build lacks was not undone.
    if (unavailableReports_ != reportsBefore) failed = true;
    // A removal by the product's uninstall command that did not get through keeps what running
    // the command again needs: the entry, the uninstaller, and the action log, backup and
    // description that the wildcard rules take. Without an entry (the log of a run that never
    // registered) there is no command to keep.
    removalIncomplete_ = failed && IsUninstallation() && hasUninstallEntry(nullptr, 0);
    if (!removalIncomplete_ && replay.removeUninstaller()) failed = true;
    if (!removalIncomplete_ && applyUninstallWildcards(ui)) failed = true;
    if (replay.removeDirectories()) failed = true;
    if (ui != nullptr) {
        ui->setProgress(100);
        ui->endProgress();
    }
    if (replay.environmentChanged()) {
        if (ui != nullptr) ui->setStatusText("Updating environment");
        (void)broadcastEnvironmentChange();
    }
    if (removalIncomplete_) {
        const char* incomplete = "ERROR: The removal is incomplete; running the uninstall command again finishes it.";
        reportFailure("%s", incomplete);
        if (ui != nullptr) ui->appendLog(incomplete, true);
    }
    if (ui != nullptr)
        ui->setStatusText(failed ? "There were errors during the uninstall." : "The uninstall was successful.");
    if (!failed) return 0;
    setControlVariable(kControlUninstallError, "1");
    return -1;
}

// A backup that the log names but that cannot be opened or read to its end leaves files of the
// user's unrestored: the run says so and fails. Without a backup path there is nothing to
// restore, and the restore counts as failed for the OVER files alone.
int32_t Wini::restoreUninstallBackup(InstallerUI* ui, GrowableArray<String>& reached, bool& failed) {
    if (uninstallBackupPath_[0] == '\0') {
        if (uninstallBackupRefused_) failed = true;
        return -1;
    }
    BackupFile backup;
    if (backup.open(uninstallBackupPath_) != 0) {
        reportFailure("ERROR: Uninstall: The backup file %s cannot be opened; the files it saved are not restored",
                      uninstallBackupPath_);
        failed = true;
        return -1;
    }
    const int32_t result = backup.restoreFiles(ui, &reached, messageList_);
    (void)backup.close();
    if (result != 0) {
        reportFailure("ERROR: Uninstall: The backup file %s could not be restored whole", uninstallBackupPath_);
        failed = true;
    }
    return result;
}

// A rule deletes a whole tree: one whose folder is not there to be read (an expansion that gives
// nothing, does not fit or still holds a variable) or is the machine's own (a root, a system
// folder) would delete other people's files, and is refused.
bool Wini::applyUninstallWildcards(InstallerUI* ui) {
    bool refused = false;
    const int32_t element = description_.FindTag(kWildcardsTag, -1);
    GrowableArray<int32_t> rules(0);
    if (element >= 0) (void)description_.GetChildren(element, rules);
    const InstallerFileUtils::ProtectedFolders folders;
    int32_t applied = 0;
    for (int32_t rule : rules) {
        const PXMLTag* tag = description_.GetTag(rule);
        if (tag == nullptr || tag->text == nullptr || tag->text[0] == '\0') continue;
        if (!conditionApplies(*this, description_.GetAttribute(rule, "Condition"))) continue;
        const char* dest = description_.GetAttribute(rule, "Dest");
        char directory[kPathSize] = {};
        const int32_t needed = dest != nullptr ? ExpandString(dest, directory, sizeof directory, 0) : 0;
        if (needed > static_cast<int32_t>(sizeof directory) || directory[0] == '\0' ||
            std::strchr(directory, '[') != nullptr || folders.contains(directory)) {
            const char* shown = directory[0] != '\0' ? directory : dest != nullptr ? dest : "";
            reportFailure("ERROR: Refusing the uninstall wildcard rule %s in %s", tag->text, shown);
            refused = true;
            continue;
        }
        const char* deleteDirs = description_.GetAttribute(rule, "DeleteDirs");
        const bool removeEmpty = deleteDirs != nullptr && EvaluateCondition(deleteDirs) > 0;
        (void)InstallerFileUtils::deleteMatchingRecursive(directory, tag->text, removeEmpty);
        if (ui != nullptr) {
            const std::string text = std::string("Delete: ") + directory + "/" + tag->text;
            ui->appendLog(text.c_str(), MessageList::flushesAt(applied));
        }
        ++applied;
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);
    return refused;
}

void Wini::deleteWinRegValue(const char* place, const char* keyPath, const char* valueName) {
    if (!winRegKeyPathFits(keyPath)) {
        debugLine("ERROR: Uninstall: The registry value record %s\\%s\\%s has a key path longer than %d characters; "
                  "it is not replayed",
                  place, keyPath, valueName, kRegistryKeyPathLimit);
        return;
    }
    (void)::deleteWinRegValue(place, keyPath, valueName);
}

void Wini::deleteWinRegKey(const RegistryItem& item) {
    if (!winRegKeyPathFits(item.keyPath)) {
        debugLine("ERROR: Uninstall: The registry key record %s\\%s has a key path longer than %d characters; it is "
                  "not replayed",
                  item.place, item.keyPath, kRegistryKeyPathLimit);
        return;
    }
    (void)::deleteWinRegKey(item.place, item.keyPath, item.levels);
}

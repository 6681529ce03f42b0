// The backup of an earlier installation before it is removed, and the revert that puts it back:
// every file and shortcut its action log lists saved into a backup file of its own, the
// directories it made listed in a text file beside it, and both restored when the installation
// that removed it fails or is cancelled.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/StdioFile.h"
#include "model/ActionLogRecord.h"
#include "model/InstallerUI.h"
#include "operations/BackupFile.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

// The path of a FILE or SHORTCUT record, as the uninstallation reads it: everything behind the
// kind word, the CREATE or OVER word and their TABs. Null for another record or one without it.
const char* savedPath(const char* line) {
    ActionLogFields fields(line);
    const std::string_view kind = fields.next();
    if (!ActionLog::beginsWithWord(kind, ActionLog::kFile) && !ActionLog::beginsWithWord(kind, ActionLog::kShortcut))
        return nullptr;
    (void)fields.next();
    return !fields.atEnd() ? fields.rest() : nullptr;
}

// The path of a DIR record: behind its kind word and its count of levels. Null for another
// record or one without it.
const char* directoryPath(const char* line) {
    ActionLogFields fields(line);
    if (!ActionLog::beginsWithWord(fields.next(), ActionLog::kDirectory)) return nullptr;
    (void)fields.next();
    return !fields.atEnd() ? fields.rest() : nullptr;
}

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// The next line that ends with its line end: null at the end, on a read error (failed set) and
// at a last line without its line end, which the uninstallation does not replay either.
char* nextWholeLine(TextLineReader& reader, bool& failed) {
    char* line = reader.next();
    if (line == nullptr) {
        if (reader.failed()) failed = true;
        return nullptr;
    }
    return reader.ended() ? line : nullptr;
}

bool canBeRead(const char* path) { return OpenFile(InstallerFileUtils::openFile(path, "rb")) != nullptr; }

}  // namespace

bool Wini::backupOldFiles(InstallerUI* ui, const char* backupPath, const char* directoriesPath, const char* logPath) {
    OpenFile log(InstallerFileUtils::openFile(logPath, "rb"));
    if (log == nullptr) return false;
    BackupFile backup;
    // The name was made for the backup and is taken again exclusively: a file that someone put
    // there since is never written into.
    (void)InstallerFileUtils::removeFile(backupPath);
    bool failed = backup.create(backupPath) != 0;
    if (ui != nullptr) ui->setStatusText("Creating backup of old files, in case the installation fails");

    int32_t fileLines = 0;
    {
        OpenFile directories(host::openStdioFile(directoriesPath != nullptr ? directoriesPath : "", "wt"));
        if (directories == nullptr) failed = true;
        TextLineReader reader(log.get());
        while (char* line = !failed ? nextWholeLine(reader, failed) : nullptr) {
            if (ActionLog::beginsWithWord(line, ActionLog::kFile)) {
                ++fileLines;
            } else if (const char* path = directoryPath(line)) {
                if (std::fprintf(directories.get(), "%s\n", path) < 0) failed = true;
            }
        }
        if (directories != nullptr && std::fclose(directories.release()) != 0) failed = true;
    }

    if (!failed && std::fseek(log.get(), 0, SEEK_SET) != 0) failed = true;
    if (ui != nullptr) ui->beginProgress();
    int32_t processed = 0;
    TextLineReader reader(log.get());
    while (char* line = !failed ? nextWholeLine(reader, failed) : nullptr) {
        const char* path = savedPath(line);
        if (path != nullptr) {
            String text;
            if (!canBeRead(path)) {
                text = concatStrings(concatStrings("FAILED to back up ", path).c_str(), ": File does not exist");
                if (messageList_ != nullptr) (void)messageList_->add(text.c_str());
            } else {
                ScopedErrorChain error;
                backup.addFile(error.out(), path, BackupFile::kMaxNameLength, 0, false);
                if (!error && BackupFile::isBackupFile(path) && !setAside(path)) {
                    makeError(error.out(), "Wini::backupOldFiles", -1, "The backup file could not be set aside");
                }
                if (!error) {
                    text = concatStrings("Back up ", path);
                } else {
                    char shown[MessageList::kEntrySize];
                    (void)formatToBuffer(shown, sizeof shown, "FAILED to back up %s: %s", path,
                                         chainLine(error.get()).c_str());
                    text.assign(shown);
                    if (messageList_ != nullptr) (void)messageList_->add(shown);
                    failed = true;
                }
            }
            if (ui != nullptr) {
                // Flushed on the 31st processed line and every 32nd after it.
                ui->appendLog(text.c_str(), MessageList::flushesAt(processed + 1));
                const int64_t share = fileLines > 0 ? (int64_t{processed} + 1) * 100 / fileLines : 100;
                ui->setProgress(static_cast<int32_t>(std::min<int64_t>(100, share)));
            }
            ++processed;
        }
        if (ui != nullptr) ui->processEvents();
        if (failed) {
            const char* stop = "Error in backup: stopping proccess";
            if (messageList_ != nullptr) (void)messageList_->add(stop);
            if (ui != nullptr) ui->appendLog(stop, true);
        }
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);
    if (backup.close() != 0) failed = true;
    return !failed;
}

// A backup file cannot be stored inside a backup (the restore would take it for its own end):
// it is copied aside whole, and the revert copies it back.
bool Wini::setAside(const char* path) {
    char copy[kPathSize];
    if (GetTempFileName(copy, sizeof copy) != 0) {
        debugLine("ERROR: Obtaining temp filename for copying a backup file! (%s)", path);
        return false;
    }
    BackupCopy aside;
    aside.path.assign(path);
    aside.copy.assign(copy);
    if (!copyFile(path, copy) || !backupCopies_.append(aside)) {
        (void)InstallerFileUtils::removeFile(copy);
        return false;
    }
    return true;
}

bool Wini::unpackBackup(InstallerUI* ui, const UninstallTempFiles& record) {
    const char* name = record.applicationName.c_str();
    const char* backupPath = record.backupPath.c_str();
    const char* directoriesPath = record.directoriesPath.c_str();
    if (name == nullptr || name[0] == '\0' || backupPath == nullptr || backupPath[0] == '\0' ||
        directoriesPath == nullptr || directoriesPath[0] == '\0') {
        return false;
    }
    debugLine("Unpacking backup for application: \"%s\"", name);
    {
        OpenFile directories(InstallerFileUtils::openFile(directoriesPath, "rb"));
        if (directories == nullptr) {
            debugLine("ERROR: Could not open backup dirs file (%s)!", directoriesPath);
            return false;
        }
        TextLineReader reader(directories.get());
        std::string directory;
        while (char* line = reader.next()) {
            if (!reader.ended() || line[0] == '\0') continue;
            // Every level of the directory is made, the last one too.
            directory = line;
            if (directory.back() != '\\' && directory.back() != '/') directory += '\\';
            (void)InstallerFileUtils::ensureParentDirectories(directory.c_str());
        }
    }
    BackupFile backup;
    int32_t restored = -1;
    if (backup.open(backupPath) == 0) {
        restored = backup.restoreFiles(ui, nullptr, messageList_);
        (void)backup.close();
    }
    if (restored != 0) debugLine("ERROR: Unpacking backup file (%s)!", backupPath);
    return restored == 0;
}

int32_t Wini::revertUninstall(InstallerUI* ui) {
    debugLine("Reverting uninstallation");
    if (previousInstallationState_ == 0 && legacyApplications_ <= 0 && legacyActionLogs_ <= 0) return 0;
    if (uninstallTempFiles_.count() == 0) return 0;
    debugLine("Unpacking backup of previous installation and legacy applications");
    int32_t result = 0;
    for (const UninstallTempFiles& record : uninstallTempFiles_) {
        if (unpackBackup(ui, record)) result = 1;
    }
    for (const BackupCopy& aside : backupCopies_) (void)copyFile(aside.copy.c_str(), aside.path.c_str());
    return result;
}

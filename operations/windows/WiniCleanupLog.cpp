// The shared cleanup log of the maker's installations: the update at the end of every
// installation (updateCleanupLog), and the two dialogs that list what it holds (showCleanupLog)
// and remove it all (processCleanupLog).
//
// Several installers of the maker may run at the same time, so whatever reads the file and then
// writes it back does both under one lock of the machine: without it, the later writer would
// drop the items the other one added in between.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/File.h"
#include "host/MachineLock.h"
#include "model/CleanupLog.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kUpdateSetting = "UpdateCleanupLog";
constexpr const char* kCleanupPath = "OstraGroupInstallation/Installation/Cleanup";
constexpr const char* kCleanupTag = "Cleanup";
constexpr const char* kCleanupAddTag = "Add";
constexpr const char* kRemoveTag = "Remove";
// The lock of the machine under which the file is read and written back.
constexpr const char* kLockName = "ostra_installs_cleanup";

// The room of an item's expansion.
constexpr int32_t kItemSize = Wini::kPathSize;

// done out of total as a whole percentage, rounded up.
int32_t percentOf(int32_t done, int32_t total) {
    return static_cast<int32_t>((static_cast<int64_t>(done) * 100 + total - 1) / total);
}

// The groups of the details dialog, in the order shown.
struct Group {
    int32_t kind;
    const char* heading;
};
constexpr Group kGroups[] = {
    {CleanupLog::kFile, "Files:"},
    {CleanupLog::kDirectory, "Directories:"},
    {CleanupLog::kEnvironment, "Environment variables:"},
    {CleanupLog::kUnknown, "Unknown items (manual cleanup required):"},
};

// The kind of an item of a Cleanup element's Add or Remove child, by its name without case;
// kUnknown for any other name.
int32_t itemKind(const char* name) {
    if (equalsIgnoringCase(name, "File")) return CleanupLog::kFile;
    if (equalsIgnoringCase(name, "Dir")) return CleanupLog::kDirectory;
    if (equalsIgnoringCase(name, "EnvironmentVar")) return CleanupLog::kEnvironment;
    return CleanupLog::kUnknown;
}

// Whether an item of the log is there now: a file or a directory on the disk, a variable in the
// machine's environment (the installer's own process does not inherit the machine's variables),
// and an unknown item always.
bool itemExists(int32_t kind, const char* item) {
    if (kind == CleanupLog::kFile || kind == CleanupLog::kDirectory) return pathExists(item);
    if (kind == CleanupLog::kEnvironment) {
        std::string value;
        return readSystemEnvironmentValue(item, value, nullptr);
    }
    return true;
}

}  // namespace

void Wini::cleanupLogError(const char* format, ...) {
    char text[MessageList::kEntrySize];
    va_list args;
    va_start(args, format);
    (void)formatToBufferV(text, sizeof text, format, args);
    va_end(args);
    debugLine("%s", text);
    if (messageList_ != nullptr) (void)messageList_->add(text);
}

bool Wini::lockCleanupLog(host::MachineLock& lock) {
    const host::Result locked = lock.acquire(kLockName);
    if (locked.ok()) return true;
    ScopedErrorChain error;
    makeHostError(error.out(), "Wini::lockCleanupLog", locked);
    cleanupLogError("ERROR: Could not lock the installation cleanup log: %s", chainLine(error.get()).c_str());
    return false;
}

void Wini::applyCleanupItems(int32_t section, const char* childName, bool adding) {
    GrowableArray<int32_t> items;
    for (int32_t child = description_.FindChild(section, childName, -1); child >= 0;
         child = description_.FindChild(section, childName, child)) {
        if (!conditionApplies(*this, description_.GetAttribute(child, "Condition"))) continue;
        items.clear();
        (void)description_.GetChildren(child, items);
        for (int32_t index : items) {
            const PXMLTag* item = description_.GetTag(index);
            const char* condition = description_.GetAttribute(index, "Condition");
            if (condition != nullptr && !conditionApplies(*this, condition)) continue;
            if (item->name == nullptr || item->text == nullptr || item->text[0] == '\0') continue;
            const int32_t kind = itemKind(item->name);
            if (kind == CleanupLog::kUnknown) {
                debugLine(adding ? "WARNING: Unknown Cleanup add tag: %s" : "WARNING: Unknown Cleanup remove tag: %s",
                          item->name);
                continue;
            }
            char text[kItemSize];
            // A cut path names another file, which a clean-up would remove.
            if (ExpandString(item->text, text, kItemSize, 0) > kItemSize) {
                cleanupLogError("ERROR: Cleanup item longer than 1559 bytes: %s", item->text);
                continue;
            }
            if (kind != CleanupLog::kEnvironment) (void)normalizePathInPlace(text);
            if (!adding) {
                if (kind == CleanupLog::kFile) cleanupLog_.removeFile(text);
                if (kind == CleanupLog::kDirectory) cleanupLog_.removeDir(text);
                if (kind == CleanupLog::kEnvironment) cleanupLog_.removeEnv(text);
                continue;
            }
            const bool added = kind == CleanupLog::kFile        ? cleanupLog_.addFile(text)
                               : kind == CleanupLog::kDirectory ? cleanupLog_.addDir(text)
                                                                : cleanupLog_.addEnv(text);
            if (!added) cleanupLogError("ERROR: Could not list in the cleanup log: %s", text);
        }
    }
}

int32_t Wini::updateCleanupLog() {
    if (!globalSettingHolds(kUpdateSetting)) return 0;
    const String logPath = getCleanupLogPath();
    const char* path = logPath.text();

    // The maker's folder goes with the last of its products.
    const char* separator = std::strrchr(path, '\\');
    if (separator != nullptr) {
        const String folder = String::fromCString(std::string(path, separator).c_str());
        if (!cleanupLog_.addDir(folder.text())) cleanupLogError("ERROR: Could not list in the cleanup log: %s", path);
    }

    GrowableArray<int32_t> sections;
    for (int32_t section = description_.FindPath(kCleanupPath, -1, nullptr); section >= 0;
         section = description_.FindChild(description_.GetTag(section)->parent, kCleanupTag, section)) {
        if (!conditionApplies(*this, description_.GetAttribute(section, "Condition"))) continue;
        if (!sections.append(section)) {
            cleanupLogError("ERROR: Could not update the cleanup log (%s): out of memory", path);
            return 0;
        }
    }
    for (int32_t section : sections) applyCleanupItems(section, kCleanupAddTag, true);

    host::MachineLock lock;
    if (!lockCleanupLog(lock)) return 0;
    if (path[0] != '\0' && pathExists(path)) {
        // What other products listed is never dropped: a log that cannot be read whole stays as
        // it is, and this installation's items are not listed.
        CleanupLog existing;
        if (existing.read(path) != 0) {
            cleanupLogError("ERROR: Could not read existing installation cleanup log (%s)", path);
            return 0;
        }
        if (!cleanupLog_.merge(existing)) {
            cleanupLogError("ERROR: Could not update the cleanup log (%s): out of memory", path);
            return 0;
        }
    }
    // After the merge, so that a Remove may take out what another product listed.
    for (int32_t section : sections) applyCleanupItems(section, kRemoveTag, false);
    if (cleanupLog_.write(path) != 0) cleanupLogError("ERROR: Unable to write cleanup log (%s)", path);
    return 0;
}

void Wini::showCleanupLog(InstallerUI* ui) {
    if (ui == nullptr) return;
    const String path = getCleanupLogPath();
    CleanupLog log;
    if (log.read(path.text()) != 0) {
        ui->appendLog("ERROR: Could not read cleanup log", true);
        return;
    }
    for (const Group& group : kGroups) {
        const GrowableArray<String>& items = log.getList(group.kind);
        bool shown = false;
        for (int32_t i = 0; i < items.count(); ++i) {
            if (!itemExists(group.kind, items[i].text())) continue;
            if (!shown) ui->appendLog(group.heading, true);
            shown = true;
            ui->appendLog(items[i].text(), MessageList::flushesAt(i));
        }
        if (shown) ui->appendLog("", true);
    }
}

void Wini::showCleanupFailure(InstallerUI* ui, const std::string& text, bool shown) {
    if (shown && ui != nullptr) ui->appendLog(text.c_str(), true);
    if (messageList_ != nullptr) (void)messageList_->add(text.c_str());
}

int32_t Wini::processCleanupLog(InstallerUI* ui) {
    const String logPath = getCleanupLogPath();
    const char* path = logPath.text();
    // Held until the last write or the deletion of the file, so that no installation lists an
    // item in between that the rewrite would drop.
    host::MachineLock lock;
    if (!lockCleanupLog(lock)) return 0;
    cleanupLog_.clear();
    if (cleanupLog_.read(path) != 0) return 0;
    CleanupLog remaining;
    bool kept = false;
    // An item that could not be kept for want of memory: the old file is then left as it is.
    bool incomplete = false;
    auto keep = [&](bool added) {
        kept = true;
        if (!added) incomplete = true;
    };

    const GrowableArray<String>& unknown = cleanupLog_.getList(CleanupLog::kUnknown);
    if (unknown.count() == 0) {
        const host::Result removed = host::deleteFile(path);
        if (!removed.ok()) {
            showCleanupFailure(ui, std::string("FAILED to remove cleanup log ") + path + ": " + HostErrorText(removed).line(), true);
        }
    } else {
        for (int32_t i = 0; i < unknown.count(); ++i) {
            keep(remaining.addUnknown(unknown[i].text()));
            const std::string text = std::string("Unknown action ") + unknown[i].text();
            if (ui != nullptr) ui->appendLog(text.c_str(), MessageList::flushesAt(i));
        }
    }

    const GrowableArray<String>& files = cleanupLog_.getList(CleanupLog::kFile);
    const GrowableArray<String>& directories = cleanupLog_.getList(CleanupLog::kDirectory);
    const GrowableArray<String>& variables = cleanupLog_.getList(CleanupLog::kEnvironment);
    const int32_t total = files.count() + directories.count() + variables.count();
    int32_t done = 0;

    for (int32_t i = 0; i < files.count(); ++i) {
        if (ui != nullptr) ui->pumpEvents();
        const char* file = files[i].text();
        std::string text;
        const host::Result removed = host::deleteFile(file);
        if (removed.ok()) {
            text = std::string("Delete ") + file;
        } else if (pathExists(file)) {
            text = std::string("FAILED to delete ") + file + ": " + HostErrorText(removed).line();
            keep(remaining.addFile(file));
            showCleanupFailure(ui, text, false);
        } else {
            text = std::string("Missing ") + file;
        }
        if (ui == nullptr) continue;
        ui->setProgress(percentOf(++done, total));
        ui->appendLog(text.c_str(), MessageList::flushesAt(i));
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);

    // In the sorted order a directory follows its parents, so the last goes first.
    for (int32_t i = directories.count() - 1; i >= 0; --i) {
        if (ui != nullptr) ui->pumpEvents();
        const char* directory = directories[i].text();
        const host::Result removed = host::removeDirectory(directory);
        if (removed.ok()) {
            debugLine("Removed directory %s", directory);
        } else if (pathExists(directory)) {
            keep(remaining.addDir(directory));
            showCleanupFailure(ui, std::string("FAILED to remove ") + directory + ": " + HostErrorText(removed).line(), false);
        } else {
            debugLine("Missing directory %s", directory);
        }
        if (ui != nullptr) ui->setProgress(percentOf(++done, total));
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);

    for (int32_t i = 0; i < variables.count(); ++i) {
        if (ui != nullptr) ui->pumpEvents();
        const char* name = variables[i].text();
        // Nothing is armed here, so the removal is recorded in no action log.
        const bool removed = setEnvironmentVariable(name, "", kEnvironmentRemove, nullptr, ui, 0);
        std::string text = removed ? std::string() : std::string("FAILED to remove ") + name;
        if (!removed && !lastChangeFailure_.empty()) text += ": " + lastChangeFailure_;
        if (!removed) {
            keep(remaining.addEnv(name));
            showCleanupFailure(ui, text, false);
        }
        if (ui == nullptr) continue;
        ui->setProgress(percentOf(++done, total));
        ui->appendLog(text.c_str(), MessageList::flushesAt(i));
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);

    if (!kept) return 0;
    if (incomplete && pathExists(path)) {
        cleanupLogError("ERROR: Could not update the cleanup log (%s): out of memory", path);
        return 0;
    }
    if (remaining.write(path) != 0) cleanupLogError("ERROR: Unable to write cleanup log (%s)", path);
    return 0;
}

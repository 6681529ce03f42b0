// One run of a product at a time on the machine, and what an interrupted run of it left: the
// product's lock held from the run's start to its end, and its journal folder (InstallationJournal.h)
// found at the start, undone (the journal's action log replayed, the earlier version that an
// upgrade removed put back) and removed before the run changes anything itself.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/File.h"
#include "host/MachineLock.h"
#include "host/Registry.h"
#include "host/TemporaryFiles.h"
#include "model/InstallerUI.h"
#include "operations/ActionLogBlock.h"
#include "operations/windows/UninstallEntries.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/HostError.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

constexpr const char* kBegin = "Wini::beginProductRun";
// How long a run waits for another run of its product before it gives up.
constexpr uint32_t kProductLockWait = 5000;
// The last line of the record of what the removal of the earlier version set aside.
constexpr const char* kRecordEnd = "end";

std::vector<std::string> lines(const std::string& text, bool& cut) {
    std::vector<std::string> found;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        found.push_back(line);
    }
    cut = from < text.size();
    return found;
}

// The bytes of the action log after its first two lines (the paths of its description and its
// backup, which the placed log and the journal's log spell differently); empty when it has no
// more.
std::string afterHeader(const std::string& log) {
    const size_t first = log.find('\n');
    const size_t second = first == std::string::npos ? first : log.find('\n', first + 1);
    return second == std::string::npos ? std::string() : log.substr(second + 1);
}

// Whether a journal's action log records a change: a whole line after its variables block. Its
// records are written before their changes, so a log cut before its first whole record stands
// for a run that changed nothing yet.
bool recordsAChange(const std::string& logPath) {
    ActionLogBlock::OpenLog log(fopenUtf8(logPath.c_str(), "rb"));
    VariablesBlock block;
    if (log == nullptr || findVariablesBlock(log.get(), &block) != BlockSearch::kFound || block.cut ||
        std::fseek(log.get(), static_cast<long>(block.end), SEEK_SET) != 0)
        return false;
    TextLineReader reader(log.get());
    return reader.next() != nullptr && reader.ended();
}

constexpr char kHexDigits[] = "0123456789abcdef";

std::string hexOf(const std::string& bytes) {
    std::string text;
    for (char c : bytes) {
        text += kHexDigits[static_cast<unsigned char>(c) >> 4];
        text += kHexDigits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

bool bytesOf(const std::string& hex, std::string& bytes) {
    bytes.clear();
    if (hex.size() % 2 != 0) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const char* high = std::strchr(kHexDigits, hex[i]);
        const char* low = std::strchr(kHexDigits, hex[i + 1]);
        if (high == nullptr || low == nullptr || hex[i] == '\0' || hex[i + 1] == '\0') return false;
        bytes += static_cast<char>(((high - kHexDigits) << 4) | (low - kHexDigits));
    }
    return true;
}

// The values of the product's uninstall entry as lines "<type> <name in hex> <data in hex>";
// empty when it has none.
std::string entryText(const char* name) {
    host::RegKey list;
    host::RegKey entry;
    if (!list.open(host::RegKey(host::RegRoot::LocalMachine), kUninstallKeyPath, host::kKeyRead).ok() ||
        !entry.open(list, name, host::kKeyRead).ok())
        return std::string();
    std::string text;
    std::string valueName;
    host::RegValue value;
    for (uint32_t i = 0; entry.enumValue(i, valueName, &value).ok(); ++i)
        text += std::to_string(value.type) + " " + hexOf(valueName) + " " + hexOf(value.data) + "\n";
    return text;
}

// The entry written back from such lines; false when it could not be.
bool writeEntry(const char* name, const std::string& text) {
    host::RegKey list;
    host::RegKey entry;
    if (!list.open(host::RegKey(host::RegRoot::LocalMachine), kUninstallKeyPath, host::kKeyCreateSubKey).ok() ||
        !entry.create(list, name, host::kKeyWrite).ok())
        return false;
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = text.substr(from, end - from);
        const size_t first = line.find(' ');
        const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        std::string valueName;
        std::string data;
        if (second == std::string::npos || !bytesOf(line.substr(first + 1, second - first - 1), valueName) ||
            !bytesOf(line.substr(second + 1), data))
            return false;
        const uint32_t type = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10));
        if (!entry.setValue(valueName, type, data).ok()) return false;
    }
    return true;
}

}  // namespace

std::string Wini::productLockName(const char* fullName) {
    return std::string("product-") + InstallationJournal::productKey(fullName);
}

void Wini::beginProductRun(ErrorChain** error, InstallerUI* ui, const char* uninstallationLog) {
    ErrorChain::release(error);
    char fullName[kFullNameSize] = {};
    if (GetFullName(fullName, sizeof fullName) != 0 || fullName[0] == '\0') {
        debugLine("WARNING: The product has no full name: its run takes no lock and looks for no journal");
        return;
    }
    productLock_ = std::make_unique<host::MachineLock>();
    const host::Result locked = productLock_->acquire(productLockName(fullName), kProductLockWait);
    if (locked.code == host::kErrorTimeout) {
        debugLine("ERROR: Another installation of %s is running.", fullName);
        return makeError(error, kBegin, kAnotherRunOfProduct, "Another installation of %s is running.", fullName);
    }
    if (!locked.ok()) {
        makeHostError(error, kBegin, locked);
        return pushError(error, kBegin, -1, "The lock of the runs of %s could not be taken.", fullName);
    }

    const std::string folder = InstallationJournal::folderOf(fullName);
    if (folder.empty()) {
        debugLine("WARNING: The maker's folder has no path: the run of %s keeps no journal", fullName);
        return;
    }
    if (host::pathExists(folder)) {
        if (!host::isPrivateDirectory(folder)) {
            return makeError(error, kBegin, -1,
                             "The journal folder of %s (%s) is not the installer's own private folder; nothing was "
                             "changed.",
                             fullName, folder.c_str());
        }
        InstallationJournal found;
        found.adopt(folder);
        const std::string journalLogPath = found.pathOf(InstallationJournal::kLogName);
        std::string journalLog;
        if (found.holds(InstallationJournal::kLogName)) (void)host::readFileContents(journalLogPath, journalLog);
        std::string followed;
        if (uninstallationLog != nullptr) (void)host::readFileContents(uninstallationLog, followed);
        if (uninstallationLog != nullptr && recordsAChange(journalLogPath) &&
            afterHeader(followed) == afterHeader(journalLog)) {
            // This uninstallation follows the interrupted run's own log, placed or by hand: it is the
            // undo, and the journal goes when it succeeds. By hand (the journal's log itself), the
            // earlier version that the run removed comes back after it.
            debugLine("The uninstallation follows the log of the interrupted installation in %s", folder.c_str());
            adoptedJournal_ = folder;
            restoreAfterUninstall_ = followed == journalLog;
        } else {
            char text[kFullNameSize + 128];
            std::snprintf(text, sizeof text,
                          "An earlier installation of %s was interrupted; its changes are being undone.", fullName);
            debugLine("%s (%s)", text, folder.c_str());
            if (ui != nullptr) ui->showMessage(text, nullptr, InstallerUI::kMessageInformation, 0);
            // Before the wizard's pages stand, only the console can show the undo's progress.
            InstallerUI* progress = ui != nullptr && ui->isGraphical() == 0 ? ui : nullptr;
            undoInterruptedRun(error, progress, fullName, found, recordsAChange(journalLogPath));
            if (*error != nullptr) {
                debugLine("ERROR: The interrupted installation of %s was not undone; its journal stays in %s", fullName,
                          folder.c_str());
                return pushError(error, kBegin, -1,
                                 "The changes of the interrupted installation of %s could not all be undone; its "
                                 "journal stays in %s.",
                                 fullName, folder.c_str());
            }
            const host::Result removed = host::removeTree(folder);
            if (!removed.ok()) {
                makeHostError(error, kBegin, removed);
                return pushError(error, kBegin, -1, "The journal of the interrupted installation of %s could not be removed.",
                                 fullName);
            }
            debugLine("The interrupted installation of %s was undone", fullName);
            if (uninstallationLog != nullptr && !journalLog.empty() && followed == journalLog) {
                // By hand, the journal's own log, from before its run recorded a change: the undo
                // was all this uninstallation had to do, and the log it names is gone with it.
                interruptedRunWasTheRun_ = true;
                char text[kFullNameSize + 64];
                std::snprintf(text, sizeof text, "The interrupted installation of %s was undone.", fullName);
                if (ui != nullptr) ui->showMessage(text, nullptr, InstallerUI::kMessageInformation, 0);
            }
        }
    }
    if (uninstallationLog != nullptr) return;

    ScopedErrorChain made;
    journal_.createAt(made.out(), folder);
    if (made) {
        made.handTo(error);
        return pushError(error, kBegin, -1, "The journal of the installation of %s could not be made.", fullName);
    }
    productJournal_ = true;
    productFolder_ = folder;
    debugLine("Installation journal: %s", folder.c_str());
}

void Wini::undoInterruptedRun(ErrorChain** error, InstallerUI* ui, const char* fullName,
                              const InstallationJournal& found, bool replay) {
    ErrorChain::release(error);
    if (replay) {
        int32_t replayed = -1;
        try {
            replayed = uninstallOtherApplication(ui, fullName, found.pathOf(InstallationJournal::kLogName).c_str(), false);
        } catch (const GenericError& failure) {
            debugLine("%s", failure.getText());
            return makeError(error, "Wini::undoInterruptedRun", -1, "%s", failure.getText());
        }
        if (replayed != 0)
            return makeError(error, "Wini::undoInterruptedRun", -1, "The replay of %s failed.",
                             found.pathOf(InstallationJournal::kLogName).c_str());
        // A run that removed no earlier version leaves no entry of the product behind: one it
        // registered goes with it.
        if (!found.holds(InstallationJournal::kPreviousRecordName)) (void)unregisterApplication(fullName);
    }
    restorePreviousVersion(error, ui, found);
}

// The record of what the removal of the earlier version set aside: its name, then where its action
// log, its backup file and its description go back ("" for one it did not have), then kRecordEnd.
bool Wini::writePreviousRecord(const InstallationJournal& journal, const std::string& name, const std::string& log,
                               const std::string& backup, const std::string& description) {
    const std::string text = name + "\n" + log + "\n" + backup + "\n" + description + "\n" + kRecordEnd + "\n";
    for (const std::string* line : {&name, &log, &backup, &description}) {
        if (line->find_first_of("\r\n") != std::string::npos) return false;
    }
    // Whole or not at all: a record without its end stands for a removal that never began.
    return host::replaceFileContents(journal.pathOf(InstallationJournal::kPreviousRecordName), text).ok();
}

void Wini::restorePreviousVersion(ErrorChain** error, InstallerUI* ui, const InstallationJournal& found) {
    constexpr const char* kRestore = "Wini::restorePreviousVersion";
    ErrorChain::release(error);
    if (!found.holds(InstallationJournal::kPreviousRecordName)) return;
    std::string text;
    (void)host::readFileContents(found.pathOf(InstallationJournal::kPreviousRecordName), text);
    bool cut = false;
    const std::vector<std::string> record = lines(text, cut);
    if (record.size() != 5 || record[4] != kRecordEnd) return;
    debugLine("Putting back the earlier version of %s that the interrupted run removed", record[0].c_str());
    UninstallTempFiles removed;
    removed.applicationName.assign(record[0].c_str());
    removed.backupPath.assign(found.pathOf(InstallationJournal::kPreviousFilesName).c_str());
    removed.directoriesPath.assign(found.pathOf(InstallationJournal::kPreviousDirectoriesName).c_str());
    if (!unpackBackup(ui, removed))
        return makeError(error, kRestore, -1, "The files of the earlier version of %s could not be put back.",
                         record[0].c_str());
    const struct {
        const char* name;
        const std::string& target;
    } placed[] = {{InstallationJournal::kPreviousLogName, record[1]},
                  {InstallationJournal::kPreviousBackupName, record[2]},
                  {InstallationJournal::kPreviousDescriptionName, record[3]}};
    for (const auto& file : placed) {
        if (file.target.empty() || !found.holds(file.name)) continue;
        const host::Result r = host::placeFileCopy(found.pathOf(file.name), file.target, host::kReplaceUnflushed);
        if (!r.ok()) {
            makeHostError(error, kRestore, r);
            return pushError(error, kRestore, -1, "%s could not be put back.", file.target.c_str());
        }
    }
    std::string entry;
    if (found.holds(InstallationJournal::kPreviousEntryName) &&
        host::readFileContents(found.pathOf(InstallationJournal::kPreviousEntryName), entry).ok() && !entry.empty() &&
        !writeEntry(record[0].c_str(), entry))
        return makeError(error, kRestore, -1, "The uninstall entry of %s could not be put back.", record[0].c_str());
}

// The files of the earlier version's removal go into the run's journal folder (empty paths when
// the run has none, or when it holds them for another removal already).
bool Wini::previousVersionPaths(std::string& backupPath, std::string& directoriesPath) const {
    if (!productJournal_ || !journal_.exists() || journal_.holds(InstallationJournal::kPreviousRecordName) ||
        journal_.holds(InstallationJournal::kPreviousFilesName))
        return false;
    backupPath = journal_.pathOf(InstallationJournal::kPreviousFilesName);
    directoriesPath = journal_.pathOf(InstallationJournal::kPreviousDirectoriesName);
    return true;
}

// Copies of the earlier version's action log, backup file and description beside its backup, and
// the record that names where they go back; false when one could not be made.
bool Wini::setAsidePreviousVersion(const char* applicationName, const char* logPath, const char* logCopy) {
    std::string log;
    if (!host::readFileContents(logCopy, log).ok()) return false;
    bool cut = false;
    const std::vector<std::string> header = lines(log, cut);
    const std::string description = header.size() > 0 ? header[0] : std::string();
    const std::string backup = header.size() > 1 ? header[1] : std::string();
    const struct {
        const char* name;
        std::string from;
    } copies[] = {{InstallationJournal::kPreviousLogName, logCopy},
                  {InstallationJournal::kPreviousBackupName, backup},
                  {InstallationJournal::kPreviousDescriptionName, description}};
    for (const auto& copy : copies) {
        if (copy.from.empty() || !host::pathExists(copy.from)) continue;
        const host::Result r = host::copyFileContents(copy.from, journal_.pathOf(copy.name), host::kReplaceUnflushed);
        if (!r.ok()) {
            debugLine("ERROR: Could not set %s aside: %s", copy.from.c_str(), r.message.c_str());
            return false;
        }
    }
    const std::string entry = entryText(applicationName);
    if (!entry.empty() &&
        !host::replaceFileContents(journal_.pathOf(InstallationJournal::kPreviousEntryName), entry).ok()) {
        debugLine("ERROR: Could not set the uninstall entry of %s aside", applicationName);
        return false;
    }
    if (!writePreviousRecord(journal_, applicationName, logPath, host::pathExists(backup) ? backup : "",
                             host::pathExists(description) ? description : "")) {
        debugLine("ERROR: Could not write the record of the earlier version's removal");
        return false;
    }
    return true;
}

void Wini::endProductRun(bool succeeded) {
    if (productJournal_ && keepJournal_) {
        // The earlier version's files stay with the journal that the next run undoes.
        GrowableArray<UninstallTempFiles> others(0);
        for (const UninstallTempFiles& removed : uninstallTempFiles_) {
            const char* path = removed.backupPath.c_str() != nullptr ? removed.backupPath.c_str() : "";
            if (std::strncmp(path, productFolder_.c_str(), productFolder_.size()) != 0) (void)others.append(removed);
        }
        uninstallTempFiles_.clear();
        for (const UninstallTempFiles& removed : others) (void)uninstallTempFiles_.append(removed);
    } else if (productJournal_) {
        ScopedErrorChain error;
        if (journal_.exists() && journal_.directory() != productFolder_) journal_.remove(error.out());
        InstallationJournal product;
        product.adopt(productFolder_);
        product.remove(error.out());
        if (error) debugLine("WARNING: Could not remove the installation journal: %s", chainLine(error.get()).c_str());
        journal_.adopt(std::string());
    }
    productJournal_ = false;
    if (!adoptedJournal_.empty() && succeeded) {
        InstallationJournal found;
        found.adopt(adoptedJournal_);
        ScopedErrorChain error;
        if (restoreAfterUninstall_) restorePreviousVersion(error.out(), nullptr, found);
        if (error) {
            debugLine("ERROR: %s; the journal stays in %s", chainLine(error.get()).c_str(), adoptedJournal_.c_str());
        } else if (!host::removeTree(adoptedJournal_).ok()) {
            debugLine("WARNING: Could not remove the installation journal %s", adoptedJournal_.c_str());
        }
    }
    adoptedJournal_.clear();
    productLock_.reset();
}

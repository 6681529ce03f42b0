/*
 * Keeps a run's records in one directory and, at the end, turns its log into the one left at the
 * target. Everything hangs on directory_: create, createAt or adopt sets it, pathOf builds the
 * file paths from it, and remove clears it once the tree is gone. The two methods that make a
 * directory empty it before they try, so a failed attempt leaves the object without a journal. The
 * methods that take an error chain release its old content first.
 */
#include "operations/InstallationJournal.h"

#include <cstdint>
#include <cstring>

#include "host/File.h"
#include "host/TemporaryFiles.h"
#include "operations/ActionLogWriter.h"
#include "operations/CleanupLogPath.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/String.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/TempFiles.h"

namespace {

constexpr const char* kCreate = "InstallationJournal::create";
constexpr const char* kWriteFile = "InstallationJournal::writeFile";
constexpr const char* kPlaceLog = "InstallationJournal::placeLog";
constexpr const char* kRemove = "InstallationJournal::remove";
// The folder of the products' journals in the maker's folder.
constexpr const char* kJournalsFolder = "journals";
// The blocks in which the log is copied to its place.
constexpr size_t kLogCopyBlock = 0x10000;

}  // namespace

// The escape character is escaped too, so two different names never share an uncut key: "My App"
// gives "My_20App", while a product really called "My_20App" gives "My_5f20App".
std::string InstallationJournal::productKey(const char* fullName) {
    constexpr size_t kLongestKey = 160;
    constexpr char kHex[] = "0123456789abcdef";
    const std::string name = fullName != nullptr ? fullName : "";
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A dot is plain only after the first byte, so no key can be "." or "..", which would name
        // a folder above: ".." becomes "_2e.".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           (c == '.' && i > 0);
        if (plain) {
            key += static_cast<char>(c);
        } else {
            key += '_';
            key += kHex[c >> 4];
            key += kHex[c & 15];
        }
    }
    if (key.size() <= kLongestKey) return key;
    uint64_t hash = 0xcbf29ce484222325ull;
    // The hash runs over the whole name, not the cut key, so long names that differ only near
    // their end still get different keys. The cast keeps bytes above 127 from being sign-extended
    // into the upper bits.
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    // 143 bytes of the key stay; with "_" and 16 digits that makes 160 again.
    key.resize(kLongestKey - 17);
    key += '_';
    for (int shift = 60; shift >= 0; shift -= 4) key += kHex[(hash >> shift) & 15];
    return key;
}

std::string InstallationJournal::folderOf(const char* fullName) {
    const String log = getCleanupLogPath();
    const std::string path = log.c_str() != nullptr ? log.c_str() : "";
    const size_t separator = path.find_last_of('\\');
    if (separator == std::string::npos) return std::string();
    // The separator stays with the folder part: a log at "C:\Maker\cleanup.log" gives
    // "C:\Maker\journals\" and the key.
    return path.substr(0, separator + 1) + kJournalsFolder + "\\" + productKey(fullName);
}

void InstallationJournal::createAt(ErrorChain** error, const std::string& folder) {
    ErrorChain::release(error);
    directory_.clear();
    // The parents are the maker's, shared by every product; only the product's folder is private.
    (void)InstallerFileUtils::ensureParentDirectories(folder.c_str());
    // A parent that could not be made shows up here as the failure of this call, which is why the
    // result above is dropped.
    const host::Result r = host::createPrivateDirectoryAt(folder);
    if (!r.ok()) return makeHostError(error, kCreate, r);
    directory_ = folder;
}

bool InstallationJournal::holds(const char* name) const {
    // The test for a directory must come first: without one, pathOf("install.log") would give
    // "/install.log", a file at the root.
    return !directory_.empty() && host::pathExists(pathOf(name));
}

void InstallationJournal::create(ErrorChain** error) {
    ErrorChain::release(error);
    directory_.clear();
    std::string made;
    const host::Result r =
        host::createPrivateDirectory(std::string(getTempDirectory()) + kDirectoryPrefix, made);
    if (!r.ok()) return makeHostError(error, kCreate, r);
    directory_ = made;
}

std::string InstallationJournal::pathOf(const char* name) const {
    // The directory may be an engine path from folderOf, with backslashes, or a native one with
    // slashes; a single backslash in it decides for the first kind.
    const char separator = directory_.find('\\') != std::string::npos ? '\\' : '/';
    return directory_ + separator + name;
}

void InstallationJournal::writeFile(ErrorChain** error, const char* name, const void* bytes, size_t size) const {
    ErrorChain::release(error);
    const std::string path = pathOf(name);
    host::File file;
    // CreateNew refuses a name that is already there, so a record of the journal is never
    // overwritten by a second write.
    host::Result r = file.open(path, host::kAccessWrite, host::Disposition::CreateNew);
    size_t written = 0;
    if (r.ok() && size > 0) r = file.write(bytes, size, written);
    // The close is checked like the write, since a host may report a failed write only then. A
    // size of 0 skips the write and leaves an empty file.
    if (r.ok()) r = file.close();
    if (!r.ok()) makeHostError(error, kWriteFile, r);
}

void InstallationJournal::placeLog(ErrorChain** error, const char* target, const char* descriptionPath,
                                   const char* backupPath) const {
    ErrorChain::release(error);
    // Both paths are checked before the target is touched. A line break inside one would shift the
    // lines after it, and readers find these two paths by their line.
    if (!fitsActionLogField(descriptionPath)) {
        return makeError(error, kPlaceLog, -1, "The %s path holds a line break or a TAB", "description");
    }
    if (!fitsActionLogField(backupPath)) {
        return makeError(error, kPlaceLog, -1, "The %s path holds a line break or a TAB", "backup");
    }
    host::File log;
    host::Result r = log.open(pathOf(kLogName), host::kAccessRead, host::Disposition::OpenExisting,
                              host::kOptionSequentialScan);
    if (!r.ok()) return makeHostError(error, kPlaceLog, r);
    HeapBlock<char> block = allocateHeapBlock<char>(kLogCopyBlock);
    if (block == nullptr) return ErrorChain::assign(error, ErrorChain::outOfMemory());

    std::string header;
    // A null path still gets its line, left empty, so the entries that follow always start at the
    // third line.
    header.append(descriptionPath != nullptr ? descriptionPath : "").append(ActionLog::kLineEnd);
    header.append(backupPath != nullptr ? backupPath : "").append(ActionLog::kLineEnd);
    // Whole or not at all, which a killed run cannot cut; a wait for the disk would add nothing.
    host::FileReplacement placed;
    r = placed.begin(target, host::kReplaceUnflushed);
    if (r.ok()) r = placed.write(header.data(), header.size());
    // The journal's own two lines are passed over; the rest goes as it is.
    int32_t lineEnds = 0;
    // lineEnds lives outside the loop because the first two lines may run over several blocks. A
    // read of 0 bytes is the end of the log and leaves r successful; a failed write ends the loop
    // through its condition.
    while (r.ok()) {
        size_t got = 0;
        r = log.read(block.get(), kLogCopyBlock, got);
        if (!r.ok() || got == 0) break;
        size_t from = 0;
        // For a block "a\nb\nrest", from goes to 2 and then 4, and only "rest" is written. A block
        // without a line end while lines are still to be skipped is dropped whole.
        while (lineEnds < 2 && from < got) {
            const void* end = std::memchr(block.get() + from, '\n', got - from);
            if (end == nullptr) {
                from = got;
                break;
            }
            from = static_cast<size_t>(static_cast<const char*>(end) - block.get()) + 1;
            ++lineEnds;
        }
        if (from < got) r = placed.write(block.get() + from, got - from);
    }
    if (!r.ok()) return makeHostError(error, kPlaceLog, r);
    // Returning before the commit leaves the target as it was, even though the header is already
    // written to the replacement.
    if (lineEnds < 2) return makeError(error, kPlaceLog, -1, "The journal's action log has fewer than two lines");
    r = placed.commit();
    if (!r.ok()) makeHostError(error, kPlaceLog, r);
}

void InstallationJournal::remove(ErrorChain** error) {
    ErrorChain::release(error);
    if (directory_.empty()) return;
    const host::Result r = host::removeTree(directory_);
    if (!r.ok()) return makeHostError(error, kRemove, r);
    // Cleared only after success, so that a failed removal can be tried again on the same
    // directory.
    directory_.clear();
}

// The product's files as the install description lists them: each FileSet element (at any depth)
// with its FN children, one per file, read into the installer's file-set and file lists and
// handed to the disk-space evaluator.
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "operations/UninstallFlags.h"
#include "operations/windows/Wini.h"
#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"

namespace {

constexpr const char* kFileSetTag = "FileSet";
// Compared with case: "fn" is not a file.
constexpr const char* kFileNameTag = "FN";
// The largest size a file record holds; a larger entry is recorded with it.
constexpr int64_t kLargestSize = 2147483647;

// Copies the text into the field when it fits (at most size - 2 characters, as the field is
// read back): false, the field left alone, when it does not. A null text is empty.
template <class Field>
bool copyField(Field& field, int32_t size, const char* text) {
    if (text == nullptr) return true;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(size - 2)) return false;
    if constexpr (std::is_same_v<Field, std::string>) {
        // A text of a file record, which takes the room it needs.
        field.assign(text, length);
    } else {
        std::memcpy(field, text, length + 1);
    }
    return true;
}

// A text shown to the user, cut to its field.
void copyCut(char* field, int32_t size, const char* text) {
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    if (length > static_cast<size_t>(size - 2)) length = static_cast<size_t>(size - 2);
    std::memcpy(field, text, length);
    field[length] = '\0';
}

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

int32_t Wini::readFileSets() {
    const bool uninstallation = IsUninstallation();
    reserveFileRecords();
    GrowableArray<int32_t> children;
    for (int32_t tag = description_.FindTag(kFileSetTag, -1); tag >= 0; tag = description_.FindTag(kFileSetTag, tag)) {
        const char* name = description_.GetAttribute(tag, "Name");
        if (name == nullptr) continue;
        FileSetDesc set;
        copyCut(set.name, FileSetDesc::kNameSize, name);
        copyCut(set.desc, FileSetDesc::kDescSize, description_.GetAttribute(tag, "Desc"));
        // A condition cut to fit would be another condition: the set is left out with its files.
        if (!copyField(set.condition, FileSetDesc::kConditionSize, description_.GetAttribute(tag, "Condition"))) {
            if (debugLog_ != nullptr) debugLog_->Printf("ERROR: File set entry too long: %s", name);
            continue;
        }
        if (!fileSets_.append(set)) return reportNoMemoryForFileSets();
        diskSpaceEvaluator_.addFileSet(set);
        const int32_t setIndex = fileSets_.count() - 1;

        children.clear();
        if (description_.GetChildren(tag, children) != 0) return reportNoMemoryForFileSets();
        for (int32_t c = children.count() - 1; c >= 0; --c) {
            const PXMLTag* child = description_.GetTag(children[c]);
            if (std::strcmp(child->name, kFileNameTag) != 0 || child->text == nullptr || child->text[0] == '\0') {
                continue;
            }
            if (readFileEntry(children[c], setIndex, uninstallation) != 0) return reportNoMemoryForFileSets();
        }
    }
    return 0;
}

int32_t Wini::readFileEntry(int32_t tag, int32_t setIndex, bool uninstallation) {
    const char* source = description_.GetTag(tag)->text;
    InstallFileDesc file;
    file.fileSet = setIndex;

    const char* fileName = source;
    for (const char* p = source; *p != '\0'; ++p) {
        if (isPathSeparator(*p)) fileName = p + 1;
    }
    // Without an Alias, the source path with its separators and colons taken out.
    char derived[InstallFileDesc::kAliasSize + 1] = {};
    const char* alias = description_.GetAttribute(tag, "Alias");
    bool fits = true;
    if (alias == nullptr) {
        size_t length = 0;
        for (const char* p = source; *p != '\0' && fits; ++p) {
            if (isPathSeparator(*p) || *p == ':') continue;
            if (length >= sizeof derived - 1) fits = false;
            else derived[length++] = *p;
        }
        alias = derived;
    }
    // A path or a condition cut to fit would name another file or mean something else: the file
    // is left out instead.
    fits = fits && copyField(file.fileName, InstallFileDesc::kFileNameSize, fileName) &&
           copyField(file.dest, InstallFileDesc::kDestSize, description_.GetAttribute(tag, "Dest")) &&
           copyField(file.alias, InstallFileDesc::kAliasSize, alias) &&
           copyField(file.condition, InstallFileDesc::kConditionSize, description_.GetAttribute(tag, "Condition"));
    if (!fits) {
        if (debugLog_ != nullptr) debugLog_->Printf("ERROR: File set entry too long: %s", source);
        return 0;
    }

    if (!uninstallation) {
        ScopedErrorChain error;
        FileEntry entry{};
        payload_.getFileInfo(error.out(), &entry, file.alias.c_str());
        if (error) {
            if (debugLog_ != nullptr) {
                debugLog_->Printf("ERROR: Could not find info for file: %s", chainLine(error.get()).c_str());
            }
        } else if (entry.header.uncompressedSize >= kLargestSize) {
            if (debugLog_ != nullptr) {
                debugLog_->Printf("WARNING: Unsupported file size encountered with alias %s", file.alias.c_str());
            }
            file.size = static_cast<int32_t>(kLargestSize);
        } else {
            file.size = static_cast<int32_t>(entry.header.uncompressedSize);
        }
    }
    // Presence counts, whatever the value says.
    file.expandVarsInFile = description_.GetAttribute(tag, "ExpandVarsInFile") != nullptr;
    file.okIfMissing = description_.GetAttribute(tag, "OkIfMissing") != nullptr;
    file.backupExisting = description_.GetAttribute(tag, "BackupExisting") != nullptr;
    file.executable = description_.GetAttribute(tag, "Executable") != nullptr;
    if (file.executable) {
        const char* strip = description_.GetAttribute(tag, "StripExeExt");
        file.stripExeExt = strip != nullptr && EvaluateCondition(strip) > 0;
    }
    file.log = static_cast<uint8_t>(parseUninstallFlags(description_.GetAttribute(tag, "Log")));
    if (!files_.append(file)) return -1;
    (void)diskSpaceEvaluator_.addFile(file, setIndex);
    return 0;
}

void Wini::reserveFileRecords() {
    // Every slot the list grows to is made whole: grown by doubling, the list would be made and
    // moved again at each step, the last time with the old list and one of twice its size both
    // in memory. Room for every FN element of the description is made once instead; a
    // reservation that cannot be made is no error, the appends grow the list as needed.
    int32_t listed = 0;
    for (int32_t tag = description_.FindTag(kFileNameTag, -1); tag >= 0;
         tag = description_.FindTag(kFileNameTag, tag)) {
        ++listed;
    }
    const int32_t keep = files_.count();
    if (listed <= 0 || listed > INT32_MAX - keep || keep + listed <= files_.capacity()) return;
    if (files_.setCount(keep + listed, true)) (void)files_.setCount(keep);
}

int32_t Wini::reportNoMemoryForFileSets() {
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Reading the file sets: out of memory");
    return -1;
}

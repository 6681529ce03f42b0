// The payload's files as the front ends ask for them: a file's bytes by its alias, and where
// the installation puts the file of an alias.
#include <cstring>

#include "model/Installer.h"
#include "model/product/DescriptionPaths.h"
#include "payload/PayloadData.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

using namespace description_paths;

namespace {

// The first child of a FileSet element, in document order, whose Alias is the alias exactly.
int32_t findFileElement(const PXML& description, const char* alias) {
    for (int32_t fileSet = description.FindTag("FileSet", -1); fileSet >= 0;
         fileSet = description.FindTag("FileSet", fileSet)) {
        for (int32_t i = fileSet + 1; i < description.GetTagCount(); ++i) {
            if (description.GetTag(i)->parent != fileSet) continue;
            const char* fileAlias = description.GetAttribute(i, "Alias");
            if (fileAlias != nullptr && std::strcmp(fileAlias, alias) == 0) return i;
        }
    }
    return -1;
}

// Appends the whole text, or nothing when it does not fit.
bool appendWhole(char* buffer, const char* text, int32_t size) {
    size_t length = std::strlen(buffer);
    size_t added = std::strlen(text);
    if (length + added >= size_t(size)) return false;
    std::memcpy(buffer + length, text, added + 1);
    return true;
}

// From the last separator on (the separator included), or the whole text.
const char* lastComponent(const char* path) {
    const char* tail = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') tail = p;
    }
    return tail;
}

}  // namespace

void Installer::GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) {
    if (data == nullptr) {
        makeError(error, "Installer::GetAliasData", -1, "No data record for the alias %s", alias != nullptr ? alias : "");
        return;
    }
    payload_.decompressFileWithDigest(error, alias, &data->size, &data->buffer, nullptr);
}

// An installation writes to the path given here, so a path that does not fit whole is never
// handed out cut: it gives -1 and the buffer stays as it was.
int32_t Installer::GetFileSetDest(const char* alias, char* buffer, int32_t size) {
    if (alias == nullptr || buffer == nullptr || size < 1) return -1;
    int32_t file = findFileElement(description_, alias);
    if (file < 0) return -1;
    const char* destination = description_.GetAttribute(file, "Dest");
    const char* source = elementText(description_, file);
    if (destination == nullptr || source == nullptr) return -1;

    char path[kPathSize];
    if (ExpandString(destination, path, kPathSize, 0) > kPathSize) return -1;
    if (!appendWhole(path, "/", kPathSize) || !appendWhole(path, lastComponent(source), kPathSize)) return -1;
    setPathSeparators(path, 0);
    if (std::strlen(path) > size_t(size - 1)) return -1;
    copyBounded(buffer, path, size);
    return 0;
}

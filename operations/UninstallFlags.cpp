/*
 * Turns the text of a Log attribute into flag bits in one pass over its items, without copying
 * them.
 */
#include "operations/UninstallFlags.h"

#include <cstring>

#include "model/FileSetDesc.h"
#include "support/strings/CString.h"

namespace {

// Whether the item of that length is the word, without regard to case.
bool isWord(const char* item, size_t length, const char* word) {
    // The lengths are compared first, so "Un" does not pass for "Uninstall"; the bounded
    // comparison is needed because an item ends at ";" and not at a null byte.
    return length == std::strlen(word) && equalsIgnoringCaseN(item, word, static_cast<int32_t>(length));
}

}  // namespace

int32_t parseUninstallFlags(const char* text) {
    if (text == nullptr || *text == '\0') return InstallFileDesc::kLogUninstall;
    int32_t flags = 0;
    for (const char* item = text; *item != '\0';) {
        const char* end = std::strchr(item, ';');
        const size_t length = end != nullptr ? static_cast<size_t>(end - item) : std::strlen(item);
        // Bits gathered so far are lost as well: "Cleanup;None" gives 0.
        if (isWord(item, length, "None")) return 0;
        if (isWord(item, length, "Uninstall")) flags |= InstallFileDesc::kLogUninstall;
        if (isWord(item, length, "Cleanup")) flags |= InstallFileDesc::kLogCleanup;
        if (end == nullptr) break;
        item = end + 1;
    }
    // "Uninstall;Cleanup" gives 3. A text with no known word, such as ";", gives 0 and not the
    // default of an empty text.
    return flags;
}

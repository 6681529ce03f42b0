/*
 * Splits a pattern at its last separator, has the host match the names in that directory and keeps
 * each match as one heap string. A new listing is built completely on the side and replaces the
 * old array only when every path has been made, so a failure part way leaves the object unchanged.
 * The object owns the array and its strings and frees both.
 */
#include "support/tutils/files/DirectoryListing.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "host/File.h"
#include "host/PathMapping.h"
#include "support/Memory.h"

namespace {

// The names that a walk of the directory finds but the listing never shows.
bool isSkippedName(std::string_view name) {
    // "..data" is skipped as well, while ".data" is listed.
    return name.size() >= 1 && name[0] == '.' && (name.size() == 1 || name[1] == '.');
}

char* joinPath(std::string_view directory, std::string_view name) {
    char* text = static_cast<char*>(heapAllocate(directory.size() + name.size() + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, directory.data(), directory.size());
    std::memcpy(text + directory.size(), name.data(), name.size());
    text[directory.size() + name.size()] = '\0';
    return text;
}

void freeTexts(char** texts, int32_t count) {
    for (int32_t i = 0; i < count; ++i) heapFree(texts[i]);
    heapFree(texts);
}

}  // namespace

DirectoryListing::DirectoryListing(const char* pattern) {
    // The result is dropped here, so a failed listing looks the same as an empty one.
    list(pattern);
}

DirectoryListing::~DirectoryListing() {
    freeEntries();
}

void DirectoryListing::freeEntries() {
    freeTexts(paths_, count_);
    paths_ = nullptr;
    count_ = 0;
}

bool DirectoryListing::list(const char* pattern) {
    if (pattern == nullptr || *pattern == '\0') return false;
    std::string_view text(pattern);
    size_t separator = text.find_last_of("/\\");
    std::string_view directory;
    if (separator != std::string_view::npos) directory = text.substr(0, separator + 1);
    std::string_view namePattern = text.substr(directory.size());

    std::vector<host::DirectoryEntry> entries;
    if (!host::listDirectory(directory, namePattern, entries).ok()) return false;
    // A walk of the directory meets its own "." and ".." entries first, so a pattern that
    // matches one of them has always found something.
    if (entries.empty() && !host::matchesWildcard(".", namePattern) && !host::matchesWildcard("..", namePattern))
        return false;

    int32_t count = 0;
    for (const host::DirectoryEntry& entry : entries)
        if (!isSkippedName(entry.name)) ++count;
    char** paths = nullptr;
    if (count > 0) {
        size_t bytes = saturatingByteSize(static_cast<size_t>(count), sizeof(char*));
        paths = static_cast<char**>(heapAllocate(bytes));
        if (paths == nullptr) return false;
        int32_t made = 0;
        for (const host::DirectoryEntry& entry : entries) {
            if (isSkippedName(entry.name)) continue;
            paths[made] = joinPath(directory, entry.name);
            if (paths[made] == nullptr) {
                // Only the first made slots are filled; the others hold no valid pointers yet and
                // must not be freed.
                freeTexts(paths, made);
                return false;
            }
            ++made;
        }
    }
    freeEntries();
    paths_ = paths;
    count_ = count;
    return true;
}

const char* DirectoryListing::getPath(int32_t index) const {
    return index >= 0 && index < count_ ? paths_[index] : nullptr;
}

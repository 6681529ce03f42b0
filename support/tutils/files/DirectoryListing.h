// The entries that one directory pattern ("C:\dir\*.txt", "/tmp/x/*") matches, as full paths.
#pragma once

#include <cstdint>

class DirectoryListing {
public:
    DirectoryListing() = default;
    // Lists the pattern at once; see list.
    explicit DirectoryListing(const char* pattern);
    ~DirectoryListing();
    DirectoryListing(const DirectoryListing&) = delete;
    DirectoryListing& operator=(const DirectoryListing&) = delete;

    // Replaces the entries by those of the pattern: the pattern's directory part (up to and
    // including its last separator, as spelled) followed by each matching name, in name order.
    // The name part is a wildcard pattern ('*', '?', "*.*", letters without regard to case).
    // ".", ".." and every name beginning with ".." are never listed. False, with the entries
    // unchanged, when the directory cannot be walked or the pattern matches nothing at all,
    // not even the directory's own "." entry; so "dir\*" of an empty directory gives true and
    // no entries, while "dir\*.txt" there gives false. False too when memory runs out.
    bool list(const char* pattern);
    // The same, for listing a pattern again.
    bool relist(const char* pattern) { return list(pattern); }

    // The path at the index, null outside 0..count() - 1.
    const char* getPath(int32_t index) const;
    int32_t count() const { return count_; }
    bool isEmpty() const { return count_ == 0; }

private:
    void freeEntries();

    char** paths_ = nullptr;  // each on the system's heap, as is the array
    int32_t count_ = 0;
};

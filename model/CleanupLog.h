// The items that the maker's installations record for a final clean-up of all of them: files,
// directories and machine environment variables that several products share, and the lines of
// the shared log that name none of these kinds, kept whole.
//
// The shared log is a text file with LF line ends: every "FILE" TAB path line, then every "DIR"
// TAB path, then every "ENV" TAB name, then the unknown lines whole, each group in the order of
// compareItems and without duplicates.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

class CleanupLog {
public:
    // The kinds, which index the lists.
    static constexpr int32_t kUnknown = 0;
    static constexpr int32_t kFile = 1;
    static constexpr int32_t kDirectory = 2;
    static constexpr int32_t kEnvironment = 3;
    static constexpr int32_t kKindCount = 4;
    // The words of the kinds in the file, indexed by kind. "NONE" is never written: an unknown
    // item is its whole line.
    static constexpr const char* kKindWords[kKindCount] = {"NONE", "FILE", "DIR", "ENV"};

    // Four empty lists (growing by 100), not known to be sorted.
    CleanupLog() = default;
    CleanupLog(const CleanupLog&) = delete;
    CleanupLog& operator=(const CleanupLog&) = delete;

    // The order of the items: byte by byte, each byte taken as a signed value, so that the bytes
    // of non-ASCII characters (0x80 and above) come before every ASCII byte; an item that is the
    // start of a longer one comes first. Below 0, 0 for equal texts, above 0.
    static int32_t compareItems(const char* a, const char* b);

    // The list of a kind (0 to 3).
    GrowableArray<String>& getList(int32_t kind) { return lists_[kind]; }
    const GrowableArray<String>& getList(int32_t kind) const { return lists_[kind]; }
    // True when every list is in order and free of duplicates.
    bool isSorted() const { return sorted_; }

    // Empties the four lists, which are then sorted.
    void clear();
    // Appends a copy of the text to that list (a null text is ignored), which is then no longer
    // known to be sorted. False, with nothing added, when the list cannot grow, and for a text
    // that holds a line feed: it would be read back as lines of its own.
    bool addFile(const char* text) { return add(kFile, text); }
    bool addDir(const char* text) { return add(kDirectory, text); }
    bool addEnv(const char* text) { return add(kEnvironment, text); }
    bool addUnknown(const char* text) { return add(kUnknown, text); }
    // Removes the first item equal to the text from that list, keeping the order of the rest; a
    // null text or one the list does not hold changes nothing.
    void removeFile(const char* text) { remove(kFile, text); }
    void removeDir(const char* text) { remove(kDirectory, text); }
    void removeEnv(const char* text) { remove(kEnvironment, text); }

    // Sorts every list (a quicksort on the middle item, ranges of fewer than 10 items by
    // selection) and removes the duplicates, unless the lists are known to be sorted.
    void sortUnique();
    // Makes each list the sorted union of its items and the other's (both are sorted first).
    // False, with this log's lists as they were, when memory runs out.
    bool merge(CleanupLog& other);

    // Adds the items of the log file at the path to the lists (which are not emptied first),
    // then sorts them. Each line is trimmed of white space and an empty one skipped; a line that
    // begins with "FILE", "DIR" or "ENV" (with case, as the start of the line) gives what follows
    // its first TAB and the TABs after it, and is dropped without a TAB or anything behind it;
    // any other line is an unknown item, whole. Lines of any length are read whole. 0; -1, with
    // the lists as they were, for an empty path, a file that cannot be opened or read, a line
    // that holds a zero byte (its item would be cut there) and exhausted memory.
    int32_t read(const char* path);
    // Sorts the lists and writes them as the file at the path, whose missing folders are made
    // first. The whole text replaces the file at once, so a failure leaves the old file as it
    // was. 0; -1 for an empty path and a failure.
    int32_t write(const char* path);

private:
    bool add(int32_t kind, const char* text);
    void remove(int32_t kind, const char* text);
    // One line of the file, trimmed and not empty, into its list.
    bool addLine(const char* line);

    GrowableArray<String> lists_[kKindCount];
    bool sorted_ = false;
};

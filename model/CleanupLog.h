// The items that the maker's installations record for a final clean-up of all of them: files,
// directories and machine environment variables that several products share, and the lines of
// the shared log that name none of these kinds, kept whole.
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

    // Four empty lists (growing by 100), not known to be sorted.
    CleanupLog() = default;
    CleanupLog(const CleanupLog&) = delete;
    CleanupLog& operator=(const CleanupLog&) = delete;

    // The list of a kind (0 to 3).
    GrowableArray<String>& getList(int32_t kind) { return lists_[kind]; }
    const GrowableArray<String>& getList(int32_t kind) const { return lists_[kind]; }
    // True when every list is in order and free of duplicates.
    bool isSorted() const { return sorted_; }
    // Appends a copy of the text to the list of files (a null text is ignored), which is then no
    // longer known to be sorted; false when the list cannot grow.
    bool addFile(const char* text) {
        if (text == nullptr) return true;
        sorted_ = false;
        return lists_[kFile].append(String(text));
    }

    // The same for the list of environment variables.
    bool addEnv(const char* text) {
        if (text == nullptr) return true;
        sorted_ = false;
        return lists_[kEnvironment].append(String(text));
    }

private:
    GrowableArray<String> lists_[kKindCount];
    bool sorted_ = false;
};

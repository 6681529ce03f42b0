/*
 * Keeps four lists of texts, one for each kind, and carries them to and from a shared log file.
 * Adding only appends and clears sorted_, one flag for all the lists; the sorting and the removal
 * of duplicates wait until sortUnique is called, which merge and write do first. Reading gathers
 * the file's items in a separate log and then merges that into this one, so merge is the one step
 * at which a read changes the lists.
 */
#include "model/CleanupLog.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "host/File.h"
#include "support/strings/TextEditing.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

// Ranges shorter than this are sorted by selection.
constexpr int32_t kSelectionRange = 10;

void selectionSort(String* items, int32_t low, int32_t high) {
    // A range of one item or none does nothing here, so quickSort may hand over whatever its loop
    // leaves.
    for (int32_t i = low; i < high; ++i) {
        int32_t least = i;
        for (int32_t j = i + 1; j <= high; ++j) {
            if (CleanupLog::compareItems(items[j].text(), items[least].text()) < 0) least = j;
        }
        if (least != i) std::swap(items[i], items[least]);
    }
}

// Sorts items[low..high]. The smaller part is sorted by recursion and the larger by the loop, so
// the depth stays logarithmic whatever the order.
void quickSort(String* items, int32_t low, int32_t high) {
    while (high - low + 1 >= kSelectionRange) {
        // Swaps move the handles, not their texts, so the pivot's text stays where it is.
        const char* pivot = items[low + (high - low) / 2].text();
        int32_t i = low;
        int32_t j = high;
        // Neither scan needs a bounds check: the pivot stops both on the first pass, and later the
        // items already swapped to each side do. Items equal to the pivot stop the scans too and
        // are swapped, so i and j both move at least once and each part is shorter than the range.
        while (i <= j) {
            while (CleanupLog::compareItems(items[i].text(), pivot) < 0) ++i;
            while (CleanupLog::compareItems(items[j].text(), pivot) > 0) --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        }
        // Here low..j holds nothing above the pivot and i..high nothing below it; an item left
        // between j and i equals the pivot and is in its place.
        if (j - low < high - i) {
            quickSort(items, low, j);
            low = i;
        } else {
            quickSort(items, i, high);
            high = j;
        }
    }
    selectionSort(items, low, high);
}

// Cuts the list to its first count items, the texts of the others let go.
void truncateList(GrowableArray<String>& list, int32_t count) {
    // Runs up to the old count, so it has to come before setCount.
    for (int32_t i = count; i < list.count(); ++i) list[i].release();
    (void)list.setCount(count);
}

}  // namespace

int32_t CleanupLog::compareItems(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    if (*a == *b) return 0;
    // The ends are tested before the bytes are compared: as a signed value 0x80 is -128, below the
    // terminating 0, so without these tests "a" would come after "a" followed by that byte.
    if (*a == '\0') return -1;
    if (*b == '\0') return 1;
    return static_cast<signed char>(*a) < static_cast<signed char>(*b) ? -1 : 1;
}

void CleanupLog::clear() {
    for (GrowableArray<String>& list : lists_) list.clear();
    sorted_ = true;
}

bool CleanupLog::add(int32_t kind, const char* text) {
    if (text == nullptr) return true;
    if (std::strchr(text, '\n') != nullptr) return false;
    String item(text);
    if (!lists_[kind].append(item)) return false;
    // Cleared only once the item is in, so a failed append leaves the flag as it was.
    sorted_ = false;
    return true;
}

void CleanupLog::remove(int32_t kind, const char* text) {
    if (text == nullptr) return;
    GrowableArray<String>& list = lists_[kind];
    for (int32_t i = 0; i < list.count(); ++i) {
        if (std::strcmp(list[i].text(), text) != 0) continue;
        // Moves the item to the end by swaps, where truncateList lets it go. The others keep their
        // order, so a sorted log stays sorted and sorted_ is not touched.
        for (int32_t j = i; j + 1 < list.count(); ++j) std::swap(list[j], list[j + 1]);
        truncateList(list, list.count() - 1);
        return;
    }
}

void CleanupLog::sortUnique() {
    if (sorted_) return;
    for (GrowableArray<String>& list : lists_) {
        if (list.count() < 2) continue;
        quickSort(list.data(), 0, list.count() - 1);
        // The first kept items are the distinct ones so far. With a, a, b the second a is passed
        // over and b is swapped into its place, giving a, b, a; kept is then 2 and the last a is
        // cut off.
        int32_t kept = 1;
        for (int32_t i = 1; i < list.count(); ++i) {
            if (std::strcmp(list[i].text(), list[kept - 1].text()) == 0) continue;
            if (i != kept) std::swap(list[kept], list[i]);
            ++kept;
        }
        truncateList(list, kept);
    }
    sorted_ = true;
}

bool CleanupLog::merge(CleanupLog& other) {
    if (&other == this) {
        sortUnique();
        return true;
    }
    sortUnique();
    other.sortUnique();
    GrowableArray<String> merged[kKindCount];
    for (int32_t kind = 0; kind < kKindCount; ++kind) {
        const GrowableArray<String>& mine = lists_[kind];
        const GrowableArray<String>& theirs = other.lists_[kind];
        int32_t i = 0;
        int32_t j = 0;
        while (i < mine.count() || j < theirs.count()) {
            // A negative order takes the item from mine, a positive one from theirs, and 0 takes
            // mine and steps past both: a, c with a, b gives a, b, c. A list that has run out
            // leaves the choice to the other.
            int32_t order = 0;
            if (i == mine.count()) {
                order = 1;
            } else if (j == theirs.count()) {
                order = -1;
            } else {
                order = compareItems(mine[i].text(), theirs[j].text());
            }
            const String& next = order <= 0 ? mine[i] : theirs[j];
            if (!merged[kind].append(next)) return false;
            if (order <= 0) ++i;
            if (order >= 0) ++j;
        }
    }
    // The lists are replaced only after every kind has been merged, so an append that fails above
    // leaves them whole.
    for (int32_t kind = 0; kind < kKindCount; ++kind) lists_[kind] = std::move(merged[kind]);
    return true;
}

bool CleanupLog::addLine(const char* line) {
    // Starts behind kUnknown, so a line that begins with "NONE" is kept whole as an unknown item.
    for (int32_t kind = kFile; kind < kKindCount; ++kind) {
        const char* word = kKindWords[kind];
        if (std::strncmp(line, word, std::strlen(word)) != 0) continue;
        const char* tab = std::strchr(line, '\t');
        if (tab == nullptr) return true;
        while (*tab == '\t') ++tab;
        return *tab == '\0' || add(kind, tab);
    }
    return add(kUnknown, line);
}

int32_t CleanupLog::read(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    std::FILE* file = InstallerFileUtils::openFile(path, "rb");
    if (file == nullptr) return -1;
    // Read into a log of its own, so that a file that fails half-way adds nothing.
    CleanupLog items;
    TextLineReader reader(file);
    bool ok = true;
    for (char* line = reader.next(); line != nullptr; line = reader.next()) {
        // A zero byte makes strlen stop short of the length read. The test has to come before the
        // trimming, which may shorten the line as well.
        if (static_cast<int64_t>(std::strlen(line)) != reader.length()) {
            ok = false;
            break;
        }
        (void)trimWhitespace(line);
        if (*line == '\0') continue;
        if (!items.addLine(line)) {
            ok = false;
            break;
        }
    }
    // The loop ends in the same way at the end of the file and at a read error; only this tells
    // them apart.
    if (reader.failed()) ok = false;
    std::fclose(file);
    if (!ok) return -1;
    return merge(items) ? 0 : -1;
}

int32_t CleanupLog::write(const char* path) {
    if (path == nullptr || *path == '\0') return -1;
    sortUnique();
    std::string text;
    // The unknown lines come last and without a kind word, so that addLine finds them again as
    // they were.
    for (int32_t kind : {kFile, kDirectory, kEnvironment, kUnknown}) {
        for (const String& item : lists_[kind]) {
            if (kind != kUnknown) {
                text += kKindWords[kind];
                text += '\t';
            }
            text += item.text();
            text += '\n';
        }
    }
    String folder;
    (void)getDirectoryPart(folder, path);
    if (folder.c_str() != nullptr && !isDirectory(folder.c_str()) &&
        InstallerFileUtils::ensureParentDirectories(path) != 0) {
        return -1;
    }
    return host::replaceFileContents(path, text).ok() ? 0 : -1;
}

#include "support/strings/TextEditing.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "support/strings/CharSet.h"
#include "support/strings/StringBuilder.h"

namespace {

// Ranges shorter than this are sorted by selection.
constexpr int32_t kSelectionSortBelow = 10;

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Whether a character met after the kept one is dropped by collapseCharRuns.
bool dropsAfter(char next, char kept, char c, const CharSet* set) {
    if (c == '\0') return next == kept || (set != nullptr && set->contains(next));
    return set != nullptr ? set->contains(next) : next == c;
}

bool comesBefore(const ReplacementMatch& a, const ReplacementMatch& b) {
    return a.position < b.position || (a.position == b.position && a.pair < b.pair);
}

void swapMatches(ReplacementMatch& a, ReplacementMatch& b) {
    ReplacementMatch swap = a;
    a = b;
    b = swap;
}

void selectionSort(ReplacementMatch* matches, int32_t first, int32_t last) {
    for (int32_t i = first; i < last; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j <= last; ++j) {
            if (comesBefore(matches[j], matches[smallest])) smallest = j;
        }
        if (smallest != i) swapMatches(matches[i], matches[smallest]);
    }
}

size_t lengthOf(const String& s) {
    return s.c_str() != nullptr ? std::strlen(s.c_str()) : 0;
}

}  // namespace

int32_t removeCharacter(char* text, char c, int32_t maxCount) {
    if (text == nullptr) return -1;
    if (c == '\0') return 0;
    int32_t removed = 0;
    char* write = text;
    for (const char* read = text; *read != '\0'; ++read) {
        if (*read == c && (maxCount < 0 || removed < maxCount)) {
            ++removed;
            continue;
        }
        *write++ = *read;
    }
    *write = '\0';
    return removed;
}

int32_t collapseCharRuns(char* text, char c, const CharSet* set, bool backward) {
    if (text == nullptr || *text == '\0') return -1;
    size_t length = std::strlen(text);
    size_t kept = 0;
    if (!backward) {
        size_t read = 0;
        while (read < length) {
            char k = text[read++];
            text[kept++] = k;
            if (c != '\0' && k != c) continue;
            while (read < length && dropsAfter(text[read], k, c, set)) ++read;
        }
    } else {
        // Kept characters are written from the end towards the front, never ahead of the
        // reading position, and moved to the start afterwards.
        size_t read = length;
        size_t write = length;
        while (read > 0) {
            char k = text[--read];
            text[--write] = k;
            if (c != '\0' && k != c) continue;
            while (read > 0 && dropsAfter(text[read - 1], k, c, set)) --read;
        }
        kept = length - write;
        std::memmove(text, text + write, kept);
    }
    text[kept] = '\0';
    return static_cast<int32_t>(length - kept);
}

int32_t removeEscapes(char* text, char escape, const char* escapable) {
    if (text == nullptr) return -1;
    if (escape == '\0' || escapable == nullptr || *escapable == '\0') return 0;
    int32_t removed = 0;
    size_t read = 0;
    size_t write = 0;
    while (text[read] != '\0') {
        char next = text[read + 1];
        if (text[read] == escape && next != '\0' && std::strchr(escapable, next) != nullptr) {
            // The escaped character is taken as it is, so an escaped escape escapes nothing.
            text[write++] = next;
            read += 2;
            ++removed;
        } else {
            text[write++] = text[read++];
        }
    }
    text[write] = '\0';
    return removed;
}

int32_t trimWhitespace(char* text) {
    if (text == nullptr) return 0;
    size_t length = std::strlen(text);
    size_t lead = 0;
    while (lead < length && isSpace(text[lead])) ++lead;
    size_t end = length;
    while (end > lead && isSpace(text[end - 1])) --end;
    std::memmove(text, text + lead, end - lead);
    text[end - lead] = '\0';
    return static_cast<int32_t>(length - (end - lead));
}

int32_t trimTrailingWhitespace(char* text) {
    if (text == nullptr) return 0;
    const size_t length = std::strlen(text);
    size_t end = length;
    while (end > 0 && isSpace(text[end - 1])) --end;
    text[end] = '\0';
    return static_cast<int32_t>(length - end);
}

namespace {

// The span of extractBetween; false when the closing character lies before the start.
bool findBetween(const char* text, char opening, char closing, const char*& start, const char*& end) {
    start = text;
    if (opening != '\0') {
        const char* at = std::strchr(text, opening);
        if (at != nullptr) start = at + 1;
    }
    end = text + std::strlen(text);
    if (closing != '\0') {
        const char* at = std::strrchr(text, closing);
        if (at != nullptr) end = at;
    }
    return end >= start;
}

}  // namespace

bool extractBetween(const char* text, char opening, char closing, char* buffer, int32_t size) {
    if (text == nullptr || buffer == nullptr || size < 1) return false;
    const char* start = nullptr;
    const char* end = nullptr;
    if (!findBetween(text, opening, closing, start, end)) {
        buffer[0] = '\0';
        return false;
    }
    size_t n = static_cast<size_t>(end - start);
    if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
    std::memmove(buffer, start, n);
    buffer[n] = '\0';
    return true;
}

String& extractBetweenString(String& out, const char* text, char opening, char closing) {
    // Made apart from out, because the text may be out's own.
    String part;
    const char* start = nullptr;
    const char* end = nullptr;
    if (text != nullptr && findBetween(text, opening, closing, start, end) && end > start) {
        size_t n = static_cast<size_t>(end - start);
        part.assignN(start, n < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(n) : INT32_MAX);
    } else {
        part.assign("");
    }
    out = std::move(part);
    return out;
}

void sortMatches(GrowableArray<ReplacementMatch>& matches, int32_t first, int32_t last) {
    if (first < 0) first = 0;
    if (last >= matches.count()) last = matches.count() - 1;
    ReplacementMatch* m = matches.data();
    while (last - first + 1 >= kSelectionSortBelow) {
        ReplacementMatch pivot = m[first + (last - first) / 2];
        int32_t i = first;
        int32_t j = last;
        while (i <= j) {
            while (comesBefore(m[i], pivot)) ++i;
            while (comesBefore(pivot, m[j])) --j;
            if (i <= j) swapMatches(m[i++], m[j--]);
        }
        // Recursing into the smaller part only keeps the stack at log n levels.
        if (j - first < last - i) {
            sortMatches(matches, first, j);
            first = i;
        } else {
            sortMatches(matches, i, last);
            last = j;
        }
    }
    if (first < last) selectionSort(m, first, last);
}

// Overlapping and tied occurrences follow one rule, so the result never depends on the sort:
// occurrences are taken by position and, at the same position, in the order of their pairs in
// the list. Every occurrence writes its replacement, also one that overlaps an earlier
// occurrence of another pair ("abcd" with ab -> X and bc -> Y gives "XYd"; ties at one
// position write each pair's replacement in list order). The original text is copied only
// where no earlier occurrence has covered it, so no byte of the text is written twice, not
// even behind an occurrence that lies inside a longer one.
String& replaceStrings(String& out, const char* text, const GrowableArray<StringPair>& pairs) {
    if (text == nullptr) {
        out.release();
        return out;
    }
    int32_t pairCount = pairs.count();
    GrowableArray<int64_t> searchLengths(pairCount > 0 ? pairCount : 1);
    GrowableArray<int64_t> replacementLengths(pairCount > 0 ? pairCount : 1);
    GrowableArray<ReplacementMatch> matches(-1);
    bool complete = searchLengths.setCount(pairCount, true) && replacementLengths.setCount(pairCount, true);
    for (int32_t i = 0; i < pairCount && complete; ++i) {
        searchLengths[i] = static_cast<int64_t>(lengthOf(pairs[i].first));
        replacementLengths[i] = static_cast<int64_t>(lengthOf(pairs[i].second));
        if (searchLengths[i] == 0) continue;
        const char* search = pairs[i].first.c_str();
        for (const char* at = std::strstr(text, search); at != nullptr;
             at = std::strstr(at + searchLengths[i], search)) {
            if (!matches.append(ReplacementMatch{at - text, i})) {
                complete = false;
                break;
            }
        }
    }
    // Exhausted memory gives no result rather than a text with some replacements missing.
    String result;
    if (!complete) {
        out = std::move(result);
        return out;
    }
    if (matches.count() == 0) {
        result.assign(text);
        out = std::move(result);
        return out;
    }
    sortMatches(matches, 0, matches.count() - 1);

    int64_t textLength = static_cast<int64_t>(std::strlen(text));
    int64_t estimate = textLength + 1;
    for (const ReplacementMatch& match : matches) {
        estimate += replacementLengths[match.pair] - searchLengths[match.pair];
    }
    StringBuilder builder(estimate, 0.0f);
    int64_t expected = 0;
    int64_t covered = 0;  // the text before this position has been copied or replaced
    for (const ReplacementMatch& match : matches) {
        if (match.position > covered) {
            builder.appendN(text + covered, match.position - covered);
            expected += match.position - covered;
        }
        builder.append(pairs[match.pair].second.c_str());
        expected += replacementLengths[match.pair];
        int64_t end = match.position + searchLengths[match.pair];
        if (end > covered) covered = end;
    }
    builder.append(text + covered);
    expected += textLength - covered;
    if (builder.length() == expected) {
        result = builder.toString();
        // Everything replaced by nothing leaves the builder without a buffer.
        if (result.c_str() == nullptr && expected == 0) result.assign("");
    }
    out = std::move(result);
    return out;
}

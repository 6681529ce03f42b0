/*
 * Splits byte texts in two steps: separator indexes are first gathered into a list of 32-bit
 * positions, then splitAtPositions cuts the text between them. The string splitters choose how
 * positions are gathered and pass the list on; the key/value and mask functions build on their
 * pieces. A gathering step that fails gives -1, which the callers turn into a result of 0. Where
 * an output list is replaced, the new tokens are made before the old contents go, because the text
 * may live in them.
 */
#include "support/strings/TextSplitting.h"

#include <cstring>
#include <utility>

#include "support/strings/CString.h"
#include "support/strings/CharSet.h"

namespace {

// Step of the position lists inside the splitters.
constexpr int32_t kPositionStep = 32;

// Appends the indexes of the bytes for which isSeparator holds; the text's length, or -1 when
// the text is too long for 32-bit positions or a position could not be stored.
template <class IsSeparator>
int32_t collectPositions(const char* text, GrowableArray<int32_t>& positions, IsSeparator isSeparator) {
    int32_t i = 0;
    for (; text[i] != '\0'; ++i) {
        // Reached only with a further byte at this index, so a text of exactly INT32_MAX bytes
        // still passes and ++i cannot overflow.
        if (i == INT32_MAX) return -1;
        if (isSeparator(text[i]) && !positions.append(i)) return -1;
    }
    return i;
}

// The positions of NUL in a list of texts ended by a double NUL; the index of the first NUL of
// that pair, or -1 as above.
int32_t collectListPositions(const char* text, GrowableArray<int32_t>& positions) {
    for (int32_t i = 0;; ++i) {
        // Stops one short of the limit because text[i + 1] is read below.
        if (i >= INT32_MAX - 1) return -1;
        if (text[i] != '\0') continue;
        // For "a", NUL, "b", NUL, NUL this appends 1 and returns 3. The test for i == 0 comes
        // first so that nothing behind a lone terminator is read.
        if (i == 0 || text[i + 1] == '\0') return i;
        if (!positions.append(i)) return -1;
    }
}

// With c = NUL the text must really end in a double NUL, since the scan goes on past single ones.
int32_t positionsOf(const char* text, char c, GrowableArray<int32_t>& positions) {
    if (c == '\0') return collectListPositions(text, positions);
    return collectPositions(text, positions, [c](char at) { return at == c; });
}

int32_t positionsInSet(const char* text, const char* chars, GrowableArray<int32_t>& positions) {
    CharSet set;
    set.addAll(chars);
    return collectPositions(text, positions, [&set](char at) { return set.contains(at); });
}

void allocateEmpty(String& s) {
    if (s.c_str() == nullptr || s.c_str()[0] == '\0') s.assign("");
}

// Room for n more elements, so that appending them grows the storage at most once.
template <class T>
void reserveMore(GrowableArray<T>& list, int32_t n) {
    int32_t count = list.count();
    if (n <= 0 || n > INT32_MAX - count) return;
    // Growing and shrinking back leaves the count unchanged. A failure is ignored here because the
    // later appends report their own.
    if (list.setCount(count + n)) (void)list.setCount(count);
}

}  // namespace

int32_t findCharPositions(const char* text, char c, GrowableArray<int32_t>& positions) {
    if (text == nullptr || *text == '\0') return 0;
    int32_t length = positionsOf(text, c, positions);
    // A failure (-1) is reported as 0, but positions appended before it stay in the list.
    return length > 0 ? length : 0;
}

int32_t findCharsInSet(const char* text, const char* chars, GrowableArray<int32_t>& positions) {
    if (text == nullptr || *text == '\0' || chars == nullptr || *chars == '\0') return 0;
    int32_t length = positionsInSet(text, chars, positions);
    return length > 0 ? length : 0;
}

int32_t splitAtPositions(const char* text, int32_t length, GrowableArray<String>& out, GrowableArray<int32_t>* lengths,
                         const GrowableArray<int32_t>& positions, int32_t flags) {
    bool append = (flags & kSplitAppend) != 0;
    // Replacing the output: the tokens go to a new list first, because the text may be one of
    // the Strings of the old output.
    GrowableArray<String> fresh(out.step());
    GrowableArray<String>& target = append ? out : fresh;
    if (!append && lengths != nullptr) lengths->clear();
    if (length < 0) length = 0;

    // Each separator ends one token and the rest of the text forms the last, hence one more token
    // than positions.
    int32_t tokens = positions.count() + 1;
    reserveMore(target, tokens);
    if (lengths != nullptr) reserveMore(*lengths, tokens);

    int32_t appended = 0;
    int32_t start = 0;
    for (int32_t k = 0; k < tokens; ++k) {
        int32_t end = k < positions.count() ? positions[k] : length;
        int32_t from = start < length ? start : length;
        // Clamps the cut to the text. For "a,,b" with positions 1 and 2 the ranges are 0..1, 2..2
        // and 3..4, giving "a", an empty token and "b". A position of 9 in that text would count
        // as 4.
        int32_t to = end < from ? from : (end < length ? end : length);
        // Steps over the separator; the guard keeps end + 1 from overflowing.
        start = end < INT32_MAX ? end + 1 : end;
        int32_t n = to - from;
        if (n == 0 && (flags & kSplitKeepEmpty) == 0) continue;
        String token;
        if (n > 0 && text != nullptr) token.assignN(text + from, n);
        if (!target.append(token)) break;
        // When the length cannot be stored, the token just added is taken back, so both lists stay
        // parallel.
        if (lengths != nullptr && !lengths->append(n)) {
            (void)target.setCount(target.count() - 1);
            break;
        }
        ++appended;
    }
    // This may release the String that holds the text, so the text must not be read from here on.
    if (!append) out = std::move(fresh);
    if ((flags & (kSplitKeepEmpty | kSplitAllocateEmpty)) == (kSplitKeepEmpty | kSplitAllocateEmpty)) {
        // Runs over the whole list, so in append mode it also changes elements that were there
        // before the call.
        for (String& s : out) allocateEmpty(s);
    }
    return appended;
}

int32_t splitString(const char* text, char separator, GrowableArray<String>& out, int32_t flags) {
    if (text == nullptr || *text == '\0') return 0;
    GrowableArray<int32_t> positions(kPositionStep);
    int32_t length = positionsOf(text, separator, positions);
    // Returning before the cut leaves the output as it was.
    if (length < 0) return 0;
    return splitAtPositions(text, length, out, nullptr, positions, flags);
}

int32_t splitByChars(const char* text, const char* separators, GrowableArray<String>& out, int32_t flags) {
    if (text == nullptr || *text == '\0' || separators == nullptr || *separators == '\0') return 0;
    GrowableArray<int32_t> positions(kPositionStep);
    int32_t length = positionsInSet(text, separators, positions);
    if (length < 0) return 0;
    return splitAtPositions(text, length, out, nullptr, positions, flags);
}

int32_t splitWithLengths(const char* text, char separator, GrowableArray<TokenRecord>& out, int32_t flags) {
    // Split before the output is touched: the text may be one of its tokens.
    GrowableArray<String> tokens;
    GrowableArray<int32_t> lengths(kPositionStep);
    if (text != nullptr && *text != '\0') {
        GrowableArray<int32_t> positions(kPositionStep);
        int32_t length = positionsOf(text, separator, positions);
        // The tokens go to a local list, so appending is masked out here and handled by the loop
        // below.
        if (length >= 0) splitAtPositions(text, length, tokens, &lengths, positions, flags & ~kSplitAppend);
    }
    // Runs even when nothing was split, so a null or empty text still empties the output, unlike
    // in splitString.
    if ((flags & kSplitAppend) == 0) out.clear();
    reserveMore(out, tokens.count());
    int32_t appended = 0;
    for (int32_t i = 0; i < tokens.count(); ++i) {
        TokenRecord record;
        record.token = tokens[i];
        record.length = lengths[i];
        if (!out.append(record)) break;
        ++appended;
    }
    if ((flags & (kSplitKeepEmpty | kSplitAllocateEmpty)) == (kSplitKeepEmpty | kSplitAllocateEmpty)) {
        for (TokenRecord& record : out) allocateEmpty(record.token);
    }
    return appended;
}

StringPair& splitKeyValue(StringPair& out, const char* text, char assignment) {
    // Made apart from out, because the text may be one of out's own Strings.
    StringPair pair;
    // NUL is refused because strchr would find the terminator, and at + 1 would then point behind
    // the text.
    if (text != nullptr && *text != '\0' && assignment != '\0') {
        const char* at = std::strchr(text, assignment);
        if (at == nullptr) {
            pair.first.assign(text);
        } else {
            if (at > text) pair.first.assignN(text, static_cast<int32_t>(at - text));
            // Later assignment characters belong to the value: "k=v=w" gives "k" and "v=w".
            pair.second.assign(at + 1);
        }
    }
    out.first = std::move(pair.first);
    out.second = std::move(pair.second);
    return out;
}

void splitKeyValueList(const char* text, GrowableArray<StringPair>& out, const char* separators, char assignment,
                       int32_t flags) {
    if (text == nullptr || *text == '\0') return;
    GrowableArray<String> pieces;
    if (separators == nullptr || *separators == '\0') {
        if (!pieces.append(String(text))) return;
    } else {
        // Passing 0 drops empty pieces whatever flags says; with ";" and '=', "a=1;;b" gives the
        // pairs a/1 and b/null.
        splitByChars(text, separators, pieces, 0);
    }
    // Cleared only after the pieces are cut, since the text may be held by one of the old pairs.
    if ((flags & kSplitAppend) == 0) out.clear();
    reserveMore(out, pieces.count());
    for (const String& piece : pieces) {
        StringPair pair;
        splitKeyValue(pair, piece.c_str(), assignment);
        if (!out.append(pair)) return;
    }
}

uint64_t matchListMask(const char* list, const char* items, char separator) {
    // A NUL separator would make splitString expect a double NUL and read past an ordinary text's
    // end.
    if (list == nullptr || *list == '\0' || items == nullptr || *items == '\0' || separator == '\0') return 0;
    GrowableArray<String> entries;
    GrowableArray<String> wanted;
    splitString(list, separator, entries, 0);
    splitString(items, separator, wanted, 0);
    uint64_t mask = 0;
    // Bits count the items left after empty ones are dropped: list "red,blue" and items
    // "Blue,,green,RED" set bits 0 and 2, giving 5.
    for (int32_t i = 0; i < wanted.count(); ++i) {
        const char* item = wanted[i].c_str();
        if (item == nullptr || *item == '\0') continue;
        for (const String& entry : entries) {
            if (entry.c_str() != nullptr && *entry.c_str() != '\0' && equalsIgnoringCase(entry.c_str(), item)) {
                // The one must be 64 bits wide for shifts of 32 and more. Items 0 and 64 share bit
                // 0, so a set bit may stand for either.
                mask |= uint64_t{1} << (i % 64);
                break;
            }
        }
    }
    return mask;
}

/*
 * Checks the splitting of texts at one character, at any of several and at given positions, the
 * forms that also record lengths, the cut into key and value, and the matching of list items to
 * the bits of a mask. Token lists are compared as text in which a null handle reads "(null)", so
 * that it differs from an allocated empty string. Several tests pass a filled list on to the next
 * call, because whether a call replaces, extends or leaves the list is part of what is checked.
 * The last test makes an allocation fail and expects the list to be unchanged.
 */
#include "support/strings/TextSplitting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ShownString.h"
#include "support/Memory.h"

namespace {

using ostra_test::shown;

std::vector<std::string> show(const GrowableArray<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(shown(s));
    return out;
}

// The reverse of show: the text "(null)" leaves the String unassigned and so a null handle. A
// failed ASSERT_TRUE returns from this helper only, and the calling test goes on.
void fill(GrowableArray<String>& list, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        String s;
        if (t != "(null)") s.assign(t.c_str());
        ASSERT_TRUE(list.append(s));
    }
}

std::vector<int32_t> show(const GrowableArray<int32_t>& list) {
    return std::vector<int32_t>(list.begin(), list.end());
}

TEST(TextSplitting, SplitTable) {
    enum Kind { kAtChar, kAtChars };
    struct Case {
        const char* name;
        Kind kind;
        std::string text;  // may hold NULs: a list of texts
        // splitString gets only the first character. For an empty string that is '\0', which makes
        // the text a list of texts, each ended by a NUL, with a second NUL closing the list.
        const char* separators;
        // kSplitKeepEmpty keeps empty tokens as null handles. kSplitAllocateEmpty turns null
        // handles into empty strings but brings back no dropped token by itself. It covers the
        // whole list, so together with kSplitAppend it also changes a null entry that was there
        // before.
        int32_t flags;
        std::vector<std::string> before;
        // The number of tokens this call added, not the length of the list: appending "a;b" to one
        // old entry gives 2, although the list then holds 3.
        int32_t added;
        std::vector<std::string> after;
    } cases[] = {
        {"empty tokens dropped", kAtChar, "a;;b", ";", 0, {}, 2, {"a", "b"}},
        {"empty tokens kept as null", kAtChar, "a;;b", ";", kSplitKeepEmpty, {}, 3, {"a", "(null)", "b"}},
        {"kept empty tokens allocated", kAtChar, "a;;b", ";", kSplitKeepEmpty | kSplitAllocateEmpty, {}, 3,
         {"a", "", "b"}},
        {"allocation flag alone keeps nothing", kAtChar, "a;;b", ";", kSplitAllocateEmpty, {}, 2, {"a", "b"}},
        {"trailing separator", kAtChar, "a;", ";", 0, {}, 1, {"a"}},
        {"trailing separator kept", kAtChar, "a;", ";", kSplitKeepEmpty, {}, 2, {"a", "(null)"}},
        {"leading separator kept", kAtChar, ";a", ";", kSplitKeepEmpty, {}, 2, {"(null)", "a"}},
        {"only a separator", kAtChar, ";", ";", kSplitKeepEmpty, {}, 2, {"(null)", "(null)"}},
        {"no separator", kAtChar, "abc", ";", 0, {}, 1, {"abc"}},
        {"spaces are kept", kAtChar, " a ; b ", ";", 0, {}, 2, {" a ", " b "}},
        {"replaces the list", kAtChar, "a;b", ";", 0, {"old"}, 2, {"a", "b"}},
        {"appends to the list", kAtChar, "a;b", ";", kSplitAppend, {"old"}, 2, {"old", "a", "b"}},
        {"allocation covers the whole list", kAtChar, "a", ";", kSplitAppend | kSplitKeepEmpty | kSplitAllocateEmpty,
         {"(null)", "x"}, 1, {"", "x", "a"}},
        {"empty text leaves the list", kAtChar, "", ";", 0, {"old"}, 0, {"old"}},
        {"list of texts", kAtChar, std::string("one\0two\0\0", 9), "", 0, {}, 2, {"one", "two"}},
        {"list of one text", kAtChar, std::string("one\0\0", 5), "", 0, {}, 1, {"one"}},
        {"any of several", kAtChars, "a,b;c", ",;", 0, {}, 3, {"a", "b", "c"}},
        {"any of several, empty kept", kAtChars, "a,;b", ",;", kSplitKeepEmpty, {}, 3, {"a", "(null)", "b"}},
        {"no separators leaves the list", kAtChars, "a,b", "", 0, {"old"}, 0, {"old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrowableArray<String> list;
        fill(list, c.before);
        // Two more NULs make sure that a list of texts is closed inside the buffer. The
        // std::string carries the inner NULs along, which a plain C string would lose.
        std::string owned = c.text + std::string(2, '\0');
        int32_t added = c.kind == kAtChar ? splitString(owned.c_str(), c.separators[0], list, c.flags)
                                          : splitByChars(owned.c_str(), c.separators, list, c.flags);
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(show(list), c.after);
    }
    GrowableArray<String> list;
    EXPECT_EQ(splitString(nullptr, ';', list, 0), 0);
    EXPECT_EQ(splitByChars(nullptr, ";", list, 0), 0);
    EXPECT_EQ(splitByChars("a;b", nullptr, list, 0), 0);
    EXPECT_EQ(list.count(), 0);
}

// The source text belongs to an entry of the list being written. The first call replaces that
// entry, so the text must be read before the old entries go. The second needs the entry to stay
// readable while the list grows.
TEST(TextSplitting, TheTextMayBeAStringOfTheOutput) {
    GrowableArray<String> list;
    ASSERT_TRUE(list.append(String("x;y;z")));
    EXPECT_EQ(splitString(list[0].c_str(), ';', list, 0), 3);
    EXPECT_EQ(show(list), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(splitString(list[1].c_str(), ';', list, kSplitAppend), 1);
    EXPECT_EQ(show(list), (std::vector<std::string>{"x", "y", "z", "y"}));
}

TEST(TextSplitting, Positions) {
    GrowableArray<int32_t> positions;
    // Returns the length of the text, not the number of hits: 6 here, with separators at 1, 3 and
    // 4.
    EXPECT_EQ(findCharPositions("a;b;;c", ';', positions), 6);
    EXPECT_EQ(show(positions), (std::vector<int32_t>{1, 3, 4}));

    // A list of texts: the NULs inside, and the start of the closing pair as the length.
    GrowableArray<int32_t> list;
    EXPECT_EQ(findCharPositions("ab\0c\0de\0\0", '\0', list), 7);
    EXPECT_EQ(show(list), (std::vector<int32_t>{2, 4}));

    GrowableArray<int32_t> inSet;
    EXPECT_EQ(findCharsInSet("a,b;c", ";,", inSet), 5);
    EXPECT_EQ(show(inSet), (std::vector<int32_t>{1, 3}));

    GrowableArray<int32_t> none;
    EXPECT_EQ(findCharPositions(nullptr, ';', none), 0);
    EXPECT_EQ(findCharPositions("", ';', none), 0);
    // An empty set gives 0 instead of the length 3, so the result is the same as for a text with
    // nothing in it.
    EXPECT_EQ(findCharsInSet("abc", "", none), 0);
    EXPECT_EQ(findCharsInSet("", ";", none), 0);
    EXPECT_EQ(none.count(), 0);
}

TEST(TextSplitting, SplitAtPositionsWithLengths) {
    GrowableArray<int32_t> positions;
    for (int32_t p : {1, 3, 99}) ASSERT_TRUE(positions.append(p));
    GrowableArray<String> out;
    GrowableArray<int32_t> lengths;
    // An old entry in the lengths: without kSplitAppend this list has to be cleared along with the
    // tokens, or the two would no longer match index by index.
    ASSERT_TRUE(lengths.append(7));
    // Only the first 6 bytes count; the position beyond them ends the last token there.
    EXPECT_EQ(splitAtPositions("abcdefgh", 6, out, &lengths, positions, 0), 3);
    EXPECT_EQ(show(out), (std::vector<std::string>{"a", "c", "ef"}));
    EXPECT_EQ(show(lengths), (std::vector<int32_t>{1, 1, 2}));

    // Three positions make four tokens. The position 99 is cut back to 6, which ends "ef" there
    // and leaves an empty token behind it. The call above dropped that token; kSplitKeepEmpty
    // keeps it as a null handle with length 0.
    EXPECT_EQ(splitAtPositions("abcdefgh", 6, out, &lengths, positions, kSplitAppend | kSplitKeepEmpty), 4);
    EXPECT_EQ(show(out), (std::vector<std::string>{"a", "c", "ef", "a", "c", "ef", "(null)"}));
    EXPECT_EQ(show(lengths), (std::vector<int32_t>{1, 1, 2, 1, 1, 2, 0}));

    GrowableArray<int32_t> noPositions;
    // The list of lengths is optional, and without positions the whole text is one token.
    EXPECT_EQ(splitAtPositions("whole", 5, out, nullptr, noPositions, 0), 1);
    EXPECT_EQ(show(out), (std::vector<std::string>{"whole"}));
}

TEST(TextSplitting, SplitWithLengths) {
    GrowableArray<TokenRecord> records;
    EXPECT_EQ(splitWithLengths("ab;;c", ';', records, kSplitKeepEmpty), 3);
    ASSERT_EQ(records.count(), 3);
    EXPECT_EQ(shown(records[0].token), "ab");
    EXPECT_EQ(records[0].length, 2);
    EXPECT_EQ(shown(records[1].token), "(null)");
    EXPECT_EQ(records[1].length, 0);
    EXPECT_EQ(records[2].length, 1);

    // The second record has been null since the first call. kSplitAppend keeps it in the list and
    // kSplitAllocateEmpty then fills it.
    EXPECT_EQ(splitWithLengths("xyz", ';', records, kSplitAppend | kSplitKeepEmpty | kSplitAllocateEmpty), 1);
    ASSERT_EQ(records.count(), 4);
    EXPECT_EQ(shown(records[1].token), "");  // the whole list
    EXPECT_EQ(shown(records[3].token), "xyz");

    // A null text gives 0 but still empties the records when kSplitAppend is not set. splitString,
    // by contrast, leaves its list alone for an empty text.
    EXPECT_EQ(splitWithLengths(nullptr, ';', records, 0), 0);
    EXPECT_EQ(records.count(), 0);
}

// The cut is at the first assignment character, so "a=b=c" gives the value "b=c". An empty key
// becomes a null handle, but an empty value behind the character is an allocated empty string.
// That is how "x=" differs from "x", whose value is null. Blanks are kept, and '\0' as the
// assignment character gives two null handles.
TEST(TextSplitting, KeyValue) {
    struct Case {
        const char* text;
        char assignment;
        const char* key;    // "(null)" for a null handle
        const char* value;
    } cases[] = {
        {"=x", '=', "(null)", "x"},
        {"x=", '=', "x", ""},
        {"x", '=', "x", "(null)"},
        {"a=b=c", '=', "a", "b=c"},
        {" k = v ", '=', " k ", " v "},
        {"=", '=', "(null)", ""},
        {"", '=', "(null)", "(null)"},
        {nullptr, '=', "(null)", "(null)"},
        {"a=b", '\0', "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        StringPair pair;
        // Both halves start filled, so the rows that expect null also show that old content is
        // cleared, even for a null text.
        pair.first.assign("stale");
        pair.second.assign("stale");
        StringPair& result = splitKeyValue(pair, c.text, c.assignment);
        EXPECT_EQ(&result, &pair);
        EXPECT_EQ(shown(pair.first), c.key);
        EXPECT_EQ(shown(pair.second), c.value);
    }
    StringPair self;
    self.first.assign("k=v");
    // The text is the storage of the first half, so the value has to be taken from it before the
    // key is written there.
    splitKeyValue(self, self.first.c_str(), '=');
    EXPECT_EQ(shown(self.first), "k");
    EXPECT_EQ(shown(self.second), "v");
}

TEST(TextSplitting, KeyValueList) {
    GrowableArray<StringPair> pairs;
    // The text has five pieces, and the empty one between the two semicolons is dropped, which
    // leaves four pairs.
    splitKeyValueList("a=1;b;=c;;d=", pairs, ";", '=', 0);
    ASSERT_EQ(pairs.count(), 4);
    std::vector<std::string> seen;
    for (const StringPair& p : pairs) seen.push_back(shown(p.first) + "|" + shown(p.second));
    EXPECT_EQ(seen, (std::vector<std::string>{"a|1", "b|(null)", "(null)|c", "d|"}));

    splitKeyValueList("x=1,y=2", pairs, nullptr, '=', kSplitAppend);  // no separators: one piece
    ASSERT_EQ(pairs.count(), 5);
    EXPECT_EQ(shown(pairs[4].first), "x");
    // With no separators the comma is ordinary text, and the piece is cut at its first assignment
    // character only.
    EXPECT_EQ(shown(pairs[4].second), "1,y=2");

    splitKeyValueList("", pairs, ";", '=', 0);  // nothing, not even clearing
    EXPECT_EQ(pairs.count(), 5);
    splitKeyValueList("k=v", pairs, ";", '=', 0);
    ASSERT_EQ(pairs.count(), 1);
    EXPECT_EQ(shown(pairs[0].second), "v");
}

// An item's place among the non-empty pieces of items is its bit number, and the mask collects the
// bits of the items that the list names, ignoring case. "prepend;KEEPCURRENT" names items 2 and 0,
// so the mask is 4 + 1 = 5.
TEST(TextSplitting, ListMask) {
    std::string many;
    // Exactly 64 items, one for each bit of the mask. Each ends with the separator, so a row can
    // add a 65th by appending its name.
    for (int i = 0; i < 64; ++i) many += "item" + std::to_string(i) + ";";
    struct Case {
        const char* list;
        std::string items;
        char separator;
        uint64_t mask;
    } cases[] = {
        {"KeepCurrent;Append;Prepend", "KeepCurrent;Append;Prepend", ';', 7},
        {"Append", "KeepCurrent;Append;Prepend", ';', 2},
        {"prepend;KEEPCURRENT", "KeepCurrent;Append;Prepend", ';', 5},
        {"b", "a;;b", ';', 2},  // empty pieces take no index
        {"ElevateUser", "elevateuser", ';', 1},
        {"a;b", "a b", ';', 0},
        {"a", many + "a", ';', 1},  // the 65th item reuses bit 0
        {"item63", many, ';', uint64_t{1} << 63},
        {"", "a", ';', 0},
        {nullptr, "a", ';', 0},
        {"a", "", ';', 0},
        {"a", "a", '\0', 0},
    };
    for (const Case& c : cases) {
        // The long item list has 438 characters, so the trace shows only its start.
        SCOPED_TRACE(std::string(c.list ? c.list : "(null)") + " / " + c.items.substr(0, 40));
        EXPECT_EQ(matchListMask(c.list, c.items.c_str(), c.separator), c.mask);
    }
    EXPECT_EQ(matchListMask("a", nullptr, ';'), 0u);
}

TEST(TextSplitting, ExhaustedMemoryStopsTheSplitWithoutHarm) {
    GrowableArray<String> list;
    fill(list, {"old"});
    {
        ScopedAllocationFailure failure(1);  // the position list
        // The call has no kSplitAppend and would normally replace the list. The allocation fails
        // before the list is cleared, so 0 is returned and the old entry survives.
        EXPECT_EQ(splitString("a;b;c", ';', list, 0), 0);
    }
    EXPECT_EQ(show(list), (std::vector<std::string>{"old"}));
}

}  // namespace

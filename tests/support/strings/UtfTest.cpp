/*
 * Checks the conversion between UTF-8 and UTF-16, in which a byte that belongs to no valid
 * sequence becomes a reserved code point and later turns back into the same byte. toWide and
 * toUtf8 run each conversion twice, once to count and once into a buffer of just that size, and
 * the table and the random test go through them. For random bytes the expected units come from
 * decodeByTheRules, a separate and simpler decoder. Further tests cover null texts, short buffers,
 * sequence lengths and a character cut off at the end. Capacities include the terminator, returned
 * lengths do not.
 */
#include "support/strings/Utf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using U16 = std::u16string;

// The whole conversion through the counting call and an exactly sized buffer, checking that
// both agree and that nothing past the terminator is touched.
U16 toWide(const std::string& bytes) {
    int32_t counted = utf8ToWide(bytes.c_str(), nullptr, 0);
    // One element is for the terminator and one is a guard behind it. The capacity passed below
    // leaves the guard out, so a changed guard means a write past the end.
    std::vector<char16_t> buffer(static_cast<size_t>(counted) + 2, u'#');
    int32_t written = utf8ToWide(bytes.c_str(), buffer.data(), counted + 1);
    EXPECT_EQ(written, counted);
    EXPECT_EQ(buffer[static_cast<size_t>(counted)], 0);
    EXPECT_EQ(buffer[static_cast<size_t>(counted) + 1], u'#');
    return U16(buffer.data(), static_cast<size_t>(written));
}

std::string toUtf8(const U16& units) {
    int32_t counted = wideToUtf8(units.c_str(), nullptr, 0);
    std::vector<char> buffer(static_cast<size_t>(counted) + 2, '#');
    int32_t written = wideToUtf8(units.c_str(), buffer.data(), counted + 1);
    EXPECT_EQ(written, counted);
    EXPECT_EQ(buffer[static_cast<size_t>(counted)], '\0');
    EXPECT_EQ(buffer[static_cast<size_t>(counted) + 1], '#');
    return std::string(buffer.data(), static_cast<size_t>(written));
}

// Each byte as its reserved code point.
U16 escaped(const std::string& bytes) {
    U16 units;
    for (unsigned char b : bytes) {
        units.push_back(kEscapeHighSurrogate);
        // Byte 0xE9 becomes 0xDBC0 0xDCE9, the surrogate pair of code point 0x1000E9. The 256
        // reserved code points therefore run from 0x100000 to 0x1000FF, with the byte in the
        // lowest eight bits.
        units.push_back(static_cast<char16_t>(kEscapeLowSurrogateBase + b));
    }
    return units;
}

// Comparing hex text makes a failed check readable when the bytes are not printable.
std::string hex(const std::string& bytes) {
    std::string out;
    // Holds two digits, a blank and the terminator. The loop reads unsigned char, because a
    // negative char would be widened and print as eight digits.
    char part[4];
    for (unsigned char b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        out += part;
    }
    return out;
}

std::string hex(const U16& units) {
    std::string out;
    char part[6];
    for (char16_t u : units) {
        std::snprintf(part, sizeof part, "%04X ", static_cast<unsigned>(u));
        out += part;
    }
    return out;
}

struct ConversionCase {
    const char* name;
    std::string utf8;
    U16 wide;
    // From UTF-8: utf8 converts to wide and back to utf8. Otherwise only wide converts to utf8.
    bool fromUtf8;
};

// Rows marked false cannot run both ways. A surrogate without a partner is written in three-byte
// form, 0xDC00 as ED B0 80, but read back those bytes are invalid and give three escapes. Likewise
// the reserved pair for 0x41 is written as a plain A, which reads back as A. Literals such as
// "\xE2" "A" are in two parts because A is a hexadecimal digit and would be taken into the escape.
std::vector<ConversionCase> conversionCases() {
    return {
        {"ascii", "abc", u"abc", true},
        {"empty", "", u"", true},
        {"two-byte e acute", "\xC3\xA9", U16{0x00E9}, true},
        {"three-byte euro", "\xE2\x82\xAC", U16{0x20AC}, true},
        {"four-byte emoji", "\xF0\x9F\x98\x80", U16{0xD83D, 0xDE00}, true},
        {"lone invalid byte", "\xE9", U16{0xDBC0, 0xDCE9}, true},
        {"overlong pair", "\xC0\xAF", escaped("\xC0\xAF"), true},
        {"sequence cut by terminator", "\xE2\x82", escaped("\xE2\x82"), true},
        {"sequence cut by ascii", "\xE2" "A", escaped("\xE2") + u"A", true},
        {"encoded reserved code point", "\xF4\x80\x81\x81", escaped("\xF4\x80\x81\x81"), true},
        {"reserved pair is its byte", "A", U16{0xDBC0, 0xDC41}, false},
        {"reserved pair of byte FF", "\xFF", U16{0xDBC0, 0xDCFF}, false},
        {"lone low surrogate", "\xED\xB0\x80", U16{0xDC00}, false},
        {"two lone low surrogates", "\xED\xB0\x80\xED\xB0\x80", U16{0xDC00, 0xDC00}, false},
        {"lone high surrogate before ascii", "\xED\xA0\xBD" "A", U16{0xD83D, 0x41}, false},
        {"high surrogate at the end", "\xED\xAF\x80", U16{0xDBC0}, false},
        // The reserved escape of byte 0 would end the text early: it stays a code point.
        {"reserved pair of byte 0", "\xF4\x80\x80\x80", U16{0xDBC0, 0xDC00}, false},

        // Encoded surrogates are invalid bytes; as units they would pair up and come back as
        // one four-byte sequence.
        {"encoded high surrogate", "\xED\xA0\x80", escaped("\xED\xA0\x80"), true},
        {"encoded low surrogate", "\xED\xBF\xBF", escaped("\xED\xBF\xBF"), true},
        {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80", escaped("\xED\xA0\xBD\xED\xB8\x80"), true},
        {"last before surrogates", "\xED\x9F\xBF", U16{0xD7FF}, true},
        {"first after surrogates", "\xEE\x80\x80", U16{0xE000}, true},

        {"last one-byte", "\x7F", U16{0x7F}, true},
        {"first two-byte", "\xC2\x80", U16{0x80}, true},
        {"last two-byte", "\xDF\xBF", U16{0x7FF}, true},
        {"overlong three-byte", "\xE0\x9F\xBF", escaped("\xE0\x9F\xBF"), true},
        {"first three-byte", "\xE0\xA0\x80", U16{0x800}, true},
        {"last three-byte", "\xEF\xBF\xBF", U16{0xFFFF}, true},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", escaped("\xF0\x8F\xBF\xBF"), true},
        {"first four-byte", "\xF0\x90\x80\x80", U16{0xD800, 0xDC00}, true},
        {"last before reserved", "\xF3\xBF\xBF\xBF", U16{0xDBBF, 0xDFFF}, true},
        {"first reserved", "\xF4\x80\x80\x80", escaped("\xF4\x80\x80\x80"), true},
        {"last reserved", "\xF4\x80\x83\xBF", escaped("\xF4\x80\x83\xBF"), true},
        {"first after reserved", "\xF4\x80\x84\x80", U16{0xDBC0, 0xDD00}, true},
        {"last code point", "\xF4\x8F\xBF\xBF", U16{0xDBFF, 0xDFFF}, true},
        {"above last code point", "\xF4\x90\x80\x80", escaped("\xF4\x90\x80\x80"), true},
        {"five-byte form", "\xF8\x88\x80\x80\x80", escaped("\xF8\x88\x80\x80\x80"), true},
        {"lone continuation", "\x80", escaped("\x80"), true},
        {"byte FF", "\xFF", escaped("\xFF"), true},
        {"mixed", "a\xC3\xA9\xE9z\xF0\x9F\x98\x80", U16{'a', 0xE9, 0xDBC0, 0xDCE9, 'z', 0xD83D, 0xDE00}, true},
        {"long ascii around a character", "0123456789abcdef\xC3\xA9" "0123456789ABCDEF",
         u"0123456789abcdef\u00E90123456789ABCDEF", true},
    };
}

TEST(Utf, ConversionTable) {
    for (const ConversionCase& c : conversionCases()) {
        SCOPED_TRACE(c.name);
        if (c.fromUtf8) {
            EXPECT_EQ(hex(toWide(c.utf8)), hex(c.wide));
        }
        EXPECT_EQ(hex(toUtf8(c.wide)), hex(c.utf8));
    }
}

TEST(Utf, NullTextReadsAsEmpty) {
    char16_t wide[2] = {u'#', u'#'};
    EXPECT_EQ(utf8ToWide(nullptr, nullptr, 0), 0);
    // Nothing is converted, but a buffer with room still gets its terminator.
    EXPECT_EQ(utf8ToWide(nullptr, wide, 2), 0);
    EXPECT_EQ(wide[0], 0);
    char narrow[2] = {'#', '#'};
    EXPECT_EQ(wideToUtf8(nullptr, nullptr, 0), 0);
    EXPECT_EQ(wideToUtf8(nullptr, narrow, 2), 0);
    EXPECT_EQ(narrow[0], '\0');
}

TEST(Utf, SequenceLength) {
    struct Case {
        const char* bytes;
        // 0 means that no complete sequence starts here: null or empty text, a stray continuation
        // byte, a lead byte of a longer form, or too few continuation bytes. The value is not
        // checked, so the encoded surrogate ED A0 80 has length 3 and F7 BF BF BF has length 4,
        // although it stands for 0x1FFFFF, above the last code point.
        int32_t length;
    } cases[] = {
        {nullptr, 0},
        {"", 0},
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xC3", 0},
        {"\xC3" "A", 0},
        {"\xA9", 0},
        {"\xF8\x88\x80\x80\x80", 0},
        {"\xFF", 0},
        {"\xC0\xAF", 2},  // bit patterns only: an overlong form has its length
        {"\xE2\x82\xAC", 3},
        {"\xE2\x82", 0},
        {"\xED\xA0\x80", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF0\x9F\x98", 0},
        {"\xF7\xBF\xBF\xBF", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes != nullptr ? hex(c.bytes) : "null");
        EXPECT_EQ(utf8SequenceLength(c.bytes), c.length);
    }
}

TEST(Utf, ACharacterCutShortAtTheEndGoes) {
    struct Case {
        const char* text;
        const char* kept;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"ab\xC3\xA9", "ab\xC3\xA9"},
        {"ab\xC3", "ab"},
        {"ab\xE2\x82", "ab"},
        {"ab\xF0\x9F\x98", "ab"},
        {"ab\xF0\x9F\x98\x80", "ab\xF0\x9F\x98\x80"},
        // A stray continuation byte is no cut: it stays for the reader to judge. A lead byte
        // that ends the text is one, whatever came before it.
        {"ab\xA9", "ab\xA9"},
        {"\xE9", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.text));
        std::string text(c.text);
        dropCutUtf8Character(&text[0]);
        // The text is shortened in place while the std::string keeps its size, so the comparison
        // goes through c_str to stop at the new terminator.
        EXPECT_EQ(std::string(text.c_str()), c.kept);
    }
    dropCutUtf8Character(nullptr);
}

// A text made of segments that a conversion writes whole or not at all.
struct Segment {
    std::string utf8;
    U16 wide;
};

std::vector<Segment> capacitySegments() {
    std::vector<Segment> segments;
    // Long enough ASCII runs that whole words are taken at a time.
    for (char c : std::string("abcdefghijklmnopqrstu")) segments.push_back({std::string(1, c), U16(1, c)});
    segments.push_back({"\xC3\xA9", U16{0xE9}});
    segments.push_back({"\xE2\x82\xAC", U16{0x20AC}});
    segments.push_back({"\xF0\x9F\x98\x80", U16{0xD83D, 0xDE00}});
    // One byte on the UTF-8 side but two units on the wide side, and a short buffer must not
    // separate the two.
    segments.push_back({"\xE9", escaped("\xE9")});
    for (char c : std::string("0123456789")) segments.push_back({std::string(1, c), U16(1, c)});
    // An encoded surrogate: each of its bytes is escaped on its own.
    for (char b : std::string("\xED\xA0\x80")) segments.push_back({std::string(1, b), escaped(std::string(1, b))});
    segments.push_back({"x", u"x"});
    return segments;
}

TEST(Utf, BufferConversionStopsBeforeTheSegmentThatDoesNotFit) {
    std::string utf8;
    U16 wide;
    // The lengths at which a shortened result may end. 0 is among them for a buffer that has room
    // for the terminator only.
    std::vector<size_t> wideCuts{0}, utf8Cuts{0};
    for (const Segment& segment : capacitySegments()) {
        utf8 += segment.utf8;
        wide += segment.wide;
        wideCuts.push_back(wide.size());
        utf8Cuts.push_back(utf8.size());
    }
    auto longestCutWithin = [](const std::vector<size_t>& cuts, int32_t room) {
        size_t best = 0;
        for (size_t cut : cuts) {
            // The cuts are in rising order, so the last one that fits is the longest.
            if (static_cast<int64_t>(cut) <= room) best = cut;
        }
        return best;
    };
    // The wide text has 44 units and the UTF-8 text 45 bytes, so the last capacity, 46, just holds
    // all the bytes and a terminator. If a new segment made the byte count exceed the unit count
    // by more, the bound would have to grow for the full UTF-8 text to be reached.
    for (int32_t capacity = 1; capacity <= static_cast<int32_t>(wide.size()) + 2; ++capacity) {
        SCOPED_TRACE("capacity " + std::to_string(capacity));
        std::vector<char16_t> wideBuffer(static_cast<size_t>(capacity) + 1, u'#');
        // One place goes to the terminator. A capacity of 25 leaves 24 units, but 23 come before
        // the emoji and it needs two more, so the result must stop at 23 and not write half a
        // pair.
        size_t wideExpected = longestCutWithin(wideCuts, capacity - 1);
        EXPECT_EQ(utf8ToWide(utf8.c_str(), wideBuffer.data(), capacity), static_cast<int32_t>(wideExpected));
        // Building the string from the pointer alone reads up to the terminator, so this also
        // checks where it was put.
        EXPECT_EQ(U16(wideBuffer.data()), wide.substr(0, wideExpected));
        EXPECT_EQ(wideBuffer[static_cast<size_t>(capacity)], u'#');

        std::vector<char> utf8Buffer(static_cast<size_t>(capacity) + 1, '#');
        size_t utf8Expected = longestCutWithin(utf8Cuts, capacity - 1);
        EXPECT_EQ(wideToUtf8(wide.c_str(), utf8Buffer.data(), capacity), static_cast<int32_t>(utf8Expected));
        EXPECT_EQ(std::string(utf8Buffer.data()), utf8.substr(0, utf8Expected));
        EXPECT_EQ(utf8Buffer[static_cast<size_t>(capacity)], '#');
    }
}

TEST(Utf, CapacityEdges) {
    char16_t wide[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(utf8ToWide("abc", wide, 3), 2);
    EXPECT_EQ(U16(wide), u"ab");
    EXPECT_EQ(wide[3], u'#');
    EXPECT_EQ(utf8ToWide("abc", nullptr, 3), 3);
    EXPECT_EQ(utf8ToWide("abc", nullptr, -5), 3);  // no buffer: the capacity is ignored

    // The first conversion stored a letter here, so the mark is set again to show whether the next
    // calls write.
    wide[0] = u'#';
    // With a capacity of 0 or less there is no room even for the terminator, so the buffer stays
    // untouched. A capacity of 1 gives just the terminator.
    EXPECT_EQ(utf8ToWide("abc", wide, 0), 0);
    EXPECT_EQ(utf8ToWide("abc", wide, -1), 0);
    EXPECT_EQ(wide[0], u'#');
    EXPECT_EQ(utf8ToWide("abc", wide, 1), 0);
    EXPECT_EQ(wide[0], 0);

    char narrow[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(wideToUtf8(u"abc", narrow, 0), 0);
    // Subtracting 1 from this value for the terminator would overflow, so the capacity has to be
    // checked before it is reduced.
    EXPECT_EQ(wideToUtf8(u"abc", narrow, INT32_MIN), 0);
    EXPECT_EQ(narrow[0], '#');
    EXPECT_EQ(wideToUtf8(u"abc", narrow, 1), 0);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_EQ(wideToUtf8(u"abc", nullptr, 1), 3);
}

// Random byte strings built from the kinds of bytes that take different paths: ASCII runs,
// stray high bytes, valid sequences of every length, encoded surrogates and reserved code
// points, and sequences cut short.
std::string randomBytes(std::mt19937& random) {
    auto pick = [&](uint32_t low, uint32_t high) {
        return std::uniform_int_distribution<uint32_t>(low, high)(random);
    };
    // Applies the bit layout without checking the code point, so it also writes surrogates and
    // reserved code points as if they were valid. 0x20AC gives E2 82 AC.
    auto encode = [](char32_t c) {
        std::string s;
        if (c < 0x80) {
            s += static_cast<char>(c);
        } else if (c < 0x800) {
            s += static_cast<char>(0xC0 | (c >> 6));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += static_cast<char>(0xE0 | (c >> 12));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (c >> 18));
            s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (c & 0x3F));
        }
        return s;
    };
    std::string s;
    uint32_t tokens = pick(0, 24);
    for (uint32_t t = 0; t < tokens; ++t) {
        switch (pick(0, 7)) {
        case 0:
            for (uint32_t n = pick(1, 20); n > 0; --n) s += static_cast<char>(pick(1, 0x7F));
            break;
        case 1:
            s += static_cast<char>(pick(0x80, 0xFF));
            break;
        case 2:
            s += encode(pick(0x80, 0xFFFF));
            break;
        case 3:
            s += encode(pick(0x10000, 0x10FFFF));
            break;
        case 4:
            s += encode(pick(0xD800, 0xDFFF));
            break;
        case 5:
            s += encode(pick(0x100000, 0x1000FF));
            break;
        case 6: {
            std::string whole = encode(pick(0x80, 0x10FFFF));
            // Keeps at least one byte and drops at least one. Code points from 0x80 up take two
            // bytes or more, so the upper bound is never below 1.
            s += whole.substr(0, pick(1, static_cast<uint32_t>(whole.size()) - 1));
            break;
        }
        default:
            s += static_cast<char>(pick(1, 0xFF));
            break;
        }
    }
    return s;
}

// The decoding rules applied literally, one whole sequence at a time: an invalid sequence is
// every byte read before it broke or was rejected. The converter escapes such bytes one at a time
// instead, which must come to the same units.
U16 decodeByTheRules(const std::string& bytes) {
    U16 out;
    size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        // Counts the leading one bits of the lead byte: 0xE2 is 1110 0010 and gives 3, a stray
        // continuation byte gives 1 and 0xFF gives 8.
        size_t length = 0;
        while (length < 8 && (lead & (0x80u >> length)) != 0) ++length;
        // Masks off the length bits: for 0xE2 the mask is 0xFF >> 4 = 0x0F, which leaves 2. The
        // value has 64 bits because a lead byte of 0xFF may be followed by seven continuation
        // bytes of six bits each.
        uint64_t c = lead & (0xFFu >> (length + 1));
        size_t read = 1;
        while (read < length && i + read < bytes.size() && (bytes[i + read] & 0xC0) == 0x80) {
            c = (c << 6) | (bytes[i + read] & 0x3F);
            ++read;
        }
        // A length of 1 is a continuation byte without a lead, and forms of five bytes or more are
        // not accepted. Fewer bytes read than announced means that the text ended or another kind
        // of byte came first.
        bool valid = length >= 2 && length <= 4 && read == length;
        if (valid) {
            // The smallest code point that needs each length, indexed by that length. A smaller
            // value is an overlong form: C0 AF decodes to 0x2F, which is below 0x80.
            const uint64_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            // Reserved code points are refused as well, because they are written back as single
            // bytes. If F4 80 81 81 were taken as 0x100041, it would return as the one byte 0x41.
            valid = c >= smallest[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
                    !(c >= 0x100000 && c <= 0x1000FF);
        }
        if (!valid) {
            out += escaped(bytes.substr(i, read));
        } else if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // For 0x1F600 the remainder is 0xF600. Its upper bits give 0x3D and so 0xD83D, and its
            // lower ten bits give 0x200 and so 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        // At least the lead byte has been read, so the loop moves on. A byte that broke a sequence
        // was not counted and is decoded afresh: after E2, an A is still read as A.
        i += read;
    }
    return out;
}

TEST(Utf, RandomBytesSurviveTheRoundTrip) {
    // The fixed seed repeats the same strings on each run with the same standard library, so the
    // index in a failure message can be used to find the string again.
    std::mt19937 random(20240611);
    for (int i = 0; i < 4000; ++i) {
        std::string bytes = randomBytes(random);
        U16 wide = toWide(bytes);
        U16 expected = decodeByTheRules(bytes);
        ASSERT_TRUE(wide == expected) << "string " << i << ": " << hex(wide) << "!= " << hex(expected);
        std::string back = toUtf8(wide);
        ASSERT_TRUE(back == bytes) << "string " << i << ": " << hex(back) << "!= " << hex(bytes);
        // Nothing unpaired comes out, so the way back is exact as well.
        U16 again = toWide(back);
        ASSERT_TRUE(again == wide) << "string " << i << ": " << hex(again) << "!= " << hex(wide);
    }
}

}  // namespace

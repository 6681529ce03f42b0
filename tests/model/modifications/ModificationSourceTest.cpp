/*
 * Runs small text files through ModificationSource and compares either the anchor and insert
 * blocks it delivers or the fault it names. Each table row is written to the same path under a
 * scoped root, opened and read; the result of read() then decides whether the fault or the pairs
 * are checked. Blocks are flattened to one string each, so a pair becomes two neighbouring entries
 * in the expected list. A null file handle is tested separately at the end.
 */
#include "model/modifications/ModificationSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "support/tutils/files/Paths.h"

namespace {

using ostra_test::ScopedMachineRoot;

// A block as one text: its count, then its lines, each behind a "|".
std::string shown(const StringList& block) {
    // The heading comes from count() and the lines from present(), so a block whose two numbers
    // differ would show up as a mismatch such as "3|a|b".
    std::string text = std::to_string(block.count());
    for (int32_t i = 0; i < block.present(); ++i) text += "|" + block.line(i);
    return text;
}

// Every source is read from a file, as the modifications read it; a reader that fails gives its
// fault instead of the pairs.
TEST(ModificationSource, ReadsPairsUpToWhereNoCountStandsAndRefusesAnyCutOrOversizedPart) {
    // These two lengths sit on either side of the line limit: 1023 bytes are accepted, 1024
    // refused.
    const std::string line1023(1023, 'a');
    const std::string line1024(1024, 'a');
    // The blank after the count belongs to the measured text. " line " plus the 121 characters
    // left by substr(6) makes exactly 127 and passes; one blank plus all 127 makes 128 and fails.
    const std::string comment127(127, 'c');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> pairs;  // anchors, inserts, anchors, ...
        const char* fault;               // null: valid
    } cases[] = {
        {"one pair", "1\n[Section]\n1\nkey=1\n", {"1|[Section]", "1|key=1"}, nullptr},
        {"CR LF lines, the CR of a lone one kept", "1\r\na\r\r\n1\r\nb\r\n", {"1|a\r", "1|b"}, nullptr},
        {"blank lines and white space before the counts, a sign",
         "\n \t\n  +1\n a\n\n\n\t1\nb \n",
         {"1| a", "1|b "},
         nullptr},
        {"a count line's comment", "2 lines follow\na\nb\n1 line " + comment127.substr(6) + "\nc\n",
         {"2|a|b", "1|c"}, nullptr},
        {"counts of 0, a last line without its end", "0\n0\n1\nx\n1\ny", {"0", "0", "1|x", "1|y"}, nullptr},
        {"empty anchor and insert lines", "2\n\n\n1\n\n", {"2||", "1|"}, nullptr},
        {"text that is no count ends the pairs", "1\na\n1\nb\nend of the pairs\n1\nc\n", {"1|a", "1|b"}, nullptr},
        {"a line of 1023 bytes", "1\n" + line1023 + "\n0\n", {"1|" + line1023, "0"}, nullptr},
        {"nothing", "", {}, "it holds no pair"},
        {"only text", "[Section]\nkey=1\n", {}, "it holds no pair"},
        {"cut inside its inserts", "1\na\n3\nb\nc\n", {}, "a pair is cut off"},
        {"cut inside its anchors", "3\na\n", {}, "a pair is cut off"},
        {"no second count", "1\na\n", {}, "a pair is cut off"},
        {"text where the second count stands", "1\na\nb\n", {}, "a pair is cut off"},
        {"a second pair cut off", "1\na\n1\nb\n2\nc\n", {}, "a pair is cut off"},
        {"a count of 2000000000", "2000000000\na\nb\n", {}, "a pair is cut off"},
        {"a negative count", "1\na\n-1\n", {}, "a count is negative"},
        {"a count beyond 32 bits", "1\na\n99999999999\n", {}, "a count is too large"},
        {"a line of 1024 bytes", "1\n" + line1024 + "\n0\n", {}, "a line is longer than 1023 bytes"},
        {"a comment of 128 characters", "1 " + comment127 + "\na\n0\n", {},
         "the text after a count is longer than 127 characters"},
    };
    ScopedMachineRoot root;
    const std::string path = root.path() + "/source.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ostra_test::writeNativeFile(path, c.text);
        // Binary mode hands the CR bytes to the reader unchanged, so the CR LF case tests the
        // reader and not the C library. A new object per case keeps pairs and faults from carrying
        // over.
        ModificationSource source(fopenUtf8(path.c_str(), "rb"));
        const bool valid = source.read();
        EXPECT_EQ(valid, c.fault == nullptr);
        if (!valid) {
            EXPECT_STREQ(source.fault(), c.fault);
            // The pairs are not looked at after a failed read; the fault is the whole expected
            // result.
            continue;
        }
        std::vector<std::string> pairs;
        for (int32_t p = 0; p < source.pairCount(); ++p) {
            pairs.push_back(shown(source.anchors(p)));
            pairs.push_back(shown(source.inserts(p)));
        }
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_STREQ(source.fault(), "");
    }
    // A null handle is what fopen returns for a file it cannot open, so the caller need not test
    // it before constructing the source.
    ModificationSource missing(nullptr);
    EXPECT_FALSE(missing.read());
    EXPECT_STREQ(missing.fault(), "it cannot be opened");
}

}  // namespace

/*
 * Tests the override block that sits inside the program itself: first its form in the file on
 * disk, then what option parsing does with its contents in memory. In the fixture's tests the
 * packer produces a whole block, fill copies it over the program's own, and run parses a command
 * line against it. Each run gives back the option record, the log lines and the error chain, which
 * the tests compare as text. The block is shared by the whole process, so it must be put back
 * after every test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "OverrideBlocks.h"
#include "common/ScopedMachineRoot.h"
#include "host/Module.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/CommandLineOverride.h"

namespace {

using launcher_test::chainRecords;
using launcher_test::LineConsole;
using launcher_test::OverrideBlockPacker;
using launcher_test::parseInto;
using launcher_test::RawBlock;

// The search goes on one byte after each hit, so overlapping hits count too: "aa" in "aaa" gives 0
// and 1.
std::vector<size_t> positionsOf(const std::string& haystack, const std::string& needle) {
    std::vector<size_t> at;
    for (size_t p = haystack.find(needle); p != std::string::npos; p = haystack.find(needle, p + 1)) at.push_back(p);
    return at;
}

// Packaging finds the block by its text and its end by the other: each must be in the file once,
// the end right behind the block.
TEST(StaticOverrideBlock, EachMarkerIsInTheProgramOnceWithTheEndRightBehindTheBlock) {
    std::string path;
    ASSERT_TRUE(host::modulePath(path).ok());
    auto image = ostra_test::readNativeFile(path);
    ASSERT_TRUE(image.has_value());
    std::vector<size_t> blocks = positionsOf(*image, launcher_test::blockMarker());
    std::vector<size_t> ends = positionsOf(*image, launcher_test::endMarker());
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    // The block starts with its own marker text, so the marker's position is the block's start,
    // and the end marker must follow exactly one block size later.
    EXPECT_EQ(ends[0], blocks[0] + size_t(CommandLineOverride::kBlockSize));
    // As built: the text, then zeros to the block's end.
    std::string marker = launcher_test::blockMarker();
    EXPECT_EQ(image->substr(blocks[0], size_t(CommandLineOverride::kBlockSize)),
              marker + std::string(size_t(CommandLineOverride::kBlockSize) - marker.size(), '\0'));
    EXPECT_FALSE(CommandLineOverride::hasStaticOverrides());
}

// The program's own block, filled as packaging fills it and put back as built afterwards.
class StaticOverrideBlockTest : public ::testing::Test {
protected:
    // The saved copy is taken before a test can call fill, so TearDown restores what the test
    // found. Without that, hasStaticOverrides and the test of the block as built would depend on
    // the order of the tests.
    void SetUp() override {
        std::memcpy(original_, CommandLineOverride::staticBlockForTests(), sizeof original_);
    }
    void TearDown() override {
        std::memcpy(CommandLineOverride::staticBlockForTests(), original_, sizeof original_);
    }

    // Only a block of the full size is copied. The empty string the packer gives after a failure
    // is stopped here, and the program's block stays as it was.
    void fill(const std::string& block) {
        ASSERT_EQ(block.size(), sizeof original_);
        std::memcpy(CommandLineOverride::staticBlockForTests(), block.data(), block.size());
    }

    // The lines and errors are copies, because the console and the error chain end with the run
    // that filled them.
    struct Run {
        CommandLineArguments record;
        std::vector<std::string> lines;
        std::vector<std::string> error;
    };
    // Parses with a fresh list and record each time, so cases in a loop do not affect each other.
    // The debug level is set in the record before parsing, since it decides how much initArguments
    // logs on the way.
    Run run(const std::vector<std::string>& words, int32_t debug) {
        ParamList list;
        parseInto(list, words);
        Run result;
        result.record.debug = debug;
        LineConsole console;
        ScopedErrorChain error;
        result.record.initArguments(error.out(), list, console);
        result.lines = console.lines();
        result.error = chainRecords(error.get());
        return result;
    }

    OverrideBlockPacker packer;

private:
    char original_[CommandLineOverride::kBlockSize];
};

// Even at debug 2, where overrides would be logged, the log ends with the argument lines.
TEST_F(StaticOverrideBlockTest, TheBlockAsBuiltIsNeitherReadNorLogged) {
    Run r = run({"-gui=1"}, 2);
    EXPECT_EQ(r.record.gui, 1);
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Parsing command line arguments",
                                                 "Installation command line arguments (1):", "  [ARG 00] -gui=1"}));
}

TEST_F(StaticOverrideBlockTest, AnImplicationWinsOverTheCommandLine) {
    // The first rule has no conditions and holds for every command line; the second needs -auto.
    // With -auto the count is therefore 1 + 3 = 4, otherwise 1. The unknown noSuchOption is
    // counted and logged but causes no error.
    fill(packer.fromRules(R"([{"implications": ["gui=0"]},
                              {"conditions": ["auto"], "implications": ["configFile=implied.xml", "debug=4", "noSuchOption"]}])"));
    ASSERT_TRUE(CommandLineOverride::hasStaticOverrides());
    struct Case {
        std::vector<std::string> words;
        int32_t debug;
        std::vector<std::string> logged;  // after the arguments
    } cases[] = {
        {{"-gui=1"}, 0, {}},
        {{"-gui=1"}, 1, {"Evaluating command line overrides (count: 1)"}},
        {{"-gui=1"}, 2, {"Evaluating command line overrides (count: 1)", "  [Override]: -gui=0"}},
        {{"-gui=1", "-auto"},
         2,
         {"Evaluating command line overrides (count: 4)", "  [Override]: -gui=0", "  [Override]: -configFile=implied.xml",
          "  [Override]: -debug=4", "  [Override]: -noSuchOption"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words.size() << " words, debug " << c.debug);
        Run r = run(c.words, c.debug);
        EXPECT_TRUE(r.error.empty());
        EXPECT_EQ(r.record.gui, 0);
        // A text option takes the implied value; debug is settled before.
        EXPECT_EQ(r.record.configFileGiven, c.words.size() == 2);
        EXPECT_STREQ(r.record.configFile, c.words.size() == 2 ? "implied.xml" : "");
        EXPECT_EQ(r.record.debug, c.debug);
        // Skips the lines that come before the overrides: at debug 0 just the "Parsing" line, from
        // debug 1 two heading lines and one per word. For "-gui=1 -auto" at debug 2 that makes 4.
        size_t arguments = c.debug >= 1 ? 2 + c.words.size() : 1;
        // Guards the iterator arithmetic below, which would run past the end on a shorter log.
        ASSERT_GE(r.lines.size(), arguments);
        EXPECT_EQ(std::vector<std::string>(r.lines.begin() + long(arguments), r.lines.end()), c.logged);
    }
}

TEST_F(StaticOverrideBlockTest, ARejectedImplicationIsReportedAndTheOthersStillApply) {
    // Three of the four entries are rejected: backup has no value, binaryOffset has an empty one,
    // and h has x. The valid quiet=0 stands between them, which shows that a rejection does not
    // stop the evaluation.
    fill(packer.fromRules(R"([{"implications": ["backup", "quiet=0", "binaryOffset=", "h=x"]}])"));
    Run r = run({}, 2);
    EXPECT_EQ(r.record.quiet, 0);
    EXPECT_EQ(r.record.help, 1);
    // The chain lists the newest record first, so the errors appear in the reverse of the rule's
    // order. A missing value is shown as <null>, an empty one as nothing.
    EXPECT_EQ(r.error,
              (std::vector<std::string>{
                  "-2 CommandLineArguments::initArguments: Invalid value set to parameter h from override (value: x)",
                  "-2 CommandLineArguments::initArguments: Invalid value set to parameter binaryOffset from override "
                  "(value: )",
                  "-2 CommandLineArguments::initArguments: Invalid value set to parameter backup from override "
                  "(value: <null>)"}));
    EXPECT_EQ(r.lines.back(), "  [Override]: -h=x");
}

TEST_F(StaticOverrideBlockTest, AnImplicationTooLongForItsOptionSaysSo) {
    // 1600 bytes exceed the option's limit of 1559 but still fit into the 4096-byte block, so the
    // packer accepts the rule and the option is what rejects it.
    const std::string path(1600, 'p');
    fill(packer.fromRules(R"([{"implications": ["bin=)" + path + R"("]}])"));
    Run r = run({}, 0);
    EXPECT_EQ(r.error, (std::vector<std::string>{"-2 CommandLineArguments::initArguments: Invalid value set to "
                                                 "parameter bin from override: the value is longer than 1559 bytes"}));
}

TEST_F(StaticOverrideBlockTest, AnUnreadableBlockAppliesNothingAndEndsTheRunWithMinusOne) {
    // The four magic bytes and three numbers take 16 bytes, so this text fills the block to its
    // last byte and leaves no room for a closing NUL.
    const std::string tooLong(4096 - 16, 'a');
    // The counts 0 and 33 are both refused. In the last case the count says 2 but only one
    // override follows, so the second is read from the zeros that fill the block, giving 0
    // conditions and 0 implications.
    struct Case {
        std::string raw;
        std::string cause;
    } cases[] = {
        {RawBlock().magic().number(0).str(),
         "-3 CommandLineOverride::readOverrides: Invalid number of overrides read: 0"},
        {RawBlock().magic().number(33).str(),
         "-3 CommandLineOverride::readOverrides: Invalid number of overrides read: 33"},
        {RawBlock().magic().number(1).number(0).number(1).bytes(tooLong).str(),
         "-1 readParamList: Param info runs past the end of the override buffer"},
        {RawBlock().magic().number(2).number(0).number(1).text("gui=0").str(),
         "-4 CommandLineOverride::readOverrides: Invalid number of conditions or implications read: conds: 0, imp: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        fill(packer.fromBytes(c.raw));
        Run r = run({"-gui=1"}, 2);
        // In the last case gui=0 was read before the error, yet it is not applied: one unreadable
        // override discards the whole block.
        EXPECT_EQ(r.record.gui, 1);
        EXPECT_EQ(r.error, (std::vector<std::string>{
                               "-1 CommandLineArguments::initArguments: Error reading command line overrides", c.cause}));
        EXPECT_EQ(r.lines.back(), "  [ARG 00] -gui=1");
    }
}

// The bad argument is reported with code 1, unlike the negative codes for errors from the block.
// The message counts words from 1 while the log counts from 00, so parameter 1 is the word logged
// as ARG 00. The block's gui=0 has no effect.
TEST_F(StaticOverrideBlockTest, AnInvalidArgumentKeepsTheBlockUnread) {
    fill(packer.fromRules(R"([{"implications": ["gui=0"]}])"));
    Run r = run({"-backup=x", "-gui=1"}, 2);
    EXPECT_EQ(r.record.gui, 1);
    EXPECT_EQ(r.error,
              std::vector<std::string>{"1 CommandLineArguments::initArguments: Invalid value set to parameter 1 (backup)"});
    EXPECT_EQ(r.lines.back(), "  [ARG 01] -gui=1");
}

}  // namespace

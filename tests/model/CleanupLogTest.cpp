/*
 * Checks the clean-up log, which keeps files, directories, environment variables and unrecognised
 * lines in separate lists and stores them as lines of text. Reading adds a file's lines to the
 * lists and leaves them sorted without duplicates; writing puts the kinds out one after another
 * and replaces the file. The file tests work below a machine root of their own, the list tests in
 * memory only. The expected order comes from a comparison written here, so the log's sort is not
 * measured against itself.
 */
#include "model/CleanupLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/PseudoRandom.h"
#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;

// The items of one list, in order.
std::vector<std::string> itemsOf(const CleanupLog& log, int32_t kind) {
    std::vector<std::string> items;
    for (const String& item : log.getList(kind)) items.emplace_back(item.text());
    return items;
}

// The order the file promises, written independently of the log's own: bytes compared as signed
// values, an item that begins a longer one first.
bool comesBefore(const std::string& a, const std::string& b) {
    // As a signed value the byte 0xC3 is -61 and sorts before 'a', which is 97. The casts give the
    // same result where plain char is unsigned.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<signed char>(x) < static_cast<signed char>(y);
    });
}

class CleanupLogFile : public ::testing::Test {
protected:
    std::string path() const { return machine_.path() + "/shared/cleanup.log"; }

    ostra_test::ScopedMachineRoot machine_;
};

// What a file reads as, and how the items read are written back.
TEST_F(CleanupLogFile, EachFileIsReadIntoItsItemsAndWrittenBackInOrder) {
    const std::string longPath = "C:\\" + std::string(2997, 'p');  // a line of 3002 characters
    // A kind word without an item is dropped, while a line of no known kind is kept whole.
    // "FILES\tC:\x" counts as a file, since only the start of the line is matched, and is written
    // back with the plain word FILE.
    struct Case {
        const char* what;
        std::string file;
        // The file list only. The other kinds are checked through the written text.
        std::vector<std::string> files;
        std::string written;
    } cases[] = {
        {"repeated and out of order", "FILE\tC:\\b\nFILE\tC:\\a\nFILE\tC:\\a\n", {"C:\\a", "C:\\b"},
         "FILE\tC:\\a\nFILE\tC:\\b\n"},
        {"a kind word without a TAB or an item", "FILE\nFILE\t\t\t\nDIR\nENV\t\n", {}, ""},
        {"an unknown line, NONE too, kept whole behind the known ones", "NONE\tsome text\nFILE\tC:\\x\n", {"C:\\x"},
         "FILE\tC:\\x\nNONE\tsome text\n"},
        {"a line of 3002 characters is one item", "FILE\t" + longPath + "\n", {longPath}, "FILE\t" + longPath + "\n"},
        {"a non-ASCII item before an ASCII one", "FILE\tC:\\a\nFILE\t\xc3\xa9t\xc3\xa9\n",
         {"\xc3\xa9t\xc3\xa9", "C:\\a"},
         "FILE\t\xc3\xa9t\xc3\xa9\nFILE\tC:\\a\n"},
        {"an item before the longer ones it begins", "FILE\tC:\\a\\b\nFILE\tC:\\a\n", {"C:\\a", "C:\\a\\b"},
         "FILE\tC:\\a\nFILE\tC:\\a\\b\n"},
        {"the kinds in their groups", "ENV\tPATH_X\nlost line\nDIR\tC:\\d\nFILE\tC:\\f\n", {"C:\\f"},
         "FILE\tC:\\f\nDIR\tC:\\d\nENV\tPATH_X\nlost line\n"},
        {"the kind word is the start of the line, with case", "FILES\tC:\\x\nfile\tC:\\y\n", {"C:\\x"},
         "FILE\tC:\\x\nfile\tC:\\y\n"},
        {"CR LF, blank lines and white space around a line", "  DIR\tC:\\d  \r\n\r\n \t \nFILE\tC:\\f", {"C:\\f"},
         "FILE\tC:\\f\nDIR\tC:\\d\n"},
        {"TABs inside an item stay", "FILE\t\tC:\\a\tb\n", {"C:\\a\tb"}, "FILE\tC:\\a\tb\n"},
        {"an empty file", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeNativeFile(path(), c.file);
        // A new log for each case, as a read would add to the items of the case before.
        CleanupLog log;
        ASSERT_EQ(log.read(path().c_str()), 0);
        EXPECT_TRUE(log.isSorted());
        EXPECT_EQ(itemsOf(log, CleanupLog::kFile), c.files);
        ASSERT_EQ(log.write(path().c_str()), 0);
        EXPECT_EQ(readNativeFile(path()), c.written);
    }
}

// A read adds to what the log holds; a log that cannot be read whole adds nothing.
TEST_F(CleanupLogFile, AReadAddsToTheListsAndAFileThatCannotBeReadWholeAddsNothing) {
    CleanupLog log;
    // This item is in the file as well and has to appear once after the read.
    ASSERT_TRUE(log.addFile("C:\\mine"));
    writeNativeFile(path(), "FILE\tC:\\theirs\nFILE\tC:\\mine\n");
    ASSERT_EQ(log.read(path().c_str()), 0);
    EXPECT_EQ(itemsOf(log, CleanupLog::kFile), (std::vector<std::string>{"C:\\mine", "C:\\theirs"}));

    struct Case {
        const char* what;
        // The s suffix keeps the zero byte in the last text. A plain literal would end there and
        // leave a file that reads without error.
        std::function<void()> make;
    } cases[] = {
        {"missing", [&] { fs::remove(path()); }},
        {"a directory", [&] { fs::create_directories(path()); }},
        {"a zero byte in a line, which would cut its item",
         [&] { writeNativeFile(path(), "FILE\tC:\\a\nFILE\tC:\\mine\0\\..\\other\n"s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also takes away the directory that the second case leaves at this path.
        fs::remove_all(path());
        c.make();
        EXPECT_EQ(log.read(path().c_str()), -1);
        // The file with the zero byte begins with a good line for C:\a. That item must be missing
        // too, as a read takes all of a file or nothing.
        EXPECT_EQ(itemsOf(log, CleanupLog::kFile), (std::vector<std::string>{"C:\\mine", "C:\\theirs"}));
        EXPECT_TRUE(itemsOf(log, CleanupLog::kUnknown).empty());
    }
    EXPECT_EQ(log.read(""), -1);
    EXPECT_EQ(log.read(nullptr), -1);
    EXPECT_EQ(log.write(""), -1);
}

// The file is made with its folders, and replaced whole or not at all.
TEST_F(CleanupLogFile, AWriteMakesTheFoldersAndAFailedOneLeavesTheOldFile) {
    // None of the three folders exists yet, so the write has to make them all.
    const std::string deep = machine_.path() + "/a/b/c/cleanup.log";
    CleanupLog log;
    ASSERT_TRUE(log.addDir("C:\\d"));
    ASSERT_TRUE(log.addEnv("VAR"));
    ASSERT_TRUE(log.addUnknown("? odd"));
    ASSERT_EQ(log.write(deep.c_str()), 0);
    EXPECT_EQ(readNativeFile(deep), "DIR\tC:\\d\nENV\tVAR\n? odd\n");

    ASSERT_TRUE(log.addFile("C:\\new"));
    {
        // The fault lasts only for this block. It stops the write at the rename, the step that
        // would put the new file in the old one's place.
        ostra_test::ScopedReplaceFault fault(
            ostra_test::failingStep(host::ReplaceStep::Rename, host::kErrorAccessDenied));
        EXPECT_EQ(log.write(deep.c_str()), -1);
    }
    EXPECT_EQ(readNativeFile(deep), "DIR\tC:\\d\nENV\tVAR\n? odd\n");
    // The one entry is the log itself, so the failed write left no temporary file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(machine_.path() + "/a/b/c"), fs::directory_iterator()), 1);

    // A folder that a file stands in for cannot be made.
    writeNativeFile(machine_.path() + "/blocked", "");
    EXPECT_EQ(log.write((machine_.path() + "/blocked/cleanup.log").c_str()), -1);
}

// The lists as the update and the clean-up change them.
TEST(CleanupLogLists, ItemsAreAddedRemovedAndMergedInOrder) {
    CleanupLog log;
    // A new log does not count as sorted, even though it is empty. clear(), a read and a merge
    // make it so, and adding items undoes it.
    EXPECT_FALSE(log.isSorted());
    log.clear();
    EXPECT_TRUE(log.isSorted());
    // Adding keeps order and duplicates: C:\a is in the list twice until something sorts it.
    for (const char* item : {"C:\\c", "C:\\a", "C:\\b", "C:\\a"}) ASSERT_TRUE(log.addFile(item));
    EXPECT_FALSE(log.isSorted());
    // A null item is accepted and adds nothing, as the list checked below shows.
    EXPECT_TRUE(log.addFile(nullptr));
    // A line feed would add a line of its own to the file: another item, which a clean-up removes.
    EXPECT_FALSE(log.addFile("C:\\x\nFILE\tC:\\Windows"));
    EXPECT_FALSE(log.addEnv("A\nB"));

    // Removes the first match only: c, a, b, a becomes c, b, a.
    log.removeFile("C:\\a");
    EXPECT_EQ(itemsOf(log, CleanupLog::kFile), (std::vector<std::string>{"C:\\c", "C:\\b", "C:\\a"}));
    log.removeFile("C:\\missing");
    log.removeFile(nullptr);
    // Looks among the directories alone, so the file of the same name stays.
    log.removeDir("C:\\c");
    EXPECT_EQ(itemsOf(log, CleanupLog::kFile), (std::vector<std::string>{"C:\\c", "C:\\b", "C:\\a"}));

    CleanupLog other;
    for (const char* item : {"C:\\d", "C:\\b", "C:\\0"}) ASSERT_TRUE(other.addFile(item));
    ASSERT_TRUE(other.addDir("C:\\dir"));
    ASSERT_TRUE(other.addEnv("B"));
    ASSERT_TRUE(log.addEnv("A"));
    ASSERT_TRUE(log.addEnv("C"));
    // The files c, b, a and d, b, 0 become 0, a, b, c, d: b was in both logs and is kept once.
    ASSERT_TRUE(log.merge(other));
    EXPECT_TRUE(log.isSorted());
    EXPECT_EQ(itemsOf(log, CleanupLog::kFile), (std::vector<std::string>{"C:\\0", "C:\\a", "C:\\b", "C:\\c", "C:\\d"}));
    EXPECT_EQ(itemsOf(log, CleanupLog::kDirectory), std::vector<std::string>{"C:\\dir"});
    EXPECT_EQ(itemsOf(log, CleanupLog::kEnvironment), (std::vector<std::string>{"A", "B", "C"}));
    // Merged with itself, it stays as it is.
    ASSERT_TRUE(log.merge(log));
    // The list read from is here also the one added to, and the doubled items have to fall
    // together again to five.
    EXPECT_EQ(itemsOf(log, CleanupLog::kFile).size(), 5u);

    log.removeEnv("B");
    EXPECT_EQ(itemsOf(log, CleanupLog::kEnvironment), (std::vector<std::string>{"A", "C"}));
    log.clear();
    for (int32_t kind = 0; kind < CleanupLog::kKindCount; ++kind) EXPECT_TRUE(itemsOf(log, kind).empty());
}

// The sort on both sides of the range sorted by selection, on items with duplicates, non-ASCII
// bytes and items that begin others, against the standard sort.
TEST(CleanupLogLists, TheSortGivesTheOrderOfTheFileWithoutDuplicates) {
    for (int32_t count : {0, 1, 9, 10, 200}) {
        SCOPED_TRACE(count);
        // Four bytes for each item: one for its length and up to three for its content. The extra
        // byte keeps the text from being empty when count is 0. The seed depends only on count.
        const std::string bytes = ostra_test::pseudoRandom(static_cast<size_t>(count) * 4 + 1, 7u + count);
        std::vector<std::string> items;
        for (int32_t i = 0; i < count; ++i) {
            // Few distinct bytes, so that duplicates and prefixes are common.
            std::string item;
            // Gives 1 to 3: a byte of 200 leaves the remainder 2 and so the length 3. Without the
            // cast a negative char would give a negative remainder, and below an index before the
            // start of the array.
            const int length = 1 + static_cast<unsigned char>(bytes[i * 4]) % 3;
            for (int k = 0; k < length; ++k) {
                static const char kBytes[] = {'a', 'B', '\xc3', '\x80', '~'};
                item += kBytes[static_cast<unsigned char>(bytes[i * 4 + 1 + k]) % 5];
            }
            items.push_back(item);
        }
        CleanupLog log;
        for (const std::string& item : items) ASSERT_TRUE(log.addUnknown(item.c_str()));
        log.sortUnique();
        EXPECT_TRUE(log.isSorted());

        std::sort(items.begin(), items.end(), comesBefore);
        // std::unique drops only equal neighbours, so the sort has to come first.
        items.erase(std::unique(items.begin(), items.end()), items.end());
        EXPECT_EQ(itemsOf(log, CleanupLog::kUnknown), items);
        // Starting at 1 and looking back means that lists of no or one item run no round.
        for (size_t i = 1; i < items.size(); ++i) {
            // Neighbours differ once duplicates are gone, so the comparison has to be strict, and
            // to change its sign when the two are swapped.
            EXPECT_LT(CleanupLog::compareItems(items[i - 1].c_str(), items[i].c_str()), 0) << i;
            EXPECT_GT(CleanupLog::compareItems(items[i].c_str(), items[i - 1].c_str()), 0) << i;
        }
    }
}

}  // namespace

/*
 * Checks the journal of an installation: a private directory that holds the action log and the
 * files beside it until the log is placed at its target. A journal is made either in the temporary
 * directory or at a folder derived from the product's name, then filled, and finally removed
 * through the same object. The fixture covers the first kind and the placing of the log; the tests
 * of the key cover the second kind, where a folder already there must be refused. Errors come back
 * through an error chain, which is empty on success.
 */
#include "operations/InstallationJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "common/ShownChain.h"
#include "host/File.h"
#include "host/TemporaryFiles.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/TempFiles.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::readNativeFile;
using ostra_test::shownChain;

class InstallationJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScopedErrorChain error;
        journal_.create(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
    }
    // A test may have removed the journal itself, after which exists() is false and there is
    // nothing to delete.
    void TearDown() override {
        if (journal_.exists()) fs::remove_all(journal_.directory());
    }
    // Places a journal log of these bytes at the target; the error's message, or "placed".
    std::string place(const std::string& log, const std::string& target, const char* description = "D:\\d.xml",
                      const char* backup = "D:\\b.bak") {
        // Written straight to the disk, because the journal's own writeFile refuses a name that is
        // already there and a test may call this several times.
        ostra_test::writeNativeFile(journal_.pathOf(InstallationJournal::kLogName), log);
        ScopedErrorChain error;
        journal_.placeLog(error.out(), target.c_str(), description, backup);
        return error ? error.get()->message : "placed";
    }

    // Declared before the journal, so the machine root is in place before the journal is made and
    // outlives it.
    ostra_test::ScopedMachineRoot root_;
    InstallationJournal journal_;
};

TEST_F(InstallationJournalTest, APrivateDirectoryOfItsOwnInTheTemporaryDirectory) {
    const std::string& directory = journal_.directory();
    EXPECT_EQ(directory.rfind(std::string(getTempDirectory()) + "tninstall_", 0), 0u) << directory;
    EXPECT_TRUE(host::isPrivateDirectory(directory));
    EXPECT_EQ(journal_.pathOf("install.log"), directory + "/install.log");
    ScopedErrorChain error;
    journal_.writeFile(error.out(), InstallationJournal::kDescriptionName, "<x/>", 4);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(readNativeFile(directory + "/install.xml"), std::optional<std::string>("<x/>"));
    // A file of the journal is made once.
    journal_.writeFile(error.out(), InstallationJournal::kDescriptionName, "<y/>", 4);
    EXPECT_TRUE(error);
    // The same error holder serves again after the failed write; the check that follows relies on
    // it holding only what this call reports.
    journal_.remove(error.out());
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_FALSE(journal_.exists());
    EXPECT_FALSE(fs::exists(directory));
}

// The placed log is the journal's with its own two lines replaced, every other byte as it was,
// however many blocks it takes; a failure leaves the target as it was.
TEST_F(InstallationJournalTest, ThePlacedLogNamesThePlacedFilesAndKeepsEveryOtherByte) {
    const std::string target = root_.path() + "/install.log";
    std::string body = "NUMVARS\t1\r\nVAR\tA\tb\r\n";
    for (int i = 0; i < 5000; ++i) body += "FILE\tCREATE\tC:\\App\\file" + std::to_string(i) + ".txt\r\n";
    // The body has 163,910 bytes: 20 in its two head lines and 163,890 in the 5000 file lines.
    // That is more than two blocks of 65,536, so a copy made block by block must join them
    // correctly.
    ASSERT_GT(body.size(), 0x10000u * 2);
    {
        // Renamed into place whole, without a wait for the disk.
        std::vector<host::ReplaceStep> steps;
        // The hook lets every step succeed and only notes its kind, so the placing runs as usual
        // while the steps are counted.
        ostra_test::ScopedReplaceFault recorded([&steps](host::ReplaceStep step) {
            steps.push_back(step);
            return host::Result::success();
        });
        EXPECT_EQ(place("/tmp/j/install.xml\r\n/tmp/j/install.bak\r\n" + body, target), "placed");
        EXPECT_EQ(std::count(steps.begin(), steps.end(), host::ReplaceStep::Rename), 1);
        EXPECT_EQ(std::count(steps.begin(), steps.end(), host::ReplaceStep::Flush), 0);
    }
    EXPECT_EQ(readNativeFile(target), std::optional<std::string>("D:\\d.xml\r\nD:\\b.bak\r\n" + body));

    struct Case {
        const char* what;
        // The log is sound in the two cases about paths, so that only the path can cause the
        // failure.
        std::string log;
        const char* description;
        const char* backup;
        std::string message;
    } failures[] = {
        {"one line", "/tmp/j/install.xml\r\n", "D:\\d.xml", "D:\\b.bak",
         "The journal's action log has fewer than two lines"},
        {"a TAB in the description's path", "a\r\nb\r\n", "D:\\d\t.xml", "D:\\b.bak",
         "The description path holds a line break or a TAB"},
        {"a line break in the backup's path", "a\r\nb\r\n", "D:\\d.xml", "D:\\b\n.bak",
         "The backup path holds a line break or a TAB"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(place(c.log, target, c.description, c.backup), c.message);
        // The target still holds what the successful placing above put there, so these cases
        // depend on running after it.
        EXPECT_EQ(readNativeFile(target), std::optional<std::string>("D:\\d.xml\r\nD:\\b.bak\r\n" + body));
    }
    // The one entry is the target itself; a temporary file left by a failed placing would make it
    // two.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1)
        << "nothing is left beside it";
}

}  // namespace

namespace {

// Letters, digits and inner or closing dots stay, and other bytes become an underscore with two
// hex digits: a space gives _20. The underscore is itself escaped as _5f, so it cannot be mistaken
// for the start of an escape. A leading dot is escaped too, and a character of two UTF-8 bytes
// gives two escapes.
TEST(InstallationJournalKey, TheProductsFullNameInPlainCharacters) {
    const std::string longName(300, 'a');
    struct Case {
        std::string name;
        std::string key;
    } cases[] = {
        {"Ostra E2E 1.0", "Ostra_20E2E_201.0"},
        {"a/b\\c:d", "a_2fb_5cc_3ad"},
        {".hidden.", "_2ehidden."},
        {"under_score", "under_5fscore"},
        {"\xc3\xa9t\xc3\xa9", "_c3_a9t_c3_a9"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(InstallationJournal::productKey(c.name.c_str()), c.key) << c.name;
    // A long name keeps its start and a hash of the whole; another long name has another key.
    const std::string key = InstallationJournal::productKey(longName.c_str());
    // 143 characters of the name are kept, which leaves 17 of the 160 for what tells long names
    // apart.
    EXPECT_EQ(key.size(), 160u);
    EXPECT_EQ(key.substr(0, 143), longName.substr(0, 143));
    // The two names differ only in their 301st character, far behind the part that is kept.
    EXPECT_NE(key, InstallationJournal::productKey((longName + "b").c_str()));
}

// The product's folder lies in the maker's folder, is made private once, and joins its files
// with the engine's separator.
TEST(InstallationJournalKey, TheProductsFolderIsMadeOnceInTheMakersFolder) {
    ostra_test::ScopedMachineRoot root;
    const std::string folder = InstallationJournal::folderOf("Ostra E2E 1.0");
    EXPECT_EQ(folder, "C:\\Program Files\\Common Files\\OstraGroup\\journals\\Ostra_20E2E_201.0");
    InstallationJournal journal;
    ScopedErrorChain error;
    journal.createAt(error.out(), folder);
    ASSERT_FALSE(error) << shownChain(error.get());
    EXPECT_TRUE(host::isPrivateDirectory(folder));
    // Joined with a backslash here, while a journal in the temporary directory joins with a slash.
    EXPECT_EQ(journal.pathOf(InstallationJournal::kLogName), folder + "\\install.log");
    EXPECT_FALSE(journal.holds(InstallationJournal::kLogName));
    journal.writeFile(error.out(), InstallationJournal::kLogName, "x", 1);
    EXPECT_TRUE(journal.holds(InstallationJournal::kLogName));

    InstallationJournal second;
    // The folder exists, so the second journal must fail and must not count it as its own; the
    // first can still remove it afterwards.
    second.createAt(error.out(), folder);
    EXPECT_TRUE(error);
    EXPECT_FALSE(second.exists());
    journal.remove(error.out());
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_FALSE(fs::exists(root.path() + "/drive_c/Program Files/Common Files/OstraGroup/journals/Ostra_20E2E_201.0"));
}

}  // namespace

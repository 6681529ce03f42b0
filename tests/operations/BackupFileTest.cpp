/*
 * Exercises BackupFile and BackupCheckSum by comparing real files under a temporary root with
 * bytes the tests lay out themselves. The byte helpers rebuild the expected header, records and
 * closing record, so the on-disk format is checked independently of the code that writes it. The
 * fixture writes a backup of chosen files, a test then changes, deletes or links those files as an
 * installation or a user might, and a restore is judged by file contents, the paths it reports and
 * the calls recorded by the front end. Faults come in two ways: a subclass makes the backup's own
 * writes fail, and a replace hook makes writes to restored targets fail. A backup has to be closed
 * with its closing record before a restore can read it to the end and return 0.
 */
#include "operations/BackupFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "common/ShownChain.h"
#include "host/PathMapping.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

#include "model_common/RecordingUI.h"

namespace {

using ostra_test::readNativeFile;
using ostra_test::shownChain;
using ostra_test::writeNativeFile;

// Takes the lowest byte first, so littleEndian(0x0102, 2) gives 02 01. At most 8 bytes may be
// asked for, because a shift by 64 would be undefined for a 64-bit value.
std::string littleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
    return out;
}

// The length is passed explicitly because the header ends in a NUL, which a construction from a
// plain C string would drop. The 38 visible and newline characters plus that NUL make 39 bytes.
const std::string kHeader("Ostra Software installer backup file.\n\0", 39);
// This is the start of a record with an empty path: a name length of 1 in two bytes, then the NUL
// alone. No size, checksum or contents follow, so a backup without records is 39 + 3 = 42 bytes.
const std::string kClosing("\x01\x00\x00", 3);

// The bytes of one record as the format lays them out.
std::string recordBytes(const std::string& path, const std::string& contents, uint32_t checksum) {
    // The stored name length counts the terminating NUL, hence the + 1. A record therefore takes
    // path length + 15 + contents length bytes: 2 for the length, 1 for the NUL, 8 for the size
    // and 4 for the checksum. Tests that cut a backup or compute progress rely on these widths.
    return littleEndian(path.size() + 1, 2) + path + '\0' + littleEndian(contents.size(), 8) +
           littleEndian(checksum, 4) + contents;
}

uint32_t checkSumOf(const std::string& bytes) { return BackupCheckSum::of(bytes.data(), bytes.size()); }

// Bytes that no word rule lets cancel out: a different checksum for every change.
std::string varied(size_t size, uint32_t seed) {
    // The bytes depend only on size and seed, so a test can build the same contents again for its
    // comparison instead of reading them back.
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return bytes;
}

// A backup whose writes fail from the given one on (counted from 1 within each record that
// addFile writes after arm()), as a full disk would: the fault seam of the tests.
class FaultyBackup : public BackupFile {
public:
    // Arming with 0 switches the fault off, since Write then skips the countdown. The count starts
    // at the next write, so a test arms only after the header and the records that should succeed
    // are written.
    void arm(int32_t failingWrite) { writesLeft_ = failingWrite; }
    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override {
        // With arm(3) the counter goes 3, 2, 1 while two writes pass, and the third brings it to 0
        // and fails. The test for > 0 comes first so that a disarmed counter is not decremented
        // below zero.
        if (writesLeft_ > 0 && --writesLeft_ == 0) {
            if (count != nullptr) *count = 0;
            makeError(error, "FaultyBackup::Write", 112, "There is not enough space on the disk.");
            // Leaving the counter at 0 would disarm the fault and let the next write through.
            // Putting it back to 1 makes that write reach 0 again, so failure lasts until arm(0).
            writesLeft_ = 1;  // and every later one fails too
            return;
        }
        BackupFile::Write(error, buffer, n, count);
    }

private:
    int32_t writesLeft_ = 0;
};

class BackupFileTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return root_.path() + "/" + name; }
    // A missing file reads as the marker text while an empty one reads as an empty string, so one
    // comparison tells the two apart.
    std::string contents(const std::string& name) const { return readNativeFile(at(name)).value_or("<missing>"); }
    // Writes the backup of the named files, each saved with the checksum given for it.
    void backUp(const std::vector<std::pair<std::string, uint32_t>>& files) {
        // The ASSERT macros here leave only this helper, not the test that called it. The checksum
        // passed for each file stands for what the installation will write there later, so it
        // usually differs from that of the contents being saved.
        BackupFile backup;
        ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
        for (const auto& [name, checksum] : files) {
            ScopedErrorChain error;
            backup.addFile(error.out(), at(name).c_str(), 1559, checksum, true);
            ASSERT_FALSE(error) << name << ": " << shownChain(error.get());
        }
        ASSERT_EQ(backup.close(), 0);
    }
    int32_t restore(GrowableArray<String>* reached = nullptr, MessageList* messages = nullptr) {
        BackupFile backup;
        // EXPECT is used because ASSERT cannot return from a function that has a result. After a
        // failed open the restore is therefore still attempted, and its return value goes to the
        // caller.
        EXPECT_EQ(backup.open(backupPath_.c_str()), 0);
        return backup.restoreFiles(&ui_, reached, messages);
    }
    static std::vector<std::string> paths(const GrowableArray<String>& reached) {
        std::vector<std::string> out;
        for (const String& path : reached) out.emplace_back(path.c_str());
        return out;
    }

    ostra_test::ScopedMachineRoot root_;
    // Must stay declared after root_: members are initialised in order of declaration, and at()
    // already needs the root's path here.
    const std::string backupPath_ = at("install.bak");
    ostra_test::RecordingUI ui_;
};

TEST(BackupCheckSum, StartsWithTheLengthAndFoldsInWordsThenBytes) {
    // The checksum is the length, XORed with each whole little-endian 32-bit word and then with
    // each leftover byte. For 01 02 03 it is 3 ^ 1 ^ 2 ^ 3 = 3. For 01 00 00 00 it is 4 ^ 1 = 5.
    // In the nine-byte case the two words of ff cancel and leave 9 ^ 0x10 = 0x19, and the eight
    // equal bytes cancel down to their length.
    struct Case {
        std::string bytes;
        uint32_t checksum;
    } cases[] = {
        {"", 0},
        {std::string("\x01\x02\x03", 3), 3},
        {std::string("\x01\x00\x00\x00", 4), 5},
        {std::string("\x01\x02\x03\x04\x05", 5), 5u ^ 0x04030201u ^ 5u},
        {std::string("\xff\xff\xff\xff\xff\xff\xff\xff\x10", 9), 9u ^ 0x10u},
        {std::string(8, '\x7f'), 8u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(checkSumOf(c.bytes), c.checksum);
    }
    // Pieces of any size give the whole sequence's checksum.
    const std::string bytes = varied(0x8000 * 2 + 7, 1);
    // These piece sizes are not multiples of four, so pieces end inside a word and the sum has to
    // carry the rest into the next add. The total of 65543 bytes also leaves three bytes after the
    // last whole word. The full length goes to the constructor because the checksum starts from
    // it.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{5}, size_t{4096 + 1}}) {
        BackupCheckSum sum(bytes.size());
        for (size_t at = 0; at < bytes.size(); at += piece)
            sum.add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(sum.value(), checkSumOf(bytes)) << piece;
    }
}

TEST_F(BackupFileTest, TheChecksumOfAFileIsThatOfItsContents) {
    for (size_t size : {size_t{0}, size_t{3}, size_t{0x8000}, size_t{0x8000 * 3 + 1}}) {
        const std::string bytes = varied(size, 7);
        writeNativeFile(at("f.bin"), bytes);
        EXPECT_EQ(BackupFile::fileCheckSum(at("f.bin").c_str()), checkSumOf(bytes)) << size;
    }
    // A file that cannot be read gives 0, the same value as an empty file, so a caller cannot tell
    // the two apart by checksum alone.
    EXPECT_EQ(BackupFile::fileCheckSum(at("missing.bin").c_str()), 0u);
    EXPECT_EQ(BackupFile::fileCheckSum(nullptr), 0u);
}

// The closing record stands behind the last complete record at every moment, so a run killed
// between two records leaves a backup that reads to its end.
TEST_F(BackupFileTest, RecordsAreLaidOutAsTheFormatSaysAndCompleteAndClosedWhenAddFileReturns) {
    BackupFile backup;
    ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
    // Read while the backup is still open: the header and closing record have to be in the file as
    // soon as create returns, not first at close. The same holds for the checks after each addFile
    // below.
    EXPECT_EQ(contents("install.bak"), kHeader + kClosing);
    writeNativeFile(at("a.txt"), "old a");
    writeNativeFile(at("b.txt"), "");
    ScopedErrorChain error;
    backup.addFile(error.out(), at("a.txt").c_str(), 1559, 0xdeadbeef, true);
    ASSERT_FALSE(error) << shownChain(error.get());
    std::string expected = kHeader + recordBytes(at("a.txt"), "old a", 0xdeadbeef);
    EXPECT_EQ(contents("install.bak"), expected + kClosing);
    // Without a given checksum the saved contents' own is stored.
    backup.addFile(error.out(), at("b.txt").c_str(), 1559, 0xdeadbeef, false);
    backup.addFile(error.out(), at("a.txt").c_str(), 1559, 0, false);
    ASSERT_FALSE(error) << shownChain(error.get());
    expected += recordBytes(at("b.txt"), "", 0) + recordBytes(at("a.txt"), "old a", checkSumOf("old a"));
    EXPECT_EQ(contents("install.bak"), expected + kClosing);
    EXPECT_EQ(backup.close(), 0);
    // A second close is harmless: it returns 0 and does not append another closing record. The
    // same object can then create a new backup.
    EXPECT_EQ(backup.close(), 0);
    EXPECT_EQ(contents("install.bak"), expected + kClosing);

    // One without records: the header and the closing record.
    ASSERT_EQ(backup.create(at("empty.bak").c_str()), 0);
    // A backup file is never saved into another.
    EXPECT_TRUE(BackupFile::isBackupFile(backupPath_.c_str()));
    // Skipping a backup file is not an error: the call reports nothing and adds no record, which
    // the 42 bytes checked below confirm.
    backup.addFile(error.out(), backupPath_.c_str(), 1559, 0, false);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(backup.close(), 0);
    EXPECT_EQ(contents("empty.bak"), kHeader + kClosing);
    EXPECT_EQ(contents("empty.bak").size(), 42u);
    EXPECT_FALSE(BackupFile::isBackupFile(at("a.txt").c_str()));
    EXPECT_FALSE(BackupFile::isBackupFile(at("missing").c_str()));
}

TEST_F(BackupFileTest, ModesRefuseWhatTheyCannotDo) {
    BackupFile backup;
    ScopedErrorChain error;
    backup.addFile(error.out(), at("a.txt").c_str(), 1559, 0, false);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->location, "BackupFile::addFile");
    EXPECT_STREQ(error.get()->message, "Not in write mode");
    EXPECT_EQ(backup.restoreFiles(&ui_), -1);

    ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
    // While one backup is being written, the object refuses to create, open or restore another.
    // The refusals do not spoil the one in progress, which still closes with 0.
    EXPECT_EQ(backup.create(at("second.bak").c_str()), -1);
    EXPECT_EQ(backup.open(backupPath_.c_str()), -1);
    EXPECT_EQ(backup.restoreFiles(&ui_), -1);
    EXPECT_EQ(backup.close(), 0);

    // An existing file is not a new backup: the record that fails keeps it as it was.
    BackupFile again;
    // A failed create leaves the object in a failed state instead of closed, so a following
    // addFile reports the previous error and not a missing write mode. Only close clears that
    // state.
    EXPECT_EQ(again.create(backupPath_.c_str()), -1);
    EXPECT_TRUE(again.failed());
    writeNativeFile(at("a.txt"), "a");
    again.addFile(error.out(), at("a.txt").c_str(), 1559, 0, false);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->message, "There is a previous error");
    EXPECT_EQ(again.close(), 0);
    EXPECT_FALSE(again.failed());
    EXPECT_EQ(contents("install.bak"), kHeader + kClosing);

    // Only a file with the whole header is opened.
    writeNativeFile(at("other.bak"), kHeader.substr(0, 38) + "x");
    EXPECT_EQ(backup.open(at("other.bak").c_str()), -1);
    EXPECT_EQ(backup.mode(), BackupFile::kClosed);
    EXPECT_EQ(backup.open(at("missing.bak").c_str()), -1);
    EXPECT_EQ(backup.open(backupPath_.c_str()), 0);
    EXPECT_EQ(backup.mode(), BackupFile::kReading);
    // The front end is optional, and a backup with no records restores successfully.
    EXPECT_EQ(backup.restoreFiles(nullptr), 0);
}

TEST_F(BackupFileTest, ASourceThatCannotBeSavedFailsItsOwnRecordAlone) {
    writeNativeFile(at("first.txt"), "first");
    writeNativeFile(at("last.txt"), "last");
    std::filesystem::create_directories(at("folder"));
    const std::string longName = at(std::string(40, 'n'));
    writeNativeFile(longName, "long");
    // Each path here fails for a reason of its own. longName exists and is readable, so only its
    // length, one over maxLength, can reject it. The last path is within its 4000 limit, yet is
    // refused at 1558, so the smaller of the two limits decides. It also exists nowhere, so the
    // length message shows that the length is checked before the file is opened.
    struct Case {
        const char* what;
        std::string path;
        int32_t maxLength;
        std::string message;
    } cases[] = {
        {"a missing file", at("missing.txt"), 1559, "Error opening file"},
        {"a folder", at("folder"), 1559, "Error opening file"},
        {"a name longer than allowed", longName, static_cast<int32_t>(longName.size()) - 1,
         "File name longer than " + std::to_string(longName.size() - 1) + " characters"},
        {"a name longer than a restore reads", longName + std::string(1600, 'x'), 4000,
         "File name longer than 1558 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BackupFile backup;
        ASSERT_EQ(backup.create(backupPath_.c_str()), 0) << "the last case's backup is gone";
        ScopedErrorChain error;
        backup.addFile(error.out(), at("first.txt").c_str(), 1559, 0, false);
        ASSERT_FALSE(error);
        backup.addFile(error.out(), c.path.c_str(), c.maxLength, 0, false);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.get()->location, "BackupFile::addFile");
        EXPECT_EQ(error.get()->message, c.message);
        // A bad source does not put the backup in its failed state, so a later addFile still
        // works. A failed write to the backup itself does, as a later test shows.
        EXPECT_FALSE(backup.failed());
        backup.addFile(error.out(), at("last.txt").c_str(), 1559, 0, false);
        ASSERT_FALSE(error) << shownChain(error.get());
        ASSERT_EQ(backup.close(), 0);
        EXPECT_EQ(contents("install.bak"), kHeader + recordBytes(at("first.txt"), "first", checkSumOf("first")) +
                                               recordBytes(at("last.txt"), "last", checkSumOf("last")) + kClosing);
        // create refuses a path that already exists, so the next case needs this one's backup out
        // of the way.
        std::filesystem::remove(backupPath_);
    }
}

TEST_F(BackupFileTest, AFileThatEndsBeforeItsSizeIsTakenBackAlone) {
    // A file of the kernel's that tells a size of a page and holds a few bytes: it ends early
    // as a file that is cut while it is copied does. It is the host's, as the files named on a
    // command line are.
    const std::string shorterPath = host::acceptHostFile("/sys/devices/system/cpu/online");
    const char* shorter = shorterPath.c_str();
    // The case needs a file whose reported size is larger than its contents. Where the system does
    // not offer one, the test is skipped, since nothing would then fall short.
    if (!std::filesystem::exists(shorter) || std::filesystem::file_size(shorter) <= 16) {
        GTEST_SKIP() << "no file here tells more bytes than it has";
    }
    writeNativeFile(at("a.txt"), "a");
    BackupFile backup;
    ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
    ScopedErrorChain error;
    backup.addFile(error.out(), shorter, 1559, 0, false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), -1);
    // The expected byte count comes from reading the file to its end, while the wanted count comes
    // from its reported size. Read and written agree in the message because the bytes that did
    // arrive were copied before the shortfall was noticed.
    const std::string read = readNativeFile(shorter).value_or("");
    EXPECT_EQ(std::string(error.get()->message),
              "Copy stream mismatch: wanted " + std::to_string(std::filesystem::file_size(shorter)) + " bytes, read " +
                  std::to_string(read.size()) + ", written " + std::to_string(read.size()));
    EXPECT_FALSE(backup.failed());
    // By the time the mismatch is noticed, the name, size and some contents are already in the
    // backup. They have to be removed and the closing record put back, or the next record would
    // start behind a broken one.
    EXPECT_EQ(contents("install.bak"), kHeader + kClosing);
    backup.addFile(error.out(), at("a.txt").c_str(), 1559, 7, true);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(backup.close(), 0);
    EXPECT_EQ(contents("install.bak"), kHeader + recordBytes(at("a.txt"), "a", 7) + kClosing);
}

TEST_F(BackupFileTest, AFailedWriteOfTheBackupTakesTheRecordBackAndBlocksEveryLaterOne) {
    writeNativeFile(at("first.txt"), "first");
    writeNativeFile(at("big.bin"), varied(0x8000 * 2 + 5, 3));
    writeNativeFile(at("later.txt"), "later");
    // The numbers follow the order of writes for one record: name length, name, size, checksum,
    // then contents in blocks of 0x8000. The big file has 0x8000 * 2 + 5 bytes, so its contents
    // take writes 5, 6 and 7. Write 8 happens only when no checksum was given, because it is known
    // only after the contents are copied. A change to the order or block size shifts these
    // numbers.
    struct Case {
        int32_t failingWrite;
        bool checksumGiven;
        const char* message;
    } cases[] = {
        {1, true, "Error writing file name"},  // the name's length
        {2, true, "Error writing file name"},  // the name
        {3, true, "Error writing file size"},
        {4, true, "Error writing check sum"},
        {5, true, "Error copying stream"},      // the first block of the contents
        {7, true, "Error copying stream"},      // the last
        {8, false, "Error writing check sum"},  // the checksum written over its place afterwards
    };
    const std::string first = kHeader + recordBytes(at("first.txt"), "first", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingWrite);
        std::filesystem::remove(backupPath_);
        FaultyBackup backup;
        ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
        ScopedErrorChain error;
        backup.addFile(error.out(), at("first.txt").c_str(), 1559, 1, true);
        ASSERT_FALSE(error);
        // Armed only now, so create and the first record succeed and the count begins with the big
        // file's record.
        backup.arm(c.failingWrite);
        backup.addFile(error.out(), at("big.bin").c_str(), 1559, 2, c.checksumGiven);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        EXPECT_STREQ(error.get()->message, c.message);
        // The chain has two levels: addFile's own error with -1 on top and the failed write's 112
        // beneath it, so the cause survives the more general message.
        EXPECT_EQ(getErrorCode(error.get(), 1), 112) << "over the write's own error";
        EXPECT_TRUE(backup.failed());
        // The disk that refused the record refuses its closing record too, until close.
        EXPECT_EQ(contents("install.bak"), first) << "the record is taken back whole";

        // The disk works again from here, yet addFile still refuses. The failed state lasts until
        // close, which can now write the closing record behind the first record.
        backup.arm(0);
        backup.addFile(error.out(), at("later.txt").c_str(), 1559, 3, true);
        ASSERT_TRUE(error);
        EXPECT_STREQ(error.get()->message, "There is a previous error");
        EXPECT_EQ(backup.close(), 0);
        EXPECT_EQ(contents("install.bak"), first + kClosing);
    }
}

TEST_F(BackupFileTest, ARestoreGivesBackWhatWasSavedUnlessTheUserChangedItSince) {
    // What was there before the installation, saved with the checksum of what the
    // installation then wrote.
    const std::string big = varied(0x8000 * 2 + 9, 5);
    writeNativeFile(at("same.txt"), "before same");
    writeNativeFile(at("deleted.txt"), "before deleted");
    writeNativeFile(at("changed.txt"), "before changed");
    writeNativeFile(at("big.bin"), big);
    writeNativeFile(at("empty-kept.txt"), "");
    writeNativeFile(at("empty-deleted.txt"), "");
    // These are the checksums a restore compares with the file it finds. If they match, the file
    // is still what the installation wrote and may be replaced; if nothing stands there, the saved
    // one is brought back; otherwise the user's version stays. An empty saved file comes back only
    // where nothing stands.
    backUp({{"same.txt", checkSumOf("installed same")},
            {"deleted.txt", checkSumOf("installed deleted")},
            {"changed.txt", checkSumOf("installed changed")},
            {"big.bin", checkSumOf("installed big")},
            {"empty-kept.txt", 0},
            {"empty-deleted.txt", 0}});
    // The installation and what the user did after it.
    writeNativeFile(at("same.txt"), "installed same");
    std::filesystem::remove(at("deleted.txt"));
    writeNativeFile(at("changed.txt"), "edited by the user");
    writeNativeFile(at("big.bin"), "installed big");
    writeNativeFile(at("empty-kept.txt"), "written since");
    std::filesystem::remove(at("empty-deleted.txt"));

    // Each file is replaced whole (renamed into place), without a wait for the disk.
    std::vector<host::ReplaceStep> steps;
    // The hook only records each step and lets it proceed, so the restore runs normally.
    ostra_test::ScopedReplaceFault recorded([&steps](host::ReplaceStep step) {
        steps.push_back(step);
        return host::Result::success();
    });
    GrowableArray<String> reached;
    EXPECT_EQ(restore(&reached), 0);
    // The four renames are same, deleted, big and empty-deleted. The changed file and the kept one
    // must not go through a replace at all.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), host::ReplaceStep::Rename), 4);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), host::ReplaceStep::Flush), 0);
    EXPECT_EQ(contents("same.txt"), "before same");
    EXPECT_EQ(contents("deleted.txt"), "before deleted");
    EXPECT_EQ(contents("changed.txt"), "edited by the user");
    EXPECT_EQ(contents("big.bin"), big);
    EXPECT_EQ(contents("empty-kept.txt"), "written since");
    EXPECT_EQ(contents("empty-deleted.txt"), "");
    // Files that were left alone are listed as reached too, in record order. A later test shows
    // that a failed restore is not listed.
    EXPECT_EQ(paths(reached), (std::vector<std::string>{at("same.txt"), at("deleted.txt"), at("changed.txt"),
                                                        at("big.bin"), at("empty-kept.txt"), at("empty-deleted.txt")}));
    // Progress after a record is where its contents end, as a share of the backup's size.
    const double total = static_cast<double>(contents("install.bak").size());
    int64_t end = static_cast<int64_t>(kHeader.size());
    // Each call moves end past one more record, so the calls must follow the order of the records
    // in the backup. The checksum of 0 is only a filler, as the record's size does not depend on
    // it. Rounding up means that any progress past 0 shows at least 1.
    auto after = [&](const std::string& name, const std::string& saved) {
        end += static_cast<int64_t>(recordBytes(at(name), saved, 0).size());
        return std::to_string(static_cast<int>(std::ceil(static_cast<double>(end) / total * 100)));
    };
    const std::string same = after("same.txt", "before same");
    const std::string deleted = after("deleted.txt", "before deleted");
    const std::string changed = after("changed.txt", "before changed");
    const std::string bigDone = after("big.bin", big);
    EXPECT_EQ(bigDone, "100") << "the rest are the empty records' few bytes";
    // Events are pumped once ahead of each record, and progress is set before the log line. The
    // two empty records bring no setProgress, and the empty file that was kept brings no log line
    // either, which is why two pumpEvents stand together. The closing appendLog(null, true) comes
    // after the last record.
    EXPECT_EQ(ui_.calls.lines(), (std::vector<std::string>{
                                     "setProgress(0)",
                                     "pumpEvents()",
                                     "setProgress(" + same + ")",
                                     "appendLog(Restore " + at("same.txt") + ", false)",
                                     "pumpEvents()",
                                     "setProgress(" + deleted + ")",
                                     "appendLog(Restore " + at("deleted.txt") + ", false)",
                                     "pumpEvents()",
                                     "setProgress(" + changed + ")",
                                     "appendLog(Left " + at("changed.txt") + ", false)",
                                     "pumpEvents()",
                                     "setProgress(" + bigDone + ")",
                                     "appendLog(Restore " + at("big.bin") + ", false)",
                                     "pumpEvents()",
                                     "pumpEvents()",
                                     "appendLog(Restore " + at("empty-deleted.txt") + ", false)",
                                     "appendLog(null, true)",
                                 }));
}

// A file brought back where none stood is made as the installation makes one: a program is
// runnable; a file that replaces one keeps that one's mode.
TEST_F(BackupFileTest, AProgramBroughtBackWhereNoneStoodIsRunnableAndAReplacedFileKeepsItsMode) {
    namespace fs = std::filesystem;
    writeNativeFile(at("tool.exe"), "before tool");
    writeNativeFile(at("doc.txt"), "before doc");
    writeNativeFile(at("kept.exe"), "before kept");
    backUp({{"tool.exe", checkSumOf("installed tool")},
            {"doc.txt", checkSumOf("installed doc")},
            {"kept.exe", checkSumOf("installed kept")}});
    fs::remove(at("tool.exe"));
    fs::remove(at("doc.txt"));
    writeNativeFile(at("kept.exe"), "installed kept");
    // An unusual mode, neither 0755 nor 0644, shows that it was taken from the file being
    // replaced. The record holds only path, size, checksum and contents, so the mode cannot come
    // from the backup.
    fs::permissions(at("kept.exe"), fs::perms(0700));

    EXPECT_EQ(restore(), 0);
    auto mode = [&](const char* name) { return unsigned(fs::status(at(name)).permissions()) & 0777; };
    EXPECT_EQ(contents("tool.exe"), "before tool");
    EXPECT_EQ(mode("tool.exe"), 0755u);
    EXPECT_EQ(mode("doc.txt"), 0644u);
    EXPECT_EQ(contents("kept.exe"), "before kept");
    EXPECT_EQ(mode("kept.exe"), 0700u);
}

// A link that stands where a saved file was is never the file the installation placed: the
// user put it there since, so it is left, and what it points to is never written.
TEST_F(BackupFileTest, ALinkAtASavedFilesPlaceIsLeftAndWhatItPointsToToo) {
    namespace fs = std::filesystem;
    const std::string app = at("drive_c/app/");
    writeNativeFile(app + "linked.txt", "before linked");
    writeNativeFile(app + "empty.txt", "");
    {
        BackupFile backup;
        ASSERT_EQ(backup.create(backupPath_.c_str()), 0);
        for (const char* name : {"C:\\app\\linked.txt", "C:\\app\\empty.txt"}) {
            ScopedErrorChain error;
            backup.addFile(error.out(), name, 1559, checkSumOf("installed"), true);
            ASSERT_FALSE(error) << shownChain(error.get());
        }
        ASSERT_EQ(backup.close(), 0);
    }
    // The link's target holds exactly the bytes whose checksum was saved. A restore that followed
    // the link would take it for the untouched installed file and overwrite it, so the link itself
    // has to be detected first.
    writeNativeFile(at("elsewhere/target.txt"), "installed");
    fs::remove(app + "linked.txt");
    fs::remove(app + "empty.txt");
    fs::create_symlink(at("elsewhere/target.txt"), app + "linked.txt");
    // This link points to nothing, so an existence check that followed it would report the place
    // as free, and a restore through it could create none.txt.
    fs::create_symlink(at("elsewhere/none.txt"), app + "empty.txt");

    EXPECT_EQ(restore(), 0);
    EXPECT_TRUE(fs::is_symlink(app + "linked.txt"));
    EXPECT_TRUE(fs::is_symlink(app + "empty.txt"));
    EXPECT_EQ(contents("elsewhere/target.txt"), "installed");
    EXPECT_FALSE(fs::exists(at("elsewhere/none.txt")));
    const std::vector<std::string> calls = ui_.calls.lines();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "appendLog(Left C:\\app\\linked.txt, false)"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& call) { return call.rfind("appendLog(Restore", 0) == 0; }),
              0);
}

TEST_F(BackupFileTest, TheFrontEndsLogIsFlushedOnEvery32ndRecord) {
    std::vector<std::pair<std::string, uint32_t>> files;
    for (int i = 0; i < 33; ++i) {
        const std::string name = "f" + std::to_string(i);
        writeNativeFile(at(name), "");
        files.emplace_back(name, 0);
    }
    backUp(files);
    // An empty saved file is restored, and logged, only where none stands, so they have to go for
    // the 33 log lines to appear.
    for (const auto& file : files) std::filesystem::remove(at(file.first));
    EXPECT_EQ(restore(), 0);
    const std::vector<std::string> logged = ui_.calls.of("appendLog");
    ASSERT_EQ(logged.size(), 34u);
    for (int i = 0; i < 33; ++i) {
        // Index 31 is the 32nd record and carries the flush flag. With 33 records that happens
        // once inside the loop, and the line after the last record brings the total to 34.
        EXPECT_EQ(logged[i], "appendLog(Restore " + at("f" + std::to_string(i)) + (i == 31 ? ", true)" : ", false)"));
    }
    EXPECT_EQ(logged[33], "appendLog(null, true)");
}

TEST_F(BackupFileTest, ATargetThatCannotBeWrittenStaysWholeAndTheNextRecordIsRestored) {
    const std::string big = varied(0x8000 * 3, 11);
    writeNativeFile(at("gone/lost.txt"), "before lost");
    writeNativeFile(at("big.bin"), big);
    writeNativeFile(at("after.txt"), "before after");
    backUp({{"gone/lost.txt", checkSumOf("x")}, {"big.bin", checkSumOf("installed")}, {"after.txt", checkSumOf("y")}});
    // The folder of the first target is gone; the second is written until its second block
    // fails.
    std::filesystem::remove_all(at("gone"));
    writeNativeFile(at("big.bin"), "installed");
    std::filesystem::remove(at("after.txt"));
    int32_t writes = 0;
    // Only the second Write step fails. The first target never reaches a write because its folder
    // is gone, so the count falls on the three-block big file: one block goes in, the next is
    // refused. The counter then moves past 2, and after.txt is written normally.
    ostra_test::ScopedReplaceFault fault([&writes](host::ReplaceStep step) {
        if (step == host::ReplaceStep::Write && ++writes == 2) return host::Result::error(host::kErrorDiskFull);
        return host::Result::success();
    });

    GrowableArray<String> reached;
    MessageList messages;
    // One failure makes the result -1, but the loop still goes on through the remaining records.
    // The final flush line appears as well, because the closing record was read.
    EXPECT_EQ(restore(&reached, &messages), -1);
    EXPECT_FALSE(std::filesystem::exists(at("gone")));
    EXPECT_EQ(contents("big.bin"), "installed") << "the installed file is as it was, not cut";
    EXPECT_EQ(contents("after.txt"), "before after");
    EXPECT_EQ(paths(reached), std::vector<std::string>{at("after.txt")});
    ASSERT_EQ(messages.count(), 2);
    // Each with the system's reason.
    const std::string lostLine = "FAILED to restore " + at("gone/lost.txt") + ": (3) The system cannot find the path specified.";
    const std::string bigLine = "FAILED to restore " + at("big.bin") + ": (112) There is not enough space on the disk.";
    EXPECT_EQ(std::string(messages.text(0)), lostLine);
    EXPECT_EQ(std::string(messages.text(1)), bigLine);
    const std::vector<std::string> logged = ui_.calls.of("appendLog");
    EXPECT_EQ(logged,
              (std::vector<std::string>{"appendLog(" + lostLine + ", false)", "appendLog(" + bigLine + ", false)",
                                        "appendLog(Restore " + at("after.txt") + ", false)", "appendLog(null, true)"}));
    // Nothing was left beside the targets.
    std::vector<std::string> names;
    // The listing would show any partly written replacement file beside big.bin. Directory order
    // is unspecified, so the names are sorted before the comparison.
    for (const auto& entry : std::filesystem::directory_iterator(root_.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"after.txt", "big.bin", "install.bak"}));
}

// A place that the run saved twice (a second file written where the first went: the user's file
// saved with the first file's checksum, then the first file saved with the second's) is given
// back from its last record to its first, in the turn of its first record: the user's bytes come
// back. A place the user changed since stays as the user has it; a backup cut after the first
// record leaves it too.
TEST_F(BackupFileTest, APlaceSavedTwiceIsGivenBackFromItsLastRecordToItsFirst) {
    const std::string shared = at("shared.txt");
    const std::string before = at("before.txt");
    const std::string between = at("between.txt");
    // The records are laid out by hand, which avoids replaying the run's successive writes to the
    // shared place. With c present, the last shared record matches the checksum of c and writes b,
    // the middle one then matches b and writes a, and the first matches a and writes the user's
    // bytes. In file order the first two would not match and the place would end as b.
    const std::string records = recordBytes(before, "before's own", checkSumOf("installed before")) +
                                recordBytes(shared, "the user's", checkSumOf("a")) +
                                recordBytes(between, "between's own", checkSumOf("installed between")) +
                                recordBytes(shared, "a", checkSumOf("b")) +
                                recordBytes(shared, "b", checkSumOf("c"));
    struct Case {
        const char* what;
        std::string present;
        bool cut;
        int32_t result;
        std::string after;
        std::vector<std::string> sharedLines;
    } cases[] = {
        {"as the run left it", "c", false, 0, "the user's",
         {"appendLog(Restore " + shared + ", false)", "appendLog(Restore " + shared + ", false)",
          "appendLog(Restore " + shared + ", false)"}},
        {"changed by the user since", "the user's new text", false, 0, "the user's new text",
         {"appendLog(Left " + shared + ", false)", "appendLog(Left " + shared + ", false)",
          "appendLog(Left " + shared + ", false)"}},
        {"with the backup cut after its first record", "c", true, -1, "c",
         {"appendLog(Left " + shared + ", false)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = kHeader + records + kClosing;
        // The position found is where the path begins, and the 2 bytes before it are its length,
        // so the cut falls exactly at the start of that record. Only the first shared record
        // survives; it expects the checksum of a but finds c, so the place is left.
        writeNativeFile(backupPath_, c.cut ? bytes.substr(0, bytes.find(between) - 2) : bytes);
        writeNativeFile(shared, c.present);
        writeNativeFile(before, "installed before");
        std::filesystem::remove(between);
        ui_.calls.clear();
        GrowableArray<String> reached;
        EXPECT_EQ(restore(&reached), c.result);
        EXPECT_EQ(contents("shared.txt"), c.after);
        EXPECT_EQ(contents("before.txt"), "before's own");
        EXPECT_EQ(contents("between.txt"), c.cut ? "<missing>" : "between's own");
        std::vector<std::string> expected = {"appendLog(Restore " + before + ", false)"};
        expected.insert(expected.end(), c.sharedLines.begin(), c.sharedLines.end());
        if (!c.cut) expected.push_back("appendLog(Restore " + between + ", false)");
        if (!c.cut) expected.push_back("appendLog(null, true)");
        EXPECT_EQ(ui_.calls.of("appendLog"), expected) << "the place in the turn of its first record";
        // The shared place counts once for each of its records. Uncut, that is five entries
        // against six log lines, the extra line being the final flush; cut, there are two of each.
        EXPECT_EQ(reached.count(), static_cast<int32_t>(expected.size()) - (c.cut ? 0 : 1));
    }
}

TEST_F(BackupFileTest, ABackupCutOffRestoresTheRecordsBeforeTheCut) {
    writeNativeFile(at("a.txt"), "before a");
    writeNativeFile(at("b.txt"), "before b");
    writeNativeFile(at("c.txt"), "before c");
    backUp({{"a.txt", 1}, {"b.txt", 2}, {"c.txt", 3}});
    const std::string whole = contents("install.bak");
    // The search includes the NUL that ends the name in the record, and going back 2 bytes reaches
    // the length field. Adding 5 to this offset keeps the length and three characters of the name.
    const size_t afterSecond = whole.find(at("c.txt") + '\0') - 2;
    struct Case {
        const char* what;
        size_t cut;
    } cases[] = {
        {"after the second record", afterSecond},
        {"inside the third record's name", afterSecond + 5},
        {"inside the third record's contents", whole.size() - kClosing.size() - 3},
        {"before the closing record", whole.size() - kClosing.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeNativeFile(backupPath_, whole.substr(0, c.cut));
        // With no file standing, each complete record is restored whatever its checksum, so the
        // placeholder checksums 1, 2 and 3 play no part.
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::filesystem::remove(at(name));
        GrowableArray<String> reached;
        ui_.calls.clear();
        // Even a cut exactly between two records gives -1, since only the closing record proves
        // that the backup is complete. Whole records before the cut are still restored.
        EXPECT_EQ(restore(&reached), -1);
        EXPECT_EQ(contents("a.txt"), "before a");
        EXPECT_EQ(contents("b.txt"), "before b");
        // Only the last case keeps the third record whole. When its contents are cut short by
        // three bytes, c.txt must not appear at all, not even with the five bytes that remain.
        const bool third = c.cut == whole.size() - kClosing.size();
        EXPECT_EQ(contents("c.txt"), third ? "before c" : "<missing>");
        std::vector<std::string> expected{at("a.txt"), at("b.txt")};
        if (third) expected.push_back(at("c.txt"));
        EXPECT_EQ(paths(reached), expected);
        EXPECT_TRUE(ui_.calls.of("appendLog").back() != "appendLog(null, true)") << "no closing record was read";
    }
}

}  // namespace

/*
 * Pins down the results of the installer's file helpers: return codes, error chains, exact text,
 * and what stays in the caller's outputs after a failure. Tests that put files on drive C: first
 * create a ScopedMachineRoot, which makes those paths land in its drive_c folder, where the native
 * file system then confirms the outcome. Helpers with an error chain are given one
 * ScopedErrorChain call after call, so a later success must also leave it empty. CountingStream
 * replaces real data where readStream is asked for gigabytes. The program path outlives a single
 * call, so its test empties it at the end.
 */
#include "support/tutils/files/InstallerFileUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../streams/StreamTestHelpers.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "support/Memory.h"
#include "support/streams/PBufStream.h"
#include "support/streams/PFileStream.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::shown;
using ostra_test::ScopedEnvironment;
using ostra_test::ScopedMachineRoot;
using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;
using stream_test::expectError;

// A stream of any length that hands out counts without touching the buffer, so that reads of
// many gigabytes can be followed without the memory. It can stop short or fail at a given read.
class CountingStream : public PBufStream {
public:
    explicit CountingStream(int64_t size) : size_(size) {}

    void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) override {
        ErrorChain::release(error);
        (void)buffer;
        // The request is recorded before the failure test, so a read that fails is counted as
        // well. That makes failingRead = 2 leave exactly two entries when the caller stops at the
        // error.
        requests.push_back(n);
        const int call = int(requests.size());
        if (call == failingRead) {
            *count = 0;
            makeError(error, "CountingStream::Read", 5, "device error");
            return;
        }
        const int64_t left = size_ - position_;
        // The comparison is made in 64 bits, and left is narrowed only when it is below n and so
        // fits an int32_t. At the end of the stream this gives a count of 0 with no error, which
        // the caller must notice by itself.
        const int32_t moved = left < n ? int32_t(left) : n;
        position_ += moved;
        *count = moved;
    }

    // The size asked for in each Read, in call order; its length also serves as the 1-based number
    // of the current call.
    std::vector<int32_t> requests;
    int failingRead = 0;  // 1-based; 0 never

private:
    int64_t size_;
    int64_t position_ = 0;
};

// The one-byte buffer is enough for requests of 5 GiB only because CountingStream never writes to
// it; a stream that stored data here would overrun it.
TEST(InstallerFileUtilsReadStream, ReadsInWholePiecesAndTakesAShortReadForAnError) {
    constexpr int64_t kFiveGiB = int64_t{5} << 30;
    CountingStream whole(kFiveGiB);
    whole.Open(nullptr);
    char buffer[1];
    ScopedErrorChain error;
    InstallerFileUtils::readStream(error.out(), &whole, kFiveGiB, buffer);
    EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
    // A single Read takes an int32_t count, so the total has to be split: 5368709120 - 2 *
    // 2147483647 = 1073741826, which is 2^30 + 2. Two full pieces and this remainder are the
    // expected requests.
    const int32_t remainder = int32_t(kFiveGiB - 2 * int64_t{INT32_MAX});
    EXPECT_EQ(remainder, (1 << 30) + 2);
    EXPECT_EQ(whole.requests, (std::vector<int32_t>{INT32_MAX, INT32_MAX, remainder}));

    // The stream ends inside the first piece, then inside the remainder: both are failures, so
    // no caller takes the rest of its buffer for data.
    for (int64_t available : {int64_t{1} << 30, kFiveGiB - 1}) {
        // With 1 GiB available the first request of 2147483647 bytes gets 1073741824. With one
        // byte too few, the first two pieces are full and the third gets 1073741825 of 1073741826.
        // The message gives the total over all pieces, not the count of the last one.
        CountingStream shorter(available);
        shorter.Open(nullptr);
        InstallerFileUtils::readStream(error.out(), &shorter, kFiveGiB, buffer);
        expectError(error.get(), "InstallerFileUtils::readStream", -1,
                    "The data stream ended after " + std::to_string(available) + " of 5368709120 bytes");
    }

    CountingStream failing(kFiveGiB);
    failing.Open(nullptr);
    failing.failingRead = 2;
    // The stream's own error has to come through with its location and code, and no third read may
    // follow the failed second one.
    InstallerFileUtils::readStream(error.out(), &failing, kFiveGiB, buffer);
    expectError(error.get(), "CountingStream::Read", 5, "device error");
    EXPECT_EQ(failing.requests.size(), 2u);

    // Open is left out on purpose here: a stream that was never opened gives the same error as a
    // null stream.
    CountingStream closed(10);
    InstallerFileUtils::readStream(error.out(), &closed, 10, buffer);
    expectError(error.get(), "InstallerFileUtils::readStream", -1, "Data stream is not opened (0)!");
    InstallerFileUtils::readStream(error.out(), nullptr, 10, buffer);
    expectError(error.get(), "InstallerFileUtils::readStream", -1, "Data stream is not opened (0)!");
    for (int64_t count : {int64_t{0}, int64_t{-1}}) {
        // A count of zero is an error and not an empty success, and it shares its message with a
        // null buffer. readFileBuf depends on this for empty files.
        InstallerFileUtils::readStream(error.out(), &whole, count, buffer);
        expectError(error.get(), "InstallerFileUtils::readStream", -1, "Empty output buffer");
    }
    InstallerFileUtils::readStream(error.out(), &whole, 1, nullptr);
    expectError(error.get(), "InstallerFileUtils::readStream", -1, "Empty output buffer");
}

TEST(InstallerFileUtilsReadFileBuf, ReadsALargeFileWholeAndReplacesTheCallersBuffer) {
    ScopedMachineRoot root;
    std::string bytes(24 << 20, '\0');
    // The value usually rises by one per byte and now and then by two: index 42 gives 42, index 43
    // gives 44. Lost, zeroed or slightly shifted stretches therefore show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) >> 7);
    writeNativeFile(root.path() + "/drive_c/payload.bin", bytes);

    char* buffer = static_cast<char*>(heapAllocate(16));  // an earlier read's buffer: freed now
    int64_t size = -1;
    ScopedErrorChain error;
    // The file was written as payload.bin, so this also needs the lookup to ignore case. The old
    // 16-byte buffer belongs to the callee from here on, and the pointer that comes back is the
    // one to free.
    InstallerFileUtils::readFileBuf(error.out(), "C:\\PAYLOAD.bin", &size, &buffer);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    ASSERT_EQ(size, int64_t(bytes.size()));
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), bytes.size()), 0);
    // The terminator lies one past the reported size, so a text file can be used as a C string
    // although size does not count it.
    EXPECT_EQ(buffer[size], '\0');
    heapFree(buffer);
}

// All failing calls share one buffer and one size, so a change made by any of them would still be
// visible in the later checks.
TEST(InstallerFileUtilsReadFileBuf, FailuresLeaveTheCallersBufferAndSize) {
    ScopedMachineRoot root;
    writeNativeFile(root.path() + "/drive_c/empty.txt", "");
    writeNativeFile(root.path() + "/drive_c/small.txt", "abc");
    char* kept = static_cast<char*>(heapAllocate(5));  // an earlier read's: freed only on success
    std::memcpy(kept, "kept", 5);
    char* buffer = kept;
    int64_t size = 42;
    ScopedErrorChain error;

    // An empty file has nothing to put into a buffer.
    InstallerFileUtils::readFileBuf(error.out(), "C:\\empty.txt", &size, &buffer);
    expectError(error.get(), "InstallerFileUtils::readStream", -1, "Empty output buffer");
    for (const char* name : {"", static_cast<const char*>(nullptr)}) {
        InstallerFileUtils::readFileBuf(error.out(), name, &size, &buffer);
        expectError(error.get(), "InstallerFileUtils::readFileBuf", -1, "Invalid input arguments - empty file name!");
    }
    // The error of the file stream is passed on under its own location, unlike the argument checks
    // above, which readFileBuf reports itself.
    InstallerFileUtils::readFileBuf(error.out(), "C:\\missing.txt", &size, &buffer);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->location, "PFileStream::Open");
    EXPECT_EQ(buffer, kept);
    EXPECT_EQ(size, 42);

    // Every allocation that can fail, in turn: each failure is reported, and the one of the data
    // buffer names its size.
    bool sawBufferFailure = false;
    // The loop lets the first allocation fail, then the second, and so on, until n is beyond the
    // last one the call makes and the read succeeds. The limit of 100 ends the test if success
    // never comes.
    for (int32_t n = 1;; ++n) {
        ASSERT_LT(n, 100);
        {
            // The inner scope ends the forced failure before the checks run, because those
            // allocate memory too.
            ScopedAllocationFailure failure(n);
            InstallerFileUtils::readFileBuf(error.out(), "C:\\small.txt", &size, &buffer);
        }
        if (!error) break;
        EXPECT_EQ(buffer, kept);
        EXPECT_EQ(size, 42);
        // Code -2 marks the failed data buffer. Its size is 4 for the three bytes of "abc", since
        // the terminator needs one more.
        if (error.code() == -2) {
            sawBufferFailure = true;
            EXPECT_NE(std::string(error.get()->message).find(", size: 4)!"), std::string::npos) << error.get()->message;
        }
    }
    EXPECT_TRUE(sawBufferFailure);
    EXPECT_EQ(size, 3);
    EXPECT_STREQ(buffer, "abc");
    // The successful last round has already freed kept, so only the new buffer is released here
    // and kept must not be used again.
    heapFree(buffer);
}

// The unit is chosen before rounding, so 1048575 bytes stay in kilobytes and become 1024.0 KB
// rather than 1.0 MB. GB is the largest unit, which leaves INT64_MAX at 8589934592.0 GB, and
// negative sizes are printed as plain bytes however large they are.
TEST(InstallerFileUtilsFormatSize, OneDecimalFromAKilobyteOnAndWholeBytesBelow) {
    struct Case {
        int64_t size;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {(1 << 20) - 1, "1024.0 KB"},
        {1 << 20, "1.0 MB"},
        {int64_t{1} << 30, "1.0 GB"},
        {(int64_t{11} << 29), "5.5 GB"},
        {INT64_MAX, "8589934592.0 GB"},
        {-1, "-1 B"},
        {INT64_MIN, "-9223372036854775808 B"},
    };
    for (const Case& c : cases) {
        // The old text shows that the result replaces what the string held and is not appended to
        // it.
        String out("old");
        EXPECT_EQ(shown(InstallerFileUtils::formatSize(out, c.size)), c.text) << c.size;
        EXPECT_EQ(shown(InstallerFileUtils::formatSize(c.size)), c.text) << c.size;
    }
}

// The 0xee filler and the values left by earlier calls show which bytes a decode has written, so
// the order of the calls matters here.
TEST(InstallerFileUtilsHex, DecodesPairsOfEitherCaseAndEncodesLowerCase) {
    uint8_t bytes[4] = {0xee, 0xee, 0xee, 0xee};
    EXPECT_EQ(InstallerFileUtils::hexToBytes(bytes, 4, "0aFf10"), 0);  // ends early: three bytes
    EXPECT_EQ(bytes[0], 0x0a);
    EXPECT_EQ(bytes[1], 0xff);
    EXPECT_EQ(bytes[2], 0x10);
    EXPECT_EQ(bytes[3], 0xee);
    EXPECT_EQ(InstallerFileUtils::hexToBytes(bytes, 2, "A1b2c3"), 0);  // only the first n pairs
    EXPECT_EQ(bytes[0], 0xa1);
    EXPECT_EQ(bytes[1], 0xb2);
    // Still the 0x10 of the first call: with n = 2 the third pair, c3, is ignored.
    EXPECT_EQ(bytes[2], 0x10);
    // A pair without its second character fails before anything is written.
    EXPECT_EQ(InstallerFileUtils::hexToBytes(bytes, 4, "12345"), -1);
    // A decoder that wrote as it went would have stored 0x12 here before reaching the lone 5.
    EXPECT_EQ(bytes[0], 0xa1);
    EXPECT_EQ(InstallerFileUtils::hexToBytes(nullptr, 1, "00"), -1);
    EXPECT_EQ(InstallerFileUtils::hexToBytes(bytes, 1, nullptr), -1);

    const uint8_t data[3] = {0x00, 0xab, 0x7f};
    char text[7];
    // Three bytes need 2 * 3 + 1 = 7 characters, terminator included. A size of 6 is refused below
    // without a partial result.
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 7, data, 3), 0);
    EXPECT_STREQ(text, "00ab7f");
    std::memcpy(text, "xxxxxx", 7);
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 6, data, 3), -1);
    EXPECT_STREQ(text, "xxxxxx");
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 7, data, -1), -1);
    // Even without data the terminator needs room, so size 0 fails while size 1 gives an empty
    // string.
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 0, data, 0), -1);
    EXPECT_EQ(InstallerFileUtils::bytesToHex(nullptr, 7, data, 3), -1);
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 7, nullptr, 3), -1);
    EXPECT_EQ(InstallerFileUtils::bytesToHex(text, 1, data, 0), 0);
    EXPECT_STREQ(text, "");
}

// A dot counts only behind the last separator of either kind, and not when it starts the name or
// follows another dot. So "name." loses its dot while "name.." and ".profile" stay whole.
TEST(InstallerFileUtilsRemoveExtension, CutsTheLastExtensionOfTheLastComponentOnly) {
    struct Case {
        const char* path;
        bool cut;
        const char* result;
    } cases[] = {
        {"setup.tar.gz", true, "setup.tar"},
        {"C:\\dir.d\\file.txt", true, "C:\\dir.d\\file"},
        {"C:\\dir.d\\file", false, "C:\\dir.d\\file"},
        {"/tmp/x.d/file", false, "/tmp/x.d/file"},
        {".profile", false, ".profile"},
        {"C:\\a\\.hidden", false, "C:\\a\\.hidden"},
        {"name..", false, "name.."},
        {"name.", true, "name"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        // The path is cut in place, so the constant text has to be copied into a writable buffer
        // first.
        std::strcpy(buffer, c.path);
        EXPECT_EQ(InstallerFileUtils::removeExtension(buffer), c.cut) << c.path;
        EXPECT_STREQ(buffer, c.result) << c.path;
    }
    EXPECT_FALSE(InstallerFileUtils::removeExtension(nullptr));
}

// When the paths differ inside a name, the result goes back to the separator before it: C:\ab\x
// and C:\ac\x share only C:. Separators come out as backslashes whatever the input used.
TEST(InstallerFileUtilsCommonPathPrefix, SharedLeadingDirectoriesOfNormalisedPaths) {
    struct Case {
        const char* a;
        const char* b;
        const char* prefix;
    } cases[] = {
        {"C:\\a\\b", "C:\\a\\c", "C:\\a"},
        {"C:/a/b/", "C:\\a\\b\\c", "C:\\a\\b"},
        {"C:\\ab", "C:\\a", "C:\\a"},  // one ends where the other goes on: no separator test
        {"C:\\a\\b", "C:\\a\\b", "C:\\a\\b"},
        {"C:\\ab\\x", "C:\\ac\\x", "C:"},
        {"C:\\x", "D:\\x", "(null)"},
        {"C:\\x", "", "(null)"},
        {"/tmp/a/x", "/tmp/a/y", "\\tmp\\a"},
    };
    for (const Case& c : cases) {
        String out("old");
        // A pair with nothing in common is expected as "(null)", not as empty text, which sets it
        // apart from getExistingParent, where no result is "".
        EXPECT_EQ(shown(InstallerFileUtils::commonPathPrefix(out, String(c.a), String(c.b))), c.prefix)
            << c.a << " " << c.b;
    }
    String out("old");
    EXPECT_EQ(shown(InstallerFileUtils::commonPathPrefix(out, String(), String("C:\\a"))), "(null)");
}

TEST(InstallerFileUtilsExistingParent, CutsBackToWhatExistsAndGivesTheFreeSpaceThere) {
    ScopedMachineRoot root;
    writeNativeFile(root.path() + "/drive_c/Program Files/keep", "");
    struct Case {
        std::string path;
        std::string parent;
    } cases[] = {
        {"C:\\Program Files\\Vendor\\App", "C:\\Program Files"},
        {"C:/Program Files/Vendor", "C:/Program Files"},
        {"C:\\Program Files", "C:\\Program Files"},
        {"C:\\new", "C:"},
        {"Q:\\no\\such\\drive", ""},
        {root.path() + "/drive_c/x/y", root.path() + "/drive_c"},
        {"/ostra-no-such-top/x", "/"},
        {"relative-missing", ""},
        {"", ""},
        // Longer than a path buffer: taken from a separator within it, so only true parents.
        {"C:\\Program Files\\" + std::string(1600, 'd') + "\\x", "C:\\Program Files"},
    };
    for (const Case& c : cases) {
        String out("old");
        // The answer is a leading part of the input, so forward slashes stay as they were given.
        // The drive's root comes back as C: without a separator, while the root of a native path
        // keeps its slash.
        EXPECT_EQ(shown(InstallerFileUtils::getExistingParent(out, c.path.c_str())), c.parent) << c.path;
    }

    uint64_t freeBytes = 0;
    ScopedErrorChain error;
    // The chosen folder does not exist yet, so the space is measured at its nearest existing
    // parent, C:\Program Files.
    InstallerFileUtils::getDiskFreeSpace(error.out(), "C:\\Program Files\\Vendor\\App", &freeBytes);
    EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
    // Other processes write to the same disk meanwhile, so the two readings agree only roughly.
    uint64_t expected = fs::space(root.path()).free;
    // Both values are unsigned, so the smaller is taken from the larger; the other way round the
    // difference would wrap to a huge number.
    uint64_t difference = freeBytes > expected ? freeBytes - expected : expected - freeBytes;
    EXPECT_GT(freeBytes, 0u);
    EXPECT_LE(difference, uint64_t(256) << 20) << freeBytes << " against " << expected;

    // An arbitrary value that must still be there after the failed call.
    freeBytes = 7;
    InstallerFileUtils::getDiskFreeSpace(error.out(), "Q:\\App", &freeBytes);
    expectError(error.get(), "InstallerFileUtils::getDiskFreeSpace", -1,
                "There is no parent directory of the chosen \"Q:\\App\" directory that exists");
    EXPECT_EQ(freeBytes, 7u);
}

// Everything behind the last separator counts as the file name and is not created. The steps build
// on each other: the second path finds C:\a\b already made by the first and so adds only two
// levels.
TEST(InstallerFileUtilsParentDirectories, CreatesEveryMissingParentButNeverTheLastPart) {
    ScopedMachineRoot root;
    writeNativeFile(root.path() + "/drive_c/keep", "");
    const std::string c = root.path() + "/drive_c";
    int32_t count = -1;
    // The count asked beforehand is what the creation then makes.
    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories("C:\\a\\b\\file.txt"), 2);
    EXPECT_EQ(InstallerFileUtils::createParentDirectories("C:\\a\\b\\file.txt", &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(fs::is_directory(c + "/a/b"));
    EXPECT_FALSE(fs::exists(c + "/a/b/file.txt"));

    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories("C:/a/b/c/d/"), 2);
    EXPECT_EQ(InstallerFileUtils::createParentDirectories("C:/a/b/c/d/", &count), 0);
    EXPECT_EQ(count, 2);  // c and d; a path that ends with a separator is made whole
    EXPECT_TRUE(fs::is_directory(c + "/a/b/c/d"));
    EXPECT_EQ(InstallerFileUtils::ensureParentDirectories("C:\\a\\b\\c\\d\\e.txt"), 0);
    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories("C:\\a\\b\\c\\d\\e.txt"), 0);
    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories("C:\\"), 0);

    // A prefix that is a file is no parent directory.
    writeNativeFile(c + "/x/file", "");
    // The count was 2 from the call before, so the 0 shows that it is set anew even when nothing
    // is created.
    EXPECT_EQ(InstallerFileUtils::createParentDirectories("C:\\x\\file\\deeper\\f.txt", &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_NE(InstallerFileUtils::ensureParentDirectories("C:\\x\\file\\f.txt"), 0);
    // A failure stops the walk; what was made before stays and is counted.
    const std::string deep = "C:\\new\\" + std::string(300, 'd') + "\\f.txt";
    // A name of 300 characters is longer than common file systems accept, so C:\new is made and
    // the level below it fails.
    EXPECT_EQ(InstallerFileUtils::createParentDirectories(deep.c_str(), &count), -1);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(fs::is_directory(c + "/new"));

    EXPECT_EQ(InstallerFileUtils::createParentDirectories(nullptr, &count), -1);
    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories(nullptr), -1);
    const std::string tooLong = "C:\\long\\" + std::string(1600, 'n') + "\\f";
    EXPECT_EQ(InstallerFileUtils::countMissingParentDirectories(tooLong.c_str()), -1);
    // A path too long for the buffer is refused before the walk begins, unlike the overlong name
    // above: not even C:\long appears, and the count goes back from 1 to 0.
    EXPECT_EQ(InstallerFileUtils::createParentDirectories(tooLong.c_str(), &count), -1);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(fs::exists(c + "/long"));
}

TEST(InstallerFileUtilsTempDir, AsksTheSystemEveryTimeAndStripsTrailingSeparators) {
    // Two folders of the user's own, which the host takes as they are.
    const std::string one = ostra_test::makeTemporaryDirectory("ostra-tmp-");
    const std::string other = ostra_test::makeTemporaryDirectory("o-");
    // Makes sure the path fits the 64-byte buffer with room to spare, so a failure below cannot
    // come from a long temporary path.
    ASSERT_LT(other.size(), 60u);
    char out[64] = "old";
    {
        ScopedEnvironment tmp("TMPDIR", one + "///");
        EXPECT_EQ(InstallerFileUtils::getTempDir(out, sizeof out), 0);
        EXPECT_EQ(std::string(out), one);
    }
    {
        ScopedEnvironment tmp("TMPDIR", other);
        // The variable has changed since the first call, so a remembered answer would still give
        // the first folder.
        EXPECT_EQ(InstallerFileUtils::getTempDir(out, sizeof out), 0);
        EXPECT_EQ(std::string(out), other);
        // A directory that does not fit is not cut into another one.
        char small[7] = "small";
        // This function reports failure as 1, not -1 as the other helpers here do, and leaves the
        // old text in place.
        EXPECT_EQ(InstallerFileUtils::getTempDir(small, sizeof small), 1);
        EXPECT_STREQ(small, "small");
        EXPECT_EQ(InstallerFileUtils::getTempDir(nullptr, 10), 1);
    }
}

TEST(InstallerFileUtilsProgramPath, KeepsAtMostOneBufferOfText) {
    InstallerFileUtils::setProgramPath("/opt/vendor/setup.exe");
    EXPECT_STREQ(InstallerFileUtils::getProgramPath(), "/opt/vendor/setup.exe");
    const std::string tooLong(2000, 'p');
    InstallerFileUtils::setProgramPath(tooLong.c_str());
    // The stored text ends after 1559 characters, which with the terminator makes 1560. An
    // overlong path is shortened silently, since the setter's result is not checked here and the
    // getter returns the cut text.
    EXPECT_EQ(std::string(InstallerFileUtils::getProgramPath()), tooLong.substr(0, 1559));
    // The path stays set after the test ends, so it is emptied for whatever runs next in the
    // process.
    InstallerFileUtils::setProgramPath("");
}

TEST(InstallerFileUtilsFiles, OpenRemoveRenameAndPipe) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    writeNativeFile(c + "/a.txt", "a");
    writeNativeFile(c + "/b.txt", "b");
    fs::create_directories(c + "/dir");

    FILE* f = InstallerFileUtils::openFile("C:\\a.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'a');
    std::fclose(f);
    EXPECT_EQ(InstallerFileUtils::openFile("C:\\missing.txt", "r"), nullptr);

    // A rename never replaces what is there.
    EXPECT_NE(InstallerFileUtils::renameFile("C:\\a.txt", "C:\\b.txt"), 0);
    EXPECT_EQ(readNativeFile(c + "/b.txt"), std::optional<std::string>("b"));
    EXPECT_EQ(InstallerFileUtils::renameFile("C:\\a.txt", "C:\\dir\\c.txt"), 0);
    EXPECT_EQ(readNativeFile(c + "/dir/c.txt"), std::optional<std::string>("a"));

    // Files go, directories stay unless they are empty and removed as such.
    EXPECT_EQ(InstallerFileUtils::removeFile("C:\\dir"), -1);
    EXPECT_EQ(InstallerFileUtils::removeDirectory("C:\\dir"), -1);
    EXPECT_EQ(InstallerFileUtils::unlinkFile("C:\\dir\\c.txt"), 0);
    EXPECT_EQ(InstallerFileUtils::removeFile("C:\\b.txt"), 0);
    EXPECT_EQ(InstallerFileUtils::removeFile("C:\\b.txt"), -1);
    EXPECT_EQ(InstallerFileUtils::removeDirectory("C:\\dir"), 0);
    EXPECT_FALSE(fs::exists(c + "/dir"));

    FILE* pipe = InstallerFileUtils::openPipe("echo \"a b\" c", "r");
    ASSERT_NE(pipe, nullptr);
    char line[32] = {};
    EXPECT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    // The quotes are gone and the words joined by single spaces, so the command was parsed the way
    // a shell does it. The newline is echo's own, which fgets keeps.
    EXPECT_STREQ(line, "a b c\n");
    EXPECT_EQ(InstallerFileUtils::closePipe(pipe), 0);
    EXPECT_EQ(InstallerFileUtils::openPipe(nullptr, "r"), nullptr);
}

}  // namespace

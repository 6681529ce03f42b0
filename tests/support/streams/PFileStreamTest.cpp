/*
 * Checks the file stream against real files in a temporary machine root. Tests name a file twice:
 * engine() gives the Windows path that the stream receives, native() the path of the same file on
 * the host, which is used to prepare it and inspect it without the stream. The tables show what
 * the open and create flags do to existing and missing files. The rest covers the open count,
 * positions, strings, permissions and write failures, where the host's error number has to arrive
 * in the error record.
 */
#include "support/streams/PFileStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StreamTestHelpers.h"
#include "common/ScopedMachineRoot.h"
#include "host/PathMapping.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/CopyStream.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;
using stream_test::expectError;

constexpr uint32_t kReadWrite = PFileStream::kGenericRead | PFileStream::kGenericWrite;

class PFileStreamTest : public ::testing::Test {
protected:
    // The empty name gives the directory itself, which must exist before a test can create files
    // in it.
    void SetUp() override { fs::create_directories(native("")); }

    std::string native(const std::string& name) const { return root.path() + "/drive_c/s/" + name; }
    static std::string engine(const std::string& name) { return "C:\\s\\" + name; }

    // The stream must be open, since GetSize returns -1 otherwise and the string's size would be
    // enormous. The position is left at the end of the file.
    std::string readBack(PFileStream& stream) {
        std::string text(size_t(stream.GetSize()), '\0');
        stream.Seek(error.out(), 0);
        stream.ReadBuffer(error.out(), text.data(), int32_t(text.size()));
        EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
        return text;
    }

    // Listing the directory needs a descriptor of its own, which is counted too. The number is
    // therefore only good for comparing one call with another.
    static int openDescriptors() {
        int n = 0;
        for (auto it = fs::directory_iterator("/proc/self/fd"); it != fs::directory_iterator(); ++it) ++n;
        return n;
    }

    ostra_test::ScopedMachineRoot root;
    ScopedErrorChain error;
};

TEST_F(PFileStreamTest, OpenFlagsChooseWhatHappensToExistingAndMissingFiles) {
    // Flag 2 creates a missing file and keeps an existing one, and 1 added to it empties the
    // existing one. Flag 1 alone creates nothing and fails with 2, file not found. 0x10 insists on
    // a new file and fails with 80 when there is one, even together with 2. 0x0e is flag 2 plus
    // the two hints 4 and 8.
    struct Case {
        uint32_t flags;
        bool exists;
        int32_t code;          // of the failure, 0 when the open succeeds
        const char* contents;  // of the file afterwards, null when there is none
    } cases[] = {
        {0, true, 0, "old"},        {0, false, 2, nullptr},    {1, false, 2, nullptr},
        {2, true, 0, "old"},        {2, false, 0, ""},         {3, true, 0, ""},
        {0x10, true, 80, "old"},    {0x10, false, 0, ""},      {0x12, true, 80, "old"},
        {0x0e, true, 0, "old"},  // the read-ahead and write-through hints change nothing else
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.exists ? " existing" : " missing"));
        // Clears what the previous case left; removing a file that is not there is no error.
        fs::remove(native("f"));
        if (c.exists) writeNativeFile(native("f"), "old");
        PFileStream stream;
        stream.OpenFile(error.out(), engine("f").c_str(), kReadWrite, PFileStream::kShareRead, c.flags);
        if (c.code != 0) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error.get()->code, c.code);
            EXPECT_STREQ(error.get()->location, "PFileStream::Open");
            EXPECT_EQ(stream.GetOpenCount(), 0);
        } else {
            EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
            EXPECT_EQ(stream.GetOpenCount(), 1);
            EXPECT_EQ(stream.Tell(), 0);
        }
        // The file is also looked at after a failure, which shows that a refused open has neither
        // emptied nor created it.
        auto contents = readNativeFile(native("f"));
        if (c.contents == nullptr) {
            EXPECT_FALSE(contents.has_value());
        } else {
            EXPECT_EQ(contents, std::string(c.contents));
        }
    }
}

TEST_F(PFileStreamTest, CreateFlagsAppendTruncateOrRefuseAnExistingFile) {
    // Unlike OpenFile, Create makes a missing file even with flags 0. Flag 1 alone keeps the
    // contents and writes after them, giving "oldnew", but 3 starts from an empty file. 0x20 does
    // not change this: 0x20 empties the file and 0x21 appends.
    struct Case {
        uint32_t flags;
        bool exists;
        int32_t code;
        const char* contents;  // after writing "new"
    } cases[] = {
        {0x11, true, 80, "old"},  // "must be new" wins over append
        {0x11, false, 0, "new"}, {0x10, false, 0, "new"}, {1, true, 0, "oldnew"}, {1, false, 0, "new"},
        {0, true, 0, "new"},     {2, true, 0, "new"},     {3, true, 0, "new"},
        {0x20, true, 0, "new"},  {0x21, true, 0, "oldnew"},  // a private file of our own is used
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << (c.exists ? " existing" : " missing"));
        fs::remove(native("c"));
        if (c.exists) writeNativeFile(native("c"), "old");
        PFileStream stream;
        stream.Create(error.out(), engine("c").c_str(), c.flags);
        if (c.code != 0) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error.get()->code, c.code);
            EXPECT_STREQ(error.get()->location, "PFileStream::Create");
            EXPECT_EQ(stream.GetOpenCount(), 0);
        } else {
            ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
            stream.WriteBuffer(error.out(), "new");
            EXPECT_FALSE(error);
            EXPECT_EQ(stream.GetOpenCount(), 1);
        }
        // After a refused Create there is nothing to close and this call fails as well. Its error
        // is not looked at, and the next case's Create has to clear it from the shared handle.
        stream.Close(error.out());
        EXPECT_EQ(readNativeFile(native("c")), std::string(c.contents));
    }
}

TEST_F(PFileStreamTest, APrivateFileIsMadeAnewInPlaceOfALinkAndOnlyItsOwnerMayReadIt) {
    writeNativeFile(native("target"), "old");
    // Creating the file through the link would write into the target, so the link itself has to be
    // replaced.
    fs::create_symlink(native("target"), native("p"));
    PFileStream stream;
    stream.Create(error.out(), engine("p").c_str(), PFileStream::kPrivate);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    stream.WriteBuffer(error.out(), "new");
    stream.Close(error.out());
    // Checked first because fs::status follows links and would otherwise report the permissions of
    // the target.
    EXPECT_FALSE(fs::is_symlink(native("p")));
    EXPECT_EQ(fs::status(native("p")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readNativeFile(native("p")), "new");
    EXPECT_EQ(readNativeFile(native("target")), "old");
}

TEST_F(PFileStreamTest, OpenInAMissingDirectoryReportsPathNotFoundAndThePath) {
    PFileStream stream;
    // Flag 2 would create a missing file but not its directory, so the code is 3, path not found,
    // and not 2.
    stream.OpenFile(error.out(), "C:\\s\\missing\\f.txt", kReadWrite, PFileStream::kShareRead, 2);
    expectError(error.get(), "PFileStream::Open", 3,
                "C:\\s\\missing\\f.txt: (3) The system cannot find the path specified.\r\n");
    EXPECT_EQ(stream.GetOpenCount(), 0);
    // Without an open file both the size and the position are -1.
    EXPECT_EQ(stream.GetSize(), -1);
    EXPECT_EQ(stream.Tell(), -1);

    stream.Create(error.out(), nullptr, 0);  // the stored name is reused
    expectError(error.get(), "PFileStream::Create", 3,
                "C:\\s\\missing\\f.txt: (3) The system cannot find the path specified.\r\n");
}

TEST_F(PFileStreamTest, EmptyNamesAreRefused) {
    PFileStream stream;
    // No name was ever stored here. Null passed to Create means the stored name, so that call
    // fails in the same way, with -1 and not a number from the host.
    stream.Open(error.out());
    expectError(error.get(), "PFileStream::Open", -1, "Empty file name");
    stream.Create(error.out(), nullptr, 0);
    expectError(error.get(), "PFileStream::Create", -1, "Empty file name");
    stream.OpenFile(error.out(), "", kReadWrite, 0, 2);
    expectError(error.get(), "PFileStream::Open", -1, "Empty file name");
}

TEST_F(PFileStreamTest, OpeningAgainClosesTheHeldFileFirst) {
    // Taken before the stream exists, so later counts show just what the stream holds.
    const int before = openDescriptors();
    PFileStream stream;
    // SetFile supplies the name and flags that Open and Create(nullptr) use below. Flag 2 lets the
    // first Open create the file.
    stream.SetFile(engine("again").c_str(), kReadWrite, PFileStream::kShareRead, 2);
    for (int i = 0; i < 5; ++i) {
        stream.Open(error.out());
        ASSERT_FALSE(error);
        stream.Create(error.out(), nullptr, 1);
        ASSERT_FALSE(error);
    }
    // Ten opens leave a count of 1 and one extra descriptor, because each of them gives up the
    // file held before. PBufStream differs: there two opens count as 2.
    EXPECT_EQ(stream.GetOpenCount(), 1);
    EXPECT_EQ(openDescriptors(), before + 1);
    stream.Close(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(stream.GetOpenCount(), 0);
    EXPECT_EQ(openDescriptors(), before);

    // Closing what is not open is reported and leaves the count alone.
    stream.Close(error.out());
    ASSERT_TRUE(error);
    // 6 is the host's number for an invalid handle.
    EXPECT_EQ(error.get()->code, 6);
    EXPECT_STREQ(error.get()->location, "PFileStream::Close");
    EXPECT_EQ(stream.GetOpenCount(), 0);
}

TEST_F(PFileStreamTest, PositionsSizeTruncateAndEndOfFile) {
    PFileStream stream;
    stream.Create(error.out(), engine("p").c_str(), 0);
    stream.WriteBuffer(error.out(), "0123456789");
    ASSERT_FALSE(error);
    EXPECT_EQ(stream.GetSize(), 10);
    // The end is judged by position against size, so it is reached right after the write, with no
    // failed read needed.
    EXPECT_TRUE(stream.IsEOF());

    stream.Seek(error.out(), 10);
    EXPECT_FALSE(error);
    EXPECT_TRUE(stream.IsEOF());
    stream.Seek(error.out(), 11);  // a file may be positioned beyond its end
    EXPECT_FALSE(error);
    EXPECT_TRUE(stream.IsEOF());
    // The offset is added to the end: 10 - 4 = 6. PBufStream::SeekEnd has the opposite sign and
    // takes 4 to reach the same place.
    stream.SeekEnd(error.out(), -4);
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_FALSE(stream.IsEOF());
    stream.SeekOff(error.out(), -2);
    EXPECT_EQ(stream.Tell(), 4);
    // Truncate cuts at the current position, which is 4 after moving back two from 6.
    stream.Truncate(error.out());
    EXPECT_FALSE(error);
    EXPECT_EQ(stream.GetSize(), 4);
    stream.Flush(error.out());
    EXPECT_FALSE(error);

    // A position beyond the end is allowed, but one before the start is refused by the host with
    // 131. The stream stays usable, as the read that follows shows.
    stream.Seek(error.out(), -1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.get()->code, 131);
    EXPECT_STREQ(error.get()->location, "PFileStream::Seek");
    EXPECT_EQ(readBack(stream), "0123");
}

TEST_F(PFileStreamTest, StreamStringsSurviveAFile) {
    PFileStream stream;
    stream.Create(error.out(), engine("strings").c_str(), 0);
    const std::string longest(65535, 'q');
    stream.WritePascalStr(error.out(), longest.data(), 65535, nullptr);
    // The longest and the empty string stand next to each other, so reading the second one
    // correctly shows that the first was consumed to its exact end.
    stream.WritePascalStr(error.out(), "", 0, nullptr);
    ASSERT_FALSE(error);
    stream.Close(error.out());

    // Flags 0 open the existing file without changing it.
    stream.OpenFile(error.out(), engine("strings").c_str(), PFileStream::kGenericRead, PFileStream::kShareRead, 0);
    ASSERT_FALSE(error);
    PStream::PascalStrBuffer buffer;
    int32_t length = 0;
    stream.ReadPascalStr(error.out(), buffer, &length, nullptr);
    ASSERT_FALSE(error);
    EXPECT_EQ(std::string(buffer, size_t(length)), longest);
    stream.ReadPascalStr(error.out(), buffer, &length, nullptr);
    EXPECT_FALSE(error);
    // The length still held 65535 from the first string, so the empty one has to set it and not
    // merely leave the buffer alone.
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(stream.IsEOF());
}

TEST_F(PFileStreamTest, NamesWithAnyCharactersWork) {
    // The name has bytes outside ASCII, a space and a number sign. native() uses it unchanged, so
    // the stream must create the file under exactly these bytes.
    const std::string name = "\xc3\xbcn\xc3\xaf \xe2\x82\xac #1.txt";
    PFileStream stream;
    stream.Create(error.out(), engine(name).c_str(), 0);
    stream.WriteBuffer(error.out(), "x");
    ASSERT_FALSE(error);
    EXPECT_EQ(readNativeFile(native(name)), std::string("x"));
    // The size is asked for by name and does not depend on the file the stream holds; a missing
    // file gives -1.
    EXPECT_EQ(stream.GetFileSizeByName(engine(name).c_str()), 1);
    EXPECT_EQ(stream.GetFileSizeByName(engine("none").c_str()), -1);
}

TEST_F(PFileStreamTest, WriteFailuresAreReportedWithTheCount) {
    writeNativeFile(native("ro"), "abc");
    PFileStream stream;
    // Opened for reading only, so the host refuses the write that follows.
    stream.OpenFile(error.out(), engine("ro").c_str(), PFileStream::kGenericRead, PFileStream::kShareRead, 0);
    ASSERT_FALSE(error);
    int32_t count = -1;
    stream.Write(error.out(), "zz", 2, &count);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->location, "PFileStream::Write");
    // The count starts at -1 and has to be set even though the write failed.
    EXPECT_EQ(count, 0);
}

TEST_F(PFileStreamTest, AFullDiskStopsACopyWithAnError) {
    // /dev/full is a Linux device that accepts an open but fails each write as if the disk were
    // full.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    PFileStream full;
    // A file of the host's, as the command line's files are.
    full.OpenFile(error.out(), host::acceptHostFile("/dev/full").c_str(), PFileStream::kGenericWrite, PFileStream::kShareRead, 2);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    stream_test::PatternSource source(100000);
    int64_t read = -1;
    int64_t written = -1;
    copyStream(error.out(), &full, &source, 100000, &read, &written, 4096);
    ASSERT_TRUE(error);
    // 112 is the Windows number for a full disk, into which the host's own error has been
    // translated.
    EXPECT_EQ(error.get()->code, 112);
    EXPECT_STREQ(error.get()->location, "PFileStream::Write");
    // One block of 4096 bytes was read and none of it written. The error comes from the first
    // write and not from a later Close, so the copy stops before it asks the source for a second
    // block.
    EXPECT_EQ(read, 4096);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(source.requests.size(), 1u);
}

}  // namespace

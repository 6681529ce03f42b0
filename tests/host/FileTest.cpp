#include "host/File.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/ScopedMachineRoot.h"

namespace {

using host::Disposition;
using ostra_test::ScopedMachineRoot;

TEST(HostFile, RoundTripCreateWriteSeekReadTruncate) {
    ScopedMachineRoot root;
    ASSERT_TRUE(host::createDirectory("C:\\").ok());
    ASSERT_TRUE(host::createDirectory("C:\\data").ok());

    host::File f;
    ASSERT_TRUE(f.open("C:\\data\\f.bin", host::kAccessRead | host::kAccessWrite, Disposition::CreateNew).ok());
    size_t n = 0;
    ASSERT_TRUE(f.write("hello, world", 12, n).ok());
    EXPECT_EQ(n, 12u);

    int64_t pos = -1;
    ASSERT_TRUE(f.seek(7, host::SeekOrigin::Begin, &pos).ok());
    EXPECT_EQ(pos, 7);
    char buf[16] = {};
    ASSERT_TRUE(f.read(buf, sizeof buf, n).ok());
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(f.read(buf, sizeof buf, n).ok());
    EXPECT_EQ(n, 0u);  // end of file

    ASSERT_TRUE(f.seek(-7, host::SeekOrigin::End, &pos).ok());
    EXPECT_EQ(pos, 5);
    ASSERT_TRUE(f.truncate().ok());
    int64_t size = 0;
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 5);
    EXPECT_EQ(f.seek(-1, host::SeekOrigin::Begin).code, host::kErrorNegativeSeek);
    ASSERT_TRUE(f.flush().ok());
    ASSERT_TRUE(f.close().ok());

    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/data/f.bin"), "hello");
}

TEST(HostFile, DispositionsOnExistingAndMissingFiles) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/old.txt", "old contents");
    const unsigned rw = host::kAccessRead | host::kAccessWrite;
    host::File f;

    EXPECT_EQ(f.open("C:\\d\\old.txt", rw, Disposition::CreateNew).code, host::kErrorFileExists);
    EXPECT_EQ(f.open("C:\\d\\none.txt", rw, Disposition::OpenExisting).code, host::kErrorFileNotFound);
    EXPECT_EQ(f.open("C:\\nodir\\none.txt", rw, Disposition::OpenExisting).code, host::kErrorPathNotFound);
    EXPECT_EQ(f.open("C:\\nodir\\none.txt", rw, Disposition::CreateAlways).code, host::kErrorPathNotFound);
    EXPECT_EQ(f.open("C:\\d", host::kAccessRead, Disposition::OpenExisting).code, host::kErrorAccessDenied);

    ASSERT_TRUE(f.open("C:\\d\\old.txt", rw, Disposition::OpenAlways).ok());
    EXPECT_TRUE(f.existed());
    int64_t size = 0;
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 12);

    ASSERT_TRUE(f.open("C:\\d\\OLD.TXT", rw, Disposition::CreateAlways).ok());  // reopens, closing the first
    EXPECT_TRUE(f.existed());
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 0);

    ASSERT_TRUE(f.open("C:\\d\\new.txt", rw, Disposition::OpenAlways).ok());
    EXPECT_FALSE(f.existed());
    EXPECT_EQ(f.open("C:\\d\\new.txt", host::kAccessRead, Disposition::TruncateExisting).code,
              host::kErrorInvalidParameter);
}

TEST(HostFile, ErrorsCarryTheirEnglishText) {
    ScopedMachineRoot root;
    host::File f;
    host::Result r = f.open("C:\\missing.txt", host::kAccessRead, Disposition::OpenExisting);
    EXPECT_EQ(r.code, host::kErrorPathNotFound);  // not even the drive exists
    EXPECT_EQ(r.message, "C:\\missing.txt: The system cannot find the path specified.");
    EXPECT_STREQ(host::errorText(host::kErrorMoreData), "More data is available.");
    EXPECT_STREQ(host::errorText(99999), "Unknown error.");
}

TEST(HostDirectory, CreateRemoveAndErrors) {
    ScopedMachineRoot root;
    EXPECT_EQ(host::createDirectory("C:\\a\\b").code, host::kErrorPathNotFound);
    ASSERT_TRUE(host::createDirectory("C:").ok());
    ASSERT_TRUE(host::createDirectory("C:\\a").ok());
    EXPECT_EQ(host::createDirectory("C:\\A").code, host::kErrorAlreadyExists);
    ASSERT_TRUE(host::createDirectory("C:\\a\\b").ok());
    EXPECT_EQ(host::removeDirectory("C:\\a").code, host::kErrorDirNotEmpty);
    EXPECT_TRUE(host::isDirectory("c:\\A\\B"));
    ASSERT_TRUE(host::removeDirectory("C:\\a\\b").ok());
    ASSERT_TRUE(host::removeDirectory("C:\\a").ok());
    EXPECT_EQ(host::removeDirectory("C:\\a").code, host::kErrorFileNotFound);
    EXPECT_FALSE(host::pathExists("C:\\a"));
}

TEST(HostDirectory, ListsMatchingEntriesSortedWithAttributes) {
    ScopedMachineRoot root;
    const std::string d = root.path() + "/drive_c/list";
    for (const char* name : {"b.txt", "a.TXT", "c.log", "readme", ".hidden"})
        ostra_test::writeNativeFile(d + "/" + name, "12345");
    ostra_test::writeNativeFile(d + "/sub/x", "");

    std::vector<host::DirectoryEntry> entries;
    ASSERT_TRUE(host::listDirectory("C:\\list", "*.txt", entries).ok());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.TXT");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_EQ(entries[0].info.size, 5);
    EXPECT_FALSE(entries[0].info.isDirectory());

    ASSERT_TRUE(host::listDirectory("C:\\list", "*.*", entries).ok());
    ASSERT_EQ(entries.size(), 6u);  // "." and ".." never listed
    EXPECT_EQ(entries[0].name, ".hidden");
    EXPECT_TRUE(entries[0].info.attributes & host::kAttributeHidden);
    EXPECT_EQ(entries[5].name, "sub");
    EXPECT_TRUE(entries[5].info.isDirectory());

    ASSERT_TRUE(host::listDirectory("C:\\list", "?.log", entries).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(host::listDirectory("C:\\nothere", "*", entries).code, host::kErrorPathNotFound);
}

}  // namespace

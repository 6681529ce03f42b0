/*
 * Tests the host file calls against a temporary machine root: opening, directories, moves, tree
 * removal, volume queries, modes, and the replacing and copying of whole files. The calls mostly
 * get drive paths such as C:\conf\a.ini, while the tests plant and check through the native paths
 * below root.path() + "/drive_c", so the mapping between the two is tested along with the call.
 * Tests of replacement install a hook that is asked at the steps create, write, flush and rename;
 * it records their order or makes one of them fail. After a refusal or failure the tests look at
 * what was there before as well as at the code returned, and often list the folder to find
 * anything left behind.
 */
#include "host/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "common/ScopedVolumeHook.h"
#include "common/ShellQuote.h"
#include "common/Unprivileged.h"
#include "host/PathMapping.h"

namespace fs = std::filesystem;

namespace {

using host::Disposition;
using ostra_test::ScopedMachineRoot;

TEST(HostFile, RoundTripCreateWriteSeekReadTruncate) {
    ScopedMachineRoot root;
    // A new machine root has no folder for its drive, and createDirectory makes one level at a
    // time, so the drive comes before the folder on it.
    ASSERT_TRUE(host::createDirectory("C:\\").ok());
    ASSERT_TRUE(host::createDirectory("C:\\data").ok());

    host::File f;
    ASSERT_TRUE(f.open("C:\\data\\f.bin", host::kAccessRead | host::kAccessWrite, Disposition::CreateNew).ok());
    size_t n = 0;
    ASSERT_TRUE(f.write("hello, world", 12, n).ok());
    EXPECT_EQ(n, 12u);

    int64_t pos = -1;
    // Offset 7 is just past "hello, ", so the read that follows gets the 5 bytes of "world"
    // although 16 were asked for.
    ASSERT_TRUE(f.seek(7, host::SeekOrigin::Begin, &pos).ok());
    EXPECT_EQ(pos, 7);
    char buf[16] = {};
    ASSERT_TRUE(f.read(buf, sizeof buf, n).ok());
    // The read puts no terminator after the bytes, so the length has to come from n.
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(f.read(buf, sizeof buf, n).ok());
    // Reading at the end is a success with a count of 0, not an error; a loop over a file must
    // stop on the count.
    EXPECT_EQ(n, 0u);  // end of file

    // Counted from the end: 12 - 7 = 5, which is where the truncation below cuts.
    ASSERT_TRUE(f.seek(-7, host::SeekOrigin::End, &pos).ok());
    EXPECT_EQ(pos, 5);
    // Cuts at the current position and takes no length, so it depends on the seek before it. Bytes
    // 0 to 4, "hello", remain.
    ASSERT_TRUE(f.truncate().ok());
    int64_t size = 0;
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 5);
    // A position before the start has its own error code and is not clamped to 0.
    EXPECT_EQ(f.seek(-1, host::SeekOrigin::Begin).code, host::kErrorNegativeSeek);
    ASSERT_TRUE(f.flush().ok());
    ASSERT_TRUE(f.close().ok());

    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/data/f.bin"), "hello");
}

TEST(HostFile, DispositionsOnExistingAndMissingFiles) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/old.txt", "old contents");
    const unsigned rw = host::kAccessRead | host::kAccessWrite;
    // One handle serves the whole test. The failed opens leave it usable for the next open.
    host::File f;

    EXPECT_EQ(f.open("C:\\d\\old.txt", rw, Disposition::CreateNew).code, host::kErrorFileExists);
    EXPECT_EQ(f.open("C:\\d\\none.txt", rw, Disposition::OpenExisting).code, host::kErrorFileNotFound);
    // A missing folder on the way gives path-not-found, a missing last name file-not-found.
    // CreateAlways keeps to this too: it makes the file but not its folder.
    EXPECT_EQ(f.open("C:\\nodir\\none.txt", rw, Disposition::OpenExisting).code, host::kErrorPathNotFound);
    EXPECT_EQ(f.open("C:\\nodir\\none.txt", rw, Disposition::CreateAlways).code, host::kErrorPathNotFound);
    // A folder at the name is refused with access-denied when it is opened as a file.
    EXPECT_EQ(f.open("C:\\d", host::kAccessRead, Disposition::OpenExisting).code, host::kErrorAccessDenied);

    // OpenAlways keeps what is there: the size is still the 12 bytes of "old contents".
    ASSERT_TRUE(f.open("C:\\d\\old.txt", rw, Disposition::OpenAlways).ok());
    EXPECT_TRUE(f.existed());
    int64_t size = 0;
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 12);

    ASSERT_TRUE(f.open("C:\\d\\OLD.TXT", rw, Disposition::CreateAlways).ok());  // reopens, closing the first
    // existed() tells that a file stood at the name, even though CreateAlways has emptied it. The
    // other case of the name found old.txt and did not make a second file.
    EXPECT_TRUE(f.existed());
    ASSERT_TRUE(f.size(size).ok());
    EXPECT_EQ(size, 0);

    ASSERT_TRUE(f.open("C:\\d\\new.txt", rw, Disposition::OpenAlways).ok());
    EXPECT_FALSE(f.existed());
    // Truncating changes the file, so asking for it with read access alone is an invalid
    // combination of arguments.
    EXPECT_EQ(f.open("C:\\d\\new.txt", host::kAccessRead, Disposition::TruncateExisting).code,
              host::kErrorInvalidParameter);
}

// The mode a private open must leave on its file; the planted files have the wider 0644, so a mode
// that was not narrowed shows.
constexpr fs::perms kMode600 = fs::perms::owner_read | fs::perms::owner_write;
constexpr fs::perms kMode644 = kMode600 | fs::perms::group_read | fs::perms::others_read;

// What a private open finds at the name of a file in a shared directory, and what it must do.
TEST(HostFile, APrivateOpenTakesTheNameForItselfAndNeverReachesWhatWasPlantedThere) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/shared";
    const std::string name = dir + "/debug.log";
    // The file that the planted links lead to. Its bytes, mode and link count must come through
    // each case unchanged.
    const std::string target = root.path() + "/victim.txt";
    // What is put at the name before the open. Except for Nothing, existed() must report it, even
    // where the entry is replaced and not reused.
    enum class Planted { Nothing, OwnFile, OthersFile, SymbolicLink, DanglingLink, HardLink, Pipe };
    struct Case {
        const char* what;
        Planted planted;
        Disposition disposition;
        // For the file that is kept, "new" overwrites the first three bytes of "earlier lines",
        // which gives "newlier lines". The other cases start from an empty file.
        const char* contents;  // of the file at the name after "new" was written at its start
    } cases[] = {
        {"nothing", Planted::Nothing, Disposition::CreateAlways, "new"},
        {"own file, replaced", Planted::OwnFile, Disposition::CreateAlways, "new"},
        {"own file, kept", Planted::OwnFile, Disposition::OpenAlways, "newlier lines"},
        {"someone else's file", Planted::OthersFile, Disposition::OpenAlways, "new"},
        {"link to a file", Planted::SymbolicLink, Disposition::CreateAlways, "new"},
        {"link to nothing", Planted::DanglingLink, Disposition::CreateAlways, "new"},
        {"second name of a file", Planted::HardLink, Disposition::OpenAlways, "new"},
        {"pipe", Planted::Pipe, Disposition::CreateAlways, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taking the folder away also takes the second name of the hard link case away, so the
        // target is back to one link for the next case.
        fs::remove_all(dir);
        fs::create_directories(dir);
        ostra_test::writeNativeFile(target, "precious");
        fs::permissions(target, kMode644);
        switch (c.planted) {
            case Planted::Nothing:
                break;
            case Planted::OwnFile:
                ostra_test::writeNativeFile(name, "earlier lines");
                fs::permissions(name, kMode644);
                break;
            case Planted::OthersFile:
                // Only a privileged test can give a file away.
                if (!ostra_test::ignoresPermissions()) continue;
                ostra_test::writeNativeFile(name, "someone else's");
                // Gives the file to another user id, so that the open finds a file that is not its
                // own. Its contents must not survive, although OpenAlways would keep those of an
                // own file.
                ASSERT_EQ(std::system(("chown 65534:65534 " + ostra_test::shellQuote(name)).c_str()), 0);
                break;
            case Planted::SymbolicLink:
                fs::create_symlink(target, name);
                break;
            case Planted::DanglingLink:
                // An open that followed this link would create the file it names; the last check
                // of the loop looks for it.
                fs::create_symlink(root.path() + "/made-through-the-link", name);
                break;
            case Planted::HardLink:
                // A second name leads to the same file as the target, so writing or changing the
                // mode through it would alter the target.
                fs::create_hard_link(target, name);
                break;
            case Planted::Pipe:
                // Opening a pipe for writing normally waits for a reader, and there is none here.
                // The open must therefore replace the pipe and not open it.
                ASSERT_EQ(std::system(("mkfifo " + ostra_test::shellQuote(name)).c_str()), 0);
                break;
        }

        host::File f;
        // The path is a native one, which the call takes as well as a drive path.
        ASSERT_TRUE(f.open(name, host::kAccessWrite, c.disposition, host::kOptionPrivate).ok());
        EXPECT_EQ(f.existed(), c.planted != Planted::Nothing);
        size_t n = 0;
        ASSERT_TRUE(f.write("new", 3, n).ok());
        ASSERT_TRUE(f.close().ok());

        // symlink_status looks at the name itself. With plain status a link to a regular file
        // would pass as one.
        EXPECT_EQ(fs::symlink_status(name).type(), fs::file_type::regular);
        EXPECT_EQ(fs::status(name).permissions(), kMode600);
        // One link on each side shows that the name now has a file of its own, apart from the
        // target.
        EXPECT_EQ(fs::hard_link_count(name), 1u);
        EXPECT_EQ(ostra_test::readNativeFile(name), std::string(c.contents));
        EXPECT_EQ(ostra_test::readNativeFile(target), "precious");
        EXPECT_EQ(fs::status(target).permissions(), kMode644);
        EXPECT_EQ(fs::hard_link_count(target), 1u);
        EXPECT_FALSE(fs::exists(root.path() + "/made-through-the-link"));
    }
}

TEST(HostFile, APrivateOpenRefusesWhatItCannotMakePrivate) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/shared";
    fs::create_directories(dir + "/a-directory");
    ostra_test::writeNativeFile(dir + "/there.log", "x");
    host::File f;
    const unsigned w = host::kAccessWrite;
    EXPECT_EQ(f.open(dir + "/there.log", w, Disposition::CreateNew, host::kOptionPrivate).code,
              host::kErrorFileExists);
    // OpenExisting is refused as a parameter even though the file is there.
    EXPECT_EQ(f.open(dir + "/there.log", w, Disposition::OpenExisting, host::kOptionPrivate).code,
              host::kErrorInvalidParameter);
    EXPECT_EQ(f.open(dir + "/none/x.log", w, Disposition::CreateAlways, host::kOptionPrivate).code,
              host::kErrorPathNotFound);
    // The folder is empty, so an open that simply cleared the name could have removed it. The next
    // line checks that it stays.
    EXPECT_FALSE(f.open(dir + "/a-directory", w, Disposition::CreateAlways, host::kOptionPrivate).ok());
    EXPECT_TRUE(fs::is_directory(dir + "/a-directory"));
    // None of the failed opens above may leave the handle open.
    EXPECT_FALSE(f.isOpen());
}

TEST(HostFile, ErrorsCarryTheirEnglishText) {
    ScopedMachineRoot root;
    host::File f;
    host::Result r = f.open("C:\\missing.txt", host::kAccessRead, Disposition::OpenExisting);
    EXPECT_EQ(r.code, host::kErrorPathNotFound);  // not even the drive exists
    EXPECT_EQ(r.detail, "C:\\missing.txt");
    // The message is the detail, a colon and the text of the code. The path stands in it as the
    // caller gave it, not as a native path.
    EXPECT_EQ(r.message, "C:\\missing.txt: The system cannot find the path specified.");
    EXPECT_STREQ(host::errorText(host::kErrorMoreData), "More data is available.");
    // A code without a text gets a fixed one, so callers can print the result without checking for
    // null.
    EXPECT_STREQ(host::errorText(99999), "Unknown error.");
}

TEST(HostDirectory, CreateRemoveAndErrors) {
    ScopedMachineRoot root;
    // Only the last folder is made; a missing parent is an error.
    EXPECT_EQ(host::createDirectory("C:\\a\\b").code, host::kErrorPathNotFound);
    ASSERT_TRUE(host::createDirectory("C:").ok());
    ASSERT_TRUE(host::createDirectory("C:\\a").ok());
    // Names are compared without regard to case, so A is the folder a already there.
    EXPECT_EQ(host::createDirectory("C:\\A").code, host::kErrorAlreadyExists);
    ASSERT_TRUE(host::createDirectory("C:\\a\\b").ok());
    EXPECT_EQ(host::removeDirectory("C:\\a").code, host::kErrorDirNotEmpty);
    EXPECT_TRUE(host::isDirectory("c:\\A\\B"));
    ASSERT_TRUE(host::removeDirectory("C:\\a\\b").ok());
    ASSERT_TRUE(host::removeDirectory("C:\\a").ok());
    // The parent still exists, so the missing folder counts as a name not found and not as a bad
    // path.
    EXPECT_EQ(host::removeDirectory("C:\\a").code, host::kErrorFileNotFound);
    EXPECT_FALSE(host::pathExists("C:\\a"));
}

// The system drive is there as on Windows, though a new machine root has no folder for it (nor
// itself, when it was never used): the first directory made on the drive makes them. Another
// drive is the machine's only when its folder exists.
TEST(HostDirectory, TheFirstDirectoryOfTheSystemDriveMakesItsFolder) {
    ScopedMachineRoot scoped;
    // Neither this folder nor the drive in it exists yet, so the calls below must make both or
    // nothing.
    const std::string root = scoped.path() + "/new root";
    // The previous root is kept to be put back at the end, because the setting is global and
    // outlives this test's variables.
    const std::string previous = host::setMachineRoot(root);
    EXPECT_EQ(host::createDirectory("C:\\x\\y").code, host::kErrorPathNotFound);
    EXPECT_EQ(host::createDirectory("D:\\x").code, host::kErrorPathNotFound);
    EXPECT_FALSE(fs::exists(root)) << "a deeper directory still needs its parents";
    // A small drive letter and a trailing separator are accepted. This one call makes the root,
    // drive_c and the folder.
    ASSERT_TRUE(host::createDirectory("c:\\Program Files\\").ok());
    EXPECT_TRUE(fs::is_directory(root + "/drive_c/Program Files"));
    EXPECT_TRUE(host::isDirectory("C:\\"));
    EXPECT_EQ(host::createDirectory("C:\\program files").code, host::kErrorAlreadyExists);
    // Making the system drive does not bring other drives into being.
    EXPECT_EQ(host::createDirectory("D:\\x").code, host::kErrorPathNotFound);
    EXPECT_FALSE(fs::exists(root + "/drive_d"));
    (void)host::setMachineRoot(previous);
}

// Before its folder is made the root of the system drive is an empty directory, on the volume
// of the nearest folder above (where the drive's folder will be made), so that the free space of
// a destination on a new machine can be told. Asking makes nothing; another drive without its
// folder is not there, and neither is a folder on the drive.
TEST(HostDirectory, TheRootOfTheSystemDriveIsThereBeforeItsFolder) {
    ScopedMachineRoot scoped;
    uint64_t volume = 0;
    ASSERT_TRUE(host::volumeId(scoped.path(), volume).ok());
    // The capacity is compared because it stays the same between two questions, while the free
    // space can change at any moment.
    const uint64_t capacity = fs::space(scoped.path()).capacity;
    // The first root exists without a drive folder; the second lacks two levels of itself. In both
    // cases the nearest folder that exists is scoped.path(), so the answers must match.
    for (const std::string& root : {scoped.path(), scoped.path() + "/new root/deeper"}) {
        SCOPED_TRACE(root);
        const std::string previous = host::setMachineRoot(root);
        // Four spellings of the drive's root: with no separator, with either kind, and with a
        // doubled one.
        for (const char* drive : {"C:", "C:\\", "c:/", "C:\\\\"}) {
            SCOPED_TRACE(drive);
            host::FileInfo info;
            ASSERT_TRUE(host::getFileInfo(drive, info).ok());
            EXPECT_EQ(info.attributes, host::kAttributeDirectory);
            EXPECT_TRUE(host::pathExists(drive));
            EXPECT_TRUE(host::isDirectory(drive));
            // Starts with one entry, so the list is empty afterwards only if the call cleared it.
            std::vector<host::DirectoryEntry> entries(1);
            EXPECT_TRUE(host::listDirectory(drive, "*", entries).ok());
            EXPECT_TRUE(entries.empty());
            host::DiskSpace space;
            ASSERT_TRUE(host::diskFreeSpace(drive, space).ok());
            EXPECT_EQ(space.totalBytes, capacity);
            EXPECT_GT(space.freeBytes, 0u);
            // Starts at a wrong value, so a success that wrote nothing would be noticed.
            uint64_t id = volume + 1;
            ASSERT_TRUE(host::volumeId(drive, id).ok());
            EXPECT_EQ(id, volume);
        }
        host::DiskSpace space;
        uint64_t id = 0;
        std::vector<host::DirectoryEntry> entries;
        for (const char* missing : {"C:\\Program Files", "D:", "D:\\"}) {
            SCOPED_TRACE(missing);
            EXPECT_FALSE(host::pathExists(missing));
            EXPECT_FALSE(host::diskFreeSpace(missing, space).ok());
            EXPECT_FALSE(host::volumeId(missing, id).ok());
            EXPECT_FALSE(host::listDirectory(missing, "*", entries).ok());
        }
        // None of the questions above may have made the drive's folder.
        EXPECT_FALSE(fs::exists(root + "/drive_c"));
        // Once made, the drive's folder is what is asked.
        ASSERT_TRUE(host::createDirectory("C:\\Program Files").ok());
        // From here on the listing comes from the real folder, with the one entry just made.
        ASSERT_TRUE(host::listDirectory("C:\\", "*", entries).ok());
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "Program Files");
        (void)host::setMachineRoot(previous);
    }
}

TEST(HostDirectory, ListsMatchingEntriesSortedWithAttributes) {
    ScopedMachineRoot root;
    const std::string d = root.path() + "/drive_c/list";
    // Five files of 5 bytes, with names that differ in case, extension and a leading dot. The
    // folder sub makes six entries in all.
    for (const char* name : {"b.txt", "a.TXT", "c.log", "readme", ".hidden"})
        ostra_test::writeNativeFile(d + "/" + name, "12345");
    ostra_test::writeNativeFile(d + "/sub/x", "");

    std::vector<host::DirectoryEntry> entries;
    // The pattern ignores case, so a.TXT matches too. Results come in the order of their names and
    // not in that of the file system.
    ASSERT_TRUE(host::listDirectory("C:\\list", "*.txt", entries).ok());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.TXT");
    EXPECT_EQ(entries[1].name, "b.txt");
    EXPECT_EQ(entries[0].info.size, 5);
    EXPECT_FALSE(entries[0].info.isDirectory());

    // As on Windows, "*.*" also matches names without a dot, here readme and sub.
    ASSERT_TRUE(host::listDirectory("C:\\list", "*.*", entries).ok());
    ASSERT_EQ(entries.size(), 6u);  // "." and ".." never listed
    EXPECT_EQ(entries[0].name, ".hidden");
    // A leading dot in the native name is reported as the hidden attribute.
    EXPECT_TRUE(entries[0].info.attributes & host::kAttributeHidden);
    EXPECT_EQ(entries[5].name, "sub");
    EXPECT_TRUE(entries[5].info.isDirectory());

    // The question mark stands for one character, so c.log is the only match.
    ASSERT_TRUE(host::listDirectory("C:\\list", "?.log", entries).ok());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(host::listDirectory("C:\\nothere", "*", entries).code, host::kErrorPathNotFound);
}

TEST(HostMove, RenamesWithAndWithoutReplacingLikeMoveFileEx) {
    ScopedMachineRoot root;
    const std::string d = root.path() + "/drive_c/m";
    // Each case is one move with the code it must give. Without replace an existing target is an
    // error; with it only a file may take the place of a file.
    struct Case {
        const char* from;
        const char* to;
        bool replace;
        uint32_t code;
        bool moved;  // the source's bytes now live under the target
    } cases[] = {
        {"C:\\m\\src.txt", "C:\\m\\new.txt", false, host::kErrorSuccess, true},
        {"C:\\m\\src.txt", "C:\\m\\dst.txt", false, host::kErrorAlreadyExists, false},
        {"C:\\m\\src.txt", "C:\\m\\dst.txt", true, host::kErrorSuccess, true},
        {"C:\\m\\src.txt", "C:\\m\\dir", true, host::kErrorAccessDenied, false},  // a directory is never replaced
        {"C:\\m\\dir", "C:\\m\\dst.txt", true, host::kErrorAccessDenied, false},
        {"C:\\m\\dir", "C:\\m\\other", false, host::kErrorAlreadyExists, false},
        {"C:\\m\\none.txt", "C:\\m\\x.txt", false, host::kErrorFileNotFound, false},
        {"C:\\m\\src.txt", "C:\\m\\nodir\\x.txt", false, host::kErrorPathNotFound, false},
        {"C:\\m\\src.txt", "C:\\m\\sub\\moved.txt", false, host::kErrorSuccess, true},
    };
    for (const Case& c : cases) {
        // The folder is built anew for each case, since a move that succeeded has changed it.
        fs::remove_all(d);
        ostra_test::writeNativeFile(d + "/src.txt", "source");
        ostra_test::writeNativeFile(d + "/dst.txt", "target");
        ostra_test::writeNativeFile(d + "/dir/inside", "in dir");
        ostra_test::writeNativeFile(d + "/other/inside", "in other");
        // Empty, as the destination folder of the last case.
        fs::create_directory(d + "/sub");
        host::Result r = host::movePath(c.from, c.to, c.replace);
        EXPECT_EQ(r.code, c.code) << c.from << " -> " << c.to << ": " << r.message;
        // Asked after the move, so that the mapping sees the file under its new name.
        std::string target = host::nativePath(c.to);
        if (c.moved) {
            EXPECT_EQ(ostra_test::readNativeFile(target), "source") << c.to;
            EXPECT_FALSE(fs::exists(d + "/src.txt")) << c.to;
        } else {
            // A refused move leaves both sides as they were.
            EXPECT_EQ(ostra_test::readNativeFile(d + "/src.txt"), "source") << c.to;
            EXPECT_EQ(ostra_test::readNativeFile(d + "/dst.txt"), "target") << c.to;
            // Two of the refused cases move this folder and one aims at it, so its content is
            // checked along with the files.
            EXPECT_EQ(ostra_test::readNativeFile(d + "/dir/inside"), "in dir") << c.to;
        }
    }
}

TEST(HostMove, MovesDirectoriesAndChangesTheCaseOfAName) {
    ScopedMachineRoot root;
    const std::string d = root.path() + "/drive_c/m";
    ostra_test::writeNativeFile(d + "/tree/a/b.txt", "deep");
    // A folder moves with everything below it, here two levels down.
    ASSERT_TRUE(host::movePath("C:\\m\\tree", "C:\\m\\moved", false).ok());
    EXPECT_EQ(ostra_test::readNativeFile(d + "/moved/a/b.txt"), "deep");

    // The target's name finds the source itself without regard to case: a rename all the same.
    ASSERT_TRUE(host::movePath("C:\\m\\moved", "C:\\M\\Moved", false).ok());
    std::vector<host::DirectoryEntry> entries;
    ASSERT_TRUE(host::listDirectory("C:\\m", "*", entries).ok());
    // One entry shows that the folder was renamed and no second one made beside it. Its name must
    // have the new case.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Moved");
    EXPECT_TRUE(host::movePath("C:\\m\\Moved", "C:\\m\\Moved", false).ok());  // onto itself: nothing to do
}

TEST(HostRemoveTree, RemovesEverythingButNeverFollowsALink) {
    ScopedMachineRoot root;
    const std::string r = root.path();
    ostra_test::writeNativeFile(r + "/outside/precious.txt", "keep");
    ostra_test::writeNativeFile(r + "/drive_c/t/a/b/c.txt", "c");
    ostra_test::writeNativeFile(r + "/drive_c/t/top.txt", "top");
    ostra_test::writeNativeFile(r + "/drive_c/t/.hidden", "h");
    fs::create_directories(r + "/drive_c/t/empty/deeper");
    // Three kinds of link are planted in the tree: to a folder, to a file and to nothing. A walk
    // that went through the first would delete precious.txt.
    fs::create_directory_symlink(r + "/outside", r + "/drive_c/t/a/linkdir");
    fs::create_symlink(r + "/outside/precious.txt", r + "/drive_c/t/linkfile");
    fs::create_symlink(r + "/nowhere", r + "/drive_c/t/dangling");

    // The tree is named in another case than it has on disk.
    ASSERT_TRUE(host::removeTree("C:\\T").ok());
    // symlink_status looks at the name itself, so even a link that leads nowhere would count as
    // something left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(r + "/drive_c/t")));
    EXPECT_EQ(ostra_test::readNativeFile(r + "/outside/precious.txt"), "keep");

    // A link given as the tree itself is removed, not what it points at.
    fs::create_directory_symlink(r + "/outside", r + "/drive_c/link");
    ASSERT_TRUE(host::removeTree("C:\\link").ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(r + "/drive_c/link")));
    EXPECT_EQ(ostra_test::readNativeFile(r + "/outside/precious.txt"), "keep");

    // A native path outside the drive's folder is accepted, and so is a single file as the whole
    // tree.
    ASSERT_TRUE(host::removeTree(r + "/outside/precious.txt").ok());  // a plain file
    EXPECT_FALSE(fs::exists(r + "/outside/precious.txt"));

    // The tree is gone but its parent is there, hence file-not-found. With a folder missing on the
    // way, the next line gets path-not-found.
    EXPECT_EQ(host::removeTree("C:\\t").code, host::kErrorFileNotFound);
    EXPECT_EQ(host::removeTree("C:\\t\\u\\v").code, host::kErrorPathNotFound);
    // Neither the system's root nor a drive's whole folder nor the machine's is a tree to remove.
    for (const std::string& whole : {std::string("/"), std::string("C:\\"), std::string("d:"), r})
        EXPECT_EQ(host::removeTree(whole).code, host::kErrorAccessDenied) << whole;
}

TEST(HostRemoveTree, GoesOnPastAnEntryItCannotRemoveAndReportsIt) {
    if (ostra_test::ignoresPermissions()) {
        // Root removes what the permissions protect: the test runs again as an ordinary user.
        ASSERT_FALSE(ostra_test::runningUnprivileged()) << "the unprivileged copy still ignores permissions";
        // The copy started below does not ignore permissions and so runs the body of the test; its
        // text is kept for the report.
        std::string output;
        switch (ostra_test::runCurrentTestUnprivileged(output)) {
            case ostra_test::UnprivilegedRun::Passed:
                // The copy has made the checks, so there is nothing left to do as root.
                return;
            case ostra_test::UnprivilegedRun::Failed:
                // FAIL and GTEST_SKIP return from the test, so neither case runs on into the next.
                FAIL() << "as an unprivileged user:\n" << output;
            case ostra_test::UnprivilegedRun::Unavailable:
                GTEST_SKIP() << "cannot run as an unprivileged user here: " << output;
        }
    }
    ScopedMachineRoot root;
    const std::string t = root.path() + "/drive_c/t";
    ostra_test::writeNativeFile(t + "/locked/inside.txt", "x");
    ostra_test::writeNativeFile(t + "/a.txt", "a");
    ostra_test::writeNativeFile(t + "/z/z.txt", "z");
    // The folder can be listed and entered but not written to, so inside.txt is seen and cannot be
    // removed. The folder then cannot go either, as it is not empty.
    fs::permissions(t + "/locked", fs::perms::owner_read | fs::perms::owner_exec);
    host::Result r = host::removeTree("C:\\t");
    EXPECT_EQ(r.code, host::kErrorAccessDenied);
    // The report names the entry that could not be removed, not just the tree that was asked for.
    EXPECT_NE(r.message.find("inside.txt"), std::string::npos) << r.message;
    // a.txt and z lie on either side of locked by name. Both must be gone, so the removal went on
    // after the failure whether it walked up or down the names.
    EXPECT_FALSE(fs::exists(t + "/a.txt"));
    EXPECT_FALSE(fs::exists(t + "/z"));
    EXPECT_TRUE(fs::exists(t + "/locked/inside.txt"));
    // The right to write is given back so that the temporary root can be removed afterwards.
    fs::permissions(t + "/locked", fs::perms::owner_all);
}

TEST(HostDiskSpace, ReportsTheVolumeOfThePath) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/f.txt", "x");
    host::DiskSpace space;
    // A file will do as the path; the answer is for the volume it lies on.
    ASSERT_TRUE(host::diskFreeSpace("C:\\f.txt", space).ok());
    fs::space_info expected = fs::space(root.path());
    EXPECT_EQ(space.totalBytes, expected.capacity);
    EXPECT_GT(space.totalBytes, 0u);
    EXPECT_LE(space.freeBytes, space.totalBytes);
    // What is available to an ordinary user can be less than what is free, since a file system may
    // keep blocks back for root.
    EXPECT_LE(space.availableBytes, space.freeBytes);

    EXPECT_EQ(host::diskFreeSpace("C:\\missing", space).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::diskFreeSpace("C:\\missing\\deeper", space).code, host::kErrorPathNotFound);
}

TEST(HostVolumeId, EqualOnOneVolumeAndDifferentAcrossVolumes) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/dir/f.txt", "x");
    // The three start with different values, so they cannot compare equal if the calls leave them
    // alone.
    uint64_t file = 0;
    uint64_t directory = 1;
    uint64_t machineRoot = 2;
    ASSERT_TRUE(host::volumeId("C:\\dir\\f.txt", file).ok());
    ASSERT_TRUE(host::volumeId("C:/dir", directory).ok());
    ASSERT_TRUE(host::volumeId(root.path(), machineRoot).ok());
    EXPECT_EQ(file, directory);
    EXPECT_EQ(file, machineRoot);
    // The process file system is a volume of its own on every Linux machine: here a drive.
    fs::create_directory_symlink("/proc", root.path() + "/drive_p");
    uint64_t proc = 0;
    // The drive's folder is a link to /proc, so the identity must be that of the place it leads to
    // and not that of the link.
    ASSERT_TRUE(host::volumeId("P:\\", proc).ok());
    EXPECT_NE(proc, machineRoot);

    // A failed question leaves the output as it was, checked after two kinds of failure.
    uint64_t untouched = 7;
    EXPECT_EQ(host::volumeId("C:\\missing", untouched).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::volumeId("C:\\missing\\deeper", untouched).code, host::kErrorPathNotFound);
    EXPECT_EQ(untouched, 7u);
}

// Every spelling of one directory gives its identity, and no other directory or file shares it;
// asking writes nothing, not even into a directory that no one may write to.
TEST(HostFileIdentity, EverySpellingOfADirectoryGivesItsIdentityAndNothingIsWritten) {
    ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/Tools/sub");
    fs::create_directories(c + "/Other");
    ostra_test::writeNativeFile(c + "/Tools/f.txt", "x");
    fs::create_directory_symlink(c + "/Tools", c + "/link");
    // Takes away the right to write into the folder. Root can write all the same, so the listing
    // at the end of the test is what shows that nothing was made there.
    fs::permissions(c + "/Tools", fs::perms::owner_read | fs::perms::owner_exec);

    host::FileIdentity tools;
    ASSERT_TRUE(host::fileIdentity("C:\\Tools", tools).ok());
    EXPECT_TRUE(tools.isDirectory);
    // Each path is compared with the identity of C:\Tools: other case, other separators, a link
    // and a way back through ".." are the same folder, while its child, a neighbour and a file in
    // it are not.
    struct Case {
        const char* path;
        bool same;
    } cases[] = {
        {"c:\\tools\\", true}, {"C:/TOOLS", true}, {"C:\\link", true}, {"C:\\Tools\\sub\\..", true},
        {"C:\\Tools\\sub", false}, {"C:\\Other", false}, {"C:\\Tools\\f.txt", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        host::FileIdentity identity;
        ASSERT_TRUE(host::fileIdentity(k.path, identity).ok());
        EXPECT_EQ(identity == tools, k.same);
        // The question without the reason of a no answers as the full one does.
        host::FileIdentity directory{7, 7, false};
        // A plain yes or no, which must agree with the full answer: true for a folder, false for
        // the file f.txt.
        EXPECT_EQ(host::directoryIdentity(k.path, directory), identity.isDirectory);
        // For f.txt the output keeps its 7, 7, false and so differs from the file's real identity.
        // For a folder it must equal what fileIdentity gave.
        EXPECT_EQ(directory == identity, identity.isDirectory);
        EXPECT_EQ(directory.isDirectory, identity.isDirectory);
    }
    host::FileIdentity file;
    ASSERT_TRUE(host::fileIdentity("C:\\Tools\\f.txt", file).ok());
    EXPECT_FALSE(file.isDirectory);

    host::FileIdentity untouched{7, 7, true};
    EXPECT_EQ(host::fileIdentity("C:\\missing", untouched).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::fileIdentity("C:\\missing\\deeper", untouched).code, host::kErrorPathNotFound);
    using namespace std::string_view_literals;
    // The views keep the null byte of the last path. As a C string it would end at C:\Tools, which
    // is a folder, and the answer would be yes; with its length of 9 it must be no.
    for (std::string_view no : {"C:\\missing"sv, "C:\\missing\\deeper"sv, "C:\\Tools\\f.txt"sv, "C:\\Tools\0"sv})
        EXPECT_FALSE(host::directoryIdentity(no, untouched)) << no;
    EXPECT_EQ(untouched.device, 7u);
    // The rights are given back so that the temporary root can be removed later.
    fs::permissions(c + "/Tools", fs::perms::owner_all);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(c + "/Tools")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only what the test planted is there, so asking for identities left no file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"f.txt", "sub"}));
}

TEST(HostVolumeId, TheHookAnswersBothQueriesAndCanFailEither) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/f.txt", "x");
    std::vector<std::string> asked;
    // Held in an optional so that the hook can be taken away in the middle of the test and the
    // real answers checked after it.
    std::optional<ostra_test::ScopedVolumeHook> hook;
    hook.emplace([&asked](std::string_view path, host::VolumeQuery query, host::VolumeFacts& facts) {
        // Records the kind of question and the path, to show that each call asks once and passes
        // the path on as the caller wrote it.
        asked.push_back(std::string(query == host::VolumeQuery::Id ? "id " : "space ") + std::string(path));
        if (path == "C:\\broken" && query == host::VolumeQuery::FreeSpace)
            return host::Result::error(host::kErrorNotReady, path);
        // The answers follow from the length of the path: C:\broken has 9 characters and gives id
        // 9, C:\f.txt has 8 and gives 1000 + 8 = 1008 free bytes.
        facts.id = path.size();
        facts.space.freeBytes = 1000 + path.size();
        return host::Result::success();
    });

    uint64_t id = 0;
    host::DiskSpace space;
    EXPECT_TRUE(host::volumeId("C:\\broken", id).ok());  // the hook answers paths that do not exist
    EXPECT_EQ(id, 9u);
    // A known value, to show that the failed question leaves the caller's space alone.
    space.freeBytes = 5;
    EXPECT_EQ(host::diskFreeSpace("C:\\broken", space).code, host::kErrorNotReady);
    EXPECT_EQ(space.freeBytes, 5u);
    ASSERT_TRUE(host::diskFreeSpace("C:\\f.txt", space).ok());
    EXPECT_EQ(space.freeBytes, 1008u);
    EXPECT_EQ(asked, (std::vector<std::string>{"id C:\\broken", "space C:\\broken", "space C:\\f.txt"}));

    hook.reset();
    // Without the hook the real file system answers again, and there this path does not exist.
    EXPECT_EQ(host::volumeId("C:\\broken", id).code, host::kErrorFileNotFound);
    ASSERT_TRUE(host::diskFreeSpace("C:\\f.txt", space).ok());
    EXPECT_NE(space.freeBytes, 1008u);
}

}  // namespace

namespace {

// The names in a native folder, sorted because the iterator gives them in no fixed order. The
// tests compare the whole list, so a temporary file left behind shows as an extra name.
std::vector<std::string> namesIn(const std::string& native) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(native)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using ostra_test::ScopedReplaceFault;

TEST(HostReplaceFile, NewContentsKeepTheModeAndTakeTheLinksPlace) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/conf";
    ostra_test::writeNativeFile(dir + "/a.ini", "old");
    // A mode other than the 0644 of a new file, so that a mode taken over can be told from a
    // default one.
    fs::permissions(dir + "/a.ini", fs::perms(0640));

    // Given in another case, the name must land on a.ini and not make a second file.
    ASSERT_TRUE(host::replaceFileContents("C:\\conf\\A.INI", "new contents").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("new contents"));
    EXPECT_EQ(fs::status(dir + "/a.ini").permissions() & fs::perms::all, fs::perms(0640));

    // Empty contents are valid and make an empty file.
    ASSERT_TRUE(host::replaceFileContents("C:\\conf\\fresh.ini", "").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/fresh.ini"), std::optional<std::string>(""));
    EXPECT_EQ(fs::status(dir + "/fresh.ini").permissions() & fs::perms::all, fs::perms(0644));

    fs::create_symlink(dir + "/a.ini", dir + "/link.ini");
    ASSERT_TRUE(host::replaceFileContents("C:\\conf\\link.ini", "not through the link").ok());
    // The link's own place is taken: the name is now a plain file, and a.ini, which it pointed to,
    // keeps its contents.
    EXPECT_FALSE(fs::is_symlink(dir + "/link.ini"));
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/link.ini"), std::optional<std::string>("not through the link"));
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("new contents"));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.ini", "fresh.ini", "link.ini"}));

    EXPECT_EQ(host::replaceFileContents("C:\\conf", "x").code, host::kErrorAccessDenied);
    // Renaming over a file needs no right to write to that file, so the refusal has to come from a
    // look at its mode.
    fs::permissions(dir + "/fresh.ini", fs::perms(0444));
    EXPECT_EQ(host::replaceFileContents("C:\\conf\\fresh.ini", "x").code, host::kErrorAccessDenied);
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/fresh.ini"), std::optional<std::string>(""));
    EXPECT_EQ(host::replaceFileContents("C:\\missing\\a.ini", "x").code, host::kErrorPathNotFound);
    // The refused calls leave the same three names, with no temporary file beside them.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"a.ini", "fresh.ini", "link.ini"}));
}

TEST(HostReplaceFile, AStreamedReplacementTakesEffectOnlyWhenCommitted) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/conf";
    ostra_test::writeNativeFile(dir + "/a.ini", "original");
    {
        host::FileReplacement replacement;
        ASSERT_TRUE(replacement.begin("C:\\conf\\a.ini").ok());
        ASSERT_TRUE(replacement.write("first ", 6).ok());
        ASSERT_TRUE(replacement.write("second", 6).ok());
        // Until the commit a reader of the name still gets the old contents whole.
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("original"));
    }
    // Never committed: the new file went with the replacement.
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("original"));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.ini"});

    // The same writes as in the block above, this time committed, so the commit alone makes the
    // difference.
    host::FileReplacement replacement;
    ASSERT_TRUE(replacement.begin("C:\\conf\\a.ini").ok());
    ASSERT_TRUE(replacement.write("first ", 6).ok());
    ASSERT_TRUE(replacement.write("second", 6).ok());
    ASSERT_TRUE(replacement.commit().ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("first second"));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.ini"});
    // A committed replacement takes no more bytes.
    EXPECT_EQ(replacement.write("x", 1).code, host::kErrorInvalidHandle);

    // A failed write fails the rest, and nothing changes.
    int writes = 0;
    ScopedReplaceFault fault([&](host::ReplaceStep step) {
        // The counter goes up only at a write, because && stops at other steps. The second write
        // therefore fails whatever steps come between.
        return step == host::ReplaceStep::Write && ++writes == 2 ? host::Result::error(host::kErrorDiskFull)
                                                                 : host::Result::success();
    });
    host::FileReplacement failing;
    ASSERT_TRUE(failing.begin("C:\\conf\\a.ini").ok());
    ASSERT_TRUE(failing.write("one", 3).ok());
    EXPECT_EQ(failing.write("two", 3).code, host::kErrorDiskFull);
    // The commit gives back the error of the failed write. Otherwise a caller that checks only the
    // commit would put a file holding just "one" in place.
    EXPECT_EQ(failing.commit().code, host::kErrorDiskFull);
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("first second"));
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.ini"});
}

// The installation's files go without a wait for the disk each: neither flush is asked for,
// and the replacement keeps every other promise (whole or not at all, the mode taken over).
TEST(HostReplaceFile, AnUnflushedReplacementSkipsTheFlushesAndTellsWhetherItReplaced) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    ostra_test::writeNativeFile(dir + "/old.txt", "old");
    fs::permissions(dir + "/old.txt", fs::perms(0600));
    std::vector<host::ReplaceStep> seen;
    ScopedReplaceFault fault([&](host::ReplaceStep step) {
        seen.push_back(step);
        return host::Result::success();
    });
    // An existing file keeps its 0600, a new one gets 0644; both go through the same steps.
    struct Case {
        const char* path;
        const char* native;
        bool existed;
        fs::perms mode;
    } cases[] = {
        {"C:\\app\\OLD.txt", "/old.txt", true, fs::perms(0600)},
        {"C:\\app\\new.txt", "/new.txt", false, fs::perms(0644)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The hook lives through both cases, so the steps of the one before are cleared.
        seen.clear();
        host::FileReplacement replacement;
        ASSERT_TRUE(replacement.begin(c.path, host::kReplaceUnflushed).ok());
        // Known as soon as the replacement has begun, before a byte is written.
        EXPECT_EQ(replacement.replacesExisting(), c.existed);
        ASSERT_TRUE(replacement.write("contents", 8).ok());
        ASSERT_TRUE(replacement.commit().ok());
        // The rename stays although the flush is gone, so the file still appears whole at its
        // name.
        EXPECT_EQ(seen, (std::vector<host::ReplaceStep>{host::ReplaceStep::Create, host::ReplaceStep::Write,
                                                        host::ReplaceStep::Rename}));
        EXPECT_EQ(ostra_test::readNativeFile(dir + c.native), std::optional<std::string>("contents"));
        EXPECT_EQ(fs::status(dir + c.native).permissions() & fs::perms::all, c.mode);
    }
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"new.txt", "old.txt"}));
    // Without the option both flushes are made, the file's asked for first.
    seen.clear();
    ASSERT_TRUE(host::replaceFileContents("C:\\app\\new.txt", "again").ok());
    // The flush comes before the rename, so the name does not lead to the new file until its bytes
    // have been flushed.
    EXPECT_EQ(seen, (std::vector<host::ReplaceStep>{host::ReplaceStep::Create, host::ReplaceStep::Write,
                                                    host::ReplaceStep::Flush, host::ReplaceStep::Rename}));
}

TEST(HostMakeExecutable, OnlyAPlainFileOfTheUserGetsItsModeAndNoLinkIsFollowed) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    ostra_test::writeNativeFile(dir + "/tool.exe", "program");
    fs::permissions(dir + "/tool.exe", fs::perms(0600));
    ostra_test::writeNativeFile(dir + "/target.txt", "kept");
    fs::permissions(dir + "/target.txt", fs::perms(0640));
    fs::create_symlink(dir + "/target.txt", dir + "/link.exe");
    // tool.exe has one name, but second.exe is also target.txt. A mode set through it would change
    // target.txt, so a file with two names is refused.
    fs::create_hard_link(dir + "/target.txt", dir + "/second.exe");
    fs::create_directory(dir + "/folder.exe");

    ASSERT_TRUE(host::makeExecutable("C:\\APP\\Tool.exe").ok());
    EXPECT_EQ(fs::status(dir + "/tool.exe").permissions() & fs::perms::all, fs::perms(0755));
    // The same refusals are expected of makeExecutable and of setFileMode, so one table serves
    // both.
    struct Refused {
        const char* path;
        uint32_t code;
    } refused[] = {
        {"C:\\app\\link.exe", host::kErrorAccessDenied},
        {"C:\\app\\second.exe", host::kErrorAccessDenied},
        {"C:\\app\\folder.exe", host::kErrorAccessDenied},
        {"C:\\app\\missing.exe", host::kErrorFileNotFound},
        {"C:\\missing\\a.exe", host::kErrorPathNotFound},
    };
    for (const Refused& r : refused) EXPECT_EQ(host::makeExecutable(r.path).code, r.code) << r.path;
    // What the link and the second name lead to is untouched.
    EXPECT_EQ(fs::status(dir + "/target.txt").permissions() & fs::perms::all, fs::perms(0640));

    // Any mode goes through the same guards, and only its permission bits count: no set-user-id,
    // set-group-id or sticky bit is ever given.
    for (const uint32_t mode : {0600u, 0444u, 07755u, 0100644u}) {
        ASSERT_TRUE(host::setFileMode("C:\\app\\tool.exe", mode).ok()) << mode;
        // The whole mode is compared, so a special bit would show: 07755 must give 0755, and
        // 0100644, which carries a file type as well, must give 0644.
        EXPECT_EQ(static_cast<uint32_t>(fs::status(dir + "/tool.exe").permissions()), mode & 0777) << mode;
    }
    // 0700 differs from the 0640 of target.txt, so a mode that got through the link or the second
    // name would show below.
    for (const Refused& r : refused) EXPECT_EQ(host::setFileMode(r.path, 0700).code, r.code) << r.path;
    EXPECT_EQ(fs::status(dir + "/target.txt").permissions() & fs::perms::all, fs::perms(0640));
}

TEST(HostReadFile, ReadsTheWholeFileOrSaysWhyNot) {
    ScopedMachineRoot root;
    std::string large(200000, '\0');  // more than one read's worth
    // The bytes run through a pattern with a period of 256, so a part that is lost or shifted is
    // likely to show in the comparison.
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 31 + 7);
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/large.bin", large);
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/empty.bin", "");

    // Starts with text, so that contents added to the string and not put in its place would be
    // noticed.
    std::string bytes = "old";
    ASSERT_TRUE(host::readFileContents("C:\\D\\Large.bin", bytes).ok());
    EXPECT_EQ(bytes, large);
    ASSERT_TRUE(host::readFileContents("C:\\d\\empty.bin", bytes).ok());
    EXPECT_EQ(bytes, "");

    // On failure the caller's string stays as it was; it is not emptied first.
    bytes = "kept";
    EXPECT_EQ(host::readFileContents("C:\\d\\none.bin", bytes).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::readFileContents("C:\\none\\a.bin", bytes).code, host::kErrorPathNotFound);
    EXPECT_EQ(host::readFileContents("C:\\d", bytes).code, host::kErrorAccessDenied);
    EXPECT_EQ(bytes, "kept");
}

// A new file of an installation is made at its own name, exclusively, and written there: the
// name stands from the start, a replacement that is not committed or fails takes it away again,
// and anything already at the name (a file, a link) is replaced as any replacement does it.
TEST(HostReplaceFile, ANewFileWrittenInPlaceStandsAtItsNameAndGoesUnlessCommitted) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    ostra_test::writeNativeFile(dir + "/old.txt", "old");
    ostra_test::writeNativeFile(dir + "/linked.txt", "linked");
    fs::create_symlink(dir + "/linked.txt", dir + "/link.txt");
    std::vector<host::ReplaceStep> seen;
    // Counts down at each write, and the write that brings it to 0 fails. From 0 the first write
    // makes it -1, so nothing fails; set to 2, the first write passes and the second fails.
    int failingWrite = 0;
    ScopedReplaceFault fault([&](host::ReplaceStep step) {
        seen.push_back(step);
        return step == host::ReplaceStep::Write && --failingWrite == 0 ? host::Result::error(host::kErrorDiskFull)
                                                                       : host::Result::success();
    });
    using Steps = std::vector<host::ReplaceStep>;
    // Without a temporary file there is nothing to rename, so writing in place has one step less.
    const Steps inPlace{host::ReplaceStep::Create, host::ReplaceStep::Write};
    const Steps replaced{host::ReplaceStep::Create, host::ReplaceStep::Write, host::ReplaceStep::Rename};
    // kReplaceNewInPlace is given in all three cases but takes effect only where nothing stands at
    // the name. For the file and the link the usual way with a rename is expected.
    struct Case {
        const char* what;
        const char* path;
        const char* native;  // where the contents land
        bool existed;
        bool standsBeforeCommit;
        Steps steps;
    } cases[] = {
        {"a new file", "C:\\app\\new.txt", "/new.txt", false, true, inPlace},
        {"an existing file", "C:\\app\\OLD.txt", "/old.txt", true, false, replaced},
        {"a link", "C:\\app\\link.txt", "/link.txt", true, false, replaced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        host::FileReplacement replacement;
        ASSERT_TRUE(replacement.begin(c.path, host::kReplaceUnflushed | host::kReplaceNewInPlace).ok());
        EXPECT_EQ(replacement.replacesExisting(), c.existed);
        ASSERT_TRUE(replacement.write("contents", 8).ok());
        // Read between the write and the commit: the new file already shows its contents, while
        // the other two names still lead to the old ones.
        EXPECT_EQ(ostra_test::readNativeFile(dir + c.native) == std::optional<std::string>("contents"),
                  c.standsBeforeCommit);
        ASSERT_TRUE(replacement.commit().ok());
        EXPECT_EQ(seen, c.steps);
        EXPECT_EQ(ostra_test::readNativeFile(dir + c.native), std::optional<std::string>("contents"));
    }
    EXPECT_EQ(fs::status(dir + "/new.txt").permissions() & fs::perms::all, fs::perms(0644));
    // The link was replaced by a file, and linked.txt behind it must be as it was.
    EXPECT_FALSE(fs::is_symlink(dir + "/link.txt"));
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/linked.txt"), std::optional<std::string>("linked"));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"link.txt", "linked.txt", "new.txt", "old.txt"}));

    // Flushed, the file is flushed before the commit ends; not committed or failed, it is gone.
    seen.clear();
    {
        host::FileReplacement flushed;
        ASSERT_TRUE(flushed.begin("C:\\app\\flushed.txt", host::kReplaceNewInPlace).ok());
        ASSERT_TRUE(flushed.write("x", 1).ok());
        ASSERT_TRUE(flushed.commit().ok());
    }
    // In place the flush is the last step, as no rename follows it.
    EXPECT_EQ(seen, (Steps{host::ReplaceStep::Create, host::ReplaceStep::Write, host::ReplaceStep::Flush}));
    {
        host::FileReplacement abandoned;
        ASSERT_TRUE(abandoned.begin("C:\\app\\abandoned.txt", host::kReplaceNewInPlace).ok());
        // The block ends without a commit, so the destructor has to remove a file that already
        // stands at its real name.
        ASSERT_TRUE(abandoned.write("part", 4).ok());
    }
    {
        // Set just before the writes, because those of the cases above have moved the counter on.
        failingWrite = 2;
        host::FileReplacement failing;
        ASSERT_TRUE(failing.begin("C:\\app\\failing.txt", host::kReplaceNewInPlace).ok());
        ASSERT_TRUE(failing.write("part", 4).ok());
        EXPECT_EQ(failing.write("rest", 4).code, host::kErrorDiskFull);
        // The commit repeats the write's error. The partly written file must be gone from its
        // name, as the list at the end checks.
        EXPECT_EQ(failing.commit().code, host::kErrorDiskFull);
    }
    {
        // This hook stands in for the outer one until the block ends and refuses the very first
        // step.
        ScopedReplaceFault refused(ostra_test::failingStep(host::ReplaceStep::Create, host::kErrorDiskFull));
        host::FileReplacement refusedCreate;
        EXPECT_EQ(refusedCreate.begin("C:\\app\\refused.txt", host::kReplaceNewInPlace).code, host::kErrorDiskFull);
        // A commit after a failed begin reports the error of that begin, so a caller may check the
        // commit alone.
        EXPECT_EQ(refusedCreate.commit().code, host::kErrorDiskFull);
    }
    host::FileReplacement nowhere;
    EXPECT_EQ(nowhere.begin("C:\\missing\\a.txt", host::kReplaceNewInPlace).code, host::kErrorPathNotFound);
    // Of the later replacements only flushed.txt was committed, so it is the one name added.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"flushed.txt", "link.txt", "linked.txt", "new.txt", "old.txt"}));
}

// Room reserved ahead of the writes is only a hint: the file holds what was written, no more.
// A file that is run has its mode from the start: a new one written in place before its first
// byte, a replacement (placed whole) whatever mode the file it replaces had.
TEST(HostReplaceFile, ARunnableFileHasItsModeBeforeItsFirstByte) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    ostra_test::writeNativeFile(dir + "/old.sh", "old");
    // Not runnable before, so that the usual taking over of the old mode would give 0600 and fail
    // the check for 0755.
    fs::permissions(dir + "/old.sh", fs::perms(0600));
    struct Case {
        const char* what;
        const char* path;
        const char* native;
        unsigned options;
        // True where the file stands at its own name during the write, so that its mode can be
        // looked at there.
        bool standsWhileWritten;
    } cases[] = {
        {"a new file in place", "C:\\app\\new.sh", "/new.sh", host::kReplaceNewInPlace, true},
        {"a new file", "C:\\app\\other.sh", "/other.sh", 0, false},
        {"a replaced file", "C:\\app\\old.sh", "/old.sh", host::kReplaceNewInPlace, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<fs::perms> seen;
        ScopedReplaceFault fault([&](host::ReplaceStep step) {
            // The write step is asked before the bytes go out, so the mode seen here is the one
            // the file was made with.
            if (step == host::ReplaceStep::Write)
                seen.push_back(fs::status(dir + c.native).permissions() & fs::perms::all);
            return host::Result::success();
        });
        host::FileReplacement replacement;
        ASSERT_TRUE(replacement.begin(c.path, c.options | host::kReplaceRunnable | host::kReplaceUnflushed).ok());
        ASSERT_TRUE(replacement.write("#!/bin/sh\n", 10).ok());
        ASSERT_TRUE(replacement.commit().ok());
        // The runnable option wins over the mode of the replaced file and over the 0644 of a new
        // one.
        EXPECT_EQ(fs::status(dir + c.native).permissions() & fs::perms::all, fs::perms(0755));
        // Written in place, the file stands at its name with its mode while its bytes come.
        if (c.standsWhileWritten) {
            // One write gives one entry, and it already has the full mode. In the other cases the
            // name has nothing or still the old file during the write, so the list says nothing
            // there.
            EXPECT_EQ(seen, std::vector<fs::perms>{fs::perms(0755)});
        }
    }
}

TEST(HostReplaceFile, AReservationLeavesTheFileAsLongAsWhatWasWritten) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    // Much longer than the 7 bytes written later, so a tail of the old file would show in the
    // size.
    ostra_test::writeNativeFile(dir + "/old.bin", std::string(5000, 'o'));
    // Both ways of writing are tried on a file that exists and on one that does not.
    for (unsigned options : {0u, unsigned{host::kReplaceNewInPlace}}) {
        for (const char* name : {"old.bin", "new.bin"}) {
            SCOPED_TRACE(std::string(name) + (options != 0 ? " in place" : ""));
            host::FileReplacement replacement;
            ASSERT_TRUE(replacement.begin(std::string("C:\\app\\") + name, options).ok());
            // Asks for 1 MiB of room and then writes 7 bytes. Room still counted in the file's
            // length after the commit would give the wrong size.
            replacement.reserve(uint64_t{1} << 20);
            ASSERT_TRUE(replacement.write("written", 7).ok());
            ASSERT_TRUE(replacement.commit().ok());
            EXPECT_EQ(fs::file_size(dir + "/" + name), 7u);
            EXPECT_EQ(ostra_test::readNativeFile(dir + "/" + name), std::optional<std::string>("written"));
            // Taken away so that the second round finds no new.bin and makes it anew in place.
            // After old.bin there is nothing to remove, which is no error.
            fs::remove(dir + "/new.bin");
        }
    }
}

// The placed copy of a finished file: on one volume a second name of it, whole or not at all;
// across volumes a copy in blocks, with the same promise.
TEST(HostPlaceFileCopy, TheTargetIsTheSourceWholeOrAsItWas) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    std::string contents(3 << 20, '\0');  // more than one block of a copy
    // The second term shifts the pattern every 4096 bytes, so neighbouring pages differ and a
    // mix-up between them is noticed.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 131 + i / 4096);
    ostra_test::writeNativeFile(dir + "/journal.bak", contents);
    ostra_test::writeNativeFile(dir + "/install.bak", "old backup");
    ostra_test::writeNativeFile(dir + "/locked.bak", "locked");
    fs::permissions(dir + "/locked.bak", fs::perms(0444));
    fs::create_directory(dir + "/folder");

    // The failure comes before the new name is made or before it is put in place. Either way the
    // old backup must remain.
    for (host::ReplaceStep failing : {host::ReplaceStep::Create, host::ReplaceStep::Rename}) {
        ScopedReplaceFault fault(ostra_test::failingStep(failing, host::kErrorDiskFull));
        EXPECT_EQ(host::placeFileCopy("C:\\app\\journal.bak", "C:\\app\\install.bak").code, host::kErrorDiskFull);
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/install.bak"), std::optional<std::string>("old backup"));
    }
    struct Refused {
        const char* from;
        const char* to;
        uint32_t code;
    } refused[] = {
        {"C:\\app\\none.bak", "C:\\app\\install.bak", host::kErrorFileNotFound},
        {"C:\\app\\folder", "C:\\app\\install.bak", host::kErrorAccessDenied},
        {"C:\\app\\journal.bak", "C:\\app\\locked.bak", host::kErrorAccessDenied},
        {"C:\\app\\journal.bak", "C:\\app\\folder", host::kErrorAccessDenied},
        {"C:\\app\\journal.bak", "C:\\none\\install.bak", host::kErrorPathNotFound},
    };
    for (const Refused& r : refused) EXPECT_EQ(host::placeFileCopy(r.from, r.to).code, r.code) << r.from << r.to;
    // The failures and refusals have left nothing beside the four planted entries.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"folder", "install.bak", "journal.bak", "locked.bak"}));

    ASSERT_TRUE(host::placeFileCopy("C:\\app\\journal.bak", "C:\\APP\\Install.bak").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/install.bak"), std::optional<std::string>(contents));
    // Both names lead to one file, not to two with equal bytes. Writing into one of them in place
    // would change the other as well.
    EXPECT_TRUE(fs::equivalent(dir + "/journal.bak", dir + "/install.bak"));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"folder", "install.bak", "journal.bak", "locked.bak"}));

    // Another volume, where one is at hand: the bytes are copied, and the copy is a file of its own.
    const std::string other = "/dev/shm";
    uint64_t here = 0;
    uint64_t there = 0;
    // If either question fails, or both folders lie on one volume, the rest cannot be tested. The
    // checks above have been made by then.
    if (!host::volumeId(dir, here).ok() || !host::volumeId(other, there).ok() || here == there)
        GTEST_SKIP() << "no second volume at " << other;
    const std::string source = other + "/ostra-place-copy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    ostra_test::writeNativeFile(source, contents);
    ASSERT_TRUE(host::placeFileCopy(source, "C:\\app\\other.bak").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/other.bak"), std::optional<std::string>(contents));
    // A second name cannot cross volumes, so here the copy must be a separate file.
    EXPECT_FALSE(fs::equivalent(source, dir + "/other.bak"));
    // The source lies outside the machine root, so the test has to remove it itself.
    fs::remove(source);
}

// A copy of a file's bytes: whole at the target or the target as it was, in pieces that the
// system copies by itself, and across volumes through the process.
TEST(HostCopyFileContents, TheTargetIsTheSourceWholeOrAsItWas) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/app";
    // Three pieces of a copy: the fault hook sees each.
    std::string contents((size_t{33} << 20) + 5, '\0');
    // The 5 odd bytes in the size make the last piece end off a block boundary, and the pattern
    // shifts every 4096 bytes to show pages out of place.
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = char(i * 131 + i / 4096);
    ostra_test::writeNativeFile(dir + "/source.bin", contents);
    ostra_test::writeNativeFile(dir + "/old.bin", "old contents");
    fs::permissions(dir + "/old.bin", fs::perms(0600));
    // In sorted order, as namesIn gives them.
    const std::vector<std::string> names = {"old.bin", "source.bin"};

    // A failure at any step, at the first piece or at a later one, leaves the target and
    // nothing beside it.
    struct Failing {
        host::ReplaceStep step;
        // A write failing the third time comes when two pieces are already copied, which shows
        // that a partly filled new file is dropped too.
        int at;  // the how-manieth time the step is asked
    } failings[] = {{host::ReplaceStep::Create, 1}, {host::ReplaceStep::Write, 1}, {host::ReplaceStep::Write, 3},
                    {host::ReplaceStep::Rename, 1}};
    for (const Failing& f : failings) {
        SCOPED_TRACE(std::to_string(int(f.step)) + " at " + std::to_string(f.at));
        int asked = 0;
        ScopedReplaceFault fault([&](host::ReplaceStep step) {
            // Only the step in question is counted, since && stops at the others.
            if (step == f.step && ++asked == f.at) return host::Result::error(host::kErrorDiskFull);
            return host::Result::success();
        });
        EXPECT_EQ(host::copyFileContents("C:\\app\\source.bin", "C:\\app\\old.bin").code, host::kErrorDiskFull);
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/old.bin"), std::optional<std::string>("old contents"));
        EXPECT_EQ(namesIn(dir), names);
    }

    // Whole: over a file, which keeps its mode, and as a new one; flushed only when asked.
    struct Case {
        const char* to;
        const char* native;
        unsigned options;
        fs::perms mode;
        bool flushed;
    } cases[] = {
        {"C:\\app\\OLD.bin", "/old.bin", 0, fs::perms(0600), true},
        {"C:\\app\\new.bin", "/new.bin", host::kReplaceUnflushed, fs::perms(0644), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::vector<host::ReplaceStep> seen;
        ScopedReplaceFault fault([&](host::ReplaceStep step) {
            seen.push_back(step);
            return host::Result::success();
        });
        ASSERT_TRUE(host::copyFileContents("C:\\app\\source.bin", c.to, c.options).ok());
        EXPECT_EQ(ostra_test::readNativeFile(dir + c.native), std::optional<std::string>(contents));
        EXPECT_EQ(fs::status(dir + c.native).permissions() & fs::perms::all, c.mode);
        // At least three and not exactly three, as the system may copy less at a time than it was
        // asked to.
        EXPECT_GE(std::count(seen.begin(), seen.end(), host::ReplaceStep::Write), 3);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), host::ReplaceStep::Flush), c.flushed ? 1 : 0);
        // Unlike placeFileCopy, this makes a separate file even on one volume, so a later change
        // to one does not reach the other.
        EXPECT_FALSE(fs::equivalent(dir + "/source.bin", dir + c.native));
    }
    // Onto itself, by another case of its name: the file stays.
    ASSERT_TRUE(host::copyFileContents("C:\\app\\source.bin", "C:\\app\\Source.bin").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/source.bin"), std::optional<std::string>(contents));
    ostra_test::writeNativeFile(dir + "/empty.bin", "");
    // new.bin holds the full copy from above, so an empty source must really empty it and not
    // count as nothing to do.
    ASSERT_TRUE(host::copyFileContents("C:\\app\\empty.bin", "C:\\app\\new.bin").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/new.bin"), std::optional<std::string>(""));

    // Refused before anything is made: a pipe is never opened, so nothing waits for its writer.
    ostra_test::writeNativeFile(dir + "/locked.bin", "locked");
    fs::permissions(dir + "/locked.bin", fs::perms(0444));
    fs::create_directory(dir + "/folder");
    // Opening a pipe for reading would wait for a writer, and none ever comes. A wrong order of
    // the checks would hang the test here.
    ASSERT_EQ(std::system(("mkfifo " + ostra_test::shellQuote(dir + "/pipe")).c_str()), 0);
    struct Refused {
        const char* from;
        const char* to;
        uint32_t code;
    } refused[] = {
        {"C:\\app\\none.bin", "C:\\app\\new.bin", host::kErrorFileNotFound},
        {"C:\\app\\folder", "C:\\app\\new.bin", host::kErrorAccessDenied},
        {"C:\\app\\pipe", "C:\\app\\new.bin", host::kErrorAccessDenied},
        {"C:\\app\\source.bin", "C:\\app\\locked.bin", host::kErrorAccessDenied},
        {"C:\\app\\source.bin", "C:\\app\\folder", host::kErrorAccessDenied},
        {"C:\\app\\source.bin", "C:\\none\\new.bin", host::kErrorPathNotFound},
    };
    for (const Refused& r : refused) EXPECT_EQ(host::copyFileContents(r.from, r.to).code, r.code) << r.from << r.to;
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/locked.bin"), std::optional<std::string>("locked"));
    // The folder holds what was planted or copied on purpose, with no temporary file and no
    // Source.bin.
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"empty.bin", "folder", "locked.bin", "new.bin", "old.bin",
                                                      "pipe", "source.bin"}));

    // What is written after a part of the file: the rest of the source from its position on.
    const auto appendRest = [&](const std::string& from, const std::string& expected) {
        host::File in;
        ASSERT_TRUE(in.open(from, host::kAccessRead, Disposition::OpenExisting).ok());
        // writeFrom goes on from the position the file is at, so this seek decides which bytes are
        // taken.
        ASSERT_TRUE(in.seek(1000, host::SeekOrigin::Begin).ok());
        host::FileReplacement rest;
        ASSERT_TRUE(rest.begin("C:\\app\\rest.bin").ok());
        ASSERT_TRUE(rest.write("head", 4).ok());
        // Adds to what was written before. Nothing tells it a length: it reads to the end of the
        // source.
        ASSERT_TRUE(rest.writeFrom(in).ok());
        ASSERT_TRUE(rest.commit().ok());
        // 4 bytes of "head" and the source from byte 1000 on. For the large source that makes
        // 34603013 - 1000 + 4 = 34602017 bytes.
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/rest.bin"), std::optional<std::string>("head" + expected.substr(1000)));
    };
    appendRest("C:\\app\\source.bin", contents);

    // Another volume, where one is at hand: the system cannot copy between the two, so the
    // bytes come through the process.
    const std::string other = "/dev/shm";
    uint64_t here = 0;
    uint64_t there = 0;
    if (!host::volumeId(dir, here).ok() || !host::volumeId(other, there).ok() || here == there)
        GTEST_SKIP() << "no second volume at " << other;
    const std::string source = other + "/ostra-copy-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    // 3 MiB and 7 bytes, so that this slower way through the process also ends with a part that is
    // not full.
    const std::string small = contents.substr(0, (size_t{3} << 20) + 7);
    ostra_test::writeNativeFile(source, small);
    ASSERT_TRUE(host::copyFileContents(source, "C:\\app\\other.bin").ok());
    EXPECT_EQ(ostra_test::readNativeFile(dir + "/other.bin"), std::optional<std::string>(small));
    // rest.bin is there from the first call, so this time it is replaced. The way across volumes
    // must start at the position too.
    appendRest(source, small);
    // Lies outside the machine root and would otherwise stay in the system's shared memory folder.
    fs::remove(source);
}

TEST(HostReplaceFile, AFailureAtAnyStepLeavesTheOriginalAndNoTemporaryFile) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/conf";
    ostra_test::writeNativeFile(dir + "/a.ini", "original");
    // In the order in which replaceFileContents goes through them, each failing once.
    for (host::ReplaceStep failing : {host::ReplaceStep::Create, host::ReplaceStep::Write, host::ReplaceStep::Flush,
                                      host::ReplaceStep::Rename}) {
        std::vector<host::ReplaceStep> seen;
        ScopedReplaceFault fault([&](host::ReplaceStep step) {
            seen.push_back(step);
            // By the rename the whole new file exists beside the original.
            if (step == host::ReplaceStep::Rename) {
                // Two entries: the original and the new file under a name of its own. The new
                // contents must not have reached the target's name yet.
                EXPECT_EQ(namesIn(dir).size(), 2u);
            }
            return step == failing ? host::Result::error(host::kErrorDiskFull) : host::Result::success();
        });
        host::Result r = host::replaceFileContents("C:\\conf\\a.ini", std::string(100000, 'n'));
        EXPECT_EQ(r.code, host::kErrorDiskFull) << int(failing);
        // The failing step is the last one asked, so the call stops there and does not go on to
        // the rename.
        EXPECT_EQ(seen.back(), failing);
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/a.ini"), std::optional<std::string>("original"));
        // The temporary file must be gone whichever step failed, including the rename, when it was
        // already complete.
        EXPECT_EQ(namesIn(dir), std::vector<std::string>{"a.ini"});
    }
}

// The new file's name is its own, not the target's with more added: a target whose name is as
// long as the file system allows can be replaced, and so can one of a single byte.
TEST(HostReplaceFile, NamesOfEveryLengthTheFileSystemTakes) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/conf";
    std::vector<std::string> expected;
    // 255 bytes is the usual limit of a Linux file name, so adding even one character to the
    // target's name would fail there.
    for (size_t length : {1, 200, 255}) {
        SCOPED_TRACE(length);
        const std::string existing(length, 'e');
        const std::string fresh(length, 'f');
        ostra_test::writeNativeFile(dir + "/" + existing, "old");
        host::Result r = host::replaceFileContents("C:\\conf\\" + existing, "replaced");
        EXPECT_TRUE(r.ok()) << r.message;
        // The second name does not exist yet, so the length is tried for making a file as well as
        // for replacing one.
        r = host::replaceFileContents("C:\\conf\\" + fresh, "made");
        EXPECT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/" + existing), std::optional<std::string>("replaced"));
        EXPECT_EQ(ostra_test::readNativeFile(dir + "/" + fresh), std::optional<std::string>("made"));
        expected.push_back(existing);
        expected.push_back(fresh);
    }
    std::sort(expected.begin(), expected.end());
    // Six names in all, two for each length. Each is listed in full, so a shortened name or a
    // temporary file left behind would show.
    EXPECT_EQ(namesIn(dir), expected);
}

}  // namespace

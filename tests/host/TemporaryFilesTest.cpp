/*
 * Checks how the host makes temporary folders, files and private directories: where they land,
 * which permission bits they get, and which error code comes back when a name is taken or a parent
 * folder is missing. Most tests work under a ScopedMachineRoot and look at the outcome through
 * std::filesystem, independently of the host's own answer. One test changes TMPDIR and another the
 * source of the bytes that names are made from. Both are process-wide, so each test puts its own
 * back, and neither may run beside code that relies on them.
 */
#include "host/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "common/Unprivileged.h"
#include "host/Environment.h"
#include "host/Thread.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;

// symlink_status does not follow a link, so a link's own bits are reported and not its target's.
// The mask keeps the set-id and sticky bits as well, so a comparison with owner_all also shows
// that none of those are set.
fs::perms permissionsOf(const std::string& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// Counts direct entries only, whatever their kind; the iterator leaves out "." and "..".
size_t entriesIn(const std::string& dir) {
    return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The host's temporary folder is its own: $TMPDIR itself only when nobody else may write to it,
// else a folder for the user alone that the host makes in it, whatever the umask.
TEST(HostTempDirectory, IsTmpdirWhenItIsTheUsersOwnElseAFolderOfTheHostsOwnInIt) {
    // The optional keeps an unset variable apart from an empty one, so that the end of the test
    // can restore either.
    std::optional<std::string> previous = host::getEnv("TMPDIR");
    const std::string scratch = ostra_test::makeTemporaryDirectory("ostra-tmpdir-");
    ASSERT_FALSE(scratch.empty());
    const std::string own = scratch + "/own";
    const std::string shared = scratch + "/shared";
    const std::string squatted = scratch + "/squatted";
    const std::string linked = scratch + "/linked";
    for (const std::string& folder : {own, shared, squatted, linked}) fs::create_directories(folder);
    // Mode 0750: the group may read and enter but not write, and that still counts as the user's
    // own folder.
    fs::permissions(own, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Mode 1777, as /tmp usually has. It is set separately because the umask would cut the mode
    // given at creation.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(squatted, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(linked, fs::perms::all | fs::perms::sticky_bit);
    // A folder that others may enter and write to, to be put at the host's name.
    fs::create_directory(squatted + "/squatter");
    // The test's own user owns this folder, so only its open mode can make the host turn it down.
    fs::permissions(squatted + "/squatter", fs::perms::all);
    struct Case {
        const char* name;
        std::string tmpdir;  // "(unset)": not set
        // The whole answer has to match, so the empty pattern of the last row demands an empty
        // answer.
        std::string pattern;  // of the answer
    } cases[] = {
        {"the user's own folder", own, own + "/"},
        {"its trailing slashes dropped", own + "///", own + "/"},
        {"a folder others may write to", shared, shared + "/ostra-[0-9]+/"},
        {"the same again", shared + "/", shared + "/ostra-[0-9]+/"},
        {"a relative one is /tmp's", "relative/tmp", "/tmp/(ostra-[0-9]+/)?"},
        {"unset is /tmp's", "(unset)", "/tmp/(ostra-[0-9]+/)?"},
        {"a folder that is not there", scratch + "/missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tmpdir == "(unset)")
            host::unsetEnv("TMPDIR");
        else
            host::setEnv("TMPDIR", c.tmpdir);
        const std::string answer = host::temporaryDirectory();
        EXPECT_TRUE(std::regex_match(answer, std::regex(c.pattern))) << answer;
        if (answer != c.tmpdir + "/" && !answer.empty() && answer.rfind("/tmp/", 0) != 0) {
            EXPECT_EQ(permissionsOf(answer), fs::perms::owner_all);
        }
    }
    // The host's name taken by a folder that is not private, or by a link: a folder of this
    // process's own beside it.
    for (const std::string& base : {squatted, linked}) {
        // The name the host picks inside a shared folder is learnt by asking for it once, not
        // built here, so that the obstacle is put at exactly that name.
        host::setEnv("TMPDIR", shared);
        const std::string hosts = host::temporaryDirectory();
        // Cuts the folder and both slashes away: with shared "/s" and the answer "/s/ostra-1000/",
        // it takes 14 - 2 - 2 = 10 characters from index 3, which is "ostra-1000".
        const std::string leaf = hosts.substr(shared.size() + 1, hosts.size() - shared.size() - 2);
        if (base == squatted)
            fs::rename(squatted + "/squatter", squatted + "/" + leaf);
        else
            fs::create_directory_symlink(shared + "/" + leaf, linked + "/" + leaf);
        host::setEnv("TMPDIR", base);
        const std::string answer = host::temporaryDirectory();
        // The fallback is the usual name with a dash and seven more characters. In the linked case
        // the link leads to the folder that the host itself uses in shared, so it is passed over
        // for being a link, not for what it points to.
        EXPECT_TRUE(std::regex_match(answer, std::regex(base + "/" + leaf + "-[a-z0-9]{7}/"))) << answer;
        EXPECT_EQ(permissionsOf(answer), fs::perms::owner_all);
    }
    if (previous)
        host::setEnv("TMPDIR", *previous);
    else
        host::unsetEnv("TMPDIR");
    // With an error code the clean-up cannot throw and fail a test whose checks are done.
    std::error_code ec;
    fs::remove_all(scratch, ec);
}

TEST(HostExclusiveFile, CreatesPrivateFilesAndRefusesAnythingInTheWay) {
    ScopedMachineRoot root;
    const std::string d = root.path();
    ASSERT_TRUE(host::createExclusiveFile(d + "/new").ok());
    EXPECT_TRUE(fs::is_regular_file(d + "/new"));
    EXPECT_EQ(fs::file_size(d + "/new"), 0u);
    EXPECT_EQ(permissionsOf(d + "/new"), fs::perms::owner_read | fs::perms::owner_write);

    ostra_test::writeNativeFile(d + "/existing", "keep me");
    EXPECT_EQ(host::createExclusiveFile(d + "/existing").code, host::kErrorFileExists);
    // The unchanged content shows that the refused call did not truncate the file either.
    EXPECT_EQ(ostra_test::readNativeFile(d + "/existing"), "keep me");

    // A link planted under the name must not make us create or open its target.
    fs::create_symlink(d + "/planted-target", d + "/dangling");
    // The target does not exist, so a check that follows links would see a free name here; the
    // refusal has to come from the link itself.
    EXPECT_EQ(host::createExclusiveFile(d + "/dangling").code, host::kErrorFileExists);
    EXPECT_FALSE(fs::exists(d + "/planted-target"));
    fs::create_symlink(d + "/existing", d + "/to-existing");
    EXPECT_EQ(host::createExclusiveFile(d + "/to-existing").code, host::kErrorFileExists);
    EXPECT_EQ(ostra_test::readNativeFile(d + "/existing"), "keep me");

    EXPECT_EQ(host::createExclusiveFile(d + "/missing/f").code, host::kErrorPathNotFound);
    // An empty name is reported like a missing folder, not as a name that is taken.
    EXPECT_EQ(host::createExclusiveFile("").code, host::kErrorPathNotFound);
}

TEST(HostTemporaryFile, NamesMadeAtOnceNeverCollide) {
    ScopedMachineRoot root;
    const std::string prefix = root.path() + "/tninstall";
    constexpr int kThreads = 8, kPerThread = 50;
    // The mutex guards only the list of names. Creation runs outside it, so the eight threads
    // really compete for names under the same prefix.
    std::mutex mutex;
    std::vector<std::string> made;
    std::atomic<int> failures{0};
    host::Thread threads[kThreads];
    for (host::Thread& t : threads)
        ASSERT_TRUE(t.start([&] {
                         for (int i = 0; i < kPerThread; ++i) {
                             std::string path;
                             if (!host::createTemporaryFile(prefix, ".tmp", path).ok()) {
                                 ++failures;
                                 continue;
                             }
                             std::lock_guard<std::mutex> lock(mutex);
                             made.push_back(path);
                         }
                     }).ok());
    for (host::Thread& t : threads) ASSERT_TRUE(t.join().ok());

    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(made.size(), size_t(kThreads * kPerThread));
    // A set drops duplicates, so equal sizes mean that all 400 names differ.
    EXPECT_EQ(std::set<std::string>(made.begin(), made.end()).size(), made.size());
    EXPECT_EQ(entriesIn(root.path()), made.size());  // every name has its own file
    // The root's path may hold characters that mean something in a regex, so each is escaped
    // first: "a.b" becomes "a\.b". In the replacement, "$&" stands for the matched character.
    const std::regex shape(std::regex_replace(prefix, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&") +
                           "[a-z0-9]{7}\\.tmp");
    for (const std::string& p : made) {
        EXPECT_TRUE(std::regex_match(p, shape)) << p;
        EXPECT_EQ(permissionsOf(p), fs::perms::owner_read | fs::perms::owner_write) << p;
    }
}

TEST(HostTemporaryFile, RunningOutOfNamesFailsWithoutAName) {
    ScopedMachineRoot root;
    const std::string prefix = root.path() + "/t";
    std::atomic<int> draws{0};
    // A source that always gives the same bytes: after the first file every name is taken.
    host::setTemporaryNameSource([&draws](uint8_t* bytes, size_t count) {
        // Counting the draws shows how many names were tried, since one attempt takes one draw.
        ++draws;
        std::memset(bytes, 0x5a, count);
        return host::Result::success();
    });
    // Starts with text in it so that the check below can tell a cleared output from one left
    // untouched.
    std::string first, second = "stale";
    ASSERT_TRUE(host::createTemporaryFile(prefix, "", first).ok());
    // The first file used a draw of its own; the count must cover the next call alone.
    draws = 0;
    host::Result r = host::createTemporaryFile(prefix, "", second);
    EXPECT_EQ(r.code, host::kErrorFileExists);
    EXPECT_EQ(second, "");
    // The one possible name is already taken, so each of the 100 attempts draws it again and
    // fails, and the call then gives up with the last error.
    EXPECT_EQ(draws.load(), 100);  // bounded
    EXPECT_EQ(entriesIn(root.path()), 1u);

    // Any other failure ends the attempts at once.
    draws = 0;
    EXPECT_EQ(host::createTemporaryFile(root.path() + "/missing/t", "", second).code, host::kErrorPathNotFound);
    // A missing folder cannot be cured by another name, so a second draw would be pointless.
    EXPECT_EQ(draws.load(), 1);
    EXPECT_EQ(second, "");

    // An error from the source reaches the caller with its code unchanged. This also replaces the
    // function that refers to the local draws, which must not stay installed after the test.
    host::setTemporaryNameSource([](uint8_t*, size_t) { return host::Result::error(host::kErrorNotSupported); });
    EXPECT_EQ(host::createTemporaryFile(prefix, "", second).code, host::kErrorNotSupported);
    host::setTemporaryNameSource(nullptr);

    // A separator in the ending, in either style, could move the file out of the folder that the
    // prefix names, so both are refused as invalid.
    EXPECT_EQ(host::createTemporaryFile(prefix, "/../x", second).code, host::kErrorInvalidParameter);
    EXPECT_EQ(host::createTemporaryFile(prefix, "\\x", second).code, host::kErrorInvalidParameter);
}

TEST(HostTemporaryFile, PrivateDirectoryIsForTheOwnerOnly) {
    ScopedMachineRoot root;
    std::string a, b;
    ASSERT_TRUE(host::createPrivateDirectory(root.path() + "/run-", a).ok());
    ASSERT_TRUE(host::createPrivateDirectory(root.path() + "/run-", b).ok());
    // Both calls got the same prefix, so the difference comes from the generated part alone.
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a));
    EXPECT_EQ(permissionsOf(a), fs::perms::owner_all);
    EXPECT_EQ(host::createPrivateDirectory(root.path() + "/none/run-", a).code, host::kErrorPathNotFound);
    // The variable still held the first directory's path; a failed call empties it, so a caller
    // cannot go on with an old path.
    EXPECT_EQ(a, "");
}

// A private directory of a given name is made once: anything at the name, a link among them,
// is refused and left as it is.
TEST(HostTemporaryFile, PrivateDirectoryOfANameIsMadeOnlyWhereNothingIs) {
    ScopedMachineRoot root;
    const std::string made = root.path() + "/journal";
    // The same path returns as the first row below, where it must be refused even though it is
    // already a private directory.
    ASSERT_TRUE(host::createPrivateDirectoryAt(made).ok());
    EXPECT_TRUE(host::isPrivateDirectory(made));
    // The target is never made, so the last check can tell whether a directory was created through
    // the link.
    fs::create_directory_symlink(root.path() + "/elsewhere", root.path() + "/link");
    ostra_test::writeNativeFile(root.path() + "/file", "");
    struct Case {
        std::string path;
        uint32_t code;
    } cases[] = {{made, host::kErrorFileExists},
                 {root.path() + "/link", host::kErrorFileExists},
                 {root.path() + "/file", host::kErrorFileExists},
                 {root.path() + "/none/journal", host::kErrorPathNotFound},
                 {"", host::kErrorPathNotFound}};
    for (const Case& c : cases) EXPECT_EQ(host::createPrivateDirectoryAt(c.path).code, c.code) << c.path;
    EXPECT_FALSE(fs::exists(root.path() + "/elsewhere"));
}

// The uninstaller runs its copies only from a directory that nobody else could have changed.
TEST(HostTemporaryFile, PrivateDirectoryIsRecognisedOnlyAsItWasMade) {
    ScopedMachineRoot root;
    std::string made, opened, file;
    ASSERT_TRUE(host::createPrivateDirectory(root.path() + "/run-", made).ok());
    ASSERT_TRUE(host::createPrivateDirectory(root.path() + "/run-", opened).ok());
    // Both directories were made the same way; mode 0750 is the only thing that sets this one
    // apart, and read access for the group is enough to lose the answer.
    fs::permissions(opened, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ASSERT_TRUE(host::createTemporaryFile(made + "/copy-", ".dll", file).ok());
    // The link leads to a directory that passes the check, so its row fails only because the path
    // is a link.
    fs::create_directory_symlink(made, root.path() + "/link");
    struct Case {
        std::string path;
        bool isPrivate;
    } cases[] = {{made, true},           {made + "/", true},          {opened, false},          {file, false},
                 {root.path() + "/link", false}, {root.path() + "/none", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(host::isPrivateDirectory(c.path), c.isPrivate) << c.path;
    // Giving a directory away needs a user whom permissions do not stop. The mode stays 0700, so
    // only the changed owner can turn the answer, and that same user can still reach the file
    // inside for the checks below.
    if (ostra_test::ignoresPermissions()) {
        ASSERT_EQ(std::system(("chown 65534:65534 " + ostra_test::shellQuote(made)).c_str()), 0);
        EXPECT_FALSE(host::isPrivateDirectory(made));
    }

    EXPECT_EQ(permissionsOf(file), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(host::makeOwnerExecutable(file).ok());
    // 0600 becomes 0700: the owner gains execution, group and others gain nothing.
    EXPECT_EQ(permissionsOf(file), fs::perms::owner_all);
    EXPECT_EQ(host::makeOwnerExecutable(root.path() + "/none").code, host::kErrorFileNotFound);
}

TEST(HostTemporaryFile, EnginePathPrefixKeepsItsSpelling) {
    ScopedMachineRoot root;
    // Gives the drive a folder spelled "Temp", while the call below asks for "TEMP": the folder is
    // found regardless of case, and the returned path keeps the caller's letters.
    ostra_test::writeNativeFile(root.path() + "/drive_c/Temp/keep", "");
    std::string path;
    ASSERT_TRUE(host::createTemporaryFile("C:\\TEMP\\tn", ".dat", path).ok());
    EXPECT_EQ(path.rfind("C:\\TEMP\\tn", 0), 0u);
    // What is left is the file's own name, "tn" with the generated part and ".dat", which can be
    // looked up under the folder's real spelling.
    std::string name = path.substr(std::strlen("C:\\TEMP\\"));
    EXPECT_TRUE(fs::exists(root.path() + "/drive_c/Temp/" + name));
}

}  // namespace

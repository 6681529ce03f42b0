/*
 * Checks the temporary directory and the creation of uniquely named temporary files. A file name
 * is built from the caller's prefix, seven random characters and an optional suffix, and the name
 * is given back only once the file exists. Some tests replace the random source, so that names
 * collide on purpose and exclusive creation has to sort the callers out. Except for the tests of
 * the real temporary directory, each works below its own machine root, which lets it count the
 * files left behind.
 */
#include "support/tutils/files/TempFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/TemporaryFiles.h"
#include "support/tutils/files/Paths.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;

// Replaces the random source of the names for one scope.
class ScopedNameSource {
public:
    // Installing a source returns the one it replaces, which is kept for the destructor. The
    // setting is not tied to a thread, so workers started within the scope draw from it too.
    explicit ScopedNameSource(host::TemporaryNameSource source)
        : previous_(host::setTemporaryNameSource(std::move(source))) {}
    // Scopes must end in the reverse order of their creation, or an outer source would be put back
    // too late.
    ~ScopedNameSource() { host::setTemporaryNameSource(std::move(previous_)); }

private:
    host::TemporaryNameSource previous_;
};

// Every name the same: the bytes are all zero, so the seven characters are all 'a'.
host::Result zeroBytes(uint8_t* bytes, size_t count) {
    std::memset(bytes, 0, count);
    return host::Result::success();
}

TEST(TempDirectory, IsTheHostsDirectoryKeptForTheWholeRun) {
    // Copies the text, so the later comparison does not depend on the function's own buffer.
    const std::string first = getTempDirectory();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.back(), '/');
    EXPECT_TRUE(isDirectory(first.c_str()));

    // The environment belongs to the whole process, so the old value is saved for the tests that
    // follow.
    std::optional<std::string> previous = host::getEnv("TMPDIR");
    host::setEnv("TMPDIR", "/somewhere/else");
    // The directory was settled by the first call, so a later change of TMPDIR has no effect.
    EXPECT_EQ(getTempDirectory(), first);
    EXPECT_EQ(getTempDirectory(), getTempDirectory());  // the same buffer every time
    // A variable that was not set has to be removed again, as an empty value would not be the
    // same.
    if (previous)
        host::setEnv("TMPDIR", *previous);
    else
        host::unsetEnv("TMPDIR");
}

TEST(TempFile, MakesAPrivateEmptyFileWithARandomName) {
    ScopedMachineRoot root;
    const std::string prefix = root.path() + "/tarnuninst_";
    ScopedErrorChain error;
    String name;
    createTempFile(error.out(), name, prefix.c_str(), ".log");
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    ASSERT_NE(name.c_str(), nullptr);
    const std::string made = name.c_str();
    ASSERT_EQ(made.rfind(prefix, 0), 0u) << made;
    // Cuts off the prefix, so the pattern covers just the seven drawn characters and the suffix.
    EXPECT_TRUE(std::regex_match(made.substr(prefix.size()), std::regex("[a-z0-9]{7}\\.log"))) << made;
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_EQ(fs::file_size(made), 0u);
    // Exactly owner read and write: other users get no access to the file.
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);

    // An engine path as the prefix, and no suffix.
    fs::create_directories(root.path() + "/drive_c/Temp");
    // The name comes back in the form of its prefix, here as an engine path, and a null suffix
    // adds nothing: the length is that of the prefix plus 7.
    createTempFile(error.out(), name, "C:\\Temp\\x", nullptr);
    ASSERT_FALSE(error);
    EXPECT_EQ(std::string(name.c_str()).rfind("C:\\Temp\\x", 0), 0u);
    EXPECT_EQ(std::strlen(name.c_str()), std::strlen("C:\\Temp\\x") + 7);
    EXPECT_TRUE(pathExists(name.c_str()));
}

TEST(TempFile, TheTemporaryDirectoryAndAGluedNameReachTheSameFile) {
    const std::string prefix = std::string(getTempDirectory()) + "ostra-tempfile-test-";
    ScopedErrorChain error;
    String name;
    createTempFile(error.out(), name, prefix.c_str(), ".tmp");
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    const std::string made = name.c_str();
    const std::string leaf = made.substr(made.find_last_of('/') + 1);
    // The directory already ends in a slash, so this yields a slash and a backslash in a row. Both
    // the raw text and its normalised form must lead to the file.
    const std::string glued = std::string(getTempDirectory()) + "\\" + leaf;
    String normal;
    normalizePath(normal, glued.c_str());
    EXPECT_TRUE(pathExists(glued.c_str())) << glued;
    EXPECT_TRUE(pathExists(normal.c_str())) << normal.c_str();
    // This file lies in the real temporary directory, which no scoped root cleans up.
    fs::remove(made);
}

TEST(TempFile, FilesMadeAtOnceNeverShareAName) {
    ScopedMachineRoot root;
    const std::string prefix = root.path() + "/t";
    // Half the names a caller draws are the name another caller drew just before, so the
    // callers keep meeting on the same name; only exclusive creation keeps them apart.
    std::atomic<uint64_t> drawn{0};
    // Integer division gives draws 0 and 1 the value 0, draws 2 and 3 the value 1, and so on.
    // drawn is declared before source and so outlives the lambda that refers to it.
    ScopedNameSource source([&drawn](uint8_t* bytes, size_t count) {
        uint64_t value = drawn.fetch_add(1) / 2;
        std::memset(bytes, 0, count);
        std::memcpy(bytes, &value, sizeof value < count ? sizeof value : count);
        return host::Result::success();
    });
    constexpr int kThreads = 8;
    constexpr int kFilesEach = 40;
    std::mutex mutex;
    std::vector<std::string> names;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The workers capture locals by reference, so they must be joined before the test returns.
        // They only collect results, and the checks run afterwards on one thread.
        threads.emplace_back([&] {
            for (int i = 0; i < kFilesEach; ++i) {
                ScopedErrorChain error;
                String name;
                createTempFile(error.out(), name, prefix.c_str(), ".x");
                if (error || name.c_str() == nullptr) {
                    ++failures;
                    continue;
                }
                // The vector is shared and needs the lock, while the failure counter is atomic and
                // does without.
                std::lock_guard<std::mutex> lock(mutex);
                names.emplace_back(name.c_str());
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(names.size(), size_t(kThreads * kFilesEach));
    // Counts what is really on disk: 8 threads with 40 files each must leave 320 entries, with no
    // stray file from a lost attempt.
    size_t files = size_t(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()));
    EXPECT_EQ(files, names.size());
}

TEST(TempFile, NoFreeNameIsAnErrorAndNeverANameWithoutAFile) {
    ScopedMachineRoot root;
    const std::string prefix = root.path() + "/busy_";
    ostra_test::writeNativeFile(prefix + "aaaaaaa.log", "kept");
    // Every draw now gives aaaaaaa, which the file above already occupies, so no attempt can
    // succeed.
    ScopedNameSource source(zeroBytes);

    ScopedErrorChain error;
    // The old text must be gone after the failure, or a caller could take it for a new file.
    String name("stale");
    createTempFile(error.out(), name, prefix.c_str(), ".log");
    ASSERT_TRUE(error);
    EXPECT_EQ(name.c_str(), nullptr);
    EXPECT_EQ(error.code(), -1);
    EXPECT_STREQ(error.get()->location, "createTempFile");
    EXPECT_EQ(std::string(error.get()->message), "Could not create a temporary file " + prefix + "XXXXXXX.log");
    // The host's report below it: what it tried, and the system's error.
    ASSERT_NE(error.get()->cause, nullptr);
    // Level 1 is the cause below the top error. 80 is the Windows code for a file that exists,
    // while the top error itself carries -1.
    EXPECT_EQ(getErrorCode(error.get(), 1), 80);
    EXPECT_NE(std::strstr(error.get()->cause->message, (prefix + "*.log").c_str()), nullptr) << error.get()->cause->message;
    EXPECT_NE(std::strstr(error.get()->cause->message, "(80) The file exists."), nullptr) << error.get()->cause->message;
    // The occupied file must keep its contents, and the directory must gain no second entry.
    EXPECT_EQ(ostra_test::readNativeFile(prefix + "aaaaaaa.log"), std::optional<std::string>("kept"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root.path()), fs::directory_iterator()), 1);

    // A name taken by a link that points nowhere is passed over, and the link is not followed.
    fs::remove(prefix + "aaaaaaa.log");
    fs::create_symlink(root.path() + "/target", prefix + "aaaaaaa.log");
    createTempFile(error.out(), name, prefix.c_str(), ".log");
    EXPECT_TRUE(error);
    // exists() follows links, so it would report the target if creation had gone through the
    // dangling link.
    EXPECT_FALSE(fs::exists(root.path() + "/target"));
}

TEST(TempFile, AMissingDirectoryOrABadSuffixIsAnError) {
    ScopedMachineRoot root;
    const std::string missing = root.path() + "/missing/dir/x";
    const std::string here = root.path() + "/";
    // The first row needs directories that creation does not supply; the second has a separator in
    // the suffix, which would move the file into another directory.
    struct Case {
        const char* prefix;
        const char* suffix;
    } cases[] = {{missing.c_str(), ".log"}, {here.c_str(), "/escape"}};
    for (const Case& c : cases) {
        ScopedErrorChain error;
        String name;
        createTempFile(error.out(), name, c.prefix, c.suffix);
        ASSERT_TRUE(error) << c.prefix << c.suffix;
        EXPECT_EQ(name.c_str(), nullptr);
        EXPECT_EQ(error.code(), -1);
    }
    EXPECT_FALSE(fs::exists(root.path() + "/missing"));
    EXPECT_FALSE(fs::exists(root.path() + "/escape"));
}

}  // namespace

/*
 * Checks how paths are normalised, split, joined, created and looked up, for Windows-style paths
 * and for native ones from the host. The pure text functions run over tables of input and expected
 * output, while those that touch the disk run against a temporary machine root in which C: stands
 * for its drive_c directory. A normalised native path carries backslashes, so some tests also map
 * it back and check that the file is still reached. Directory creation reports through an error
 * chain passed as the first argument, and the tests read its code, location and message.
 */
#include "support/tutils/files/Paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "host/PathMapping.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::shown;
using ostra_test::ScopedMachineRoot;

// Turns the out-parameter form into one expression that a table row can compare.
std::string normalized(const char* path) {
    String out;
    normalizePath(out, path);
    return shown(out);
}

// In C:/a//b/./c/../d/ the slashes become backslashes, the doubled separator shrinks to one, the
// dot drops out, c is cancelled by the .. behind it and the final separator goes, which leaves
// C:\a\b\d. The drive is not cancelled: in C:\a\..\..\c the first .. takes a, and the second finds
// nothing left to take and is dropped.
TEST(NormalizePath, SeparatorsAndDotComponentsOnWindowsAndLinuxPaths) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"C:/a//b/./c/../d/", "C:\\a\\b\\d"},
        {"C:\\a\\b\\..\\c", "C:\\a\\c"},
        {"C:\\a\\b\\..", "C:\\a"},
        {"C:\\a\\..", "C:"},
        {"C:\\a\\b\\..\\..\\c", "C:\\c"},
        {"C:\\a\\..\\..\\c", "C:\\c"},  // never above the drive
        {"C:\\..\\b", "C:\\b"},
        {"C:\\..", "C:\\.."},
        {"C:\\", "C:"},
        {"C:", "C:"},
        {"C:\\a\\.", "C:\\a"},
        {"C:\\a\\.\\.\\b\\", "C:\\a\\b"},
        {"..\\..\\a", "..\\..\\a"},
        {"..\\a\\..\\b", "..\\b"},
        {"a\\..\\b", "a\\b"},
        {"a\\..", "a\\.."},
        {".\\a\\..\\b", ".\\b"},
        {".\\..\\b", ".\\..\\b"},
        {".\\", ".\\"},
        // Names that merely look like dots are names.
        {"C:\\a\\...\\b", "C:\\a\\...\\b"},
        {"C:\\a\\.b\\..\\c", "C:\\a\\c"},
        {"C:\\a\\b.\\..\\c", "C:\\a\\c"},
        {"C:\\a\\..b", "C:\\a\\..b"},
        {"C:\\.\\a..\\..\\b", "C:\\b"},
        {"/./a../../x", "\\x"},
        // Server paths keep their leading pair; a third separator survives as one more.
        {"//srv/share/x", "\\\\srv\\share\\x"},
        {"\\/srv\\share\\..\\y", "\\\\srv\\y"},
        {"///x", "\\\\\\x"},
        {"//", "\\\\"},
        // The prefixes of a path as it is given to the file system stay whole; the dots behind them
        // are resolved.
        {"\\\\.\\c:\\a\\..\\b", "\\\\.\\c:\\b"},
        {"\\\\?\\C:\\a\\.\\b\\", "\\\\?\\C:\\a\\b"},
        {"//./D:/x", "\\\\.\\D:\\x"},
        // Native paths from the host stay absolute and keep their root.
        {"/tmp/x", "\\tmp\\x"},
        {"/tmp/", "\\tmp"},
        {"/tmp//\\name", "\\tmp\\name"},
        {"/tmp/./a/../b", "\\tmp\\b"},
        {"/tmp/..", "\\"},
        {"/tmp/a/../..", "\\"},
        {"/", "\\"},
        {"/..", "\\.."},
        {"/../x", "\\..\\x"},
        {"", ""},
    };
    // Streaming the input names the failing row, since all rows share this one line.
    for (const Case& c : cases) EXPECT_EQ(normalized(c.path), c.expected) << c.path;

    String out;
    normalizePath(out, nullptr);
    ASSERT_NE(out.c_str(), nullptr);  // empty, but not null
    EXPECT_STREQ(out.c_str(), "");
}

TEST(NormalizePath, ResultOfItsOwnTextAndSharedTexts) {
    String s("C:/a/../b/");
    // The source text belongs to the String that receives the result, so it must be read to its
    // end before it is replaced or freed.
    normalizePath(s, s.c_str());
    EXPECT_STREQ(s.c_str(), "C:\\b");

    String original("C:\\a\\..\\b");
    String shared(original);
    // The argument is edited in place. If the edit reached a text that both handles use, original
    // would change along with it.
    resolveDotSegments(shared);
    EXPECT_STREQ(shared.c_str(), "C:\\b");
    EXPECT_STREQ(original.c_str(), "C:\\a\\..\\b");  // the other handle keeps its text

    // A default String holds a null pointer and stays null here, whereas normalizePath turns a
    // null path into an empty text.
    String null;
    resolveDotSegments(null);
    EXPECT_EQ(null.c_str(), nullptr);
}

TEST(NormalizePath, NormalisedNativePathsStillReachTheirFiles) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/dir/name", "x");
    // A native directory as the host gives it, with an engine-style tail glued on.
    const std::string glued[] = {
        root.path() + "/" + "\\dir\\name",
        root.path() + "/dir/./sub/..//name",
        root.path() + "\\dir\\name\\",
    };
    for (const std::string& path : glued) {
        String n;
        normalizePath(n, path.c_str());
        EXPECT_TRUE(pathExists(n.c_str())) << path << " -> " << n.c_str();
        // Being found is not enough: mapping back must give exactly the path under which the file
        // was written, with the root intact.
        EXPECT_EQ(host::nativePath(n.c_str()), root.path() + "/dir/name") << path;
    }
    String directory;
    // The raw glued text goes in here, so getDirectoryPart has to normalise it by itself before it
    // splits.
    getDirectoryPart(directory, glued[0].c_str());
    EXPECT_TRUE(isDirectory(directory.c_str())) << shown(directory);
}

TEST(NormalizePathInPlace, TrimsUnifiesAndKeepsTheFinalSeparator) {
    struct Case {
        const char* path;
        const char* expected;
        int32_t count;
    } cases[] = {
        {"  C:/a//b\\\\c\\  ", "C:\\a\\b\\c\\", 9},
        {"C:\\Program Files \\x", "C:\\Program Files\\x", 1},
        {"C:\\a \\ \\b", "C:\\a\\b", 3},
        {"\\\\srv//share", "\\\\srv\\share", 3},
        {"\\\\\\x", "\\\\x", 1},
        {"C:\\a\\", "C:\\a\\", 0},
        {"/tmp/x/", "\\tmp\\x\\", 3},
        {"   ", "", 3},
        {"C:\\a\t\r\n\\b", "C:\\a\\b", 3},
    };
    for (const Case& c : cases) {
        // The function writes into its argument and a literal must not be modified, so each row
        // works on a copy. The extra 1 brings the terminator along.
        std::vector<char> buffer(c.path, c.path + std::strlen(c.path) + 1);
        EXPECT_EQ(normalizePathInPlace(buffer.data()), c.count) << c.path;
        EXPECT_STREQ(buffer.data(), c.expected) << c.path;
    }
    char empty[1] = "";
    EXPECT_EQ(normalizePathInPlace(empty), 0);
    EXPECT_EQ(normalizePathInPlace(nullptr), 0);
}

TEST(PathSeparators, SettingCollapsingAndStripping) {
    // A separator of '\0' selects the backslash. Conversions and removals both count: in a/b\\c//d
    // the single slash costs 1, the doubled backslash 1 and the doubled slash 3 (two converted,
    // one dropped), together 5.
    struct SetCase {
        const char* path;
        char separator;
        const char* expected;
        int32_t count;
    } sets[] = {
        {"a/b\\\\c//d", '\0', "a\\b\\c\\d", 5},
        {"a\\\\b", '/', "a/b", 3},
        {"//x", '\\', "\\\\x", 2},
        {"\\\\\\x", '\\', "\\\\x", 1},
        {"HKLM/Software//Key", '\0', "HKLM\\Software\\Key", 4},
        {"plain", '\0', "plain", 0},
    };
    for (const SetCase& c : sets) {
        std::vector<char> buffer(c.path, c.path + std::strlen(c.path) + 1);
        EXPECT_EQ(setPathSeparators(buffer.data(), c.separator), c.count) << c.path;
        EXPECT_STREQ(buffer.data(), c.expected) << c.path;
    }

    // Nothing is converted here, unlike in the table above, so a mixed run keeps whichever kind
    // came last.
    struct CollapseCase {
        const char* path;
        const char* expected;
    } collapses[] = {
        {"C:\\\\a//b/\\c", "C:\\a/b\\c"},              // the last of each run stays, of either kind
        {"\\\\srv\\share\\\\a", "\\\\srv\\share\\a"},  // a share's prefix stays
        {"\\\\\\/srv", "\\\\srv"},                     // what follows it goes
        {"//srv\\\\a", "/srv\\a"},                     // slashes make no share
        {"a/", "a/"},
        {"", ""},
    };
    for (const CollapseCase& c : collapses) {
        std::vector<char> buffer(c.path, c.path + std::strlen(c.path) + 1);
        // With no conversions to count, the return value is just the number of characters removed,
        // which is the difference in length.
        EXPECT_EQ(collapseDoubleSeparators(buffer.data()), int32_t(std::strlen(c.path) - std::strlen(c.expected)));
        EXPECT_STREQ(buffer.data(), c.expected) << c.path;
    }

    // The first character stays even if it is a separator, so a lone root does not become an empty
    // path: // shrinks to / and no further.
    struct StripCase {
        const char* path;
        const char* expected;
    } strips[] = {
        {"C:\\", "C:"}, {"C:\\a\\\\/", "C:\\a"}, {"\\", "\\"}, {"//", "/"}, {"/tmp/", "/tmp"}, {"a", "a"},
    };
    for (const StripCase& c : strips) {
        std::vector<char> buffer(c.path, c.path + std::strlen(c.path) + 1);
        // The size covers the whole buffer including its terminator, which the function must find
        // within that size before it changes anything.
        stripTrailingSeparators(buffer.data(), int32_t(buffer.size()));
        EXPECT_STREQ(buffer.data(), c.expected) << c.path;
    }
    char unterminated[3] = {'a', '\\', '\\'};
    stripTrailingSeparators(unterminated, sizeof unterminated);
    EXPECT_EQ(unterminated[2], '\\');  // no terminator within the size: untouched
}

TEST(AppendPathComponent, OneSeparatorBetweenAndCutToTheBuffer) {
    // A separator already at the end of the path is kept in its own kind, so /tmp/ and \name give
    // /tmp/name; otherwise a backslash is put in. Only one leading separator of the component is
    // dropped, which is why //x leaves \/x. An empty or null component adds nothing and still
    // counts as success.
    struct Case {
        const char* path;
        const char* component;
        const char* expected;
    } cases[] = {
        {"C:\\dir", "\\sub", "C:\\dir\\sub"}, {"", "sub", "sub"},         {"C:\\dir\\", "sub", "C:\\dir\\sub"},
        {"C:\\dir", "", "C:\\dir"},           {"/tmp/", "\\name", "/tmp/name"}, {"C:\\dir", "//x", "C:\\dir\\/x"},
        {"C:\\dir", nullptr, "C:\\dir"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(appendPathComponent(buffer, c.component, sizeof buffer)) << c.path;
        EXPECT_STREQ(buffer, c.expected) << c.path;
    }
    // Nine bytes hold eight characters and the terminator. C:\dir takes six, which leaves room for
    // the separator and one letter of sub.
    char small[9] = "C:\\dir";
    EXPECT_FALSE(appendPathComponent(small, "sub", sizeof small));
    EXPECT_STREQ(small, "C:\\dir\\s");  // cut, terminated, and reported
    // Six characters and the terminator fill all seven bytes, so not even the separator fits and
    // the text stays as it was.
    char full[7] = "C:\\dir";
    EXPECT_FALSE(appendPathComponent(full, "sub", sizeof full));
    EXPECT_STREQ(full, "C:\\dir");
}

TEST(PathParts, DirectoryAndFileNameOfTheNormalisedPath) {
    // The split comes after normalisation, so C:/a/b/ yields the name b and not an empty one. A
    // path without any separator has no directory, shown as (null), while /setup has the root as
    // its directory.
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"C:\\a\\b.txt", "C:\\a", "b.txt"},
        {"C:/a/b/", "C:\\a", "b"},
        {"C:\\a", "C:", "a"},
        {"name", "(null)", "name"},
        {"/tmp/x/setup", "\\tmp\\x", "setup"},
        {"/setup", "\\", "setup"},
        {"\\\\srv\\share", "\\\\srv", "share"},
        {"", "(null)", ""},
    };
    for (const Case& c : cases) {
        String directory;
        String name;
        EXPECT_EQ(shown(getDirectoryPart(directory, c.path)), c.directory) << c.path;
        EXPECT_EQ(shown(getFileNamePart(name, c.path)), c.name) << c.path;
    }
}

// Paths of the table are engine paths: Windows paths below the machine's drive_c, and native
// paths below the machine root itself.
class CreatePath : public ::testing::Test {
protected:
    // Paths on C: need this directory, because creation does not supply a missing drive; a later
    // test shows that with Q:.
    void SetUp() override { fs::create_directories(root_.path() + "/drive_c"); }
    std::string c(const std::string& relative) const { return root_.path() + "/drive_c/" + relative; }
    std::string native(const std::string& relative) const { return root_.path() + "/" + relative; }

    // GoogleTest builds a new fixture object for each test, so every test starts from its own
    // root, while the rows of one table share theirs.
    ScopedMachineRoot root_;
};

TEST_F(CreatePath, CreatesEveryMissingLevel) {
    struct Case {
        std::string path;
        bool createLast;
        std::vector<std::string> made;   // native directories that must exist afterwards
        std::vector<std::string> absent; // native paths that must not
    } cases[] = {
        {"C:\\a\\b\\c", true, {c("a"), c("a/b"), c("a/b/c")}, {}},
        {"C:/x/y/", true, {c("x"), c("x/y")}, {}},
        {"C:\\p\\q\\file.txt", false, {c("p"), c("p/q")}, {c("p/q/file.txt")}},
        {"C:\\p\\q\\r\\", false, {c("p/q/r")}, {}},
        {"c:\\A\\B\\new", true, {c("a/b/new")}, {c("A")}},  // existing levels found without regard to case
        {"C:\\dbl\\\\z", true, {c("dbl/z")}, {}},
        {root_.path() + "/lin/a/b", true, {native("lin"), native("lin/a"), native("lin/a/b")}, {}},
        {root_.path() + "\\mix/d\\e", false, {native("mix"), native("mix/d")}, {native("mix/d/e")}},
        {root_.path() + "/" + "\\glued\\f\\", false, {native("glued/f")}, {}},
    };
    for (const Case& t : cases) {
        ScopedErrorChain error;
        createPathImpl(error.out(), t.path.c_str(), t.createLast);
        EXPECT_FALSE(error) << t.path << ": " << errorChainToText(error.get()).c_str();
        for (const std::string& d : t.made) EXPECT_TRUE(fs::is_directory(d)) << t.path << " -> " << d;
        for (const std::string& p : t.absent) EXPECT_FALSE(fs::exists(p)) << t.path << " -> " << p;
    }
}

TEST_F(CreatePath, RefusesBadArgumentsBeforeCreatingAnything) {
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {{nullptr, "Empty string argument"}, {"", "Empty string argument"}};
    for (const Case& t : cases) {
        ScopedErrorChain error;
        createPath(error.out(), t.path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), -1);
        // createPath hands the work on, so the location is that of the inner function.
        EXPECT_STREQ(error.get()->location, "createPathImpl");
        EXPECT_STREQ(error.get()->message, t.message);
    }

    // As long as every path of the engine may be, past the 259 of MAX_PATH: levels of 200.
    std::string fits = "C:\\long";
    while (fits.size() + 201 <= 1559) fits += "\\" + std::string(200, 'n');
    // The 7 characters of C:\long and seven levels of 201 make 1414; this last level adds a
    // separator and 144 letters to reach 1559. No single name is longer than 200, below the 255
    // bytes that common file systems allow.
    fits += "\\" + std::string(1559 - fits.size() - 1, 'm');
    ASSERT_EQ(fits.size(), 1559u);
    const std::string tooLong = fits + "x";
    ScopedErrorChain error;
    createPath(error.out(), tooLong.c_str());
    ASSERT_TRUE(error);
    EXPECT_EQ(error.code(), -1);
    EXPECT_STREQ(error.get()->message, "Path length exceeds MAX_PATH");
    // Not even the first level exists, so the length is checked before any directory is made.
    EXPECT_FALSE(fs::exists(c("long")));

    // The chain still held the length error, so a call that succeeds must leave it empty.
    createPath(error.out(), fits.c_str());
    EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
    std::string made = fits.substr(3);
    for (char& ch : made) ch = ch == '\\' ? '/' : ch;
    EXPECT_TRUE(fs::is_directory(c(made)));
}

TEST_F(CreatePath, AFileInTheWayFailsWithAlreadyExists) {
    ostra_test::writeNativeFile(c("f"), "x");
    // A file met in the middle of the path is reported with the separator behind it, one at the
    // end without. The message quotes the normalised path, hence C:\f for C:/f.
    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"C:\\f\\g\\h", "C:\\f\\ already exists, but is not a valid directory"},
        {"C:/f", "C:\\f already exists, but is not a valid directory"},
    };
    for (const Case& t : cases) {
        ScopedErrorChain error;
        createPath(error.out(), t.path);
        ASSERT_TRUE(error) << t.path;
        // 183 is the Windows code for something that already exists; refused arguments give -1
        // instead.
        EXPECT_EQ(error.code(), 183);
        EXPECT_STREQ(error.get()->message, t.message);
    }
    EXPECT_TRUE(fs::is_regular_file(c("f")));
}

TEST_F(CreatePath, OnlyAFailureAfterTheLastGoodLevelCounts) {
    // A directory in which nothing can be created, whatever the user's rights: levels below it
    // fail with a system error, while ".." leads back to a level that exists.
    if (!fs::is_directory("/proc")) GTEST_SKIP() << "no /proc";
    fs::create_directory_symlink("/proc", c("sealed"));

    ScopedErrorChain error;
    // The level new cannot be made, but the path goes on through .. to sealed and then self, which
    // both exist, and a good level cancels the failure before it.
    createPath(error.out(), "C:\\sealed\\new\\..\\self");
    EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();

    createPath(error.out(), "C:\\sealed\\new\\deeper\\deepest");
    ASSERT_TRUE(error);
    // The first failing level after the last good one is reported, with the system's answer.
    const int32_t code = error.code();
    EXPECT_GT(code, 0);
    // The message begins with the failing level, its separator and the code in parentheses.
    // Searching backwards from position 0 can match only at the start, so the rfind below is a
    // prefix test.
    const std::string expected = "C:\\sealed\\new\\ (" + std::to_string(code) + ") ";
    EXPECT_EQ(std::string(error.get()->message).rfind(expected, 0), 0u) << error.get()->message;
    EXPECT_NE(std::strstr(error.get()->message, "\r\n"), nullptr);

    // A drive that the machine does not have.
    createPath(error.out(), "Q:\\a\\b");
    ASSERT_TRUE(error);
    // 3 is the Windows code for a path that was not found. The level named is Q:\a\, the first one
    // below the drive.
    EXPECT_EQ(error.code(), 3);
    EXPECT_EQ(std::string(error.get()->message).rfind("Q:\\a\\ (3) ", 0), 0u) << error.get()->message;
}

TEST(PathExists, FilesDirectoriesAndNothingAndOpeningThem) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/d/file", "x");
    EXPECT_TRUE(pathExists("C:\\d\\file"));
    // The file was written as d/file, so this needs a lookup that ignores case and accepts slashes
    // after the drive.
    EXPECT_TRUE(pathExists("c:/D/FILE"));
    EXPECT_FALSE(isDirectory("C:\\d\\file"));
    EXPECT_TRUE(isDirectory("C:\\d"));
    EXPECT_TRUE(isDirectory((root.path() + "/drive_c/d/").c_str()));
    EXPECT_FALSE(pathExists("C:\\d\\missing"));
    EXPECT_FALSE(pathExists(""));
    EXPECT_FALSE(pathExists(nullptr));
    EXPECT_FALSE(isDirectory(nullptr));

    // Opening has to use the same lookup as pathExists, since the case differs from the name on
    // disk.
    FILE* f = fopenUtf8("c:\\D\\File", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    // A null path or mode must be caught before the C library sees it, because fopen has no
    // defined behaviour for either.
    EXPECT_EQ(fopenUtf8(nullptr, "rb"), nullptr);
    EXPECT_EQ(fopenUtf8("C:\\d\\file", nullptr), nullptr);
}

}  // namespace

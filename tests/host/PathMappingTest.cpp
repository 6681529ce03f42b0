#include "host/PathMapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/DirectoryHandle.h"
#include "host/File.h"
#include "host/Module.h"
#include "host/Pipe.h"
#include "host/StdioFile.h"
#include "host/TemporaryFiles.h"

namespace fs = std::filesystem;

namespace {

namespace fs = std::filesystem;
using ostra_test::ScopedEnvironment;
using ostra_test::ScopedMachineRoot;

TEST(MachineRoot, TheEnvironmentNamesItFromTheVariableThenXdgThenHome) {
    struct Case {
        const char* root;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/srv/machine///", "/data", "/home/u", "/srv/machine"},
        {"", "/data", "/home/u", "/data/ostra-host"},
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/ostra-host"},
        {nullptr, "", "/home/u", "/home/u/.local/share/ostra-host"},
        // Nothing names a machine: not one below "/" either.
        {nullptr, nullptr, nullptr, ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment root(host::kMachineRootVariable, c.root);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(host::machineRootFromEnvironment(), c.expected);
    }
}

// A relative root is the working directory's: a program started elsewhere must find the same one.
TEST(MachineRoot, ARelativeRootIsTakenAgainstTheWorkingDirectory) {
    const std::string here = fs::current_path().string();
    struct Case {
        const char* root;
        const char* xdg;
        std::string expected;
    } cases[] = {
        {"relroot", nullptr, here + "/relroot"},
        {"./rel/machine/", nullptr, here + "/rel/machine"},
        {nullptr, "data", here + "/data/ostra-host"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment root(host::kMachineRootVariable, c.root);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(host::machineRootFromEnvironment(), c.expected) << (c.root != nullptr ? c.root : c.xdg);
    }
    ScopedMachineRoot scoped;
    EXPECT_EQ(host::setMachineRoot("relroot"), scoped.path());
    EXPECT_EQ(host::machineRoot(), here + "/relroot");
    EXPECT_EQ(host::nativePath("C:\\x"), here + "/relroot/drive_c/x");
    host::setMachineRoot(scoped.path());
}

TEST(MachineRoot, ARootThatCannotBeADirectoryIsRefused) {
    ScopedMachineRoot scoped;
    EXPECT_TRUE(host::checkMachineRoot().ok());
    const std::string file = scoped.path() + "/file";
    ostra_test::writeNativeFile(file, "x");
    struct Case {
        std::string root;
        bool ok;
    } cases[] = {
        {file, false},
        {file + "/machine", false},
        {scoped.path() + "/not/yet/made", true},
    };
    for (const Case& c : cases) {
        host::setMachineRoot(c.root);
        host::Result checked = host::checkMachineRoot();
        EXPECT_EQ(checked.ok(), c.ok) << c.root;
        if (!c.ok) {
            EXPECT_EQ(checked.code, host::kErrorDirectory);
            EXPECT_EQ(checked.detail, c.root);
        }
    }
    host::setMachineRoot(scoped.path());
}

TEST(MachineRoot, IsSetOnceAndNoLongerFollowsTheEnvironment) {
    ScopedMachineRoot root;
    EXPECT_EQ(host::machineRoot(), root.path());
    EXPECT_EQ(host::nativePath("C:\\x"), root.path() + "/drive_c/x");
    {
        ScopedEnvironment elsewhere(host::kMachineRootVariable, "/srv/elsewhere");
        EXPECT_EQ(host::machineRoot(), root.path());
    }
    EXPECT_EQ(host::setMachineRoot("/srv/other//"), root.path());
    EXPECT_EQ(host::machineRoot(), "/srv/other");
    EXPECT_EQ(host::nativePath("D:\\y"), "/srv/other/drive_d/y");
    EXPECT_EQ(host::setMachineRoot(root.path()), "/srv/other");
}

// Every path is a path of the machine but for the host's own places; what names no place of it
// is refused with the path and why.
TEST(PathMapping, MapsEnginePathsOntoTheMachineRootAndRefusesWhatNamesNoPlaceOfIt) {
    ScopedMachineRoot root;
    const std::string r = root.path();
    const std::string temporary = host::temporaryDirectory();
    ASSERT_FALSE(temporary.empty());
    const std::string longName(256, 'n');
    std::string climb = "/";
    for (char c : r + "/drive_c")
        if (c == '/') climb += "../";
    std::string longPath = "C:";
    while (longPath.size() <= 32767) longPath += "\\" + std::string(200, 'p');
    struct Case {
        std::string engine;
        std::string native;            // empty: refused
        uint32_t code = host::kErrorSuccess;
        std::string detail;            // of the refusal
        std::string machine = "";      // machinePathOf's drive path; empty: as the refusal, or none
    };
    const std::string above = " (not a path of this machine: it climbs above the root of drive C:)";
    const std::string noDrive = " (not a path of this machine: no drive follows its prefix)";
    const std::string network = " (not a path of this machine: a network path)";
    const std::string relative = " (not a path of this machine: it names no drive and no root)";
    const Case cases[] = {
        {"C:\\a\\b", r + "/drive_c/a/b", 0, "", "C:\\a\\b"},
        {"c:/a/b", r + "/drive_c/a/b", 0, "", "C:\\a\\b"},
        {"D:\\Program Files\\App\\", r + "/drive_d/Program Files/App", 0, "", "D:\\Program Files\\App"},
        {"C:\\", r + "/drive_c", 0, "", "C:\\"},
        {"C:", r + "/drive_c", 0, "", "C:\\"},
        {"C:\\a\\\\b\\.\\c", r + "/drive_c/a/b/c", 0, "", "C:\\a\\b\\c"},
        {"C:\\a\\..\\b", r + "/drive_c/b", 0, "", "C:\\b"},
        {"C:a\\b", r + "/drive_c/a/b", 0, "", "C:\\a\\b"},  // every drive's current folder is its root
        {"\\App", r + "/drive_c/App", 0, "", "C:\\App"},     // rooted without a drive: on C:
        {"/x", r + "/drive_c/x", 0, "", "C:\\x"},
        {"/tmp//x/", r + "/drive_c/tmp/x", 0, "", "C:\\tmp\\x"},
        {"\\\\?\\C:\\x", r + "/drive_c/x", 0, "", "C:\\x"},
        {"\\\\.\\C:\\x", r + "/drive_c/x", 0, "", "C:\\x"},
        {"\\\\?\\..\\..\\x", "", host::kErrorBadPathname, "\\\\?\\..\\..\\x" + noDrive},
        {"\\\\.\\x", "", host::kErrorBadPathname, "\\\\.\\x" + noDrive},
        {"\\\\?\\UNC\\server\\share\\f", "", host::kErrorBadPathname, "\\\\?\\UNC\\server\\share\\f" + network},
        {"\\\\server\\share\\f", "", host::kErrorBadPathname, "\\\\server\\share\\f" + network},
        {"//server/share", "", host::kErrorBadPathname, "//server/share" + network},
        {"C:\\..\\..\\etc\\passwd", "", host::kErrorBadPathname, "C:\\..\\..\\etc\\passwd" + above},
        {"C:..\\..", "", host::kErrorBadPathname, "C:..\\.." + above},
        {"\\..\\x", "", host::kErrorBadPathname, "\\..\\x" + above},
        {"D:\\a\\..\\..", "", host::kErrorBadPathname,
         "D:\\a\\..\\.. (not a path of this machine: it climbs above the root of drive D:)"},
        {"rel\\dir\\f.txt", "", host::kErrorBadPathname, "rel\\dir\\f.txt" + relative},
        {"f.txt", "", host::kErrorBadPathname, "f.txt" + relative},
        {"", "", host::kErrorPathNotFound, "(an empty path)"},
        {"C:\\" + longName, "", host::kErrorFilenameTooLong,
         "C:\\" + longName.substr(0, 197) + "... (a name longer than 255 characters)"},
        {longPath, "", host::kErrorFilenameTooLong, longPath.substr(0, 200) + "... (longer than 32767 characters)"},
        // The host's own places, as the host gives them: taken as they are.
        {r + "/drive_c/x", r + "/drive_c/x", 0, "", "C:\\x"},
        {r + "/registry/HKLM.txt", r + "/registry/HKLM.txt", 0, "", ""},
        {temporary + "f.tmp", temporary + "f.tmp", 0, "", ""},
        // Climbing out of them lexically leaves the host's places: the path is then the machine's.
        {r + "/drive_c" + climb + "etc/passwd", r + "/drive_c/etc/passwd", 0, "", "C:\\etc\\passwd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.engine.substr(0, 80));
        std::string native = "untouched";
        const host::Result resolved = host::resolvePathLexically(c.engine, native);
        EXPECT_EQ(resolved.code, c.code) << resolved.message;
        EXPECT_EQ(resolved.detail, c.detail);
        EXPECT_EQ(native, c.native);
        EXPECT_EQ(host::lexicalNativePath(c.engine), c.native);
        EXPECT_EQ(host::nativePath(c.engine), c.native);  // nothing exists: no folding
        std::string machine = "untouched";
        const host::Result outside = host::machinePathOf(c.engine, machine);
        if (c.code != host::kErrorSuccess) {
            EXPECT_EQ(outside.detail, c.detail);
        } else if (c.machine.empty()) {
            EXPECT_EQ(outside.code, host::kErrorBadPathname) << "a place of the host's is no answer from outside";
            EXPECT_NE(outside.detail.find("(not a path of this machine: a folder of the host's, outside the machine's "
                                          "drives)"),
                      std::string::npos)
                << outside.detail;
        } else {
            EXPECT_TRUE(outside.ok()) << outside.message;
            EXPECT_EQ(machine, c.machine);
        }
    }
    // The message reads as a Windows message does: the path, why, and the code's text.
    std::string native;
    EXPECT_EQ(host::resolvePath("\\\\server\\share", native).message,
              "\\\\server\\share (not a path of this machine: a network path): The specified path is invalid.");
}

// The running program and the files the host names itself on its command line are its own; a
// drive's path, or one with a backslash, stays the machine's whoever names it.
TEST(PathMapping, TheRunningProgramAndTheFilesTheHostNamesAreItsOwn) {
    ScopedMachineRoot root;
    std::string program;
    ASSERT_TRUE(host::modulePath(program).ok());
    EXPECT_EQ(host::nativePath(program), program);
    const std::string here = fs::current_path().string();
    struct Case {
        std::string given;
        std::string accepted;
        std::string mapped;  // nativePath of the accepted path afterwards
    } cases[] = {
        {"/srv/answers.xml", "/srv/answers.xml", "/srv/answers.xml"},
        // A backslash separates the machine's names, never the host's.
        {"\\srv\\other.xml", "\\srv\\other.xml", root.path() + "/drive_c/srv/other.xml"},
        {"/srv/mixed\\other.xml", "/srv/mixed\\other.xml", root.path() + "/drive_c/srv/mixed/other.xml"},
        {"relative/../answers-here.xml", here + "/answers-here.xml", here + "/answers-here.xml"},
        {"C:\\answers.xml", "C:\\answers.xml", root.path() + "/drive_c/answers.xml"},
        {"\\\\server\\answers.xml", "\\\\server\\answers.xml", ""},
    };
    EXPECT_EQ(host::nativePath("/srv/answers.xml"), root.path() + "/drive_c/srv/answers.xml") << "not yet";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(host::acceptHostFile(c.given), c.accepted);
        EXPECT_EQ(host::nativePath(c.accepted), c.mapped);
    }
    EXPECT_EQ(host::nativePath("/srv/answers.xml.bak"), root.path() + "/drive_c/srv/answers.xml.bak")
        << "the file alone, not its neighbours";
    EXPECT_EQ(host::nativePath("/srv"), root.path() + "/drive_c/srv") << "nor its folder";
}

TEST(PathMapping, FindsExistingComponentsWithoutRegardToCase) {
    ScopedMachineRoot root;
    const std::string r = root.path();
    ostra_test::writeNativeFile(r + "/drive_c/Program Files/Ostra/App.exe", "x");

    EXPECT_EQ(host::nativePath("C:\\program files\\OSTRA\\app.EXE"), r + "/drive_c/Program Files/Ostra/App.exe");
    // A missing component keeps its spelling, and so does everything after it.
    EXPECT_EQ(host::nativePath("C:\\PROGRAM FILES\\New\\Sub"), r + "/drive_c/Program Files/New/Sub");
    // An exact match wins over a folded one.
    ostra_test::writeNativeFile(r + "/drive_c/Program Files/ostra/other", "y");
    EXPECT_EQ(host::nativePath("C:\\Program Files\\ostra\\other"), r + "/drive_c/Program Files/ostra/other");
    // With two candidates the choice is the smallest name, whatever the directory order.
    EXPECT_EQ(host::nativePath("C:\\Program Files\\OSTRA"), r + "/drive_c/Program Files/Ostra");
}

// Within a lookup scope the answers are those of a lookup without one: a name in other case, a
// name missing, a name made after it was found missing, a name gone since the directory was read.
TEST(PathMapping, ALookupScopeAnswersAsEveryLookupWouldForWhatThisProcessDoes) {
    ScopedMachineRoot root;
    const std::string app = root.path() + "/drive_c/App";
    ostra_test::writeNativeFile(app + "/Readme.TXT", "x");
    ostra_test::writeNativeFile(app + "/b.txt", "x");
    ostra_test::writeNativeFile(app + "/B.txt", "x");
    for (int nested = 0; nested < 2; ++nested) {
        SCOPED_TRACE(nested);
        host::CaseLookupScope scope;
        std::optional<host::CaseLookupScope> inner;
        if (nested == 1) inner.emplace();
        EXPECT_EQ(host::nativePath("C:\\app\\README.txt"), app + "/Readme.TXT");
        EXPECT_EQ(host::nativePath("C:\\app\\B.TXT"), app + "/B.txt") << "the smallest of two";
        EXPECT_EQ(host::nativePath("C:\\app\\New.txt"), app + "/New.txt");
        // Made as the missing lookup spelled it: found in other case.
        ASSERT_TRUE(host::replaceFileContents("C:\\App\\New.txt", "new").ok());
        EXPECT_EQ(host::nativePath("C:\\APP\\NEW.TXT"), app + "/New.txt");
        // Looked up missing but never made, then made in other case by someone else.
        EXPECT_EQ(host::nativePath("C:\\App\\later.txt"), app + "/later.txt");
        ostra_test::writeNativeFile(app + "/LATER.txt", "x");
        EXPECT_EQ(host::nativePath("C:\\App\\Later.txt"), app + "/LATER.txt");
        // Gone since the listing.
        fs::remove(app + "/Readme.TXT");
        ostra_test::writeNativeFile(app + "/README.txt", "x");
        EXPECT_EQ(host::nativePath("C:\\app\\readme.txt"), app + "/README.txt");
        for (const char* name : {"/New.txt", "/LATER.txt", "/README.txt"}) fs::remove(app + name);
        ostra_test::writeNativeFile(app + "/Readme.TXT", "x");
    }
    // Without a scope, every lookup reads the directory.
    ostra_test::writeNativeFile(app + "/Fresh.txt", "x");
    EXPECT_EQ(host::nativePath("C:\\App\\fresh.txt"), app + "/Fresh.txt");
}

// The way back from native paths, and nativePath taking the engine path to the same place.
TEST(PathMapping, TurnsNativePathsBelowADriveBackIntoEnginePaths) {
    ScopedMachineRoot root;
    const std::string r = root.path();
    fs::create_directories(r + "/drive_c/Program Files/App");
    fs::create_directories(r + "/drive_D/Data");  // a drive's folder upper case on disk
    struct Case {
        std::string native;
        std::string engine;  // empty: the native path comes back as it is
        std::string back;    // nativePath of the engine path; empty: the native path itself
    } cases[] = {
        {r + "/drive_c", "C:\\", ""},
        {r + "/drive_c/", "C:\\", r + "/drive_c"},
        {r + "/drive_c/Program Files/App", "C:\\Program Files\\App", ""},
        {r + "/drive_c/Program Files/App/", "C:\\Program Files\\App", r + "/drive_c/Program Files/App"},
        {r + "/drive_c//Program Files/./x/../App", "C:\\Program Files\\App", r + "/drive_c/Program Files/App"},
        {r + "/drive_c/new/file.txt", "C:\\new\\file.txt", ""},
        {r + "/drive_D/Data/f.txt", "D:\\Data\\f.txt", ""},
        {r + "/DRIVE_d", "D:\\", r + "/drive_D"},
        {r + "/drive_c/a/../../drive_D/Data", "D:\\Data", r + "/drive_D/Data"},
        {r, "", ""},
        {r + "/", "", r},
        {r + "/registry/HKLM.txt", "", ""},
        {r + "/unc/server/share/f", "", ""},
        {r + "/drive_c/../../outside", "", fs::path(r).parent_path().string() + "/outside"},  // its dots resolved
        {r + "/drive_cc/x", "", ""},
        {r + "/drive_1/x", "", ""},
        {r + "x/drive_c/y", "", ""},
        // Outside the machine root a native path comes back as it is, and is then the machine's.
        {"/tmp/outside", "", r + "/drive_c/tmp/outside"},
        {"relative/drive_c/x", "", "(refused)"},
        {"", "", "(refused)"},
    };
    for (const Case& c : cases) {
        const std::string engine = c.engine.empty() ? c.native : c.engine;
        EXPECT_EQ(host::enginePathOf(c.native), engine) << c.native;
        const std::string back = c.back == "(refused)" ? "" : c.back.empty() ? c.native : c.back;
        EXPECT_EQ(host::nativePath(engine), back) << c.native;
    }
}

TEST(Wildcards, FollowWindowsRules) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"readme", "*.*", true},   // "*.*" matches names without a dot too
        {"a.txt", "*.*", true},
        {"a.txt", "*", true},
        {"A.TXT", "*.txt", true},  // case-insensitive
        {"a.txt", "*.TXT", true},
        {"a.txt.bak", "*.txt", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"tninstall1234.tmp", "tninstall*", true},
        {"x", "", false},
        {"abcabc", "*abc", true},
        {"abcab", "*abc", false},
        {"a", "a*", true},
        {"", "*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::matchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// Every entry below the directory, with the contents of the files.
std::map<std::string, std::string> treeOf(const std::string& native) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(native)) {
        std::string name = e.path().string().substr(native.size());
        tree[name] = e.is_regular_file() ? ostra_test::readNativeFile(e.path().string()).value_or("?") : "(folder)";
    }
    return tree;
}

std::string shownPath(const std::string& path) {
    std::string s;
    for (char c : path) s += c == '\0' ? std::string("<NUL>") : std::string(1, c);
    return s;
}

// The system takes a zero byte for the end of the name, so "C:\..\0" would climb above the
// drive and name the machine's root: every call refuses such a path and touches nothing.
TEST(PathMapping, APathHoldingAZeroByteIsRefusedBeforeAnythingIsTouched) {
    using namespace std::string_literals;
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/keep/a.txt", "a");
    ostra_test::writeNativeFile(root.path() + "/registry/HKLM.txt", "hive");
    ostra_test::writeNativeFile(root.path() + "/unc/srv/share/f.txt", "f");
    const std::map<std::string, std::string> before = treeOf(root.path());
    std::vector<std::string> removeHookCalls;
    host::setRemoveDirectoryHook([&](std::string_view path) { removeHookCalls.emplace_back(path); });

    const std::string paths[] = {
        "C:\\..\0"s,
        "C:\\..\0\\registry"s,
        "C:\\keep\\..\0\\.."s,
        "c:/..\0/.."s,
        "\\\\?\\C:\\..\0"s,
        "\\\\srv\\share\\..\0\\..\\.."s,
        "C:\\keep\0\\a.txt"s,
        "C:\\keep\\a.txt\0"s,
        "\0"s,
        root.path() + "/drive_c/..\0/.."s,
    };
    for (const std::string& p : paths) {
        SCOPED_TRACE(shownPath(p));
        auto refused = [](const host::Result& r) {
            EXPECT_EQ(r.code, host::kErrorInvalidName) << r.message;
        };
        for (host::Disposition d : {host::Disposition::CreateNew, host::Disposition::CreateAlways,
                                    host::Disposition::OpenExisting, host::Disposition::OpenAlways,
                                    host::Disposition::TruncateExisting}) {
            host::File file;
            refused(file.open(p, host::kAccessRead | host::kAccessWrite, d));
            EXPECT_FALSE(file.isOpen());
        }
        host::FileInfo info;
        refused(host::getFileInfo(p, info));
        EXPECT_FALSE(host::pathExists(p));
        EXPECT_FALSE(host::isDirectory(p));
        refused(host::createDirectory(p));
        refused(host::removeDirectory(p));
        refused(host::deleteFile(p));
        refused(host::movePath(p, "C:\\moved", true));
        refused(host::movePath("C:\\keep\\a.txt", p, true));
        refused(host::removeTree(p));
        refused(host::replaceFileContents(p, "x"));
        host::DiskSpace space;
        refused(host::diskFreeSpace(p, space));
        std::vector<host::DirectoryEntry> entries;
        refused(host::listDirectory(p, "*", entries));
        EXPECT_TRUE(entries.empty());
        refused(host::createExclusiveFile(p));
        std::string made;
        refused(host::createTemporaryFile(p, ".tmp", made));
        refused(host::createTemporaryFile("C:\\keep\\t", ".tmp\0"s + p, made));
        refused(host::createPrivateDirectory(p, made));
        EXPECT_TRUE(made.empty());
        host::DirectoryHandle handle;
        refused(handle.open(p));
        EXPECT_FALSE(handle.isOpen());
        EXPECT_EQ(host::nativePath(p), "");
        EXPECT_EQ(host::lexicalNativePath(p), "");

        errno = 0;
        EXPECT_EQ(host::openStdioFile(p, "w"), nullptr);
        EXPECT_EQ(errno, EINVAL);
        errno = 0;
        EXPECT_EQ(host::openPipe(p + " x", "r"), nullptr);
        EXPECT_EQ(errno, EINVAL);
    }
    // Names inside a directory held open, likewise.
    host::DirectoryHandle keep;
    ASSERT_TRUE(keep.open("C:\\keep").ok());
    for (const std::string& name : {"..\0"s, "a.txt\0"s, "\0"s}) {
        SCOPED_TRACE(shownPath(name));
        host::DirectoryHandle child;
        EXPECT_EQ(keep.openChild(name, child).code, host::kErrorInvalidName);
        EXPECT_EQ(keep.deleteFile(name).code, host::kErrorInvalidName);
        EXPECT_EQ(keep.removeDirectory(name).code, host::kErrorInvalidName);
    }
    host::setRemoveDirectoryHook({});
    EXPECT_TRUE(removeHookCalls.empty());
    EXPECT_EQ(treeOf(root.path()), before);
}

}  // namespace

#include "host/PathMapping.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"

namespace fs = std::filesystem;

namespace {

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
    };
    for (const Case& c : cases) {
        ScopedEnvironment root(host::kMachineRootVariable, c.root);
        ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(host::machineRootFromEnvironment(), c.expected);
    }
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

TEST(PathMapping, MapsEnginePathsOntoTheMachineRoot) {
    ScopedMachineRoot root;
    const std::string r = root.path();
    struct Case {
        const char* engine;
        std::string native;
    } cases[] = {
        {"C:\\a\\b", r + "/drive_c/a/b"},
        {"c:/a/b", r + "/drive_c/a/b"},
        {"D:\\Program Files\\App\\", r + "/drive_d/Program Files/App"},
        {"C:\\", r + "/drive_c"},
        {"C:", r + "/drive_c"},
        {"C:\\a\\\\b\\.\\c", r + "/drive_c/a/b/c"},
        {"C:\\a\\..\\b", r + "/drive_c/b"},
        {"C:\\..\\..\\etc\\passwd", r + "/drive_c/etc/passwd"},  // never leaves the drive
        {"\\\\?\\C:\\x", r + "/drive_c/x"},
        {"\\\\server\\share\\f", r + "/unc/server/share/f"},
        {"\\\\?\\UNC\\server\\share\\f", r + "/unc/server/share/f"},
        {"/tmp/x", "/tmp/x"},
        {"\\tmp\\x", "/tmp/x"},
        {"/tmp//x/", "/tmp/x"},
        {"rel\\dir\\f.txt", "rel/dir/f.txt"},
        {"f.txt", "f.txt"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::lexicalNativePath(c.engine), c.native) << c.engine;
        EXPECT_EQ(host::nativePath(c.engine), c.native) << c.engine;  // nothing exists: no folding
    }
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
        {r + "/drive_c/../../outside", "", ""},
        {r + "/drive_cc/x", "", ""},
        {r + "/drive_1/x", "", ""},
        {r + "x/drive_c/y", "", ""},
        {"/tmp/outside", "", ""},
        {"relative/drive_c/x", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const std::string engine = c.engine.empty() ? c.native : c.engine;
        EXPECT_EQ(host::enginePathOf(c.native), engine) << c.native;
        EXPECT_EQ(host::nativePath(engine), c.back.empty() ? c.native : c.back) << c.native;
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

}  // namespace

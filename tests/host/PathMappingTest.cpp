#include "host/PathMapping.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"

namespace {

using ostra_test::ScopedMachineRoot;

TEST(MachineRoot, FallsBackFromTheVariableToXdgToHome) {
    ScopedMachineRoot root;
    EXPECT_EQ(host::machineRoot(), root.path());

    host::setEnv("OSTRA_HOST_ROOT", "/srv/machine///");
    EXPECT_EQ(host::machineRoot(), "/srv/machine");

    host::unsetEnv("OSTRA_HOST_ROOT");
    auto xdg = host::getEnv("XDG_DATA_HOME");
    auto home = host::getEnv("HOME");
    host::setEnv("XDG_DATA_HOME", "/data");
    EXPECT_EQ(host::machineRoot(), "/data/ostra-host");
    host::unsetEnv("XDG_DATA_HOME");
    host::setEnv("HOME", "/home/u");
    EXPECT_EQ(host::machineRoot(), "/home/u/.local/share/ostra-host");

    if (xdg) host::setEnv("XDG_DATA_HOME", *xdg);
    if (home) host::setEnv("HOME", *home);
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

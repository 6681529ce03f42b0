#include "operations/windows/SystemEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"

#include "operations/windows/RegistryFixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> entriesOf(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Two paths name one directory by what they lead to, not by how they are spelled; the test
// writes nothing, so a folder no one may write to is tested as any other.
TEST(SystemEnvironment, TwoPathsNameOneDirectoryByWhatTheyLeadToAndNothingIsWritten) {
    ostra_test::ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/Tools/bin");
    fs::create_directories(c + "/Other");
    fs::create_directories(c + "/Locked");
    ostra_test::writeNativeFile(c + "/Tools/file.txt", "x");
    fs::create_directory_symlink(c + "/Tools", c + "/ToolsLink");
    fs::permissions(c + "/Locked", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string deep = "C:\\Tools" + [] {
        std::string climbs;
        while (climbs.size() < 600) climbs += "\\bin\\..";
        return climbs;
    }();
    struct Case {
        const char* what;
        std::string path;
        std::string list;
        bool listed;
    } cases[] = {
        {"other case and a closing separator", "C:\\Tools", "C:\\Windows;c:\\tools\\", true},
        {"a link to the directory", "C:\\Tools", "C:\\ToolsLink", true},
        {"the path through the link", "C:\\ToolsLink\\", "C:\\Tools", true},
        {"a quoted path and quoted items", "\"C:\\Tools\"", ";;\"C:\\To\"ols;", true},
        {"an item longer than 512 bytes, compared whole", "C:\\Tools", "C:\\Other;" + deep, true},
        {"a folder no one may write to", "C:\\Locked", "C:\\Other;c:\\LOCKED", true},
        {"another directory", "C:\\Tools", "C:\\Tools\\bin;C:\\Other", false},
        {"a file is no directory", "C:\\Tools\\file.txt", "C:\\Tools\\file.txt", false},
        {"missing on both sides", "C:\\Missing", "C:\\Missing", false},
        {"an unexpanded reference", "C:\\Tools", "%TOOLS%", false},
        {"an empty list", "C:\\Tools", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(listContainsPath(k.path.c_str(), k.list), k.listed);
    }
    EXPECT_TRUE(isSameDirectory("C:\\Locked", "c:\\locked\\"));
    EXPECT_FALSE(isSameDirectory(nullptr, "C:\\Tools"));
    EXPECT_FALSE(listContainsPath(nullptr, "C:\\Tools"));
    EXPECT_EQ(entriesOf(c + "/Tools"), (std::vector<std::string>{"bin", "file.txt"}));
    EXPECT_TRUE(fs::is_empty(c + "/Locked"));
    EXPECT_TRUE(fs::is_empty(c + "/Other"));
    fs::permissions(c + "/Locked", fs::perms::owner_all);
}

// A long list of folders that are gone, spelled in other case than the folders beside them, still
// finds the one listed item that is the directory; and a folder made after a scan found it
// missing is found by the next scan in any case, so no scan's view of a folder outlives it.
TEST(SystemEnvironment, ALongListOfGoneFoldersStillFindsTheDirectoryAndNoScanOutlivesItsCall) {
    ostra_test::ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    fs::create_directories(c + "/Tools/t3");
    std::string gone;
    for (int i = 10; i < 410; ++i) gone += "C:\\Tools\\t" + std::to_string(i) + ";c:\\TOOLS\\T" + std::to_string(i) + ";";
    EXPECT_TRUE(listContainsPath("C:\\Tools\\t3", gone + "c:\\tools\\T3"));
    EXPECT_TRUE(listContainsPath("c:\\TOOLS\\t3\\", "C:\\Tools\\t1;" + gone + "C:\\Tools\\t3"));
    EXPECT_FALSE(listContainsPath("C:\\Tools\\t3", gone));

    EXPECT_FALSE(listContainsPath("C:\\Tools\\New", gone + "c:\\tools\\new"));
    EXPECT_FALSE(listContainsPath("C:\\Tools\\t3", "c:\\tools\\new"));
    fs::create_directories(c + "/Tools/New");
    // Asked as the scan before asked it: a listing kept from that scan would still miss it.
    EXPECT_TRUE(listContainsPath("C:\\Tools\\New", "c:\\tools\\new"));
    EXPECT_TRUE(listContainsPath("c:\\tools\\new", "C:\\Tools\\t3;" + gone + "C:\\TOOLS\\NEW"));
    EXPECT_EQ(entriesOf(c + "/Tools"), (std::vector<std::string>{"New", "t3"}));
}

// A variable exists only as a string with data; a value of any other type or an empty one is
// absent, and is replaced as a new variable would be.
TEST(SystemEnvironment, OnlyAStringWithDataIsAVariable) {
    ostra_test::ScopedMachineRoot root;
    struct Case {
        const char* name;
        uint32_t type;
        std::string data;
        bool exists;
        std::string text;
    } cases[] = {
        {"SZ", host::kRegSz, host::regStringData("a b"), true, "a b"},
        {"EXPAND", host::kRegExpandSz, host::regStringData("%X%"), true, "%X%"},
        {"UNENDED", host::kRegSz, "no zero", true, "no zero"},
        {"EMPTY_SZ", host::kRegSz, host::regStringData(""), true, ""},
        {"NO_DATA", host::kRegSz, "", false, ""},
        {"NONE", host::kRegNone, host::regStringData("x"), false, ""},
        {"DWORD", host::kRegDword, host::regDwordData(1), false, ""},
        {"MULTI", host::kRegMultiSz, host::regMultiStringData({"a", "b"}), false, ""},
    };
    for (const Case& k : cases) {
        ostra_test::putRegistryValue(host::RegRoot::LocalMachine, kSystemEnvironmentKey, k.name, k.type, k.data);
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::string text = "kept:";
        uint32_t type = 99;
        EXPECT_EQ(readSystemEnvironmentValue(k.name, text, &type), k.exists);
        EXPECT_EQ(text, "kept:" + k.text);
        EXPECT_EQ(type, k.exists ? k.type : 99u);
    }
    std::string text;
    EXPECT_FALSE(readSystemEnvironmentValue("", text, nullptr));
    EXPECT_FALSE(readSystemEnvironmentValue(nullptr, text, nullptr));
    EXPECT_FALSE(writeSystemEnvironmentValue("", "x", host::kRegSz));
    EXPECT_TRUE(deleteSystemEnvironmentValue("NOT_THERE"));
    EXPECT_TRUE(deleteSystemEnvironmentValue("NONE"));

    EXPECT_EQ(newEnvironmentValueType("C:\\bin", false), host::kRegSz);
    EXPECT_EQ(newEnvironmentValueType("%SystemRoot%\\bin", false), host::kRegExpandSz);
    EXPECT_EQ(newEnvironmentValueType("", false), host::kRegNone);
    EXPECT_EQ(newEnvironmentValueType("", true), host::kRegExpandSz);
}

}  // namespace

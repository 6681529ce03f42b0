#include "operations/TreeRemoval.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

TEST(TreeRemoval, OnlyAFolderThatIsNoneOfTheMachinesOwnAndHoldsNoneIsRemovable) {
    ostra_test::ScopedMachineRoot root;
    const std::string c = root.path() + "/drive_c";
    // The temporary and the home folder where a tree could hold them.
    fs::create_directories(c + "/Scratch/Temp");
    fs::create_directories(c + "/Home/me");
    ostra_test::ScopedEnvironment temporary("TMPDIR", c + "/Scratch/Temp");
    ostra_test::ScopedEnvironment home("HOME", c + "/Home/me");
    struct Case {
        std::string path;
        bool removable;
    } cases[] = {
        {"", false},
        {"\\", false},
        {"/", false},
        {"C:\\", false},
        {"C:", false},
        {"D:\\", false},
        {"C:\\Program Files", false},
        {"c:/program files/", false},
        {"C:\\Windows\\System32", false},
        {"C:\\ProgramData\\Microsoft", false},
        {"C:\\Users", false},
        {"C:\\[X]", false},
        {"C:\\App\\[SUB]\\bin", false},
        {"C:\\Scratch\\Temp", false},
        {"C:\\Scratch", false},  // holds the temporary folder
        {"C:\\Home", false},     // holds the home folder
        {root.path(), false},
        // Above the machine root a rooted path is no longer the host's: it names C:\tmp\...
        {fs::path(root.path()).parent_path().string(), true},
        {"C:\\Program Files\\Product", true},
        {"C:\\App", true},
        {"C:\\Scratch\\Other", true},
        {"C:\\Scratch\\Temp\\mine", true},
    };
    for (const Case& test : cases) EXPECT_EQ(isRemovableTree(test.path.c_str()), test.removable) << test.path;
    EXPECT_FALSE(isRemovableTree(nullptr));
}

}  // namespace

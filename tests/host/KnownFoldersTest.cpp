/*
 * Checks the fixed table of well-known Windows folders: the path given for each value, when a
 * folder is made on disk, and how environment variables and the full folder list agree with the
 * table. The expected paths are built from the profile folder the host itself reports, and a
 * separate test compares that profile with the user name read from the system's own files. Tests
 * that make folders use a ScopedMachineRoot, so the mapped drive starts empty and its content can
 * be checked natively.
 */
#include "host/KnownFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/PathMapping.h"
#include "host/Registry.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedEnvironment;
using ostra_test::ScopedMachineRoot;

// The login name of the effective user, read from the kernel's and the password file's own
// words; empty when the password file does not list the user (a directory service does).
std::string effectiveUserName() {
    std::ifstream status("/proc/self/status");
    std::string line, uid;
    while (std::getline(status, line)) {
        // Only the Uid line matters; rfind with position 0 tests for a prefix without searching
        // the rest of the line.
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        std::string real;
        // The kernel lists the real id first and the effective id second. For "Uid: 1000 0 0 0"
        // this leaves "0" in uid, which is the one wanted.
        fields >> real >> uid;
    }
    std::ifstream passwd("/etc/passwd");
    while (std::getline(passwd, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ':');) fields.push_back(field);
        // Password file lines read name:password:uid, so field 2 is compared and field 0 returned.
        // The size check keeps short or blank lines from being indexed past their end.
        if (fields.size() > 2 && fields[2] == uid) return fields[0];
    }
    return std::string();
}

std::string profileFolder() {
    std::string profile;
    // EXPECT and not ASSERT, because the function returns a value; on failure the callers go on
    // with whatever the string holds.
    EXPECT_TRUE(host::knownFolderPath(host::kFolderProfile, profile).ok());
    return profile;
}

// Pairs a folder value with the Windows path expected for it.
struct Folder {
    int32_t value;
    std::string path;
};

// Built on each call because the user's folders depend on the profile. The profile itself is not
// an entry, and Desktop and DesktopDirectory share one path, so the paths are not unique.
std::vector<Folder> folderTable() {
    const std::string p = profileFolder();
    const std::string roaming = p + "\\AppData\\Roaming\\Microsoft\\Windows";
    const std::string local = p + "\\AppData\\Local\\Microsoft\\Windows";
    const std::string common = "C:\\ProgramData\\Microsoft\\Windows";
    return {
        {host::kFolderProgramFiles, "C:\\Program Files"},
        {host::kFolderProgramFilesCommon, "C:\\Program Files\\Common Files"},
        {host::kFolderAppData, p + "\\AppData\\Roaming"},
        {host::kFolderLocalAppData, p + "\\AppData\\Local"},
        {host::kFolderCommonAppData, "C:\\ProgramData"},
        {host::kFolderDocuments, p + "\\Documents"},
        {host::kFolderCommonDocuments, "C:\\Users\\Public\\Documents"},
        {host::kFolderWindows, "C:\\Windows"},
        {host::kFolderSystem, "C:\\Windows\\System32"},
        {host::kFolderSystemX86, "C:\\Windows\\SysWOW64"},
        {host::kFolderFonts, "C:\\Windows\\Fonts"},
        {host::kFolderResources, "C:\\Windows\\Resources"},
        {host::kFolderProgramFilesX86, "C:\\Program Files (x86)"},
        {host::kFolderProgramFilesCommonX86, "C:\\Program Files (x86)\\Common Files"},
        {host::kFolderCommonStartMenu, common + "\\Start Menu"},
        {host::kFolderCommonPrograms, common + "\\Start Menu\\Programs"},
        {host::kFolderCommonStartup, common + "\\Start Menu\\Programs\\Startup"},
        {host::kFolderCommonAdminTools, common + "\\Start Menu\\Programs\\Administrative Tools"},
        {host::kFolderCommonTemplates, common + "\\Templates"},
        {host::kFolderCommonDesktop, "C:\\Users\\Public\\Desktop"},
        {host::kFolderCommonMusic, "C:\\Users\\Public\\Music"},
        {host::kFolderCommonPictures, "C:\\Users\\Public\\Pictures"},
        {host::kFolderCommonVideos, "C:\\Users\\Public\\Videos"},
        {host::kFolderDesktop, p + "\\Desktop"},
        {host::kFolderDesktopDirectory, p + "\\Desktop"},
        {host::kFolderFavorites, p + "\\Favorites"},
        {host::kFolderMusic, p + "\\Music"},
        {host::kFolderPictures, p + "\\Pictures"},
        {host::kFolderVideos, p + "\\Videos"},
        {host::kFolderNetworkShortcuts, roaming + "\\Network Shortcuts"},
        {host::kFolderRecent, roaming + "\\Recent"},
        {host::kFolderSendTo, roaming + "\\SendTo"},
        {host::kFolderStartMenu, roaming + "\\Start Menu"},
        {host::kFolderPrograms, roaming + "\\Start Menu\\Programs"},
        {host::kFolderStartup, roaming + "\\Start Menu\\Programs\\Startup"},
        {host::kFolderAdminTools, roaming + "\\Start Menu\\Programs\\Administrative Tools"},
        {host::kFolderTemplates, roaming + "\\Templates"},
        {host::kFolderBurnArea, local + "\\Burn\\Burn"},
        {host::kFolderHistory, local + "\\History"},
        {host::kFolderInternetCache, local + "\\INetCache"},
        {host::kFolderCookies, local + "\\INetCookies"},
    };
}

// The error_code overloads keep a missing path from throwing; a missing path or a plain file
// simply gives false.
bool isEmptyDirectory(const std::string& native) {
    std::error_code ec;
    return fs::is_directory(native, ec) && fs::is_empty(native, ec);
}

TEST(HostKnownFolders, TheUsersFoldersAreInTheEffectiveUsersProfile) {
    const std::string profile = profileFolder();
    const std::string user = effectiveUserName();
    // The name is compared only when the password file lists the user. The shape checks below hold
    // in either case.
    if (!user.empty()) {
        EXPECT_EQ(profile, "C:\\Users\\" + user);
    }
    ASSERT_EQ(profile.rfind("C:\\Users\\", 0), 0u) << profile;
    EXPECT_GT(profile.size(), std::string("C:\\Users\\").size());
    // "C:\Users\" is 9 characters long, so the search starts at the user name and proves that it
    // is a single path component.
    EXPECT_EQ(profile.find_first_of("/\\", 9), std::string::npos) << profile;
}

TEST(HostKnownFolders, AnswersEveryFolderAndMakesItOnlyWhenAsked) {
    ScopedMachineRoot root;
    // One root serves the whole loop, since plain queries must leave it empty from the first
    // folder to the last.
    for (const Folder& folder : folderTable()) {
        std::string path = "untouched";
        ASSERT_TRUE(host::knownFolderPath(folder.value, path).ok()) << folder.value;
        EXPECT_EQ(path, folder.path) << folder.value;
        // A folder that does not exist is answered, and nothing is made for it.
        EXPECT_TRUE(isEmptyDirectory(root.path())) << folder.path;
    }
    for (const Folder& folder : folderTable()) {
        // Each folder gets its own root. In a shared one, DesktopDirectory would find the file
        // "kept" left by Desktop and fail the empty check.
        ScopedMachineRoot fresh;
        std::string path;
        ASSERT_TRUE(host::knownFolderPath(folder.value | host::kKnownFolderCreate, path).ok()) << folder.value;
        EXPECT_EQ(path, folder.path);
        // Mapped while the fresh root is in force, so the path lies below it and the walk upwards
        // can stop there.
        const std::string native = host::nativePath(path);
        EXPECT_TRUE(isEmptyDirectory(native)) << native;
        // Made for everybody to read and enter, and for nobody else to write.
        for (fs::path level = native; level != fs::path(fresh.path()) && level.has_relative_path();
             level = level.parent_path()) {
            const fs::perms perms = fs::status(level).permissions();
            // Masking and comparing with the whole mask demands all three owner bits; a test for
            // nonzero would pass with only one of them set.
            EXPECT_EQ(perms & fs::perms::owner_all, fs::perms::owner_all) << level;
            // Here neither write bit may be set, so mode 0755 passes and 0775 fails. Every level
            // up to the root is checked, since parents made along the way need the same
            // permissions.
            EXPECT_EQ(perms & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << level;
        }
        // Asked again, the folder that exists now is kept as it is.
        ostra_test::writeNativeFile(native + "/kept", "k");
        ASSERT_TRUE(host::knownFolderPath(folder.value | host::kKnownFolderCreate, path).ok());
        EXPECT_TRUE(fs::exists(native + "/kept"));
    }
}

TEST(HostKnownFolders, AnExistingFolderInOtherCaseIsTheOneMade) {
    ScopedMachineRoot root;
    // Only the parent exists, in lower case. The missing child must be made inside it, as the
    // native file system would otherwise let a second "Program Files" appear beside it.
    fs::create_directories(root.path() + "/drive_c/program files");
    std::string path;
    ASSERT_TRUE(host::knownFolderPath(host::kFolderProgramFilesCommon | host::kKnownFolderCreate, path).ok());
    // The answer keeps the table's spelling even though the folder on disk is spelled differently.
    EXPECT_EQ(path, "C:\\Program Files\\Common Files");
    EXPECT_TRUE(fs::is_directory(root.path() + "/drive_c/program files/Common Files"));
    EXPECT_FALSE(fs::exists(root.path() + "/drive_c/Program Files"));
}

TEST(HostKnownFolders, RefusesValuesItDoesNotKnowAndFoldersItCannotMake) {
    ScopedMachineRoot root;
    // 0x4026, 0x10026 and -0x7fda all end in the byte 0x26, so a check that looked only at the low
    // byte would take them for one and the same folder. Unknown bits must cause a refusal, not be
    // dropped.
    for (int32_t value : {0x01, 0x03, 0x04, 0x3f, 0x100, -1, 0x8001, 0x4026, 0x10026, -0x7fda}) {
        std::string path = "untouched";
        const host::Result r = host::knownFolderPath(value, path);
        EXPECT_EQ(r.code, host::kErrorInvalidParameter) << value;
        // Only the start of the message is fixed; more text may follow it.
        EXPECT_EQ(r.message.rfind("The parameter is incorrect.", 0), 0u) << r.message;
        EXPECT_EQ(path, "untouched");
    }
    // The refused values must not have made anything on disk either.
    EXPECT_TRUE(isEmptyDirectory(root.path()));

    // A file where a folder above it belongs, and a file in the folder's own place.
    ostra_test::writeNativeFile(root.path() + "/drive_c/Windows", "not a folder");
    ostra_test::writeNativeFile(root.path() + "/drive_c/Program Files", "not a folder");
    // The two blocked cases have different codes. System32 needs C:\Windows as its parent, which
    // is a file here, so the path is not found; Program Files is itself a file, so the name
    // already exists.
    struct Case {
        int32_t value;
        uint32_t code;
    } cases[] = {
        {host::kFolderSystem, host::kErrorPathNotFound},
        {host::kFolderProgramFiles, host::kErrorAlreadyExists},
    };
    for (const Case& c : cases) {
        std::string path = "untouched";
        EXPECT_EQ(host::knownFolderPath(c.value | host::kKnownFolderCreate, path).code, c.code) << c.value;
        EXPECT_EQ(path, "untouched");
        // Without making it, the folder's name is still what the machine answers.
        EXPECT_TRUE(host::knownFolderPath(c.value, path).ok());
    }
}

TEST(HostKnownFolders, WellKnownVariablesAgreeWithTheTable) {
    ScopedMachineRoot root;
    const std::string profile = profileFolder();
    // A value of -1 marks a variable with no folder value, whose expected text is taken from path
    // instead. Some names are spelled in unusual case because the lookup must ignore case.
    struct Case {
        const char* name;
        int32_t value;
        std::string path;  // for the variables whose folder has no value of its own
    } cases[] = {
        {"ProgramFiles", host::kFolderProgramFiles, ""},
        {"ProgramW6432", host::kFolderProgramFiles, ""},
        {"programfiles(X86)", host::kFolderProgramFilesX86, ""},
        {"CommonProgramFiles", host::kFolderProgramFilesCommon, ""},
        {"CommonProgramFiles(x86)", host::kFolderProgramFilesCommonX86, ""},
        {"ProgramData", host::kFolderCommonAppData, ""},
        {"ALLUSERSPROFILE", host::kFolderCommonAppData, ""},
        {"SystemRoot", host::kFolderWindows, ""},
        {"windir", host::kFolderWindows, ""},
        {"USERPROFILE", host::kFolderProfile, ""},
        {"APPDATA", host::kFolderAppData, ""},
        {"appdata", host::kFolderAppData, ""},
        {"LOCALAPPDATA", host::kFolderLocalAppData, ""},
        {"PUBLIC", -1, "C:\\Users\\Public"},
        {"TEMP", -1, profile + "\\AppData\\Local\\Temp"},
        {"TMP", -1, profile + "\\AppData\\Local\\Temp"},
        {"SystemDrive", -1, "C:"},
    };
    for (const Case& c : cases) {
        std::string expected = c.path;
        if (c.value >= 0) {
            // Overwrites the empty placeholder with the path the folder call gives, so the two
            // interfaces are compared with each other and not with a second copy of the text.
            ASSERT_TRUE(host::knownFolderPath(c.value, expected).ok()) << c.name;
        }
        EXPECT_EQ(host::machineVariable(c.name), std::optional<std::string>(expected)) << c.name;
        // With the process environment silent, %NAME% is the same text.
        ScopedEnvironment unset(c.name, std::nullopt);
        EXPECT_EQ(host::expandEnvironmentStrings(std::string("%") + c.name + "%"), expected) << c.name;
    }
    // Names must match whole: a trailing space, a folder's name or an empty name gives no value,
    // which differs from an empty string.
    for (const char* name : {"ProgramFiles ", "Documents", "", "HOME"})
        EXPECT_EQ(host::machineVariable(name), std::nullopt) << name;
}

TEST(HostKnownFolders, TheListHoldsEveryFolderOnceAnswerOrNot) {
    // The list takes no folder value and returns no result code, so it is checked by content
    // alone.
    std::vector<std::string> all = host::knownFolderPaths();
    for (const Folder& folder : folderTable())
        EXPECT_NE(std::find(all.begin(), all.end(), folder.path), all.end()) << folder.path;
    const std::string profile = profileFolder();
    // These folders are not in the table above but must be listed too, among them the parents
    // C:\Users and AppData.
    for (const std::string& other : {std::string("C:\\Users"), std::string("C:\\Users\\Public"),
                                     std::string("C:\\Windows\\Temp"), profile, profile + "\\AppData",
                                     profile + "\\AppData\\Local\\Temp"})
        EXPECT_NE(std::find(all.begin(), all.end(), other), all.end()) << other;
    // Every entry is an absolute path on C: without a trailing backslash, so the bare drive root
    // cannot be in the list.
    for (const std::string& path : all) {
        EXPECT_EQ(path.rfind("C:\\", 0), 0u) << path;
        EXPECT_NE(path.back(), '\\') << path;
    }
}

}  // namespace

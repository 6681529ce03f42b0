/*
 * Maps a CSIDL number or an environment variable name to a Windows-style path, with one constant
 * table behind both lookups and behind the full listing. A request has its create flag split off
 * and finds its row, and pathOf joins drive C: or the profile folder with the tail in that row.
 * Folders are made on disk only for a request that carries the create flag, through makeFolder.
 * The user's name in the profile path is worked out once and then kept, so the answers stay the
 * same while the process runs.
 */
#include "host/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <utility>
#include <vector>

#include "host/Environment.h"
#include "host/PathMapping.h"
#include "host/posix/Hook.h"
#include "host/posix/NativeDirectories.h"

namespace host {

namespace {

// No closing backslash: machineVariable returns this text as it is for SystemDrive, and pathOf
// adds the separator itself.
constexpr const char* kSystemDrive = "C:";
// Many rows share this value, so it identifies none of them; findFolder turns it away before it
// searches.
constexpr int32_t kNoFolderValue = -1;

using FaultHook = ReplaceableHook<KnownFolderFaultHook>;

// Drive puts the row's tail right after "C:\", Profile after "C:\Users\" and the user's name.
enum class Base { Drive, Profile };

struct KnownFolder {
    int32_t value;      // the CSIDL value, or kNoFolderValue for a folder the shell names otherwise
    Base base;          // drive C:, or the user's profile folder
    const char* below;  // the path below the base; "" for the profile folder itself
    // Environment variables that hold this folder's path, at most two. Slots a row leaves out are
    // null, and machineVariable has to skip them.
    const char* variables[2];
};

// Folders the machine has from the start. The ones without a CSIDL value are here so that the
// table stays the one list of the machine's folders (the profiles' parent, the public folder,
// the temporary folders, and the folders in between that hold the shell's own).
constexpr KnownFolder kKnownFolders[] = {
    {kFolderWindows, Base::Drive, "Windows", {"SystemRoot", "windir"}},
    {kFolderSystem, Base::Drive, "Windows\\System32", {}},
    {kFolderSystemX86, Base::Drive, "Windows\\SysWOW64", {}},
    {kFolderFonts, Base::Drive, "Windows\\Fonts", {}},
    {kFolderResources, Base::Drive, "Windows\\Resources", {}},
    {kNoFolderValue, Base::Drive, "Windows\\Temp", {}},
    {kFolderProgramFiles, Base::Drive, "Program Files", {"ProgramFiles", "ProgramW6432"}},
    {kFolderProgramFilesCommon, Base::Drive, "Program Files\\Common Files", {"CommonProgramFiles"}},
    {kFolderProgramFilesX86, Base::Drive, "Program Files (x86)", {"ProgramFiles(x86)"}},
    {kFolderProgramFilesCommonX86, Base::Drive, "Program Files (x86)\\Common Files", {"CommonProgramFiles(x86)"}},
    {kFolderCommonAppData, Base::Drive, "ProgramData", {"ProgramData", "ALLUSERSPROFILE"}},
    {kNoFolderValue, Base::Drive, "ProgramData\\Microsoft", {}},
    {kNoFolderValue, Base::Drive, "ProgramData\\Microsoft\\Windows", {}},
    {kFolderCommonStartMenu, Base::Drive, "ProgramData\\Microsoft\\Windows\\Start Menu", {}},
    {kFolderCommonPrograms, Base::Drive, "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", {}},
    {kFolderCommonStartup, Base::Drive, "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", {}},
    {kFolderCommonAdminTools, Base::Drive,
     "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools", {}},
    {kFolderCommonTemplates, Base::Drive, "ProgramData\\Microsoft\\Windows\\Templates", {}},
    {kNoFolderValue, Base::Drive, "Users", {}},
    {kNoFolderValue, Base::Drive, "Users\\Public", {"PUBLIC"}},
    {kFolderCommonDesktop, Base::Drive, "Users\\Public\\Desktop", {}},
    {kFolderCommonDocuments, Base::Drive, "Users\\Public\\Documents", {}},
    {kNoFolderValue, Base::Drive, "Users\\Public\\Downloads", {}},
    {kFolderCommonMusic, Base::Drive, "Users\\Public\\Music", {}},
    {kFolderCommonPictures, Base::Drive, "Users\\Public\\Pictures", {}},
    {kFolderCommonVideos, Base::Drive, "Users\\Public\\Videos", {}},
    {kFolderProfile, Base::Profile, "", {"USERPROFILE"}},
    {kFolderDesktop, Base::Profile, "Desktop", {}},
    {kFolderDesktopDirectory, Base::Profile, "Desktop", {}},
    {kFolderDocuments, Base::Profile, "Documents", {}},
    {kFolderFavorites, Base::Profile, "Favorites", {}},
    {kFolderMusic, Base::Profile, "Music", {}},
    {kFolderPictures, Base::Profile, "Pictures", {}},
    {kFolderVideos, Base::Profile, "Videos", {}},
    {kNoFolderValue, Base::Profile, "Contacts", {}},
    {kNoFolderValue, Base::Profile, "Downloads", {}},
    {kNoFolderValue, Base::Profile, "Links", {}},
    {kNoFolderValue, Base::Profile, "Saved Games", {}},
    {kNoFolderValue, Base::Profile, "Searches", {}},
    {kNoFolderValue, Base::Profile, "AppData", {}},
    {kFolderAppData, Base::Profile, "AppData\\Roaming", {"APPDATA"}},
    {kNoFolderValue, Base::Profile, "AppData\\Roaming\\Microsoft", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Roaming\\Microsoft\\Internet Explorer", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows", {}},
    {kFolderNetworkShortcuts, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts", {}},
    {kFolderRecent, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Recent", {}},
    {kFolderSendTo, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\SendTo", {}},
    {kFolderStartMenu, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu", {}},
    {kFolderPrograms, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs", {}},
    {kFolderStartup, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup", {}},
    {kFolderAdminTools, Base::Profile,
     "AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools", {}},
    {kFolderTemplates, Base::Profile, "AppData\\Roaming\\Microsoft\\Windows\\Templates", {}},
    {kFolderLocalAppData, Base::Profile, "AppData\\Local", {"LOCALAPPDATA"}},
    {kNoFolderValue, Base::Profile, "AppData\\Local\\Microsoft", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Local\\Microsoft\\Windows", {}},
    {kFolderBurnArea, Base::Profile, "AppData\\Local\\Microsoft\\Windows\\Burn\\Burn", {}},
    {kFolderHistory, Base::Profile, "AppData\\Local\\Microsoft\\Windows\\History", {}},
    {kFolderInternetCache, Base::Profile, "AppData\\Local\\Microsoft\\Windows\\INetCache", {}},
    {kFolderCookies, Base::Profile, "AppData\\Local\\Microsoft\\Windows\\INetCookies", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Local\\Programs", {}},
    {kNoFolderValue, Base::Profile, "AppData\\Local\\Temp", {"TEMP", "TMP"}},
};

// The login name of the effective user, which names the emulated user's profile folder.
const std::string& userName() {
    // Initialised on the first call, once even with several threads, so a later change of USER has
    // no effect and the returned reference stays valid.
    static const std::string name = [] {
        struct passwd pw;
        struct passwd* found = nullptr;
        // The strings of pw point into this buffer, so the name is copied into a std::string
        // before the lambda returns.
        std::vector<char> buf(16384);
        // getpwuid_r also returns 0 when the user has no entry, with found left null; both have to
        // be checked before the name is read.
        if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name &&
            *found->pw_name)
            return std::string(found->pw_name);
        // A user without a usable entry is named by USER, and by the fixed name "User" when that
        // is unset or empty, so the profile path never has an empty component.
        if (auto user = getEnv("USER"); user && !user->empty()) return *user;
        return std::string("User");
    }();
    return name;
}

// With the user name "User", the row "Desktop" gives C:\Users\User\Desktop. The profile row has an
// empty tail and gives C:\Users\User: the separator is added only when something follows it.
std::string pathOf(const KnownFolder& folder) {
    std::string path = std::string(kSystemDrive) + "\\";
    if (folder.base == Base::Profile) path += "Users\\" + userName() + (*folder.below != '\0' ? "\\" : "");
    path += folder.below;
    return path;
}

// Returns a pointer into the constant table, which stays valid for the whole run, or null for an
// unknown number.
const KnownFolder* findFolder(int32_t value) {
    // Without this check -1 would match the first row that has no number, Windows\Temp.
    if (value == kNoFolderValue) return nullptr;
    for (const KnownFolder& folder : kKnownFolders)
        if (folder.value == value) return &folder;
    return nullptr;
}

// Makes the folder and its missing parents, and succeeds as well when it is there already. Errors
// of the last checks name the Windows-style path the caller knows, not the native one.
Result makeFolder(const std::string& path) {
    std::string native;
    if (Result r = resolvePath(path, native); !r.ok()) return r;
    Result made = makeDirectories(native, 0755);
    if (!made.ok()) return made;
    struct stat st;
    // makeDirectories also reports success when the last name exists as something other than a
    // directory, so only this look at the result tells whether a folder is there.
    if (::stat(native.c_str(), &st) != 0) return Result::fromErrno(errno, path);
    // A file in the folder's place: the folder cannot be made, as on Windows.
    if (!S_ISDIR(st.st_mode)) return Result::error(kErrorAlreadyExists, path);
    return Result::success();
}

}  // namespace

// Writes path only on success; after any error the caller's string is as it was. Without the
// create flag the answer comes from the table alone and does not say that the folder exists.
Result knownFolderPath(int32_t folderAndFlags, std::string& path) {
    // The hook sees the number with its flag still in it and runs before any checking. An ok
    // result from it lets the call go on as usual, an error ends it.
    if (KnownFolderFaultHook hook = FaultHook::instance().get()) {
        Result forced = hook(folderAndFlags);
        if (!forced.ok()) return forced;
    }
    const bool create = (folderAndFlags & kKnownFolderCreate) != 0;
    // Only the create flag is taken off. Any other extra bit stays in the number, which is then
    // looked up as it stands.
    const KnownFolder* folder = findFolder(folderAndFlags & ~kKnownFolderCreate);
    if (folder == nullptr) return Result::error(kErrorInvalidParameter);
    std::string answer = pathOf(*folder);
    if (create) {
        Result made = makeFolder(answer);
        if (!made.ok()) return made;
    }
    path = std::move(answer);
    return Result::success();
}

KnownFolderFaultHook setKnownFolderFaultHook(KnownFolderFaultHook hook) {
    return FaultHook::instance().replace(std::move(hook));
}

// Paths in table order, where a listed parent comes before the folders in it. Two things to
// expect: the profile's Desktop appears twice, since two CSIDL values share it, and a parent may
// be absent, as Burn is for Burn\Burn, so making the folders one by one needs parents made too.
std::vector<std::string> knownFolderPaths() {
    std::vector<std::string> paths;
    paths.reserve(std::size(kKnownFolders));
    for (const KnownFolder& folder : kKnownFolders) paths.push_back(pathOf(folder));
    return paths;
}

// The name is compared without regard to case: "tmp" gives the profile's AppData\Local\Temp, just
// as "TEMP" does. A name no row carries gives nullopt, which differs from a variable with an empty
// value.
std::optional<std::string> machineVariable(std::string_view name) {
    // Not a table row, because pathOf would give "C:\" for an empty tail and this variable has no
    // backslash.
    if (equalsNoCase(name, "SystemDrive")) return std::string(kSystemDrive);
    for (const KnownFolder& folder : kKnownFolders)
        for (const char* variable : folder.variables)
            if (variable != nullptr && equalsNoCase(name, variable)) return pathOf(folder);
    return std::nullopt;
}

}  // namespace host

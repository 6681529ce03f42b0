// The machine's known folders: where the shell keeps program files, application data, the
// user's documents and the rest, as a fresh 64-bit machine lays them out on drive C:.
//
// One table holds every folder the system treats as the machine's own, whether the shell names
// it by a CSIDL value or not; the well-known environment variables that name such a folder
// (ProgramFiles, APPDATA, ...) are answered from the same rows, so a folder asked for by its
// value and by its variable is always the same text. The user's folders lie in
// C:\Users\<user>, <user> being the login name of the effective user.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host {

// The CSIDL values of the shell's folders that the table answers.
enum KnownFolderId : int32_t {
    kFolderDesktop = 0x00,
    kFolderPrograms = 0x02,  // the user's Start Menu\Programs
    kFolderDocuments = 0x05,
    kFolderFavorites = 0x06,
    kFolderStartup = 0x07,
    kFolderRecent = 0x08,
    kFolderSendTo = 0x09,
    kFolderStartMenu = 0x0b,
    kFolderMusic = 0x0d,
    kFolderVideos = 0x0e,
    kFolderDesktopDirectory = 0x10,
    kFolderNetworkShortcuts = 0x13,
    kFolderFonts = 0x14,
    kFolderTemplates = 0x15,
    kFolderCommonStartMenu = 0x16,
    kFolderCommonPrograms = 0x17,
    kFolderCommonStartup = 0x18,
    kFolderCommonDesktop = 0x19,
    kFolderAppData = 0x1a,
    kFolderLocalAppData = 0x1c,
    kFolderInternetCache = 0x20,
    kFolderCookies = 0x21,
    kFolderHistory = 0x22,
    kFolderCommonAppData = 0x23,
    kFolderWindows = 0x24,
    kFolderSystem = 0x25,
    kFolderProgramFiles = 0x26,
    kFolderPictures = 0x27,
    kFolderProfile = 0x28,
    kFolderSystemX86 = 0x29,
    kFolderProgramFilesX86 = 0x2a,
    kFolderProgramFilesCommon = 0x2b,
    kFolderProgramFilesCommonX86 = 0x2c,
    kFolderCommonTemplates = 0x2d,
    kFolderCommonDocuments = 0x2e,
    kFolderCommonAdminTools = 0x2f,
    kFolderAdminTools = 0x30,
    kFolderCommonMusic = 0x35,
    kFolderCommonPictures = 0x36,
    kFolderCommonVideos = 0x37,
    kFolderResources = 0x38,
    kFolderBurnArea = 0x3b,
};

// Or'ed into a query's value: the folder, and every missing folder above it, is made (0755).
constexpr int32_t kKnownFolderCreate = 0x8000;

// The folder's engine path ("C:\Program Files"), without a closing separator. Without
// kKnownFolderCreate a folder that does not exist yet is answered all the same, as the shell's
// query for the current path does. A value the table lacks, or one with any other flag, is
// kErrorInvalidParameter; a folder that cannot be made gives the system's error. path is set
// only on success.
Result knownFolderPath(int32_t folderAndFlags, std::string& path);

// For tests: a hook asked first by every knownFolderPath, with the value and flags the caller
// gave, so that a failure of the shell's query can be forced. An error it returns fails that
// query as the system's own would; an empty hook removes it. Returns the hook it replaces.
using KnownFolderFaultHook = std::function<Result(int32_t folderAndFlags)>;
KnownFolderFaultHook setKnownFolderFaultHook(KnownFolderFaultHook hook);

// Every folder of the table as an engine path, whether a CSIDL value names it or not, in table
// order: the folders that belong to the machine and that no installation may take for its own.
std::vector<std::string> knownFolderPaths();

// The emulated machine's own value of a well-known environment variable (SystemDrive and the
// variables that name a folder of the table: SystemRoot, windir, ProgramFiles, ProgramW6432,
// ProgramFiles(x86), CommonProgramFiles, CommonProgramFiles(x86), ProgramData, ALLUSERSPROFILE,
// PUBLIC, USERPROFILE, APPDATA, LOCALAPPDATA, TEMP, TMP), as an engine path on drive C:; names
// compare without regard to case. Nothing for any other name.
std::optional<std::string> machineVariable(std::string_view name);

}  // namespace host

// The file sets of the install description and their files, as the installer keeps them: one
// record per FileSet and one per file in it. The disk-space evaluator and the installation read
// these records, never the XML.
#pragma once

#include <cstdint>
#include <string>

struct FileSetDesc {
    static constexpr int32_t kNameSize = 200;
    static constexpr int32_t kDescSize = 1024;
    static constexpr int32_t kConditionSize = 512;

    char name[kNameSize] = {};
    char desc[kDescSize] = {};
    // Empty: the set is always installed.
    char condition[kConditionSize] = {};
};

// The texts of a file record take the room they need (a product lists thousands of files), within
// the sizes below, which the reading of the description holds them to.
struct InstallFileDesc {
    static constexpr int32_t kDestSize = 1560;
    static constexpr int32_t kAliasSize = 260;
    static constexpr int32_t kFileNameSize = 260;
    static constexpr int32_t kConditionSize = 512;

    // Bits of log.
    static constexpr uint8_t kLogUninstall = 1;  // an action-log line, removed by an uninstallation
    static constexpr uint8_t kLogCleanup = 2;    // listed in the shared cleanup log

    // The index of the owning file set.
    int32_t fileSet = 0;
    // The destination directory, with variable references in square brackets.
    std::string dest;
    // The name of the file's entry in the payload.
    std::string alias;
    // The name under which the file is written.
    std::string fileName;
    // The uncompressed size of the payload entry; 0 when it was not looked up.
    int32_t size = 0;
    bool expandVarsInFile = false;
    bool executable = false;
    bool okIfMissing = false;
    bool stripExeExt = false;
    bool backupExisting = false;
    uint8_t log = 0;
    // The file's own condition; empty: always.
    std::string condition;
};

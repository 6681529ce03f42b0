// The small records that the engine keeps in its lists: entries of the exclusion list and of the
// dialog conditions, the environment and pipes of a program run, backup copies, integrated
// uninstallations, previous installations and the firewall's port rules.
//
// A new list element starts as its default constructor makes it. Copies share the Strings
// (copy-on-write) and copy the numbers, except where a record says otherwise.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

// A name with flag bits: a variable kept out of the answer file, or an entry of the list of
// installed programs with its view bit.
struct NameFlagPair {
    String name;
    int32_t flags = 0;
};

// A program that must not run while the installation goes on, and what is known of it.
struct RunningAppEntry {
    static constexpr uint8_t kReported = 1;  // the user has been told that it runs
    static constexpr uint8_t kRunning = 2;   // it ran when last looked at
    // The state bits that a copy carries over; the others stay the target's own.
    static constexpr uint8_t kCopiedStates = kReported | kRunning;

    RunningAppEntry() = default;
    RunningAppEntry(const RunningAppEntry& other);
    RunningAppEntry& operator=(const RunningAppEntry& other);
    ~RunningAppEntry() = default;

    String application;
    String directory;
    uint8_t state = 0;
};

// One variable of the environment that a program is started with.
struct RunProgramEnvironment {
    int32_t flags = 0;
    String name;
    String value;
};

// Where one standard stream of a started program goes.
struct RunProgramPipe {
    int32_t stream = 0;
    int32_t destination = 0;
    String file;
};

// A file copied aside before it is backed up, and where its copy lies. Both texts are made
// empty, not null.
struct BackupCopy {
    BackupCopy() : path(""), copy("") {}

    String path;
    String copy;
};

// The temporary files of one integrated uninstallation of another product. The texts are made
// empty, not null.
struct UninstallTempFiles {
    UninstallTempFiles() : applicationName(""), actionLogCopy(""), backupCopy("") {}

    String applicationName;
    String actionLogCopy;
    String backupCopy;
};

// An earlier installation found through its action log.
struct PreviousInstallationEntry {
    String applicationName;
    String actionLogPath;
    int32_t legacy = 0;
};

// A port rule of the firewall as the install description gives it to the back end.
struct FirewallPortDesc {
    static constexpr int32_t kNameSize = 512;
    // Bits of protocols.
    static constexpr uint8_t kTcp = 1;
    static constexpr uint8_t kUdp = 2;

    int32_t port = 0;
    char name[kNameSize] = {};
    uint8_t protocols = 0;
};

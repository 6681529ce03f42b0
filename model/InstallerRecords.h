// The small records that the engine keeps in its lists: entries of the exclusion list and of the
// dialog conditions, the extended parameters of a program run, backup copies, integrated
// uninstallations, previous installations and the firewall's port rules.
//
// A new list element starts as its default constructor makes it. Copies share the Strings
// (copy-on-write) and copy the numbers, except where a record says otherwise.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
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

// One variable of the environment that a program is started with. Of the flags, the first that
// is set decides the value: the installer's own value of the variable, that value followed by
// this one, this one followed by that value; none set, this value alone.
struct RunProgramEnvironment {
    static constexpr int32_t kKeepCurrent = 1;
    static constexpr int32_t kAppend = 2;
    static constexpr int32_t kPrepend = 4;

    int32_t flags = 0;
    String name;
    String value;
};

// Where one standard stream of a started program goes.
struct RunProgramPipe {
    static constexpr int32_t kStdout = 1;
    static constexpr int32_t kStderr = 2;
    static constexpr int32_t kStdin = 3;
    static constexpr int32_t kVoid = 0;  // the stream is left as it is
    static constexpr int32_t kFile = 1;

    int32_t stream = 0;
    int32_t destination = 0;
    String file;
};

// The extended parameters of a program run: its environment (entries given: the program gets
// only these variables), its standard streams, its arguments (each reaches the program as one
// argument, whatever it holds) and the error mode it starts under. The lists go in the reverse of
// their order here: the arguments, the pipe entries, the environment entries.
struct RunProgramDesc {
    static constexpr int32_t kEnvironmentStep = 16;
    static constexpr int32_t kPipeStep = 8;
    static constexpr int32_t kArgumentStep = 100;

    GrowableArray<RunProgramEnvironment> environment{kEnvironmentStep};
    GrowableArray<RunProgramPipe> pipes{kPipeStep};
    GrowableArray<String> arguments{kArgumentStep};
    int32_t errorMode = 0;
    bool errorModeGiven = false;
};

// A file copied aside before it is backed up, and where its copy lies. Both texts are made
// empty, not null.
struct BackupCopy {
    BackupCopy() : path(""), copy("") {}

    String path;
    String copy;
};

// The temporary files of one earlier installation that was backed up and then removed: the
// backup of its files and the list of the directories it had made, one path a line. The texts
// are made empty, not null.
struct UninstallTempFiles {
    UninstallTempFiles() : applicationName(""), backupPath(""), directoriesPath("") {}

    String applicationName;
    String backupPath;
    String directoriesPath;
};

// An earlier installation found through its action log, or (manual) a product that the
// description removes by hand: then actionLogPath names the RunFiles tag that removes it.
struct PreviousInstallationEntry {
    String applicationName;
    String actionLogPath;
    int32_t manual = 0;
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

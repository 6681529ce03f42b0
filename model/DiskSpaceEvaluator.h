// The disk space that the installation needs per destination, kept current while the user
// changes the destinations and the selection, so that the disk-space fields can set it against
// the free space.
//
// It knows the tracked destination variables, every payload file that goes below one of them
// with its size, and the variables that those files' conditions name (their dependencies). A
// change of a tracked variable moves its destination; a change of a dependency includes or
// excludes the files whose conditions name it, which moves the totals.
//
// Variable names compare with case. No locks: every call comes from the thread that reads the
// description and runs the dialogs.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/containers/StringHashMap.h"
#include "support/strings/String.h"

class Installer;
struct ErrorChain;
struct FileSetDesc;
struct InstallFileDesc;

// One line of an evaluation: a destination, or the common leading part of several destinations
// on one volume; the bytes that the installation writes below it; the free bytes of its volume.
struct DiskSpaceResult {
    String path;
    uint64_t requiredBytes = 0;
    uint64_t freeBytes = 0;
};

class DiskSpaceEvaluator {
public:
    static constexpr int32_t kConditionSize = 512;
    static constexpr int32_t kVariableSize = 200;
    static constexpr int32_t kDestinationSize = 1560;
    static constexpr int32_t kListStep = 100;
    static constexpr uint32_t kMapSize = 10;

    DiskSpaceEvaluator();
    DiskSpaceEvaluator(const DiskSpaceEvaluator&) = delete;
    DiskSpaceEvaluator& operator=(const DiskSpaceEvaluator&) = delete;

    // The installer whose conditions and variables are used.
    void setInstaller(Installer* installer) { installer_ = installer; }
    Installer* installer() const { return installer_; }

    // A name already tracked is left as it is, its path and total included.
    void addTrackedVariable(const char* name);
    // Keeps the set's condition; files refer to it by the order of the calls.
    void addFileSet(const FileSetDesc& fileSet);
    // Enters a file whose destination begins below a tracked variable ("[INSTALL_DIR]\bin"), not
    // yet counted, and indexes it under every bracketed name of its own condition and of its
    // set's. 0 when added; -1 when the destination names no tracked variable (or the file set is
    // not known).
    int32_t addFile(const InstallFileDesc& file, int32_t fileSet);
    // A variable's new value (null: none). A tracked variable takes it as its path; a dependency
    // re-evaluates the files that name it. Nothing is ever reported.
    void onVariableChanged(ErrorChain** error, const char* name, const char* value);
    // Whether the name is a tracked variable or a dependency.
    bool isTracked(const char* name) const;
    // The destinations of the named variables with their totals and free space; destinations on
    // one volume that share a leading part are one line. Any failure leaves the list empty.
    void evaluateDiskSpace(ErrorChain** error, const GrowableArray<String>& names,
                           GrowableArray<DiskSpaceResult>& results);

private:
    struct FileEntry {
        // 1 while the file's size counts.
        int32_t included = 0;
        int32_t fileSet = 0;
        int64_t size = 0;
        char condition[kConditionSize] = {};
        char variable[kVariableSize] = {};
        char destination[kDestinationSize] = {};
    };
    struct FileSetCondition {
        char text[kConditionSize] = {};
    };
    struct TrackedVariable {
        String path;
        uint64_t requiredBytes = 0;
    };
    struct Dependency {
        // The value last reported (a null handle reads as the empty text); hasValue is false
        // after a report of no value.
        String lastValue;
        bool hasValue = true;
        // Indices of the files whose conditions name the variable, once per mention.
        GrowableArray<int32_t> files;
    };

    void indexDependencies(const char* condition, int32_t file);
    bool conditionHolds(const char* condition) const;
    void reevaluate(FileEntry& file);

    Installer* installer_ = nullptr;
    GrowableArray<FileEntry> files_;
    GrowableArray<FileSetCondition> fileSetConditions_;
    StringHashMap<TrackedVariable> tracked_;
    StringHashMap<Dependency> dependencies_;
};

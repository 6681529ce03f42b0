// The replay of an action log's records by the uninstallation (Wini::uninstall): the records
// after the variables block (from the top of a log without one), read twice. The first pass
// undoes every text-file modification and counts the lines; the second undoes the other kinds
// in log order, each by the handler of its kind word (kRecordKinds), and collects the
// directories and registry keys that go last.
//
// A record line is its kind word (compared with the line's first characters over the word's
// length), a TAB, and its fields; a run of TABs separates two fields, so no field is empty. A
// line is handed on whole, without its line end only: an old value that ends in blanks is
// restored with them, and a path is the one the installation wrote. A last line without its line
// end is what a cut log or a writer that was stopped leaves: it is never acted on, as its path
// or key may be a shorter one than was recorded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "host/FileDeletion.h"
#include "operations/CreatedDirectory.h"
#include "operations/windows/RegistryItem.h"
#include "operations/windows/Wini.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

class InstallerUI;
namespace TUtils {
class ThreadManager;
}

class UninstallReplay {
public:
    // restored is the backup restore's result, and reached the paths it reached: an OVER file
    // is deleted only when the restore did not end well and did not reach it.
    UninstallReplay(Wini& wini, InstallerUI* ui, int32_t restored, const GrowableArray<String>& reached);
    ~UninstallReplay();
    UninstallReplay(const UninstallReplay&) = delete;
    UninstallReplay& operator=(const UninstallReplay&) = delete;

    // Both passes over the open log, then the INI files the installation made and its undone
    // entries emptied deleted, then the collected registry keys, last first. True
    // when anything failed (a record, a cut last line, a log that cannot be read).
    bool replayRecords();
    // The product's uninstaller (UninstallCmd) is passed over by the records and deleted here,
    // after them, so that a removal that did not get through can keep it for its command to be
    // run again: true when its deletion failed.
    bool removeUninstaller();
    // The collected directories removed, last first (after the files and the wildcard rules):
    // true when one stayed.
    bool removeDirectories();
    // Whether an ENV record was replayed, so that the running programs are told.
    bool environmentChanged() const { return environmentChanged_; }

    // The replay of one kind of record, given the record's text after its kind word.
    struct RecordKind {
        const char* word;
        void (UninstallReplay::*replay)(const char* rest);
    };

private:
    static const RecordKind kRecordKinds[];

    // Reads every line from the start of the records and hands it to the call with whether it
    // ended with its line end; false, with the failure reported, when the log cannot be read.
    template <class Call>
    bool forEachLine(Call call);
    // The offset at which the records begin; -1 (reported) when the log cannot be read.
    int64_t startOfRecords();
    void firstPass();
    void secondPass();
    void refuseCutLine(const char* line);

    void collectDirectory(const char* rest);
    void deleteFile(const char* rest);
    void undoEnvironment(const char* rest);
    void undoIni(const char* rest);
    void removeShortcut(const char* rest);
    void removeFirewallRule(const char* rest);
    void collectRegistryKey(const char* rest);
    void deleteRegistryValue(const char* rest);

    // A text of the line in progress to the front end's log, flushed on every 32nd line.
    void show(const char* text);
    void warnTokens(const char* kind);
    bool restoredBack(const char* path) const;
    // Deletes the file of a CREATE record (its path with its separators set), shown as deleted,
    // as gone already (a debug line: an earlier run took it) or as failed.
    void deleteCreatedFile(const char* path);
    // What the deletion of a CREATE record's file comes to, as deleteCreatedFile shows it.
    void reportDeletion(const char* path, const host::Result& removed);

    // The CREATE records of a run of them in the second pass: their files are deleted together,
    // folder by folder on several threads when the run spans folders, and then shown in log
    // order, each with the progress of its line, before any later record is replayed. The
    // lines amid the run that change nothing on the machine (a directory noted for the end, a
    // line of no known kind) go on with it: they are queued fileless, for their progress alone.
    struct QueuedDeletion {
        std::string path;
        int64_t index = 0;
        int32_t thread = 0;
        bool done = false;
        bool fileless = false;
        host::Result result;
    };
    class DeletionShare;
    void queueDeletion(std::string&& path);
    void queueProgress();
    void deleteQueued();

    Wini& wini_;
    InstallerUI* ui_;
    bool restoreFailed_;
    // The folded paths (pathKey) of what the restore reached; filled only when it failed.
    std::unordered_set<std::string> reached_;
    int64_t start_ = 0;
    int64_t lines_ = 0;
    // The index of the line in progress in the second pass.
    int64_t index_ = 0;
    bool failed_ = false;
    bool environmentChanged_ = false;
    // The folded path of the product's uninstaller, and its CREATE record's path once seen.
    std::string uninstallerKey_;
    std::string uninstaller_;
    // The files of a folder are deleted one after another, through the folder held open: one
    // deletion for the main thread, one for each thread of a run's deletions.
    host::FileDeletion deletion_;
    std::vector<QueuedDeletion> queued_;
    // Whether the line in progress was queued, its progress shown with its deletion.
    bool lineQueued_ = false;
    TUtils::ThreadManager* threads_ = nullptr;
    std::unique_ptr<host::FileDeletion[]> threadDeletions_;
    GrowableArray<CreatedDirectory> directories_{0};
    GrowableArray<RegistryItem> registryKeys_{0};
    // The INI files of the undone entries, whose emptied ones go after the second pass.
    std::vector<Wini::IniFileUndone> iniFiles_;
};

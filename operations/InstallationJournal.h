// The journal of an installation run: one private directory in the temporary directory (mode
// 0700, made exclusively under a name nobody can guess) that holds the run's action log
// ("install.log"), a copy of the install description the run follows ("install.xml", named by
// the log's first line) and the backup of the files it replaces ("install.bak", named by the
// second). Everything the run records goes there first; only at its end are the backup, the
// description and the log placed where the description wants them, and the journal removed.
//
// A run that is killed leaves its journal behind, whose log names every change made so far and
// whose backup holds every file replaced so far: the uninstallation run on that log
// (-uninstall=<journal>/install.log) undoes what the run did. No run looks for a journal by
// itself.
#pragma once

#include <cstddef>
#include <string>

struct ErrorChain;

class InstallationJournal {
public:
    // The start of the directory's name in the temporary directory.
    static constexpr const char* kDirectoryPrefix = "tninstall_";
    static constexpr const char* kLogName = "install.log";
    static constexpr const char* kDescriptionName = "install.xml";
    static constexpr const char* kBackupName = "install.bak";

    InstallationJournal() = default;
    InstallationJournal(const InstallationJournal&) = delete;
    InstallationJournal& operator=(const InstallationJournal&) = delete;

    // Makes a new directory (a journal held before is forgotten, not removed). Errors at
    // "InstallationJournal::create", with the host's.
    void create(ErrorChain** error);
    bool exists() const { return !directory_.empty(); }
    // The directory's native path without a final separator; empty when there is none.
    const std::string& directory() const { return directory_; }
    // The path of a file of the journal.
    std::string pathOf(const char* name) const;

    // A new file of the journal with the bytes. Errors at "InstallationJournal::writeFile".
    void writeFile(ErrorChain** error, const char* name, const void* bytes, size_t size) const;
    // Writes the journal's log to the target, whole or not at all (the target as it was on
    // any failure): its first two lines replaced by the two paths, every other byte as it is.
    // Errors at "InstallationJournal::placeLog": a path that would break its line ("The %s path
    // holds a line break or a TAB", "description" or "backup"), a log with fewer than two lines,
    // and the host's.
    void placeLog(ErrorChain** error, const char* target, const char* descriptionPath, const char* backupPath) const;
    // Removes the directory with everything in it; the journal then no longer exists. Errors at
    // "InstallationJournal::remove", with the host's (the journal is then kept).
    void remove(ErrorChain** error);

private:
    std::string directory_;
};

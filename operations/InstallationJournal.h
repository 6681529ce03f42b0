// The journal of an installation run: one private directory in the temporary directory (mode
// 0700, made exclusively under a name nobody can guess) that holds the run's action log
// ("install.log"), a copy of the install description the run follows ("install.xml", named by
// the log's first line) and the backup of the files it replaces ("install.bak", named by the
// second). Everything the run records goes there first; only at its end are the backup, the
// description and the log placed where the description wants them, and the journal removed.
//
// The run of a product keeps its journal in a folder of the machine that outlives it, one per
// product (folderOf, keyed by the product's full name), made at the start of the run and removed
// at its end; it also holds what the removal of the product's earlier version sets aside. A run
// that is killed leaves that folder behind, whose log names every change made so far and whose
// backup holds every file replaced so far: the next run of the product undoes it first, and the
// uninstallation run on that log (-uninstall=<journal>\install.log) does the same by hand. A run
// without a product folder (an embedded installation) keeps its journal in the temporary
// directory, as a folder of its own that only a run by hand finds.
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
    // What the removal of the earlier version set aside: the backup of its files, the folders it
    // made, copies of its action log, its backup file, its description and its uninstall entry's
    // values, and last the record
    // that names where each goes back (kPreviousRecordName, written whole once the others are).
    static constexpr const char* kPreviousFilesName = "previous-files.bak";
    static constexpr const char* kPreviousDirectoriesName = "previous-dirs.txt";
    static constexpr const char* kPreviousLogName = "previous.log";
    static constexpr const char* kPreviousBackupName = "previous.bak";
    static constexpr const char* kPreviousDescriptionName = "previous.xml";
    static constexpr const char* kPreviousEntryName = "previous-entry.txt";
    static constexpr const char* kPreviousRecordName = "previous.txt";

    // The product's key in names of the machine: its full name with every byte but ASCII letters,
    // digits, '.' and '-' written as '_' and two lower-case hexadecimal digits, a leading '.'
    // too; a key that would be longer than 160 bytes is cut there and ends in '_' and the 16 hex
    // digits of the name's 64-bit FNV-1a hash.
    static std::string productKey(const char* fullName);
    // The engine path of the product's journal folder: "journals\<key>" in the maker's folder
    // of the cleanup log; empty when that has no path.
    static std::string folderOf(const char* fullName);

    InstallationJournal() = default;
    InstallationJournal(const InstallationJournal&) = delete;
    InstallationJournal& operator=(const InstallationJournal&) = delete;

    // Makes a new directory (a journal held before is forgotten, not removed). Errors at
    // "InstallationJournal::create", with the host's.
    void create(ErrorChain** error);
    // Makes the folder (its parents first, when missing) exclusively, private: it must not exist
    // yet. Errors at "InstallationJournal::create", with the host's.
    void createAt(ErrorChain** error, const std::string& folder);
    // Takes a folder that exists as this journal (to remove it later).
    void adopt(const std::string& folder) { directory_ = folder; }
    // Whether the journal holds a file of that name.
    bool holds(const char* name) const;
    bool exists() const { return !directory_.empty(); }
    // The directory's native path without a final separator; empty when there is none.
    const std::string& directory() const { return directory_; }
    // The path of a file of the journal, joined with the directory's own separator.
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

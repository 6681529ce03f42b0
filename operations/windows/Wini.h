// The platform back end: the one concrete installer of the system. It supplies the operations
// that the engine declares for the machine (the back-end block of Installer) and the two
// interface operations the engine leaves to it (temporary file names, the help URL).
//
// The run makes one, and it makes one more itself for each embedded installation. Every one
// made by another gets that one's three settings (debug level, graphical front end, error
// policy), so all back ends of a run agree on them.
//
// It holds the installation's action log (actionLog_), through which every operation writes the
// record of its change before it makes it.
//
// It removes other installations inside this process too: each one by a temporary back end of
// its own, built from a copy of that installation's action log (uninstallApplication).
#pragma once

#include <cstdint>
#include <cstdio>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/MachineLock.h"
#include "model/Installer.h"
#include "operations/ActionLogWriter.h"
#include "operations/ArmedRecord.h"
#include "operations/InstallationJournal.h"
#include "operations/windows/RegistryItem.h"

class BackupFile;
class ProcessWatch;

namespace host {
class MachineLock;
}

namespace TUtils {
class ThreadManager;
}

namespace host {
struct ProcessInfo;
}

class Wini : public Installer {
public:
    // The answer-file path keeps at most this many characters.
    static constexpr int32_t kConfigFileSize = kPathSize;
    // The buffer of the help URL.
    static constexpr int32_t kHelpUrlSize = 4096;

    // No answer-file path and no thread manager; throws std::bad_alloc as Installer does.
    Wini(int32_t debugLevel, int32_t gui, int32_t ignoreErrors);
    // Closes the action log and stops every worker of the thread manager (when one was made),
    // then the engine part goes.
    ~Wini() override;

    int32_t debugLevelSetting() const { return debugLevelSetting_; }
    int32_t guiSetting() const { return guiSetting_; }
    int32_t ignoreErrorsSetting() const { return ignoreErrorsSetting_; }

    // Where the temporary names are made, and how they begin and end.
    static constexpr const char* kTempFilePrefix = "tninstall";
    static constexpr const char* kTempFileSuffix = ".tmp";
    // A new empty file in the temporary directory, made exclusively for its owner alone (mode
    // 0600) under a name nobody can guess ("tninstall", seven letters and digits, ".tmp"); its
    // path into the buffer: 0. -1, the buffer unchanged and no file left, when none can be made
    // or the path does not fit the buffer whole.
    int32_t GetTempFileName(char* buffer, int32_t size) override;
    // Opens the description's help URL with the shell's "open" verb: non-zero when it was
    // handed over; 0 without a help URL (a warning in the debug log) or when the verb failed.
    int32_t OpenHelpURL(InstallerUI* ui) override;

    // A new back end with this one's three settings, initialised for the embedded installation
    // and taken over by this installer; one that was not taken over is deleted. The engine's
    // error passes unchanged.
    void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) override;
    // Removes another installed application inside this process: a temporary back end with this
    // one's three settings, no answer-file path and no thread manager replays that application's
    // action log (uninstallApplication) and is deleted afterwards, with the workers of a thread
    // manager it made. uninstallApplication's result; its InstallerError passes on.
    int32_t uninstallOtherApplication(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                      bool backup) override;
    // Whether HKEY_LOCAL_MACHINE's list of installed programs has an entry of that name (null:
    // the product's full name) that can be opened for reading.
    bool hasUninstallEntry(const char* name, int32_t flags) override;
    // The entries whose Publisher equals the publisher exactly and whose key name contains the
    // filter (when one is given), into *out (when given); their number. 0 for a null publisher.
    int32_t findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter, const char* publisher,
                                        int32_t flags) override;
    // Runs the registered uninstaller of the application (null: the product's full name; flag
    // bit 0: its entry in the 32-bit view); false, with a debug line, when its UninstallString
    // cannot be read. Flag bit 1, a foreign uninstaller: the string is run as a whole command
    // line with the arguments behind it, waited for and polled every 100 ms (runProgram); true
    // when that run gave no error. Otherwise it is an uninstaller of this system (" -gui=0" added
    // for a console back end), started without a shell: the events "TarnUninstallerStart" and
    // "TarnUninstallerEnd" are made unset first and taken away afterwards; the start is waited
    // for up to 60 s and, only once it came, the end up to 300 s. True when it was started,
    // whatever the waits gave.
    bool runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments) override;
    // Writes the product's entry below HKEY_LOCAL_MACHINE's list of installed programs, named by
    // its full name: DisplayIcon (the quoted uninstall program), DisplayName, DisplayVersion,
    // HelpLink, Publisher "Ostra Software Ltd" and UninstallString (the program, -uninstall= the
    // action log, -uninstallApp= the full name), each REG_SZ and only when not empty; the
    // entry's other values stay. A missing piece, a full name over 511 characters and a double
    // quote in the program, the log path or the name are refused with -1 before anything is
    // written; a value that cannot be written is chained, newest first, and the others are
    // still written.
    void registerApplication(ErrorChain** error) override;
    // The entries of the maker's products ("Ostra Software Ltd") in the 64-bit view.
    int32_t countInstalledApplications() override;
    // Deletes the entry of that name; false for a null or empty name, a missing entry and one
    // that has subkeys (it stays).
    bool unregisterApplication(const char* name) override;
    // Running programs (WiniRunningApplications.cpp, RunningApplications.h).
    // Whether a process of that executable runs (from the directory, when given).
    bool isAppRunning(const char* executable, const char* directory) override;
    // Ends the first process of the machine that runs the executable (from the directory, when
    // given; a process whose program path cannot be read counts as running it). With
    // kStopAsService the program is first asked to stop (requestStop), but only when its path was
    // read and lies in the given directory: without a directory any program of that name could be
    // the one run with "-stop". A process that cannot be ended is passed over for the next. True
    // when one was ended, or ended by itself on being asked; false for a null name or when the
    // processes cannot be listed.
    bool stopApp(const char* executable, int32_t mode, const char* directory) override;
    // The same over a list of processes in place of the machine's.
    bool stopApp(const std::vector<host::ProcessInfo>& processes, const char* executable, int32_t mode,
                 const char* directory);
    // Asks a program to end by running it once more with "-stop" (on a worker, polled every
    // 100 ms) and waits for that run, at most kStopRequestMilliseconds: a run that takes longer
    // is ended, and the error is its time-out (code 258); else the run's own error.
    static constexpr uint32_t kStopRequestMilliseconds = 30000;
    void requestStop(ErrorChain** error, const char* program);

    // The machine's environment variables (WiniEnvironment.cpp, SystemEnvironment.h).
    // The kinds of setEnvironmentVariable and its flags.
    static constexpr int32_t kEnvironmentReplace = 1;
    static constexpr int32_t kEnvironmentAppend = 2;
    static constexpr int32_t kEnvironmentInsert = 3;
    static constexpr int32_t kEnvironmentRemove = 4;
    static constexpr int32_t kEnvironmentIsPath = 1;      // an Append or Insert of a listed directory changes nothing
    static constexpr int32_t kEnvironmentExpandable = 2;  // the value is written as REG_EXPAND_SZ
    // Makes one change of a variable and appends its action-log entry (its fields joined by TABs)
    // to entry (when given): "CREATE" TAB name (Replace of an absent variable), "REPLACE" TAB name
    // TAB old value, "ADD" TAB name TAB value (Append; Insert creating the variable), "ADD" TAB name
    // TAB value ";" (Insert in front of a present value), "NONE" (IsPath with the directory already
    // listed). A Remove has no entry and is never recorded. When a section armed the call's
    // record, the entry is written to the action log before the registry changes and taken back
    // when the registry write fails; without an armed record nothing is written to any log (the
    // clean-up's removals). Shows "Replace ", "Create ", "Add to ", "Removed " or their "FAILED to "
    // forms and the name, cut to 511 characters; a failure, but a Remove's, goes to the message
    // list. False for a null or empty name and for a failure; a kind outside 1 to 4 gives "NONE"
    // and true.
    bool setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                InstallerUI* ui, int32_t flags) override;
    // Undoes the change of one entry as setEnvironmentVariable made it (the text after "ENV" and
    // its TABs): REPLACE writes the old value back, CREATE deletes the variable, whatever either
    // holds by now; ADD erases the first whole item (items lie between ';') equal to the recorded
    // text, or the first at an item's start for a text ending in ';', and keeps the separators
    // around it. True for an entry with an empty name; false for NONE, an empty or unknown entry,
    // a kind word over 4095 bytes or a name over 1023, and a failure. Shows "Restore ", "Remove ",
    // "Erase from " or their "FAILED to " forms and the name; a failure goes to the message list.
    bool undoEnvironmentVariable(const char* entry, InstallerUI* ui) override;
    // Tells the running programs that the environment changed (the settings broadcast with
    // "Environment", sent twice, as the narrow and the wide message); a failed broadcast goes to
    // the debug log. True.
    bool broadcastEnvironmentChange() override;

    // INI files (WiniIniFiles.cpp), through writeIniValue and readIniValue.
    // Kind 1 sets the key in place (a missing one goes behind its section's keys), 2 sets it in
    // front of the position key's line (behind the section's keys when that key is missing), 3
    // deletes the key's first line. Nothing is recorded. False for any other kind, a null file,
    // section or key, and a write that failed (its reason in the debug log).
    bool writeIniFile(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                      const char* positionKey) override;
    // Kind 1 sets the key, with its entry in entry (cut to entrySize): "CREATE" TAB file TAB
    // section TAB key TAB new value when the key had no value (absent, empty, or no file),
    // "REPLACE" TAB file TAB section TAB key TAB old value otherwise, the old value read with the
    // section and the key compared without case; "NONE" and nothing written when isPath is set
    // and a value of the section names the directory that the value names. The new line goes in
    // front of beforeKey's line when it is given and that key is in the section, else behind the
    // section's keys; with beforeKey null an existing line is replaced in place. An armed record is
    // written before the file is, and taken back when the write fails, unless the arming keeps
    // it. An empty section or key, an old value over 511 bytes (it could not be restored whole) and
    // a record that cannot be written fail with nothing written. Shows "Create " or "Replace " or
    // their "FAILED to " forms with "[section]/key in file"; a failure goes to the message list.
    // Any other kind: true, nothing done.
    bool setIniValue(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                     char* entry, int32_t entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) override;
    // Undoes the change of one entry (the text after "INI" and its TABs), whatever the key holds
    // by now: REPLACE writes the old value back in place, CREATE deletes the key's line. False for
    // NONE, an empty or unknown entry, missing fields, a file over 1559 bytes or a section, key
    // or old value over 511, and a failed write. Shows "Restore " or "Remove " or their "FAILED
    // to " forms with "[section]/key in file", cut to 511 characters; a failure goes to the
    // message list. An entry whose file is gone (a user deleted it) is undone already: true, a
    // line in the debug log, and no file made.
    bool undoIniValue(const char* entry, InstallerUI* ui) override;
    // An INI file that undone entries named: the sections of its entries, and whether one was a
    // REPLACE (the file was there before the installation).
    struct IniFileUndone {
        std::string path;
        std::vector<std::string> sections;
        bool existed = false;
    };
    // Notes the file and section of a CREATE or REPLACE entry (as undoIniValue reads it), the
    // same file in any case once.
    void noteIniUndo(const char* entry, std::vector<IniFileUndone>& files) const;
    // Deletes every noted file that no REPLACE named and that, with its entries undone, holds
    // nothing but blank lines and the headers of its entries' sections: what the installation
    // made of a file that was not there (a file a user added to stays). Shows "Delete " or
    // "FAILED to delete " with the path.
    void removeEmptiedIniFiles(const std::vector<IniFileUndone>& files, InstallerUI* ui);
    // The shortcut types of createShortcut, and its flag.
    static constexpr int32_t kShortcutSymlink = 1;
    static constexpr int32_t kShortcutFile = 2;
    static constexpr int32_t kShortcutUrl = 3;
    static constexpr int32_t kShortcutUninstall = 4;
    static constexpr int32_t kShortcutRunAsAdministrator = 1;
    // One shortcut (WiniShortcuts.cpp): a shell link to the target with the texts given (an
    // empty one is left out; flag bit 0: the target runs as administrator), an internet
    // shortcut to the target (its protocol guessed), or a link to the uninstaller that always
    // runs as administrator. A Symlink, any type below it and an empty link path: false at once,
    // with no line; an unknown type fails. With the record armed for it, "CREATE", TAB, link
    // path is written before the shortcut is saved and taken back when it fails; the entry gets
    // that text on success. A file (or a dangling link) already at the link path is replaced,
    // but gets no record and the empty entry, so that the uninstallation never deletes what was
    // not this installation's. An entry that would not fit its buffer fails before anything is
    // written. Shows "Create  shortcut " or "FAILED to create  shortcut " and the link path; a
    // failure goes to the message list.
    bool createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                        const char* arguments, const char* startDirectory, const char* icon, char* entry,
                        int32_t entrySize, int32_t flags, InstallerUI* ui) override;
    // Undoes one entry (the text after "SHORTCUT" and its TABs): a kind that does not begin with
    // "CREATE" is true and does nothing; otherwise the file at the path is deleted. Shows
    // "Remove  shortcut " or "FAILED to remove  shortcut " and the path; a failure goes to the
    // message list.
    bool removeShortcut(const char* entry, InstallerUI* ui) override;
    // The uninstaller's program (quoted when quote is set) and its arguments
    // -uninstall="<InstallLogFile>" -uninstallApp="<full name>". False, with its debug line,
    // when UninstallCmd, InstallLogFile or the full name cannot be had, and false when a piece
    // does not fit its buffer whole: a piece is never cut.
    bool getUninstallCommand(char* command, int32_t commandSize, char* arguments, int32_t argumentsSize, bool quote);
    // A shell link to the uninstaller (its program without quotes, its arguments) that always
    // runs as administrator.
    bool createUninstallShortcut(const char* linkPath, const char* description, int32_t flags);
    // Running programs (WiniRunProgram.cpp). A null or empty program: -1 "No file to run was
    // supplied!". kRunDocument hands the program text to host::openDocument and ignores
    // everything else ("Could not start ShellExecute: (%u) %s" with the host's number). With
    // kRunCapture and an output string, the command line's program runs with its standard output
    // read into the output (pipeProcess). Otherwise kRunAsynchronous runs it on a worker of the
    // back end's thread manager (made on the first such run and kept) while this thread pumps the
    // front end's events (when one is given), moves its progress bar with kRunProgress (up to 100,
    // by one per look) and pauses pollMilliseconds between looks (none at 0); the worker always
    // waits for the program. Else createProcess on this thread. kRunAsAdministrator and
    // kRunNoErrorOutput change nothing here. Errors are returned, never logged.
    void runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                    const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                    RunProgramDesc* extended) override;
    // Starts the program of the command line, split by the Windows quoting rules and never handed
    // to a shell, in the working directory (null: the caller's), with the extended parameters'
    // environment, standard streams (the first file entry of a stream that can be opened; once one
    // is, the streams without a file are closed), arguments (each one whole, after the line's) and
    // error mode (put back afterwards). Only kRunWait of the flags counts: it waits for the
    // program without limit, and a non-zero exit code (128 + n for an end by signal n) is the
    // error "Created process exit code: %d". Errors: -1 "Empty command line!", -1 "Command line is
    // too long", the host's number with "CreateProcess(..) failed: (%d) %s". A watch, when given,
    // is shown the program while it is waited for.
    static void createProcess(ErrorChain** error, const char* commandLine, const char* workingDirectory,
                              int32_t flags, RunProgramDesc* extended, ProcessWatch* watch = nullptr);
    // Runs the command line (never through a shell) in the working directory (null: the
    // caller's, which is never changed) and stores all that it writes to its standard output, line
    // ends and all; its exit status is not looked at. -1 "Empty command line!", or errno with
    // "Failed to open process pipe".
    static void pipeProcess(ErrorChain** error, const char* commandLine, String* output, const char* workingDirectory);
    // A null path changes nothing; a longer one keeps its first 1559 characters.
    void setConfigFilePath(const char* path) override;
    // At most size - 1 characters, terminated; a size below 1 leaves the buffer alone. True.
    bool getConfigFilePath(char* buffer, int32_t size) override;
    // 1 with the path that the entry's UninstallString gives after -uninstall=", up to the next
    // double quote; 0 when there is none or it does not fit the buffer whole; 4096 (the size to
    // provide) for a null name or buffer.
    int32_t getActionLogPath(const char* name, char* buffer, int32_t size) override;
    // The firewall's exceptions (WiniFirewall.cpp, over FirewallOperations): 0 done, 1 the
    // firewall cannot be reached (its service is stopped; "WARNING: (Firewall App) %s" or
    // "(Firewall Port)" in the debug log), 2 any other error ("ERROR: (Firewall App) %s", or
    // none for a null argument). A rule the store holds enabled already is kept as it is and
    // counts as made; one that is gone already counts as removed.
    int32_t addFirewallApplication(const char* path, const char* name) override;
    int32_t removeFirewallApplication(const char* path) override;
    // Both protocols are two rules, named "<name> TCP" and "<name> UDP"; one protocol is one
    // rule of the name. 2 also without a protocol (no line), and when either failed.
    int32_t addFirewallPort(const FirewallPortDesc* port) override;
    // Closes the ports of the entry: the port, a TAB, the ";" list of protocols ("TCP", "UDP";
    // another token gets "WARNING: Malformed action log entry for firewall port: \"%s\""), a TAB
    // and the name, which is not used. An entry without both TABs or a name throws inside and
    // gives 2 ("Invalid firewall port action log entry: \"%s\""); so does one without a protocol,
    // without the line.
    int32_t undoFirewallPort(const char* entry) override;
    int32_t readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* buffer, int32_t size,
                            int32_t flags) override;
    int32_t readWinRegValueWildcard(const char* place, const char* keyPattern, const char* valueName, char* buffer,
                                    int32_t size, const char* preferredKey, char wildcard, int32_t flags) override;
    void getWinRegStrMatch(ErrorChain** error, String* out, const char* place, const char* keyPath,
                           const char* subkeyPattern, const char* valueName, const char* matchValueName,
                           const char* matchValuePattern) override;
    void getSystemDirectory(ErrorChain** error, const char* name, String* path) override;
    bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) override;
    String getCleanupLogPath() override;
    // Appends a file set for every FileSet element (found by its name with case, at any depth)
    // that has a Name, and a file for each of its "FN" children that has a text, the last child
    // first; each goes to the disk-space evaluator too. Outside an uninstallation each file's
    // size is looked up in the payload. A Dest, Alias, FileName or Condition of a file, or a
    // set's Condition, that does not fit its field is not cut (a cut path names another file):
    // "ERROR: File set entry too long: %s" and the file, or the set with its files, is left out.
    // A set's Name and Desc are cut to their fields. 0; -1 when memory ran out.
    int32_t readFileSets() override;
    // The installation run: the payload's files, the system-change sections, the action log
    // and the backup. Everything is recorded in the run's journal (InstallationJournal.h) before
    // it is changed, and the backup, the description and the log are placed where the
    // description wants them at the end, also after a failed run; only then is the journal removed
    // (the product's journal folder at the run's end, endProductRun). 0 when every step
    // succeeded, else -1 (also when the front end ignores errors); a failure sets InstallError,
    // unless the front end ignores errors.
    int32_t install(InstallerUI* ui) override;
    // Writes the payload entry of the alias into the existing directory under the entry's own
    // file name (its extension taken off with strip) and gives the path. With expand, an entry
    // shorter than 1 MiB is written with its variables expanded, whole. The file is the
    // caller's alone: whatever stood at the name (a link, someone else's file) is removed, never
    // written through; a program's name (.exe, .com, .bat, .cmd) gets mode 0755, any other file
    // keeps 0600. The mode argument is not used. Throws InstallerError: "ERROR: Alias and/or
    // destingation are not specified!", "ERROR: Could not decompress alias: %s (%s)", "ERROR:
    // Destination directory does NOT exist (%s)!", "ERROR: Could not create file (%s)!".
    void extractAlias(String& out, const char* alias, const char* directory, bool expand, bool strip, int32_t mode);
    // The removal of earlier installations (WiniPreviousInstallations.cpp). Sets the
    // legacy-removal flag first; nothing more while the ShouldUninstall control variable has no
    // name, is unknown or reads as 0 (atoi). Then, in turn: every LegacyApplication that has an
    // uninstall entry, without a backup, its entry deleted afterwards; the product's own earlier
    // version (its entry), with a backup, its entry kept; and, when the product was found only by
    // its log or there are more legacy logs than legacy entries, every entry of the list of
    // earlier installations: a manual one runs its RunFiles tag ("Manual uninstallation with
    // label: %s"), one whose log exists is removed through that log without a backup ("WARNING:
    // Uninstalling previous installation using fallback logic : %s (%s)"). The results or-ed; a
    // non-zero one sets UninstallError "1". Throws InstallerError: "ERROR: Could not obtain
    // Application name", and what uninstallApplication throws.
    int32_t uninstallLegacyApplications(InstallerUI* ui) override;
    // The variables of the uninstaller that the UninstallOverrides elements (Condition holding)
    // name: each Variable child (any case) whose Condition holds and whose AppList, when it has
    // one, lists the application (without case) gets the value of this installer's variable From
    // (absent: the same name). An unknown or predefined source is warned about and passed over.
    void applyUninstallOverrides(Installer& uninstaller, const char* applicationName);
    // The backup of an earlier installation (WiniBackup.cpp), run on its uninstaller: every file
    // and shortcut that the action log at logPath lists and that can be read saved into a new
    // backup at backupPath with the checksum of its contents ("Back up %s"); one that cannot be
    // read is reported ("FAILED to back up %s: File does not exist") and passed over. A file that
    // is itself a backup is copied aside into a temporary file instead (the set-aside copies).
    // The path of every DIR record goes to the text file at directoriesPath, one a line. Lines are
    // read whole; a last line without its line end is not used. The first file that cannot be
    // saved ends it ("FAILED to back up %s: %s", "Error in backup: stopping proccess"). True when
    // nothing failed.
    bool backupOldFiles(InstallerUI* ui, const char* backupPath, const char* directoriesPath, const char* logPath);
    // Every directory of the record's directories file made, with its parents, and its backup
    // restored: true when the restore reached its end with every file written.
    bool unpackBackup(InstallerUI* ui, const UninstallTempFiles& record);
    // The action lists of the description (WiniRunFiles.cpp): every element named by the tag, at
    // any depth and in document order, whose Condition holds, is a list; each of its children
    // whose Condition holds is one action named by its element name (without case): OpenDocument,
    // OpenURL, RunProgram, RunProgramEx, CopyFile, Registry, RemoveFile, RemoveDir, CreateFile,
    // ChangeOwner. A failing action never stops the list; its result goes to its ResultVariable
    // (the absolute value in decimal) and its line to the debug log. A text, working directory or
    // argument text that does not fit its room is not cut but passed over with an error. A
    // recursive RemoveDir of no folder, a root, a protected folder or one that holds one, or of a
    // text that still holds "[", is refused and deletes nothing. -1 for a null tag, 1 when a
    // CreateFile could not write its file, else 0.
    int32_t RunFiles(InstallerUI* ui, const char* tag) override;
    // A program run of an action and its line in the debug log.
    struct ProgramStart {
        const char* program = nullptr;
        const char* arguments = nullptr;
        const char* workingDirectory = nullptr;  // null: the installer's
        int32_t flags = 0;
    };
    // Runs the program (runProgram, with the extended parameters when given) and writes its line:
    // the short form "%s%s was %sstarted: (%d)" or the long form, which adds the error chain and
    // the program with its arguments and argument list; every value of a secret variable in those
    // is shown as "********" (the program gets the real text). The run's error.
    void logProgramStart(ErrorChain** error, const ProgramStart& start, RunProgramDesc* extended, InstallerUI* ui,
                         int32_t pollMilliseconds, const char* label, bool shortForm);
    // The extended parameters of the RunProgramEx element at the index, from its children whose
    // Condition holds: FileName (expanded strictly, normalised), Environment, Pipe, Argument and
    // SystemErrorHandling; a bad Environment, Pipe or SystemErrorHandling child is warned about
    // and left out. Errors (location "RunProgramEx"): -1 "Invalid input node index", -2 "Unable to
    // enumerate node children", -3 "Could not expand the FileName tag data (missing variables?)".
    void readRunProgramEx(ErrorChain** error, RunProgramDesc* desc, String* fileName, int32_t element);
    // The uninstallation (WiniUninstall.cpp): replays the open action log. In order: the
    // preparation; the backup restored; the records after the variables block (from the top of
    // the log without one) in two passes, the MODIFYFILE records undone in the first and every
    // other kind in the second, in log order (the DIR and REGKEY records collected); the
    // registry keys deleted, last first; the UninstallWildcards rules; the directories removed,
    // last first; the environment broadcast when an ENV record was replayed. A FILE CREATE is
    // deleted; a FILE OVER only when the restore did not reach its path (a file the backup gave
    // back, or left as the user changed it, stays). Every record is tried; a last line without its
    // line end (a cut log) is not acted on and fails the run. 0, or -1 with UninstallError "1"
    // when anything failed, a wildcard rule was refused or a record reached an operation this
    // build lacks.
    int32_t uninstall(InstallerUI* ui, const char* backupPath) override;
    // Once per installer: the backup's path is the argument, else the open log's second line
    // (its trailing white space cut); one longer than 1559 characters, or a line the log ends
    // in without its line end, is not used and no backup is restored. Then, once, the
    // PreUninstall actions (RunFiles). 0.
    int32_t prepareUninstall(InstallerUI* ui, const char* backupPath) override;
    // Throws InstallerError: "ERROR: Uninstallation action file is NOT opened!", "ERROR: Unable
    // to obtain installation file from action log" (also for an empty first line or one longer than
    // 1559 characters), "ERROR: Unable to read installation file %s (error: %s)!", "ERROR:
    // Installation file too big to be processed (size: %lld)!", "ERROR: Error parsing
    // installation file: %s", "ERROR: Unable to get product description", "ERROR: Unable to get
    // file sets", "ERROR: Unable to initialize default values".
    void initUninstall(InstallerUI* ui, PFileConsole* debugLog) override;
    // "Reverting uninstallation": 0 when no earlier installation was found or none was backed up
    // and removed; otherwise each removed one unpacked in list order (1 when any of them was
    // restored) and every set-aside copy copied back over its file.
    int32_t revertUninstall(InstallerUI* ui) override;

    // The Registry element at the index (WiniRegistry.cpp), as a RunFiles action runs it: each
    // child AddValue, AddKey, RemoveValue or RemoveKey in document order. What an action makes
    // is recorded (REGKEY, REGVAL) before it is made, in the open action log, or, when none is
    // open, at the end of the placed log (GetInstallLogFile), which is opened for the run and
    // closed again. A failed action never stops the others. Nothing for an index that is no
    // Registry element.
    void runRegistryAction(InstallerUI* ui, int32_t index);

    // The variables block of the action log (WiniActionLog.cpp). The variables that go to it
    // are those of the list, in list order, that isVariableIncluded lets into the log; one whose
    // name or value holds CR, LF or TAB is left out ("ERROR: Variable %s holds a line break or a
    // TAB; it is left out of the action log" in the debug log), and the count says how many
    // lines follow it. An empty value is written as "VAR", TAB, name, TAB.
    //
    // Writes "NUMVARS", TAB, the count, then one "VAR" record per variable through the log: 0,
    // or -1 (in the debug log) when a record could not be written.
    int32_t writeActionLogVariables(ActionLogWriter& log);
    // Replaces the variables block of the action log at GetInstallLogFile with the variables'
    // present values. Every byte before and after the block stays as it was; the new log takes
    // the old one's place whole (a host::FileReplacement), so a failure leaves the old log and
    // nothing beside it. Throws InstallerError: "ERROR: Obtaining install actionlog filename",
    // "ERROR: Opening action file (%s)", "ERROR: No variables in action file", "ERROR: Creating
    // temp file for new log (%s)", "ERROR: Reading action file (%s)", "ERROR: Writing the new
    // action file (%s): %s" (the host's text), "ERROR: Writing the variables block: %s" (no
    // memory).
    void rewriteActionLogVariables() override;
    // Sets every variable of the file's variables block (read from its start): a line "VAR",
    // white space, name, white space, value, with trailing white space cut (so an empty value
    // and trailing blanks are lost, and blanks before the value too). A line that is not of
    // that form, holds a TAB in its value, has a name of 1024 characters or more or a value of
    // 1560 or more, or is the log's cut last line, is logged ("ERROR: Format error in variable
    // format in log file (Read buff: %s)") and counted, the variable keeping its value; so is a
    // line that ends a block shorter than announced. 1 when one was counted, else 0. Throws
    // InstallerError for a null file, one that cannot be positioned, one without a count line,
    // with only a malformed one, or that ends before the announced number of lines.
    int32_t readVariablesFromLog(std::FILE* file);
    // readVariablesFromLog on the action log an uninstallation opened: 0, or -1 with the error's
    // text in the debug log.
    int32_t loadActionLogVariables() override;
    // Refuses (-1, "The action log %s is cut off inside its variables block ...") a log that
    // ends inside its variables block (VariablesBlock::cut); one that cannot be read is left to
    // the replay, which reports it.
    void checkActionLog(ErrorChain** error, const char* path) override;
    // readVariablesFromLog on the action log at the path, or without one on the installed
    // product's (its full name's uninstall entry); the file is closed also when the reader
    // throws. Throws InstallerError, also "ERROR: Obtaining app name", "ERROR: Obtaining
    // actionlog filename (%s)" and "ERROR: Opening action file (%s)".
    void loadPreviousInstallationVariables(const char* actionLogPath) override;

    // The system-change sections of an installation, each recording its changes in the log.
    //
    // Every Environment element (at any depth) whose Condition holds: each Replace, Append,
    // Insert or Remove child (without case) with a VarName, a text and a Condition that holds
    // (absent: holds) is one setEnvironmentVariable with the text expanded and its doubled
    // separators collapsed, IsPath and Expandable as conditions. Its record is armed when its Log
    // has "Uninstall" (absent or empty: it has) and it is no Remove; with "Cleanup" the name goes
    // to the cleanup log. A value whose expansion is longer than 1559 bytes fails with "FAILED to
    // set ". A failure gets "ERROR: Updating ENV: %s=\"%s\"" in the debug log and the rest go on. A
    // closing flush after each element. 1 when a change failed; else, when anything changed, the
    // broadcast (1 when it failed), else 0.
    int32_t updateEnvironment(ActionLogWriter& log, InstallerUI* ui);
    // Every IniFiles element (at any depth) whose Condition holds: each Add child (without case)
    // with a FileName, a Section, a Key, a text and a Condition that holds is one setIniValue,
    // always with its record armed and a position key (an empty one without BeforeKey); the file
    // and the value are expanded into 1559 bytes and their doubled separators collapsed, the
    // section, the key and the position key into 511; IsPath and IgnoreErrors count by presence.
    // A text that does not fit fails with "FAILED to set ". A failure gets "ERROR: Updating INI:
    // \"%s\"" (the file) in the debug log; without IgnoreErrors it ends the element's children
    // and counts, with it the failed key's record stays. A closing flush after each element. 1
    // when a failure counted, else 0.
    int32_t updateIniFiles(ActionLogWriter& log, InstallerUI* ui);
    // The text-file modifications (WiniModifyFiles.cpp): every "File" child (any case) with a
    // Path, the Command "AddAfter" (any case) and a text (the modification source) of every
    // ModifyFiles element whose Condition holds (absent: holds; a malformed one does not), in
    // document order. Both paths are expanded and
    // their doubled separators collapsed; one longer than 511 bytes fails. Each modification's
    // record "MODIFYFILE", TAB, "ADDAFTER", TAB, target, TAB, source is written before
    // modifyFile changes the target; when that fails it is taken back, "ERROR: Modifying files:
    // \"%s\"" goes to the debug log, and the record "MODIFYFILE", TAB takes its place. The log
    // is flushed after each element. 0, or 1 when a modification failed.
    int32_t modifyFiles(ActionLogWriter& log, InstallerUI* ui);
    // The shortcuts (WiniShortcuts.cpp): every "Add" child (any case) of every Shortcuts element
    // whose Condition holds, in document order, with its Condition, a Type of "File", "URL",
    // "Uninstall" or "Symlink" (with case; any other: ignored), a Dest, a text (the link's file
    // name) and a Target (not needed for Uninstall). Every text is expanded into 1560 bytes;
    // StartPath, IconPath and Target (not for URL) are normalised; a text or link path that does
    // not fit fails its child, never cut. ElevateUser in Details gives the run-as flag. The Dest
    // folder is made with its DIR record first (the levels missing); a folder that cannot be made
    // ends the element. A failed shortcut gets "ERROR: Creating shortcut: ..." in the debug log.
    // A closing flush after each element. True when any shortcut failed.
    bool createShortcuts(ActionLogWriter& log, InstallerUI* ui);
    // The folder of a shortcut made, with its DIR record (the levels that are missing) written
    // first and taken back when none was made. False, logged, when it could not be made.
    bool makeShortcutFolder(ActionLogWriter& log, const char* folder);
    // The rules of the first Firewall element (WiniFirewall.cpp), in document order: each
    // "Port" and "Application" child (with case) with a text (its name) whose Condition holds
    // (absent: holds; a malformed one does not). An Application needs a Target (expanded, normalised; longer than 1559
    // characters it fails); a Port needs a Port from 1 to 65535 (else it fails before the
    // firewall is asked; one that is no number is 0) and a Protocol list of "TCP" and "UDP"
    // (absent: both).
    // The record "FIREWALL", TAB, "APP", TAB, path, or "FIREWALL", TAB, "PORT", TAB, port, TAB,
    // protocols ("TCP", "UDP" or "TCP;UDP"), TAB, name, is written before the rule is made, and
    // names only what the store does not hold enabled already; a rule that fails is taken out
    // of it again (a port's protocol that opened before the other failed stays). The front end
    // gets "Firewall: Added exception for application: %s", "Firewall: Added port %ld" or
    // "FAILED to add" in place of "Added", and "Firewall: Service is NOT switched on and no
    // exceptions can be added!" when the firewall cannot be reached; the texts of rules not made
    // also go to the message list. A failed rule writes "ERROR: Adding firewall app: %s
    // (%s)" or "ERROR: Adding firewall port: %ld (%s)" to the debug log. 0, or -1 when a rule
    // failed (not when the firewall cannot be reached).
    int32_t updateFirewall(ActionLogWriter& log, InstallerUI* ui);
    // Undoes a FIREWALL record from its text after the kind word: a kind beginning with "APP"
    // removes the program (the rest after the TABs), one beginning with "PORT" closes the ports
    // (undoFirewallPort of the rest). The front end gets "Removed application from firewall: %s"
    // or "Removed port from firewall: %s" (the rest), "FAILED to remove" in place of "Removed",
    // or "Firewall: Service is NOT switched on and no exceptions can be removed!". False for a
    // null entry, another kind (no text) and an error; true also when the firewall cannot be
    // reached.
    bool removeFirewallExceptions(const char* entry, InstallerUI* ui);
    // The shared cleanup log of the maker's installations (WiniCleanupLog.cpp, CleanupLog.h),
    // read and written back under the machine's lock of the log, which every installer of the
    // machine takes for it.
    //
    // Unless the global setting UpdateCleanupLog is set and does not hold: lists the log's own
    // folder as a directory, then the items of the Add children of every
    // OstraGroupInstallation/Installation/Cleanup element (each with a Condition that holds,
    // absent: holds): "File" and "Dir" (without case) expanded and normalised as paths,
    // "EnvironmentVar" expanded; merges the existing log; takes out the items of the Remove
    // children, which may be another product's; writes the log. An existing log that cannot be
    // read whole is left as it is and nothing is written: "ERROR: Could not read existing
    // installation cleanup log (%s)". A failed write: "ERROR: Unable to write cleanup log (%s)".
    // Errors go to the debug log and the message list, warnings ("WARNING: Unknown Cleanup add
    // tag: %s") to the debug log. An item whose expansion is longer than 1559 bytes is not cut
    // but left out with its error. 0.
    int32_t updateCleanupLog();
    // The "CleanupDetails" dialog: under the headings "Files:", "Directories:", "Environment
    // variables:" and "Unknown items (manual cleanup required):", each shown just before its first
    // item and followed by an empty line, the items that are there now (a file or a directory on
    // the disk, a variable in the machine's environment, an unknown item always), flushed at every
    // 32nd item of a list. "ERROR: Could not read cleanup log" when the log cannot be read.
    // Nothing without a front end.
    void showCleanupLog(InstallerUI* ui) override;
    // The "InstallationCleanup" dialog: reads the log into the installer's cleanup log; deletes the
    // log file at once when it holds no unknown item; then deletes every file ("Delete ",
    // "Missing ", "FAILED to delete "), removes every directory, the last first ("Removed
    // directory " and "Missing directory " to the debug log, "FAILED to remove "), and removes
    // every variable from the machine's environment, recording nothing; shows the progress as a
    // whole percentage of the items, rounded up. What could not be removed and the unknown items
    // ("Unknown action ") are written back as the log, which then lists exactly what is left.
    // Failures go to the message list too. 0, also when the log cannot be read (nothing is done).
    int32_t processCleanupLog(InstallerUI* ui) override;

    // One run of the product at a time (its machine lock, "product-" and the product's key, waited
    // for 5 s), and first the undo of what an interrupted run left in the product's journal
    // folder: the journal's action log replayed ("An earlier installation of %s was interrupted;
    // its changes are being undone." to the front end and the debug log), the earlier version that
    // it removed put back, then the folder removed; an undo that fails ends the run and keeps the
    // folder, as does a folder that is not the installer's private one. An uninstallation that
    // follows the journal's own log (the placed copy or the journal's) is that undo itself: the
    // folder goes when it succeeds, and after the journal's own log the earlier version comes
    // back. An installation makes the product's journal folder for its run; endProductRun removes
    // it, unless the run could not place its action log.
    void beginProductRun(ErrorChain** error, InstallerUI* ui, const char* uninstallationLog) override;
    bool interruptedRunWasTheRun() const override { return interruptedRunWasTheRun_; }
    void endProductRun(bool succeeded) override;
    static std::string productLockName(const char* fullName);

    // The directory of the installation journal: the run's while it runs, and the one a run
    // kept because its log and backup could not be placed; empty otherwise.
    const std::string& journalDirectory() const { return journal_.directory(); }

#ifdef OSTRA_TEST_HOOKS
    // For tests: the size that a file's limit of 2 GiB is checked against, given the real one,
    // so both sides of the limit can be tried without files of gigabytes. Null: the real size.
    using FileSizeSeam = int64_t (*)(int64_t size);
    static void setFileSizeSeam(FileSizeSeam seam);
    // For tests: what a program run does in place of its pause between two looks at an
    // asynchronous run (null: it sleeps), the longest command line it starts (0: 2^31 - 2
    // characters) and how long a "-stop" run may take (0: kStopRequestMilliseconds).
    struct RunProgramSeams {
        void (*pause)(uint32_t milliseconds) = nullptr;
        int64_t longestCommandLine = 0;
        uint32_t stopRequestMilliseconds = 0;
    };
    static void setRunProgramSeams(const RunProgramSeams& seams);
    // For tests: how long runExternalUninstaller waits for the uninstaller's start and end
    // events (0: 60 s and 300 s).
    static void setUninstallerWaitSeams(uint32_t startMilliseconds, uint32_t endMilliseconds);
#endif

protected:
    // Removes the application with the uninstaller, a back end of its own that shares this one's
    // debug log, message list, document cache and graphical flag, from a temporary copy of its
    // action log (the product's uninstall entry names the log when no path is given), which is
    // deleted on every way out. With backup and this installer's backup option its files are
    // backed up first (backupOldFiles), and one whose backup fails is not uninstalled at all
    // ("ERROR: Not uninstalling \"%s\": its files could not be backed up", -1). The
    // uninstallation's result (0 on success), -1 for a null name. Throws InstallerError when the
    // log, a temporary file or the uninstaller cannot be had.
    virtual int32_t uninstallApplication(Installer& uninstaller, InstallerUI* ui, const char* applicationName,
                                         const char* actionLogPath, bool backup);
    // The steps of uninstallApplication: the path of the application's action log (the given
    // one, else its uninstall entry's), and the backup of its files into this run's journal or
    // temporary files, kept for the revert; false, reported, when the backup failed.
    void removedActionLogPath(const char* applicationName, const char* actionLogPath, char (&logPath)[kPathSize]);
    bool backUpBeforeRemoval(Wini& other, InstallerUI* ui, const char* applicationName, const char* logPath,
                             const char* logCopy);

    // The registry's undo of a REGVAL record's value (an empty name: the key's default value)
    // and of a REGKEY record's key with its levels, as the uninstallation replays them; their
    // results are not used. A key path longer than 511 characters is never acted on: a debug
    // line names the record.
    virtual void deleteWinRegValue(const char* place, const char* keyPath, const char* valueName);
    virtual void deleteWinRegKey(const RegistryItem& item);

    // The installation's action log; closed with the back end.
    ActionLogWriter actionLog_;
    // Made by the first asynchronous program run; owned.
    TUtils::ThreadManager* threadManager_ = nullptr;

private:
    friend class FilePhase;
    friend class RunFilesAction;
    friend class UninstallReplay;
    friend struct SystemChange;

    // One FN element of the set into the file list: -1 when memory ran out, else 0 (also for a
    // file left out).
    int32_t readFileEntry(int32_t tag, int32_t setIndex, bool uninstallation);
    int32_t reportNoMemoryForFileSets();
    // Makes room in files_ for every file the description lists, at once.
    void reserveFileRecords();
    // The run's steps (WiniInstall.cpp): the journal with its log, description copy and backup;
    // the system-change sections (their failed steps' bits); the backup, the description and the
    // log placed.
    bool beginJournal(BackupFile& backup);
    // Whether every place the run writes its files, uninstaller, action log, backup and
    // description's copy to is a path of the machine; the first that is not is reported with
    // why, naming the variable it comes from when it begins with one.
    bool targetsAreAbsolute();
    void refuseRelativeTarget(const char* text, const char* what, const std::string& why);
    // Whether the engine path names a place of the machine (host::resolvePath's rule, without
    // touching the disk); why is the refusal's path and reason when it does not.
    static bool isAbsoluteTarget(const char* path, std::string* why = nullptr);
    // The file phase (WiniInstallFiles.cpp): true when a file failed.
    bool installFiles(BackupFile& backup, InstallerUI* ui);
    // The steps after the files; the failed ones' bits, with what failed inside each in reasons
    // (by its place in the steps' list).
    int32_t runLaterSteps(InstallerUI* ui, std::vector<std::string>& reasons);
    // The ERROR lines of the debug log are gathered here while a step runs.
    std::string* stepErrors_ = nullptr;
    bool placeJournal();
    bool placeJournalCopy(const char* element, int32_t (Installer::*pathOf)(char*, int32_t), const char* name,
                          const char* what, char (&path)[kPathSize]);
    // Parts of the sections: one modification with its record; one firewall rule with its
    // record (true unless it failed with an error), the ports of a rule opened and recorded
    // (addFirewallPort's result), a rule's text to the front end and the message list, and the
    // FIREWALL record written (false, with the reason in the debug log, when it could not be)
    // and taken back.
    bool modifyOneFile(ActionLogWriter& log, InstallerUI* ui, const char* pathExpression,
                       const char* sourceExpression);
    bool addApplicationRule(ActionLogWriter& log, InstallerUI* ui, int32_t tag, const char* name);
    bool addPortRule(ActionLogWriter& log, InstallerUI* ui, int32_t tag, const char* name);
    int32_t openPorts(ActionLogWriter& log, const FirewallPortDesc& desc);
    void showFirewallRule(InstallerUI* ui, int32_t result, const std::string& text);
    // Why the last firewall change failed, for its FAILED line; empty while none failed.
    std::string firewallReason_;
    // The reason of the last system change that failed, as its FAILED line ended.
    std::string lastChangeFailure_;
    bool recordFirewallRule(ActionLogWriter& log, std::initializer_list<const char*> fields, int64_t* start);
    void takeBackFirewallRule(ActionLogWriter& log, int64_t start);
    // The cleanup log's steps: an error to the debug log and the message list; the machine's
    // lock of the log taken, or false with its error; the items of the section's children of
    // that name added to the installer's cleanup log or taken out of it; a failure of the
    // clean-up to the message list and, when shown, to the front end.
    void cleanupLogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool lockCleanupLog(host::MachineLock& lock);
    void applyCleanupItems(int32_t section, const char* childName, bool adding);
    void showCleanupFailure(InstallerUI* ui, const std::string& text, bool shown);
    // An error chain as one line of a log or a message: the system's texts end with a line
    // break of their own.
    static std::string chainLine(const ErrorChain* error);
    // Why a change failed, as its FAILED line ends: the chain's messages without their places,
    // newest first, joined by ": ".
    static std::string reasonOf(const ErrorChain* error);
    // A debug line, when there is a debug log.
    void debugLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The Registry actions' parts: one child; the records of a change (REGKEY when levels is at
    // least 1, REGVAL when value is set, start receiving the first line's offset: false, with
    // the reason in the debug log and nothing left, when they could not be written); a change's
    // records taken back; AddValue and AddKey, true for an error result.
    void runRegistryChild(InstallerUI* ui, int32_t tag);
    bool recordRegistryChange(int32_t levels, const char* place, const char* path, const char* valueName, bool value,
                              int64_t& start);
    void takeBackRegistryChange(int64_t start);
    bool addRegistryValue(const char* place, const char* path, const char* value, const char* type, const char* text,
                          bool expand, bool logged);
    bool addRegistryKey(const char* place, const char* path, bool logged);

    InstallationJournal journal_;
    // The product's run (WiniInterruptedRun.cpp): its lock; whether journal_ was made as the
    // product's journal folder, and that folder; the folder kept at the end (the log not placed);
    // the folder of an interrupted run that this uninstallation undoes, and whether the earlier
    // version comes back after it.
    std::unique_ptr<host::MachineLock> productLock_;
    bool productJournal_ = false;
    std::string productFolder_;
    bool keepJournal_ = false;
    std::string adoptedJournal_;
    bool restoreAfterUninstall_ = false;
    bool interruptedRunWasTheRun_ = false;
    void undoInterruptedRun(ErrorChain** error, InstallerUI* ui, const char* fullName, const InstallationJournal& found,
                            bool replay);
    void restorePreviousVersion(ErrorChain** error, InstallerUI* ui, const InstallationJournal& found);
    static bool writePreviousRecord(const InstallationJournal& journal, const std::string& name, const std::string& log,
                                    const std::string& backup, const std::string& description);
    bool previousVersionPaths(std::string& backupPath, std::string& directoriesPath) const;
    bool setAsidePreviousVersion(const char* applicationName, const char* logPath, const char* logCopy);
    // The record of the system change in progress, armed by its section for one call.
    ArmedRecord armedRecord_;
    // The uninstallation's backup path was given or read but could not be used: the files
    // the backup holds are not restored, which fails the run.
    bool uninstallBackupRefused_ = false;
    // Parts of the uninstallation (WiniUninstall.cpp): the backup restored (its result, and the
    // paths it reached into reached), and the UninstallWildcards rules applied (true when one
    // was refused).
    int32_t restoreUninstallBackup(InstallerUI* ui, GrowableArray<String>& reached, bool& failed);
    bool applyUninstallWildcards(InstallerUI* ui);
    // The indexes of the variables that go to the action log, the others logged as left out;
    // false when the list cannot grow.
    bool collectLoggedVariables(GrowableArray<int32_t>& indexes);
    // The variables block of the action log appended to the text: its count record and a record
    // for each variable that goes to the log. An error (out of memory, a record refused) leaves
    // the text unfinished.
    void appendVariablesBlock(ErrorChain** error, const char* location, std::string& text);

    // A backup file that an earlier installation installed, copied aside into a temporary file
    // and listed among the set-aside copies; false, with nothing left, when it could not be.
    bool setAside(const char* path);

    char configFile_[kConfigFileSize] = {};
    int32_t debugLevelSetting_;
    int32_t guiSetting_;
    int32_t ignoreErrorsSetting_;
    // The asynchronous road of runProgram, with a time limit in milliseconds (0: none) after
    // which the program is ended and the result is its time-out.
    void runAsynchronously(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                           const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds,
                           RunProgramDesc* extended, uint32_t timeLimit);
};

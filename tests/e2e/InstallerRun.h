// The packed installer as a user runs it: the executable of the build, packed at run time with
// the test packer (the payload behind its image, an MD5 trailer), started as a process of its
// own with a throwaway machine root and temporary directory, its exit code and both output
// streams kept.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "host/PathMapping.h"
#include "host/Process.h"

namespace e2e {

// A description whose dialogs are the given ones, after the product, the control variables and
// the defaults (INSTALL_DIR, USER_NAME, then the Value elements of values); more holds further
// elements of the root.
std::string description(const std::string& dialogs, const std::string& more = std::string(),
                        const std::string& values = std::string());

// The InstallerControlVariables element that every description of these tests has.
const char* controlVariables();

// A program of the machine, C:\App\<name> (a copy of sleep), that runs for as long as the test
// needs it: what a RunningApps page waits for.
class RunningProgram {
public:
    RunningProgram(const std::string& machineRoot, const std::string& name);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool started() const { return started_; }

private:
    host::Process process_;
    bool started_ = false;
};

// Every directory and file of the machine's drive (its relative path with slashes), a file with
// its contents and a directory as "<dir>"; left out are the folder of the maker's shared cleanup
// log, which every installation updates and which outlives each product by design, and the files
// of the names given, wherever they are.
std::map<std::string, std::string> driveSnapshot(const std::string& machineRoot,
                                                 const std::vector<std::string>& leftOutNames = {});

// Sends the signal ("-INT") to the process with kill(1); true when kill succeeded.
bool sendSignal(uint32_t process, const char* signal);

struct Outcome {
    // The exit code as the program gave it (-2 for 254), or 128 + n for a program ended by signal n.
    int32_t code = 0;
    bool signalled = false;
    std::string out;
    std::string err;
};

class InstallerRun {
public:
    InstallerRun();
    ~InstallerRun();
    InstallerRun(const InstallerRun&) = delete;
    InstallerRun& operator=(const InstallerRun&) = delete;

    // The executable as built, never packed.
    static std::string builtExecutable();

    // Packs the description behind the executable; extra holds more keys of the packer's JSON
    // (", \"damage\": [...]"), whose files are named by absolute paths. The packed copy (for a
    // description that packs a file, one for every test process of the build that packs the
    // same, SharedFiles.h) is then what run starts; false, with the packer's message reported,
    // when packing failed.
    bool pack(const std::string& installXml, const std::string& extra = std::string());
    // An installer file packed beside install.xml by the next pack (a licence, a read-me), and
    // one of any bytes (a picture).
    void addInstallerFile(const std::string& alias, const std::string& text);
    void addInstallerBytes(const std::string& alias, const std::string& bytes);
    // The same payload in the separate-file form, for -bin, behind `offset` zero bytes.
    std::string packSeparate(const std::string& installXml, int32_t offset);

    // Starts the packed copy (or the built executable when nothing was packed), with the words
    // before it (a wrapper such as setpriv) and the arguments after it, and waits for its end.
    Outcome run(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper = {});
    // The same in two steps, for a test that acts on the running program.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
               host::Process& process);
    // Another program (the machine tool) started as the runs are: the same environment, working
    // directory, input and output files, which finish reads.
    bool startProgram(const std::vector<std::string>& words, host::Process& process);
    Outcome finish(host::Process& process);

    // The environment every run gets: the host's, less the display and the installer's own
    // settings, with the machine root, the temporary directory and colours off; a terminal
    // row starts its program with it too.
    std::vector<std::string> environment() const;
    // An entry ("NAME=value") that the next runs' environment gets after its own (a display).
    void addEnvironment(const std::string& entry) { extraEnvironment_.push_back(entry); }
    // A file of this system that the next runs read as their standard input (none: it is closed).
    void useInput(const std::string& path) { input_ = host::acceptHostFile(path); }

    // Runs on another machine root than its own (one the test shares, for named events), given
    // to the program as written: a relative one is the working directory's (directory()).
    void useMachineRoot(const std::string& path) { machineRoot_ = path; }

    // The words that make a run an administrator's: none as root, unshare --map-root-user for
    // an ordinary user where user namespaces allow it; false, with the reason, elsewhere.
    static bool administratorWrapper(std::vector<std::string>& wrapper, std::string& reason);

    const std::string& directory() const { return workspace_.path(); }
    const std::string& executable() const { return executable_; }
    std::string machineRoot() const { return machineRoot_; }
    std::string temporaryDirectory() const { return workspace_.path() + "/tmp"; }
    // The debug log at level 1 of the last run that made one (each run's takes a name of its
    // own: the newest), and its path.
    std::string debugLog() const;
    std::string debugLogPath() const;
    // Every debug log in the temporary directory, whatever its level named it, one after another.
    std::string debugLogs() const;
    // Wait until the newest debug log at level 1, or the standard output, of the running program
    // holds the text (it has reached that point); false when the program ended first or after a minute.
    bool waitForDebugLog(const std::string& text, host::Process& running) const;
    bool waitForOutput(const std::string& text, host::Process& running) const;

private:
    ostra_test::PackerWorkspace workspace_;
    std::string executable_;
    std::string machineRoot_;
    std::string input_;
    std::string installerFiles_;
    std::vector<std::string> extraEnvironment_;
};

}  // namespace e2e

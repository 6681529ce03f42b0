#include "launcher/UninstallerHandOver.h"

#include <cstring>
#include <utility>

#include "host/File.h"
#include "host/Sync.h"
#include "host/TemporaryFiles.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/UninstallerEvents.h"
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/console/PFileConsole.h"
#include "support/containers/Ownership.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/tutils/files/TempFiles.h"
#include "support/tutils/process/ModulePath.h"

namespace {


// One word of the child's command line: the option with its value, and whether the logged
// line quotes the value.
struct ChildWord {
    std::string text;
    std::string value;
    bool quoted;
};

std::vector<ChildWord> childWords(const char* executableCopy, const char* logCopy,
                                  const CommandLineArguments& options) {
    std::vector<ChildWord> words;
    words.push_back({"", executableCopy, true});
    words.push_back({"-uninstall=", logCopy, true});
    words.push_back({"-uninstallApp=", options.uninstallApp, true});
    words.push_back({"-child", "", false});
    if (options.gui == 0) words.push_back({"-gui=0", "", false});
    words.push_back({"-quiet=", std::to_string(options.quiet), false});
    if (options.autoMode != 0) words.push_back({"-auto", "", false});
    if (options.debug != 0) words.push_back({"-debug=", std::to_string(options.debug), false});
    return words;
}

host::CriticalSection& starterLock() {
    static host::CriticalSection lock;
    return lock;
}

ChildUninstallerStarter& installedStarter() {
    static ChildUninstallerStarter starter;
    return starter;
}

host::Result startChild(const std::vector<std::string>& arguments, const host::ProcessOptions& options) {
    ChildUninstallerStarter starter;
    {
        ScopedCriticalSection guard(&starterLock());
        starter = installedStarter();
    }
    if (starter) return starter(arguments, options);
    // The parent neither waits for the child nor collects its end, even when the child ends
    // first: the one that adopts the child once the parent has ended (the machine tool's run, as
    // the shell waits on Windows) collects it with its code.
    host::Process child;
    const host::Result started = host::startProcess(arguments, options, child);
    child.release();
    return started;
}

// The directory part of a path, without its last separator; empty when it has none.
std::string directoryOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string nameOf(const std::string& path) {
    size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? path : path.substr(at + 1);
}

bool hasCopyPrefix(const std::string& name) {
    return name.compare(0, std::strlen(kUninstallerCopyPrefix), kUninstallerCopyPrefix) == 0;
}

// What the parent made so far, removed again when it fails.
struct ParentCopies {
    std::string directory;
    std::string logCopy;
    std::string executableCopy;

    void remove() {
        if (!executableCopy.empty()) host::deleteFile(executableCopy);
        if (!logCopy.empty()) host::deleteFile(logCopy);
        if (!directory.empty()) host::removeDirectory(directory);
    }
};

// A new file for a copy in the private directory, with the copy's contents; false when either
// fails, the file's name (perhaps empty) left in copy for the message.
bool copyInto(Installer& installer, const std::string& directory, char separator, const char* source,
              const char* suffix, std::string& copy) {
    copy.clear();
    if (directory.empty()) return false;
    ScopedErrorChain made;
    String name;
    std::string prefix = directory + separator + kUninstallerCopyPrefix;
    createTempFile(made.out(), name, prefix.c_str(), suffix);
    if (made || name.c_str() == nullptr) return false;
    copy = name.c_str();
    return installer.copyFile(source, copy.c_str());
}

void failParent(ParentCopies& copies) {
    copies.remove();
    signalUninstallerEnd();
}

}  // namespace

std::vector<std::string> childUninstallerArguments(const char* executableCopy, const char* logCopy,
                                                   const CommandLineArguments& options) {
    std::vector<std::string> arguments;
    for (ChildWord& word : childWords(executableCopy, logCopy, options)) arguments.push_back(word.text + word.value);
    return arguments;
}

std::string childUninstallerCommandLine(const char* executableCopy, const char* logCopy,
                                        const CommandLineArguments& options) {
    std::string line;
    for (const ChildWord& word : childWords(executableCopy, logCopy, options)) {
        if (!line.empty()) line += ' ';
        line += word.text;
        line += word.quoted ? "\"" + word.value + "\"" : word.value;
    }
    return line;
}

ChildUninstallerStarter setChildUninstallerStarter(ChildUninstallerStarter starter) {
    ScopedCriticalSection guard(&starterLock());
    return std::exchange(installedStarter(), std::move(starter));
}

void handOverToChildUninstaller(ErrorChain** error, const CommandLineArguments& options, PFileConsole& console,
                                Installer& installer, InstallerUI& frontEnd, bool& childStarted) {
    ErrorChain::release(error);
    childStarted = false;
    // The log says what the child deletes and runs as administrator: one that someone else could
    // have written is not handed on, and nothing is copied or changed.
    if (host::Result trusted = host::checkOwnFile(options.log); !trusted.ok()) {
        signalUninstallerEnd();
        makeHostError(error, kUninstallationLocation, trusted);
        return pushError(error, kUninstallationLocation, -2, "The uninstallation refuses %s, which it cannot trust; nothing was changed.",
                         options.log);
    }
    ParentCopies copies;
    std::string temporary = getTempDirectory();
    // Copies that run as administrator must not lie where another user can name or replace
    // them: a directory of their own, for the owner only. Its failure leaves no name for the
    // log's copy, which is reported as that copy's failure.
    host::createPrivateDirectory(temporary + kUninstallerCopyPrefix, copies.directory);
    char separator = temporary.back();
    if (!copyInto(installer, copies.directory, separator, options.log, ".log", copies.logCopy)) {
        failParent(copies);
        return makeError(error, kUninstallationLocation, -2, "Unable to copy uninstaller log file (%s -> %s).",
                         options.log, copies.logCopy.c_str());
    }
    char program[Installer::kPathSize] = "";
    if (!getModuleFileName(program, Installer::kPathSize, 0)) {
        failParent(copies);
        return makeError(error, kUninstallationLocation, -3, "Unable to obtain module file name!");
    }
    if (!copyInto(installer, copies.directory, separator, program, ".dll", copies.executableCopy) ||
        !host::makeOwnerExecutable(copies.executableCopy).ok()) {
        failParent(copies);
        return makeError(error, kUninstallationLocation, -4, "Unable to copy installer executable (%s -> %s).", program,
                         copies.executableCopy.c_str());
    }
    std::vector<std::string> arguments =
        childUninstallerArguments(copies.executableCopy.c_str(), copies.logCopy.c_str(), options);
    console.Printf("Calling uninstaller process. Command line: %s",
                   childUninstallerCommandLine(copies.executableCopy.c_str(), copies.logCopy.c_str(), options).c_str());
    console.Close(nullptr);
    host::ProcessOptions start;
    start.workingDirectory = temporary;
    host::Result started = startChild(arguments, start);
    if (!started.ok()) {
        failParent(copies);
        return makeError(error, kUninstallationLocation, -5, "Unable to create uninstall process! (%s)",
                         started.code != 0 ? HostErrorText(started).c_str() : "<unknown>");
    }
    childStarted = true;
    frontEnd.setExitCode(0);
    makeError(error, nullptr, 1, "All fine");
}

bool removeChildUninstallerCopies(const char* logCopy) {
    char program[Installer::kPathSize] = "";
    if (logCopy == nullptr || !getModuleFileName(program, Installer::kPathSize, 0)) return false;
    std::string log = logCopy;
    std::string executable = program;
    std::string directory = directoryOf(log);
    if (directory.empty() || directory != directoryOf(executable) || !hasCopyPrefix(nameOf(directory)) ||
        !host::isPrivateDirectory(directory)) {
        return false;
    }
    host::deleteFile(log);
    host::deleteFile(executable);
    host::removeDirectory(directory);
    return true;
}

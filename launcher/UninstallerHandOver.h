// The parent uninstaller's hand-over: the registered uninstall command runs the installed
// executable, which copies the action log and itself into a private temporary directory,
// starts the copy as the child uninstaller and ends without waiting; the child, at its end,
// removes those copies again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/Process.h"
#include "host/Result.h"

struct ErrorChain;
class CommandLineArguments;
class Installer;
class InstallerUI;
class PFileConsole;

// The prefix of the private directory and of both copies in it.
constexpr char kUninstallerCopyPrefix[] = "tarnuninst_";
// Where the uninstallation's errors say they come from, its hand-over's included.
constexpr char kUninstallationLocation[] = "uninstallationMain";

// The child's command line as an argument vector: the executable's copy, -uninstall= the action
// log's copy, -uninstallApp= the product's name, -child, then -gui=0 when the GUI is off, always
// -quiet= with 0 or 1, -auto when set, and -debug= with the level when it is not 0. Each value is
// one argument whatever it holds, so no text of the product's name can add an option.
std::vector<std::string> childUninstallerArguments(const char* executableCopy, const char* logCopy,
                                                   const CommandLineArguments& options);
// The same as the Windows command line that the log shows, each path and the name quoted.
std::string childUninstallerCommandLine(const char* executableCopy, const char* logCopy,
                                        const CommandLineArguments& options);

// Starts the child: the arguments and the options (the temporary directory as working
// directory, the parent's environment and streams). Replaceable by tests.
using ChildUninstallerStarter =
    std::function<host::Result(const std::vector<std::string>& arguments, const host::ProcessOptions& options)>;
// Installs a starter in place of the host's process start and returns the one it replaces (empty
// for the host's); an empty starter brings the host's back.
ChildUninstallerStarter setChildUninstallerStarter(ChildUninstallerStarter starter);

// The parent's road, once the action log and the product's name are known: the copies in a new
// private directory under the temporary directory (the action log's ".log", the executable's
// ".dll", runnable by the owner alone), the command line logged, the debug log closed so that the
// child can make its own of the same name, and the child started. Started: exit code 0 stored,
// childStarted set and the orderly stop (code 1, "All fine"); the child sets the end event. On
// every failure the copies made so far are removed, the end event is set, and the error is -2
// (the log not copied), -3 (no module file name), -4 (the executable not copied) or -5 (no
// child), under "uninstallationMain".
void handOverToChildUninstaller(ErrorChain** error, const CommandLineArguments& options, PFileConsole& console,
                                Installer& installer, InstallerUI& frontEnd, bool& childStarted);

// The child's removal of the copies at its end: the action log's copy, then its own
// executable, then their directory when nothing else is in it. Only when both lie in one
// directory named tarnuninst_* that is private to the effective user (host::isPrivateDirectory):
// anything else was not made by a parent uninstaller and is left alone. True when they were
// removed.
bool removeChildUninstallerCopies(const char* logCopy);

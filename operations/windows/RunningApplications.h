// Whether a program runs, and stopping it: the processes of the machine whose main module has the
// program's file name, optionally only those that run it from a given directory. Files of a
// running program cannot be replaced or deleted, so the installer asks before it touches them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/Process.h"

class PConsole;

// Whether the process runs the program: its main module's base name equals the executable name
// without regard to case and, when a directory is given, its module lies in that directory or
// below it (a directory that normalises to the empty text, like null, asks for none). Both paths
// are compared normalised and lower-cased, and the directory must begin the module's path up to a
// separator: "C:\Prog" is not a directory of "C:\Program Files\X\a.exe". A process that runs
// the program elsewhere writes a line to the debug log (when there is one); so does one whose
// module path could not be read, which then matches only when unreadableMatches is set (stopping
// a program would rather stop it than leave it running).
bool runsApp(const host::ProcessInfo& process, const char* executableName, const char* directory,
             PConsole* debugLog, bool unreadableMatches);

// Whether any of the processes runs the program (runsApp, an unreadable module path not
// matching); the search ends at the first one. A null name gives false.
bool isAppRunning(const std::vector<host::ProcessInfo>& processes, const char* executableName,
                  const char* directory, PConsole* debugLog);

// The same over every process of the machine; false when the list cannot be read.
bool isAppRunning(const char* executableName, const char* directory, PConsole* debugLog);

// How a program is asked to end before its process is ended: its executable (the module path)
// run with "-stop", returning when that run is over.
using StopRequest = std::function<void(const std::string& programPath)>;

// Ends the first process of the list that runs the program (runsApp, a process whose module path
// cannot be read matching) and that can be opened and ended; one that cannot is passed over for
// the next. When askFirst is set, the program is asked to end first (requestStop), but only when
// a directory was given and the module path was read, and so lies in it: any other program of
// that name is ended without being run (a debug line says why). True when a process was ended,
// by this call or by itself after being asked; false for a null name.
bool stopApp(const std::vector<host::ProcessInfo>& processes, const char* executableName, bool askFirst,
             const char* directory, PConsole* debugLog, const StopRequest& requestStop);

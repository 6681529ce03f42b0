// Making way for a file that a running program holds: the program is asked to stop, waited for,
// and the file deleted, so that it can be written anew.
#pragma once

#include <cstdint>

class Installer;
class InstallerUI;

// How long the installation and the uninstallation wait for a program that holds a file they
// write or delete.
constexpr int32_t kRunningProgramWait = 2000;

// Deletes the file at the path after stopping any program that runs from it: only a program of
// the file's own name started from the file's directory (or below it) is stopped, never one of
// the same name elsewhere on the machine. The stop is asked of the back end gently (mode 0),
// then by force (mode 1); once asked, the program is waited for in steps of 50 ms (a twentieth
// of the time when that is below a second, at least 1 ms) with the front end's events processed
// after each, until it is gone or the time has passed. False, and nothing deleted, for a path
// that does not name an ".exe" (compared with case, as a program's name is written); else
// whether the deletion succeeded.
bool waitForRunningExecutable(Installer& installer, InstallerUI* ui, const char* path, int32_t milliseconds);

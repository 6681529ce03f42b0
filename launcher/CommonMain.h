// The body of the run: the debug log and the options, the choice of the front end, the
// installer and the front end made, the run, and everything released again in order. The
// launcher knows the back end and the front ends only by the factories it is given, so that it
// depends on the model alone.
#pragma once

#include <cstdint>

class Installer;
class InstallerFrontEnd;
class ParamList;

struct RunFactories {
    // The back end, made with (debug level, gui, ignoreErrors).
    Installer* (*installer)(int32_t debugLevel, int32_t gui, int32_t ignoreErrors);
    // The console front end, made with (uninstallApp given, ignoreErrors, quiet).
    InstallerFrontEnd* (*console)(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet);
    // The graphical front end, made with (uninstallApp given).
    InstallerFrontEnd* (*graphical)(int32_t uninstallMode);
};

// The caption of the message boxes shown before a front end exists.
constexpr char kFatalErrorCaption[] = "Ostra Software installer";

// Flag bits of showFatalError: bit 0 a message box, else standard error.
constexpr int32_t kFatalErrorBox = 1;

// Shows a failure of the start, before a front end exists: the text and a line feed on
// standard error, or with kFatalErrorBox a message box captioned kFatalErrorCaption.
void showFatalError(const char* text, int32_t flags);

// The whole run for the argument list; its result is the exit code. 0 at once, with nothing
// else done, when a parameter named testRun (any case) is present.
int32_t commonMain(ParamList& arguments, const RunFactories& factories);

// The back end and the console front end that every build of the executable hands the launcher;
// the graphical front end is the one thing a build chooses (app/main.cpp: the toolkit's).
#pragma once

#include <cstdint>

#include "model/InstallerFrontEnd.h"
#include "operations/windows/Wini.h"
#include "textui/ConsoleUI.h"

inline Installer* makeInstaller(int32_t debugLevel, int32_t gui, int32_t ignoreErrors) {
    return new Wini(debugLevel, gui, ignoreErrors);
}

inline InstallerFrontEnd* makeConsole(int32_t uninstallMode, int32_t ignoreErrors, int32_t quiet) {
    return new ConsoleUI(uninstallMode, ignoreErrors, quiet);
}

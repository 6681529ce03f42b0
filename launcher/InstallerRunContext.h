// What commonMain hands, through the front end's run, to the run procedure, the two roads and
// the graphical front end's initialisation worker. None of the pointers is owned here.
#pragma once

class CommandLineArguments;
class Installer;
class InstallerFrontEnd;
class ParamList;
class PFileConsole;

struct InstallerRunContext {
    ParamList* arguments = nullptr;
    CommandLineArguments* options = nullptr;
    PFileConsole* console = nullptr;
    Installer* installer = nullptr;
    InstallerFrontEnd* frontEnd = nullptr;
    // Set by a parent uninstaller whose child runs: the child sets the end event at its end, so
    // the parent must not set it before.
    bool childUninstallerStarted = false;
};

// The two roads of a run: the installation from the payload, and the uninstallation, which runs
// twice (the parent copies itself and starts the copy as the child, which uninstalls). Each
// reports through its error chain: none for success, a negative code for a failure, or the
// orderly stop (code 1, no location) after an exit code was stored.
#pragma once

#include <cstdint>

struct ErrorChain;
struct InstallerRunContext;
class Installer;
class InstallerUI;

// Locates and opens the payload, applies the description's overrides, shows the usage text
// when asked, verifies the executable's checksum, picks the console's input provider and
// starts the initialisation: behind the graphical front end on its worker, else here.
void installationMain(ErrorChain** error, InstallerRunContext& context);
// The product files, the embedded installations, then the model read and the dialogs run.
// Also the body of the graphical front end's initialisation worker.
void fullInstallerInitialization(ErrorChain** error, InstallerRunContext& context);
// Needs the action log and the product's name; the parent hands over to its child
// (UninstallerHandOver.h), the child (-child) opens the action log and runs the dialogs.
void uninstallationMain(ErrorChain** error, InstallerRunContext& context);

// Between two steps of the start-up: once the user has confirmed the exit (Ctrl+C while a step
// ran), true with the stop of a cancelled run in the chain (its code that of a cancelled run,
// no location), so that the road ends in order before its next step.
bool stopIfCancelled(ErrorChain** error, Installer& installer);

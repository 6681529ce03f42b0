// The named events by which an installer that started an uninstaller learns that it has begun
// and that it has finished. The uninstaller only sets them: the waiting side makes them, so an
// uninstaller that nobody waits for finds none and sets nothing.
#pragma once

#include "model/UninstallerEventNames.h"

// Set the event when it exists; nothing happens otherwise.
void signalUninstallerStart();
void signalUninstallerEnd();

// The named events by which an installer that started an uninstaller of this system learns that
// it has begun its work and that its run has ended. The waiting side makes them; the uninstaller
// only sets the ones it finds.
#pragma once

constexpr char kUninstallerStartEvent[] = "TarnUninstallerStart";
constexpr char kUninstallerEndEvent[] = "TarnUninstallerEnd";

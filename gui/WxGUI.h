// The graphical front end. This build has no window yet: it runs the launcher's procedure, so
// the usage text, the refusal of a user without administrator rights, the description's
// overrides and the checksum keep their codes and messages, and then says through a message box
// that the wizard is not available. It never falls back to the console on its own: the user
// asked for a window, and the console is chosen with -gui=0.
#pragma once

#include <cstdint>

#include "textui/GenericUI.h"

class WxGUI : public GenericUI {
public:
    static constexpr const char* kNotAvailable =
        "The graphical installer is not available in this build. Run with -gui=0, -auto or -configFile=<file>.";

    explicit WxGUI(int32_t uninstallMode);

    // The procedure once; then the stored exit code when there is one, else -1: at once when
    // the procedure failed, after the message when it succeeded.
    int32_t run(RunProcedure procedure, InstallerRunContext* context) override;
    void startInitialization(InstallerRunContext* context, PFileConsole* log) override;

    // An uninstallation starts the dialogs itself: the message, -1.
    int32_t startDialogs() override;
    void endDialogs() override;
    bool confirmCancel() override;
    int32_t appendLog(const char* text, bool flush) override;
    int32_t messageBox(const char* text, int32_t type) override;
    int32_t isGraphical() override;
    const char* getName() override;
    // A message box captioned by the title, else (unless untitled) the kind's default title.
    void showMessage(const char* text, const char* title, int32_t kind, int32_t flags) override;
};

// The condition object of a dialog: decides whether the dialog may be left (the running
// programs that must end first, the other products that must be uninstalled first). A dialog
// holds it through a CountedPtr, so copies of a dialog share one object.
#pragma once

#include <cstdint>

class Installer;
class InstallerUI;

class DlgCondition {
public:
    virtual ~DlgCondition();

    // Non-zero when the dialog may be left.
    virtual int32_t check(Installer* installer, InstallerUI* ui) = 0;
    // Writes the text to the front end's visible log, flushed; nothing without a front end or
    // without a text.
    virtual void report(InstallerUI* ui, const char* text);
};

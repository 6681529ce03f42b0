#include "gui/fields/DialogField.h"

#include <wx/window.h>

void DialogField::destroyControls() {
    if (mainControl == nullptr) return;
    mainControl->Destroy();
    mainControl = nullptr;
}

void DialogField::setEnabled(bool enable) {
    flags = static_cast<uint8_t>(enable ? flags | kEnabled : flags & ~kEnabled);
    if (mainControl != nullptr) mainControl->Enable(enable);
}

void DialogField::raise() {
    if ((flags & kVisible) != 0 && mainControl != nullptr) mainControl->Raise();
}

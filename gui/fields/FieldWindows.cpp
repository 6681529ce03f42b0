/*
 * Keeps a list of a field's windows and applies one operation to those whose part bits ask for it.
 * Taking down ignores the bits and covers the whole list.
 */
#include "gui/fields/FieldWindows.h"

#include <wx/app.h>
#include <wx/window.h>

void FieldWindows::add(wxWindow* window, Disposal disposal, uint8_t part, void* slot, void (*clear)(void*)) {
    if (window != nullptr) windows_.push_back(Owned{window, disposal, part, slot, clear});
}

void FieldWindows::destroyAll() {
    for (const Owned& owned : windows_) {
        // Cleared first, so code run by the destruction finds null in the field's pointer.
        if (owned.clear != nullptr) owned.clear(owned.slot);
        // Deferred deletion needs the application object; without one the window is destroyed at
        // once.
        if (owned.disposal == kDestroy || wxTheApp == nullptr) {
            owned.window->Destroy();
            continue;
        }
        owned.window->Hide();
        wxTheApp->ScheduleForDestruction(owned.window);
    }
    windows_.clear();
}

void FieldWindows::enableAll(bool enable) const {
    for (const Owned& owned : windows_) {
        if ((owned.part & kEnabledWithField) != 0) owned.window->Enable(enable);
    }
}

void FieldWindows::raiseAll() const {
    for (const Owned& owned : windows_) {
        if ((owned.part & kShownWithField) != 0) owned.window->Raise();
    }
}

void FieldWindows::showAll(bool shown) const {
    for (const Owned& owned : windows_) {
        if ((owned.part & kShownWithField) != 0) owned.window->Show(shown);
    }
}

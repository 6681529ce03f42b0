// The windows a page's field owns: each class hands its windows here as it makes them, and the
// field's operations take them down, enable, raise and show them together.
#pragma once

#include <cstdint>
#include <vector>

class wxWindow;

class FieldWindows {
public:
    enum Disposal : uint8_t {
        // Destroyed at once.
        kDestroy,
        // Hidden and deleted by the toolkit once the event being handled is done: a button whose
        // own click may be that event.
        kRetire,
    };
    // Which of the field's operations the window goes with (bits); kWithField for both.
    enum Part : uint8_t {
        kOwnedOnly = 0,
        kEnabledWithField = 1,
        // Shown and raised with the field.
        kShownWithField = 2,
        kWithField = kEnabledWithField | kShownWithField,
    };

    FieldWindows() = default;
    FieldWindows(const FieldWindows&) = delete;
    FieldWindows& operator=(const FieldWindows&) = delete;

    // Takes the window of the field's pointer (null is nothing); the pointer, which must stay
    // where it is while the window is owned, is set to null when the window is taken down.
    template <class Window>
    void own(Window*& slot, Disposal disposal = kDestroy, uint8_t part = kWithField) {
        add(slot, disposal, part, &slot, [](void* at) { *static_cast<Window**>(at) = nullptr; });
    }
    // Takes a window that no pointer of the field names itself.
    void ownWindow(wxWindow* window, Disposal disposal = kDestroy, uint8_t part = kWithField) {
        add(window, disposal, part, nullptr, nullptr);
    }

    // Every window taken down as its disposal says, in the order taken, its pointer set to null;
    // none is owned afterwards.
    void destroyAll();
    // The windows that go with the field.
    void enableAll(bool enable) const;
    void raiseAll() const;
    void showAll(bool shown) const;

private:
    struct Owned {
        wxWindow* window;
        Disposal disposal;
        uint8_t part;
        void* slot;
        void (*clear)(void* slot);
    };
    void add(wxWindow* window, Disposal disposal, uint8_t part, void* slot, void (*clear)(void*));

    std::vector<Owned> windows_;
};

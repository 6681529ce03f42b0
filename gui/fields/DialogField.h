// The base of the page's fields: a small group of toolkit controls bound to one installer
// variable. The main window keeps the fields of the dialog and of its sub-dialog in two lists
// and drives every field through the operations below; a field is the handler of the events it
// binds on its controls. The field classes build on it.
#pragma once

#include <cstdint>

#include <wx/event.h>

#include "gui/fields/FieldWindows.h"
#include "model/dialogs/DialogFieldDesc.h"

class MainFrame;
class wxString;
class wxWindow;

class DialogField : public wxEvtHandler {
public:
    // Bits of flags.
    static constexpr uint8_t kVisible = 1;
    static constexpr uint8_t kEnabled = 2;

    // spacing: the field's gap unit in pixels (8 at full size, scaled); index: its place in its
    // list. A new field is enabled and not visible.
    DialogField(int32_t spacing, int32_t index) : spacing(spacing), index(index) {}
    // The record copy's Strings go with it.
    ~DialogField() override = default;
    DialogField(const DialogField&) = delete;
    DialogField& operator=(const DialogField&) = delete;

    // A control that the field entered in the main window's fieldControlTable was used.
    virtual void onControlEvent(int32_t controlId) = 0;
    // Makes the controls at x and the running y, each taking nextId as its window id and
    // advancing it; shows them only when show is true, and then advances y below the field.
    virtual void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) = 0;
    // Destroys mainControl and the windows the field owns, and forgets them.
    virtual void destroyControls();
    // Keeps the state and enables or disables mainControl and the owned windows that go with it.
    virtual void setEnabled(bool enable);
    // A visible field's mainControl, then its owned windows, go to the top of the window order.
    virtual void raise();
    // Shows the variable's value in the controls.
    virtual void loadValue() = 0;
    // Writes the controls' value into the variable.
    virtual void storeValue() = 0;
    // Applies the show condition and places the field at the running y, advancing it.
    virtual void layout(int32_t& y) = 0;
    // Whether the value may be accepted.
    virtual bool validate() = 0;
    virtual void show(bool shown) = 0;
    // The control that takes the keyboard focus when the page starts at this field; null for a
    // field that takes none. mainControl here.
    virtual wxWindow* focusWindow();

    int32_t spacing;
    int32_t index;
    uint8_t flags = kEnabled;
    // The control that the base's operations act on, where a class has one; not owned.
    wxWindow* mainControl = nullptr;
    // The vertical room of the field in pixels, which the layout adds to the running y.
    int32_t height = 0;
    MainFrame* frame = nullptr;
    // The field's own copy of its record.
    DialogFieldDesc desc;

protected:
    // The windows the field makes, in the order in which they are raised.
    FieldWindows windows;

    // The rules that every class shares.
    bool isVisible() const { return (flags & kVisible) != 0; }
    bool isEnabled() const { return (flags & kEnabled) != 0; }
    void setVisibleFlag(bool shown);
    // The Tooltip text, else the Description; empty when both are.
    wxString tooltipText() const;
    // The record's colour of that index (DialogFieldDesc::kLabelColour ...) as the window's
    // foreground or background, unless it is unset.
    void applyColour(wxWindow* window, int32_t colourIndex, bool foreground) const;
    // The input's colours by validity: the Input pair while valid, the Invalid pair otherwise.
    void applyInputColours(wxWindow* input, bool valid) const;
    // Whether the installer reports a colour theme (false without frame or installer).
    bool themed() const;
    // The height of a one-row field: the larger of its two controls' plus half again the spacing.
    int32_t rowHeight(int32_t inputHeight, int32_t labelHeight) const;
    // How far a label goes below the input's row to stand centred on the input's line of text.
    int32_t labelOffsetOn(const wxWindow* input) const;
    // The first steps of every layout: false (visible cleared) when the show condition is false,
    // else visible set and rowY the field's row: the running y, or the record's own y when it is
    // above 0.
    bool layoutRow(int32_t y, int32_t& rowY);
    // After the variable took a value the user gave: the page parts that depend on it are
    // refreshed (plus the fields when extraFlags says so), nothing when none do. A check or radio
    // field hands the control used, which gets the focus back after the refresh.
    void reportChange(int32_t extraFlags, wxWindow* used);
    // A value the user typed into the variable, with the change protocol after it; the fields are
    // refreshed as well when the value turns empty or stops being empty (their validity changes).
    void writeTypedValue(const char* value);
    // The variable into the buffer; false unless the installer could give a value to show (a
    // variable of its own or an embedded installer's).
    bool readVariable(char* buffer, int32_t size) const;
    // The main window routes the control's command events of that type to this field: bound
    // once for the id (a page built again with the same ids adds no second binding), and an entry
    // in fieldControlTable.
    void registerControl(const wxEventTypeTag<wxCommandEvent>& type, int32_t controlId);
};

// An entry of the main window's fieldControlTable: the field that wants the command events of
// a control. A plain record; the table does not own the field.
struct FieldControlEntry {
    int32_t controlId;
    DialogField* field;
};

// The fields that take a folder path into their variable, typically the destination folder: a
// label on the left, a one-line text input and a small "..." button that opens the desktop's
// folder chooser. Every path that goes between the variable and the text is normalised
// (separators made backslashes, doubled ones collapsed, white space trimmed); the variable follows
// every change of the text. The chooser speaks the machine's native paths and the field engine
// paths ("C:\Program Files\App"): the start folder, the nearest folder of the text's path that
// exists, goes out through the host's path mapping and the chosen folder comes back through it.
//
// DirectoryField uses the toolkit's controls (the drawn dialog button with a colour theme);
// SpecialDirectoryField is the skinned look, with its own fonts, the drawn browse button, the
// rows aligned at their bottom and the input and label coloured by pointer and focus.
#pragma once

#include <cstdint>
#include <string>

#include <wx/colour.h>
#include <wx/gdicmn.h>

#include "gui/fields/DialogField.h"

class wxCommandEvent;
class wxFocusEvent;
class wxMouseEvent;
class wxStaticText;
class wxString;
class wxTextCtrl;

class DirectoryField : public DialogField {
public:
    // The buffers of the variable: at creation, and on every later read.
    static constexpr int32_t kCreationValueSize = 512;
    static constexpr int32_t kValueSize = 1560;
    // The most of a path that a typed change writes, and that the chooser's answer writes first.
    static constexpr size_t kTypedPathBytes = kCreationValueSize - 1;
    static constexpr size_t kChosenPathBytes = kValueSize - 1;

    using DialogField::DialogField;

    // The browse button: the chooser, started at the text's folder or, while that is still to be
    // made, at its nearest parent that exists; a folder chosen goes into the variable and the text.
    void onControlEvent(int32_t controlId) override;
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override;
    void storeValue() override;
    void layout(int32_t& y) override;
    bool validate() override;
    void show(bool shown) override;

    // True while onTextChanged writes the variable: loadValue then leaves the text alone.
    bool updatingVariable = false;
    wxStaticText* label = nullptr;
    wxWindow* focusWindow() override;

    wxTextCtrl* text = nullptr;
    wxWindow* browseButton = nullptr;
    // The pointer is over the text input (the skinned field only).
    bool hovered = false;
    // The text input has the keyboard focus.
    bool focused = false;
    // While the input does not have the focus, a path longer than its room is shown shortened in
    // its middle (shortenFolderPath), with the whole path as its tooltip; wholePath is then what
    // the input stands for, and what the field reads and writes. The focus shows it whole again.
    bool shortened = false;
    wxString wholePath;
    // The path the input stands for: its text, or the whole path while shortened.
    wxString inputValue() const;
    // The skinned field's colours of the input's background and of the label, from the theme;
    // invalid where the theme leaves one unset, which keeps the toolkit's own.
    wxColour hoverBackground;
    wxColour focusBackground;
    wxColour normalBackground;
    wxColour focusLabelColour;
    wxColour normalLabelColour;

protected:
    // The text's value in UTF-8, cut to the bytes given on a whole character, then normalised.
    std::string normalisedText(size_t maxBytes) const;
    // Unless the input has the focus, shows the path shortened when it does not fit the input's
    // room, and whole (without the tooltip) when it does; the input's modified flag stays.
    void fitText();
    // Shows the whole path again, for editing.
    void showWholeText();
    // The variable as the controls first show it: what the first buffer holds (empty when it
    // cannot be read), normalised.
    std::string creationPath() const;
    // The text input with its change handler, and the label with its tooltip, on the page.
    void makeText(const wxString& value, wxPoint at, int32_t width, int32_t id, bool show);
    void makeLabel(wxPoint at, int32_t width, int32_t id, bool show);
    // The field's height from its row, the running y below it when shown, and the browse
    // button's clicks routed to the field.
    void finishControls(int32_t& y, bool show, int32_t buttonId);
    // The record's button, input and label colours where set, and the Invalid pair on the input
    // while the field is not valid.
    void applyRecordColours();

    void onTextChanged(wxCommandEvent& event);

private:
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
};

class SpecialDirectoryField : public DirectoryField {
public:
    using DirectoryField::DirectoryField;

    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void layout(int32_t& y) override;

private:
    // The input's background and the label's text in these colours, repainted at once. The look
    // paints the input in the theme's text and button colours and the label in them on the page,
    // grounds the theme did not pair with these texts: a text that would not stand out from its
    // ground takes black or white instead.
    void paint(const wxColour& background, const wxColour& labelColour);
    // The input's text in the record's colour for its state (the toolkit's where unset), unless
    // that does not stand out from the input's background as it is now.
    void keepTextReadable();
    void onMouseEnter(wxMouseEvent& event);
    void onMouseLeave(wxMouseEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
};

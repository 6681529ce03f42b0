// The caption buttons that a skinned wizard window draws in place of the system's caption (close,
// minimise, back) and the directory field's browse button. A caption button's glyph is set pixel
// by pixel into one image per state when the creator calls renderStateImages, at the GUI scale;
// painting then only picks the image of the state. The browse button draws three dots directly.
// Their label is kept but never drawn, and they take the owner's font.
//
// Colours: a caption button draws its glyph in normalColours[1] on the owner's background,
// normalColours[0] under the pointer and hoverColours[0] while pressed; disabled, the glyph shows
// 20 % of itself. The browse button's face is normalColours[0] (hoverColours[0] while pressed,
// and its frame under the pointer), its dots normalColours[1]. A glyph or the dots that would not
// read on the state's ground (an unset word gives the owner's background) take hoverColours[1] on
// the pressed ground where that reads, else black or white (readableColour).
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "gui/controls/CustomControl.h"

class TitleBarButtonBase : public wxCustomControl {
public:
    enum State : int { kDisabled, kNormal, kHovered, kPressed, kStateCount };

    TitleBarButtonBase(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                       const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags);

    // Builds the image of every state, disabled first; until then the button draws nothing.
    void renderStateImages();
    // The image of the state, built anew into the slot.
    virtual void drawGlyph(int state, wxBitmap& slot) = 0;
    // The state's image at the origin, over whatever the device context holds.
    void draw(wxDC& dc) override;

    // Invalid until rendered.
    wxBitmap stateImages[kStateCount];

protected:
    // Makes the state's picture into the slot: its background over the whole creation size, then
    // the glyph drawn into it in the state's glyph colour.
    void paintState(int state, wxBitmap& slot, void (*glyph)(wxImage& image, const wxColour& colour)) const;
};

// A horizontal bar.
class wxIconizeButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void drawGlyph(int state, wxBitmap& slot) override;
};

// The minimise bar with an arrow head on its left end.
class wxBackButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void drawGlyph(int state, wxBitmap& slot) override;
};

// A cross within a square.
class wxExitButton : public TitleBarButtonBase {
public:
    using TitleBarButtonBase::TitleBarButtonBase;
    void drawGlyph(int state, wxBitmap& slot) override;
};

// A face with three dots, whatever its enabled state and focus.
class wxBrowseButton : public wxCustomControl {
public:
    wxBrowseButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                   const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags);
    void draw(wxDC& dc) override;
};

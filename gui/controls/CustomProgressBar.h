// The owner-drawn progress bars of a themed page. wxCustomProgressBar renders its whole look once
// into a sprite bitmap (the empty bar above, the full bar below: a sunken track with rounded
// ends, and a fill with rounded ends and a vertical gradient) and composes every frame from six
// pieces of it, so that a step of the installation costs six bitmap copies. It takes its track
// colour from its background colour and its bar colour from its foreground colour, and renders
// again when either or its size changes. wxSpecialProgressBar is a flat bar in two theme colours.
//
// A change of the range or the value draws at once on a client device context, without waiting
// for a paint: the bar advances while the GUI thread is busy with the installation.
#pragma once

#include <cstdint>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/panel.h>

#include "gui/controls/ProgressBarInterface.h"

class wxDC;

class wxCustomProgressBar : public wxPanel, public ProgressBarInterface {
public:
    // The six source rectangles of a frame in pieces, in the order they are copied.
    enum Piece { kLeftCap, kTrackMiddle, kRightCap, kFillStart, kFillMiddle, kFillEnd, kPieceCount };

    // A borderless panel named "panel" of that size; a range of 0 is 100. The bar keeps the
    // parent's background colour of now for the track's highlight and its edges.
    wxCustomProgressBar(wxWindow* parent, int id, int range, const wxPoint& pos, const wxSize& size, long style,
                        int cornerRadius);

    int getRange() override;
    // The range (0: 100), then the bar drawn at once.
    void setRange(int newRange) override;
    int getValue() override;
    // A value that differs from the stored one is stored, but never above the range (a negative
    // one is kept), and drawn at once; the same value again draws nothing.
    void setValue(int newValue) override;

    // Draws the bar at its current client size into the device context, rendering the sprites
    // first when there are none or the size or the colours changed.
    virtual void draw(wxDC& dc);

    wxRect pieces[kPieceCount];
    // The empty bar in the upper half, the full bar in the lower: W × 2H; none until first drawn.
    wxBitmap sprites;
    // The W × H the sprites were rendered for; the creation size until then.
    wxSize spriteSize;
    wxColour parentBackground;
    wxColour trackColour;
    wxColour barColour;
    int32_t cornerRadius = 0;
    // Never 0.
    int32_t range = 100;
    int32_t value = 0;

protected:
    // Draws at once through a client device context.
    void redraw();

private:
    void renderSprites();
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
};

class wxSpecialProgressBar : public wxCustomProgressBar {
public:
    // The track and bar colours are the two theme colour words blended over the parent's
    // background; the bar keeps them, since it never renders sprites.
    wxSpecialProgressBar(wxWindow* parent, int id, int range, const wxPoint& pos, const wxSize& size, long style,
                         int cornerRadius, uint32_t trackWord, uint32_t barWord);

    // value × W / range pixels of bar colour from the left, the rest of the track colour, over
    // the creation size.
    void draw(wxDC& dc) override;
};

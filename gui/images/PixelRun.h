// Runs of pixels set in an image, from which the caption buttons draw their glyphs.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

// The direction bits of a run: each step moves x and y by what its bits say; without a bit for
// a coordinate, that coordinate stays.
enum PixelRunDirection : int32_t {
    kRunLeft = 1 << 0,
    kRunRight = 1 << 1,
    kRunUp = 1 << 2,
    kRunDown = 1 << 3,
};

// Sets count pixels of the image to the colour's red, green and blue, the first at start; the
// pixels of the run outside the image are left out.
void drawPixelRun(wxPoint start, int32_t direction, int32_t count, const wxColour& colour, wxImage& image);

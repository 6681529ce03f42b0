// Whether a text can be read on its background, and a colour that can where it cannot. Some
// looks draw a text in a colour the theme meant for another ground (a button's text on the page,
// the input's text on a box painted in the page's text colour); where the two come out alike the
// text would vanish, so it takes a colour that stands out instead.
#pragma once

#include <wx/colour.h>

// The least contrast at which a text still reads: below it the text all but vanishes (white on
// a light page is about 1.1). Weak colours a theme chose on purpose, a grey on a light page
// (about 2.8), stay.
constexpr double kLeastTextContrast = 2.0;

// The ratio of the lighter colour's relative luminance to the darker's, each plus 0.05: 1 for
// two equal colours, 21 for black and white.
double contrastRatio(const wxColour& a, const wxColour& b);
// Whether the text colour stands out from the background: their contrast is at least
// kLeastTextContrast.
bool reads(const wxColour& text, const wxColour& background);

// The text colour itself while it reads on the background; else the alternative, when it is
// valid and reads there; else black or white, whichever stands out more.
wxColour readableColour(const wxColour& text, const wxColour& background, const wxColour& alternative = wxColour());

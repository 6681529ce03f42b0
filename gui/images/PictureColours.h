// The last touches to a picture before it is shown on a page: made opaque over the colour behind
// it, or, for an opaque one, its pure grey 240 moved off the colour that the toolkit's own
// windows take as their ground. Both change only the image given, never a copy that shares its
// pixels.
#pragma once

#include <wx/colour.h>
#include <wx/image.h>

// Every pixel of an image with an alpha plane blended over the colour with its alpha as the
// factor (a = alpha × 1/255 in single precision, each channel trunc(c × a + k × (1 − a))), then
// made fully opaque. An image without alpha is left as it is.
void compositeOverColour(wxImage& image, const wxColour& colour);

// In an image without alpha, every pixel whose red, green and blue are all 240 becomes
// (241, 241, 241); nothing else changes. An image with alpha is left as it is.
void replaceGrey240(wxImage& image);

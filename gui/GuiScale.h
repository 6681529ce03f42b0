// The scale of the graphical front end: every pixel value of the install description (positions,
// sizes, font sizes) is multiplied by it and truncated toward zero, so a wizard designed for a
// 96-dpi screen keeps its proportions on a denser one.
#pragma once

#include <cstdint>

// 1.0 until the application measures the screen's default font at start-up; never below 1.0.
// Read and written on the GUI thread only.
extern double guiScale;

// The width in pixels of the start-up's measuring sentence in the default GUI font of a 96-dpi
// screen: text that wide counts as 100 %.
constexpr int32_t kScaleReferenceWidth = 237;

// The scale for that measured width: 1.0 up to the reference width, else width / reference
// (computed as width times the reciprocal), so it is never below 1.0.
double guiScaleForTextWidth(int32_t width);

// A pixel value of the description at the GUI scale: value × guiScale, truncated toward zero,
// kept within the range of int32_t.
int32_t guiScaled(int32_t value);

// A pixel value worked out in 64 bits (a page edge less a scaled value, and the like), kept within
// the range of int32_t, so that absurd geometry in a description cannot overflow.
int32_t clampedPixels(int64_t value);

// A coordinate on a page of that extent: the scaled value, or, when it counts from the far edge
// (a right or bottom anchor), the extent less the scaled value.
int32_t pagePosition(int32_t value, bool fromFarEdge, int32_t pageExtent);

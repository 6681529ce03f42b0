// The geometry and look of one element of a dialog: a button, a control or a field.
//
// Positions and sizes are pixels before the front end's scaling. With the right alignment x
// counts from the dialog's right edge, with the bottom alignment y from its bottom edge; a
// negative w or h makes the element end that many pixels before the right or bottom edge.
// What the eight colours mean depends on the element kind (see the button, control and field
// records); an element's record gives them their names.
#pragma once

#include <cstdint>

#include "model/Colour.h"

// Alignment codes.
constexpr int32_t kAlignNone = 0;
constexpr int32_t kAlignLeft = 20;
constexpr int32_t kAlignTop = 21;
constexpr int32_t kAlignCenter = 22;
constexpr int32_t kAlignRight = 23;
constexpr int32_t kAlignBottom = 24;

// Font weights.
constexpr int32_t kFontWeightNone = 0;
constexpr int32_t kFontWeightNormal = 1;
constexpr int32_t kFontWeightLight = 2;
constexpr int32_t kFontWeightBold = 3;

constexpr int32_t kDefaultFontSize = -1;

struct ElementStyle {
    static constexpr int32_t kColourCount = 8;

    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    // Buttons only (the button record names the bits); 0 for controls and fields.
    int32_t styleFlags = 0;
    int32_t fontSize = kDefaultFontSize;
    int32_t fontWeight = kFontWeightNone;
    int32_t horizontalAlignment = kAlignNone;
    int32_t verticalAlignment = kAlignNone;
    uint32_t colours[kColourCount] = {kUnsetColour, kUnsetColour, kUnsetColour, kUnsetColour,
                                      kUnsetColour, kUnsetColour, kUnsetColour, kUnsetColour};
    // A field's AlignPositionX; 0 for buttons and controls.
    int32_t alignPositionX = 0;
};

// The code of an HAlign text ("left", "right" and, where the element knows it, "center"),
// compared without regard to case; kAlignNone for anything else and for a null text. Buttons
// know no center.
int32_t horizontalAlignmentOf(const char* text, bool centerAllowed);
// The same for VAlign ("top", "bottom", "center").
int32_t verticalAlignmentOf(const char* text, bool centerAllowed);

// The weight of a FontWeight text: "Normal", "Light" or "Bold", compared with regard to case
// (unlike the other keywords); kFontWeightNone for anything else and for a null text.
int32_t parseFontWeight(const char* text);

// Colours of the dialog model and the colour theme: 32-bit values 0xAABBGGRR (red in the low
// byte, the opacity in the top byte).
//
// 0x00ffffff means "not set". A colour that the install description gives always carries an
// opacity byte of its own (0xff when it names none), so it never equals the unset value, white
// included.
#pragma once

#include <cstdint>

constexpr uint32_t kUnsetColour = 0xffffff;

struct ColourPair {
    uint32_t background = kUnsetColour;
    uint32_t foreground = kUnsetColour;
};

/*
 * Mixes two colours channel by channel and converts between packed words and wxColour; a theme
 * blend is a word's opaque colour laid over a background by the word's top byte.
 */
#include "gui/controls/ColourBlend.h"

unsigned char blendChannel(unsigned char a, unsigned char b, float t) {
    float value = static_cast<float>(a) * t + static_cast<float>(b) * (1.0f - t);
    return static_cast<unsigned char>(value);
}

wxColour blendColours(const wxColour& a, const wxColour& b, float t) {
    return wxColour(blendChannel(a.Red(), b.Red(), t), blendChannel(a.Green(), b.Green(), t),
                    blendChannel(a.Blue(), b.Blue(), t), wxALPHA_OPAQUE);
}

wxColour blendThemeColour(uint32_t word, const wxColour& background) {
    // A top byte of 128 gives t of about 0.502, so 200 over 100 makes 150.2, stored as 150.
    float t = static_cast<float>(word >> 24) * kByteToUnit;
    return blendColours(opaqueColour(word), background, t);
}

wxColour opaqueColour(uint32_t word) { return wxColour(word & 0xff, (word >> 8) & 0xff, (word >> 16) & 0xff); }

uint32_t colourWord(const wxColour& colour, unsigned char opacity) {
    return static_cast<uint32_t>(opacity) << 24 | static_cast<uint32_t>(colour.Blue()) << 16 |
           static_cast<uint32_t>(colour.Green()) << 8 | colour.Red();
}

// Blending of the theme's colours over a background. A theme colour word holds red in its low
// byte, then green and blue, and an opacity in its top byte (0: only the background shows, 255:
// only the colour). The arithmetic is single precision and truncates, as the themes were tuned
// with it: in double precision some channels come out one higher.
#pragma once

#include <cstdint>

#include <wx/colour.h>

// An opacity byte times this constant is the blend factor.
constexpr float kByteToUnit = 1.0f / 255.0f;
// How strongly a disabled control's colours show over the owner's background.
constexpr float kDisabledStrength = 0.2f;

// a·t + b·(1 − t) for one channel, truncated toward zero.
unsigned char blendChannel(unsigned char a, unsigned char b, float t);

// The toolkit's colour of a word as the toolkit's own controls take it: red, green and blue,
// opaque; the word's opacity plays no part.
wxColour opaqueColour(uint32_t word);

// The word of the colour's red, green and blue with that opacity.
uint32_t colourWord(const wxColour& colour, unsigned char opacity = wxALPHA_OPAQUE);

// The opaque colour a·t + b·(1 − t), per channel, truncated toward zero.
wxColour blendColours(const wxColour& a, const wxColour& b, float t);

// The word's colour over the background, with the word's opacity.
wxColour blendThemeColour(uint32_t word, const wxColour& background);

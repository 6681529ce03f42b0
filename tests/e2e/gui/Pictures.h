// The pictures of the wizard's fixture, written as PNG files by the test: a true-colour picture
// (with alpha when asked) drawn by a function of the pixel's place. zlib writes the data, whose
// checksums are also PNG's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace e2e {

// The colour of the pixel at (x, y): 0xAARRGGBB (the alpha used only for a picture with alpha).
using PixelColour = std::function<uint32_t(int x, int y)>;

std::string pngPicture(int width, int height, bool alpha, const PixelColour& colour);

}  // namespace e2e

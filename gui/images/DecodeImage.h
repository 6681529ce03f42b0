// A picture held in memory (a file of the payload or of the install description) as a toolkit
// image: PNG and JPEG through the image loaders, anything else as a raw picture.
#pragma once

#include <cstdint>

#include <wx/image.h>

// Raw pictures: a little-endian 32-bit width and height, then width × height 32-bit words
// 0xAARRGGBB, row by row. Both sides stay below this.
constexpr uint32_t kRawPictureSideLimit = 6400;

// The picture, or an empty image when the data holds none that can be decoded (no data, a
// damaged PNG or JPEG, a raw picture too large or cut short); the reason is not reported.
// A raw picture keeps its alpha plane.
wxImage decodeImage(const uint8_t* data, int64_t size);

// Pictures made by the tests with libpng and libjpeg, as the payload would carry them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ostra_test {

using Bytes = std::vector<uint8_t>;

// A PNG as libpng writes it: rows holds the packed samples of every row (16-bit samples
// big-endian), palette three bytes per entry, transparency the tRNS entries of a palette.
Bytes makePng(int width, int height, int colourType, int bitDepth, const Bytes& rows, const Bytes& palette = {},
              const Bytes& transparency = {}, bool interlaced = false);

// A JPEG of 1, 3 (RGB) or 4 (CMYK) components, the samples of every pixel in row order, through
// jpeg_mem_dest; progressive when asked.
Bytes makeJpeg(int width, int height, int components, const Bytes& samples, int quality = 100,
               bool progressive = false);

// count samples of the value, for a picture of one colour.
Bytes repeated(std::initializer_list<uint8_t> pixel, int count);

// The bytes as the text that file helpers take.
inline std::string asText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace ostra_test

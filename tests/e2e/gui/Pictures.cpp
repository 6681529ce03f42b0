/*
 * Builds a PNG file in memory from a function that gives each pixel's colour. The rows are laid
 * out as raw bytes, compressed by zlib in one go, and wrapped in the chunks IHDR, IDAT and IEND
 * after the signature. A failed compression gives an empty string.
 */
#include "Pictures.h"

#include <zlib.h>

#include <vector>

namespace e2e {

namespace {

void appendWord(std::string& out, uint32_t word) {
    // The highest byte goes first, as PNG wants: 258 becomes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((word >> shift) & 0xff);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum below covers the type as well.
    appendWord(out, static_cast<uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    appendWord(out, static_cast<uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string pngPicture(int width, int height, bool alpha, const PixelColour& colour) {
    const int channels = alpha ? 4 : 3;
    std::string raw;
    // Each row has a filter byte before its pixels: 2 x 2 without alpha takes 2 * (1 + 2 * 3) = 14
    // bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * channels));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            // Alpha moves from the front to the end: 0x80FF0000 is written as FF 00 00 80.
            raw += static_cast<char>((c >> 16) & 0xff);
            raw += static_cast<char>((c >> 8) & 0xff);
            raw += static_cast<char>(c & 0xff);
            if (alpha) raw += static_cast<char>((c >> 24) & 0xff);
        }
    }
    // Room for the worst case; compress() then replaces packedSize with the length really used,
    // which IDAT takes.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size())) !=
        Z_OK)
        return std::string();

    std::string header;
    appendWord(header, static_cast<uint32_t>(width));
    appendWord(header, static_cast<uint32_t>(height));
    header += static_cast<char>(8);               // bits per channel
    header += static_cast<char>(alpha ? 6 : 2);   // true colour, with or without alpha
    header += std::string(3, '\0');               // deflate, adaptive filtering, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", std::string(reinterpret_cast<const char*>(packed.data()), packedSize));
    appendChunk(png, "IEND", std::string());
    return png;
}

}  // namespace e2e

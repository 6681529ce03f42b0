/*
 * Picks a decoder by the data's leading bytes and lets it fill one local buffer, whose planes then
 * move into the returned image. A decoder that fails leaves the buffer without planes, and toImage
 * turns that into the empty image.
 */
#include "gui/images/DecodeImage.h"

#include "gui/images/ImageBuffer.h"
#include "gui/images/ImageLoader.h"
#include "support/errors/ErrorChain.h"

namespace {

constexpr int64_t kRawHeaderSize = 8;

uint32_t littleEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void readRawPicture(const uint8_t* data, int64_t size, wxImageBuffer& buffer) {
    if (size < kRawHeaderSize) return;
    const uint32_t width = littleEndian32(data);
    const uint32_t height = littleEndian32(data + 4);
    // Compared while still unsigned, so that a huge side cannot become negative in the casts
    // below.
    if (width >= kRawPictureSideLimit || height >= kRawPictureSideLimit) return;
    const int64_t pixels = int64_t{width} * height;
    // The 2 is the header counted in words: a 3 × 2 picture needs (6 + 2) × 4 = 32 bytes. Extra
    // bytes at the end are accepted.
    if (size < (pixels + 2) * 4) return;
    buffer.setSize(int32_t(width), int32_t(height));
    // A side of 0 passes the checks above and is refused here.
    if (!buffer.allocate(true)) {
        buffer.setSize(0, 0);
        return;
    }
    const uint8_t* word = data + kRawHeaderSize;
    for (int32_t y = 0; y < int32_t(height); ++y) {
        for (int32_t x = 0; x < int32_t(width); ++x, word += 4) buffer.setPixel(x, y, littleEndian32(word));
    }
}

}  // namespace

wxImage decodeImage(const uint8_t* data, int64_t size) {
    if (data == nullptr || size <= 0) return wxImage();
    wxImageBuffer buffer;
    const int32_t type = ImageLoader::DetectImageType(data, size);
    if (type == kImageTypePng || type == kImageTypeJpeg) {
        ScopedErrorChain error;
        if (type == kImageTypePng) ImageLoader::LoadPNGArray(error.out(), data, size, &buffer);
        if (type == kImageTypeJpeg) ImageLoader::LoadJPGArray(error.out(), data, size, &buffer);
        if (error) {
            buffer.free();
            buffer.setSize(0, 0);
        }
    } else {
        readRawPicture(data, size, buffer);
    }
    return buffer.toImage();
}

/*
 * Keeps a picture's planes while they are filled and then gives them to a wxImage. The order is
 * setSize, allocate, the pixel or row writes, toImage. Once handedOver is set, free does nothing
 * until allocate starts a new picture.
 */
#include "gui/images/ImageBuffer.h"

#include <cmath>
#include <cstring>

#include "support/Memory.h"

uint8_t unitToByte(float value) {
    const float scaled = value * 256.0f;
    // The negated test also catches a NaN, for which every comparison is false. Further on, 0.5
    // gives 128, while 1.0 gives 256 and is capped at 255.
    if (!(scaled > 0.0f)) return 0;
    if (scaled > 255.0f) return 255;
    return static_cast<uint8_t>(std::floor(scaled));
}

wxImageBuffer::~wxImageBuffer() { free(); }

// Writes are checked against this size alone, so a larger size needs a new allocate before the
// next write.
void wxImageBuffer::setSize(int32_t newWidth, int32_t newHeight) {
    width = newWidth;
    height = newHeight;
}

bool wxImageBuffer::allocate(bool withAlpha) {
    if (width <= 0 || height <= 0) return false;
    free();
    handedOver = false;
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Both planes stay in local owners until both exist, so a refused alpha plane gives the colour
    // plane back too.
    HeapBlock<uint8_t> newColour = allocateHeapBlock<uint8_t>(saturatingByteSize(pixels, 3));
    if (newColour == nullptr) return false;
    HeapBlock<uint8_t> newAlpha;
    if (withAlpha) {
        newAlpha = allocateHeapBlock<uint8_t>(pixels);
        if (newAlpha == nullptr) return false;
    }
    colour = newColour.release();
    alpha = newAlpha.release();
    return true;
}

void wxImageBuffer::free() {
    if (handedOver) return;
    heapFree(colour);
    heapFree(alpha);
    colour = nullptr;
    alpha = nullptr;
}

void wxImageBuffer::setPixel(int32_t x, int32_t y, uint32_t argb) {
    if (colour == nullptr || x < 0 || y < 0 || x >= width || y >= height) return;
    // With a width of 10, the pixel at x 3, y 2 has index 23: colour bytes 69 to 71 and alpha byte
    // 23.
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width);
    colour[at * 3] = static_cast<uint8_t>(argb >> 16);
    colour[at * 3 + 1] = static_cast<uint8_t>(argb >> 8);
    colour[at * 3 + 2] = static_cast<uint8_t>(argb);
    if (alpha != nullptr) alpha[at] = static_cast<uint8_t>(argb >> 24);
}

void wxImageBuffer::setPixelFloat(int32_t x, int32_t y, float red, float green, float blue, float alphaValue) {
    setPixel(x, y, uint32_t{unitToByte(alphaValue)} << 24 | uint32_t{unitToByte(red)} << 16 |
                       uint32_t{unitToByte(green)} << 8 | unitToByte(blue));
}

void wxImageBuffer::setRow(int32_t y, const uint8_t* samples, int32_t channels) {
    if (colour == nullptr || y < 0 || y >= height || (channels != 1 && channels != 3 && channels != 4)) return;
    const size_t count = static_cast<size_t>(width);
    const size_t first = static_cast<size_t>(y) * count;
    uint8_t* rgb = colour + first * 3;
    uint8_t* a = alpha != nullptr ? alpha + first : nullptr;
    if (channels == 3) {
        std::memcpy(rgb, samples, count * 3);
    } else if (channels == 1) {
        for (size_t x = 0; x < count; ++x, rgb += 3) rgb[0] = rgb[1] = rgb[2] = samples[x];
    } else {
        for (size_t x = 0; x < count; ++x, rgb += 3) std::memcpy(rgb, samples + x * 4, 3);
        if (a != nullptr) {
            for (size_t x = 0; x < count; ++x) a[x] = samples[x * 4 + 3];
            return;
        }
    }
    // Reached with an alpha plane only when the samples carry no alpha of their own, as the RGBA
    // case has returned.
    if (a != nullptr) std::memset(a, 0xFF, count);
}

wxImage wxImageBuffer::toImage() {
    if (handedOver || colour == nullptr || width <= 0 || height <= 0) return wxImage();
    handedOver = true;
    // The last argument says the data is not static, so the image frees the planes; the pointers
    // are cleared because they are no longer this buffer's to write or free.
    wxImage image(width, height, colour, alpha, false);
    colour = nullptr;
    alpha = nullptr;
    return image;
}

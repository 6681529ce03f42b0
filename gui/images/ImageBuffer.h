// A plain pixel buffer that the image loaders fill and that hands its planes to a toolkit image
// without copying them: a colour plane of three bytes per pixel (red, green, blue; rows top to
// bottom) and, when wanted, an alpha plane of one byte per pixel.
//
// The planes come from the system's heap (heapAllocate, which is malloc), since the toolkit
// image that takes them over frees them with free().
#pragma once

#include <cstdint>

#include <wx/image.h>

// The most pixels a PNG or JPEG may claim, and a scaled picture may have: more than a 5K screen
// shows. A few hundred bytes of compressed data can claim millions of pixels, so the claim is
// checked before anything is allocated for it.
constexpr int64_t kMaxImagePixels = int64_t{1} << 24;

// A sample in 0..1 as a byte: floor(min(max(v × 256, 0), 255)); anything not above 0 (not a
// number too) gives 0.
uint8_t unitToByte(float value);

class wxImageBuffer {
public:
    wxImageBuffer() = default;
    wxImageBuffer(const wxImageBuffer&) = delete;
    wxImageBuffer& operator=(const wxImageBuffer&) = delete;

    // Frees the planes unless they were handed over.
    virtual ~wxImageBuffer();
    // Records the size only; the planes stay as they are until allocate.
    virtual void setSize(int32_t newWidth, int32_t newHeight);
    // New planes of width × height pixels (contents undefined), with an alpha plane when asked:
    // false for a size that is not positive, or when the heap refuses, and then no plane is held.
    // The planes held before are freed unless they were handed over, and the flag is cleared.
    virtual bool allocate(bool withAlpha);
    // Frees both planes unless they were handed over.
    virtual void free();
    // Red, green and blue of the word 0xAARRGGBB at x + y × width, and its alpha when there is an
    // alpha plane. A pixel outside the size, or without planes, is ignored.
    virtual void setPixel(int32_t x, int32_t y, uint32_t argb);
    // Each value in 0..1 becomes floor(min(max(v × 256, 0), 255)) (anything not above 0 gives
    // 0), packed for setPixel.
    virtual void setPixelFloat(int32_t x, int32_t y, float red, float green, float blue, float alpha);

    // Row y from 8-bit samples of 1 (grey), 3 (RGB) or 4 (RGBA) channels, width pixels: what
    // setPixel would make of each, a row at a time. Alpha is opaque without a fourth channel;
    // a row outside the size, or without planes, is ignored.
    void setRow(int32_t y, const uint8_t* samples, int32_t channels);

    // A toolkit image of width × height that owns the planes from now on; an empty image when
    // they were handed over already or there are none.
    wxImage toImage();

    int32_t width = 0;
    int32_t height = 0;
    uint8_t* colour = nullptr;
    uint8_t* alpha = nullptr;
    // The planes belong to a toolkit image; the pointers are null since.
    bool handedOver = false;
};

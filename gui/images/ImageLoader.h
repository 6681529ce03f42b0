// The program's loaders of PNG and JPEG pictures held in memory (files of the payload or of the
// install description, so outside input): each fills a wxImageBuffer through libpng or libjpeg
// and reports failure as an error chain whose code is an ImageErrorCode. After a failure the
// buffer holds no planes and its size is 0 × 0. A picture of more than kMaxImagePixels
// (ImageBuffer.h) is refused from its header, before anything is allocated for it.
#pragma once

#include <cstdint>

#include "support/errors/ErrorChain.h"

class wxImageBuffer;

// What DetectImageType tells.
enum ImageType : int32_t {
    kImageTypeUnknown = 0,
    kImageTypePng = 1,
    kImageTypeJpeg = 2,
    kImageTypeNoData = 3,
};

class ImageLoader {
public:
    // PNG when the data starts with 0x89 "PNG", JPEG when it starts with 0xFF 0xD8, else
    // unknown; no data (null, or a size below 1) is kImageTypeNoData. Reads at most the first
    // four bytes, and none beyond size.
    static int32_t DetectImageType(const uint8_t* data, int64_t size);

    // A PNG of any colour type that becomes grey, RGB or RGBA after its palette, its low bit
    // depths and its transparency are expanded (grey with alpha is not supported); 16-bit
    // samples are scaled to bytes. An alpha plane only for RGBA.
    static void LoadPNGArray(ErrorChain** error, const uint8_t* data, int64_t size, wxImageBuffer* buffer);
    // A JPEG in the library's default output: grey, RGB, or four components taken as RGBA. The
    // data must hold the whole picture: one cut short is an error, never a partial picture.
    static void LoadJPGArray(ErrorChain** error, const uint8_t* data, int64_t size, wxImageBuffer* buffer);
};

// Feeds the picture decoders the images a payload or an install description carries: the PNG
// and the JPEG loader each read every input, whatever its first bytes, and decodeImage reads it
// as the front end does (raw pictures included); a picture that decodes is then made smaller
// through the own filter.
//
// Whatever the input: a loader either fails with an image error code (1 to 7), its location and
// a message, and leaves no planes and a size of 0 × 0, or succeeds with a size within the pixel
// limit and its planes; decodeImage gives an empty image or one of a bounded size, which the
// filter makes into a picture of exactly the size asked for.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "gui/images/DecodeImage.h"
#include "gui/images/ImageBuffer.h"
#include "gui/images/ImageLoader.h"
#include "gui/images/ImageScaling.h"
#include "support/errors/ErrorChain.h"

namespace {

// Larger inputs add nothing to the checks and slow the fuzzer.
constexpr size_t kMaxInput = size_t{1} << 20;
// The filter runs over pictures up to this many pixels, so that one input takes milliseconds.
constexpr int64_t kMaxFilteredPixels = int64_t{1} << 20;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "image fuzzer: %s\n", what);
    std::abort();
}

using Loader = void (*)(ErrorChain**, const uint8_t*, int64_t, wxImageBuffer*);

void checkLoader(Loader loader, const uint8_t* data, int64_t size) {
    wxImageBuffer buffer;
    ScopedErrorChain error;
    loader(error.out(), data, size, &buffer);
    if (error) {
        const int32_t code = error.code();
        if (code < 1 || code > 7) fail("a failure without an image error code");
        if (error.get()->location == nullptr || error.get()->message[0] == '\0') fail("a failure without its reason");
        if (buffer.colour != nullptr || buffer.alpha != nullptr) fail("a failure left planes");
        if (buffer.width != 0 || buffer.height != 0) fail("a failure left a size");
        return;
    }
    if (buffer.width < 1 || buffer.height < 1) fail("a picture without a size");
    if (int64_t{buffer.width} * buffer.height > kMaxImagePixels) fail("a picture beyond the pixel limit");
    if (buffer.colour == nullptr) fail("a picture without its colour plane");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const int64_t length = int64_t(size);
    checkLoader(ImageLoader::LoadPNGArray, data, length);
    checkLoader(ImageLoader::LoadJPGArray, data, length);

    const wxImage image = decodeImage(data, length);
    if (!image.IsOk()) return 0;
    const int64_t width = image.GetWidth();
    const int64_t height = image.GetHeight();
    if (width < 1 || height < 1) fail("a decoded picture without a size");
    // A raw picture may have more pixels than a PNG or JPEG, but sides below its own limit.
    if (width * height > kMaxImagePixels && (width >= kRawPictureSideLimit || height >= kRawPictureSideLimit))
        fail("a decoded picture beyond its limits");
    if (width * height > kMaxFilteredPixels) return 0;
    ResampleWeightCache cache;
    const int32_t targetWidth = int32_t(std::max<int64_t>(1, width / 3));
    const int32_t targetHeight = int32_t(std::max<int64_t>(1, height * 2 / 3));
    const wxImage smaller = resampleImage(cache, image, targetWidth, targetHeight);
    if (!smaller.IsOk() || smaller.GetWidth() != targetWidth || smaller.GetHeight() != targetHeight)
        fail("the filter did not give the size asked for");
    if (smaller.HasAlpha() != image.HasAlpha()) fail("the filter changed whether there is alpha");
    return 0;
}

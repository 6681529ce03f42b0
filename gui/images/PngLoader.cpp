// The PNG loader. libpng reports a fatal error by calling the error function, which must not
// return: ours keeps the message and jumps back to the setjmp in decode(). Only C frames and
// the read callback (which holds no object with a destructor) lie between the two, so the jump
// skips no destructor; the objects that need one live in LoadPNGArray, outside decode().
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "gui/images/ImageBuffer.h"
#include "gui/images/ImageLoader.h"
#include "gui/images/LoaderFailure.h"
#include "support/errors/ImageError.h"
#include "support/streams/PBufStream.h"
#include "support/strings/CString.h"

namespace {

constexpr const char* kPngLocation = "ImageLoader::LoadPNGArray";
constexpr int32_t kSignatureSize = 8;
// The header chunk, which the format puts first: its length (13), its type, the width and the
// height, each a big-endian 32-bit word, then five bytes and the checksum.
constexpr int32_t kHeaderLengthAt = kSignatureSize;
constexpr int32_t kHeaderTypeAt = kSignatureSize + 4;
constexpr int32_t kHeaderWidthAt = kSignatureSize + 8;
constexpr int32_t kHeaderHeightAt = kSignatureSize + 12;
constexpr uint32_t kHeaderLength = 13;
constexpr int32_t kHeaderEnd = kSignatureSize + 8 + int32_t(kHeaderLength) + 4;

struct PngReading {
    // The data after the signature.
    PBufStream stream;
    // The library's last fatal message, or the loader's own.
    char message[256] = {};
};

uint32_t bigEndian32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

void onError(png_structp png, png_const_charp text) {
    auto* reading = static_cast<PngReading*>(png_get_error_ptr(png));
    copyBounded(reading->message, text != nullptr ? text : "", int32_t(sizeof reading->message));
    png_longjmp(png, 1);
}

// Warnings (an odd colour profile, a bad ancillary chunk) do not stop the picture.
void onWarning(png_structp, png_const_charp) {}

// Serves the library from the stream; a read past the end of the data is an error, never bytes
// left as they were.
void onRead(png_structp png, png_bytep out, size_t length) {
    auto* reading = static_cast<PngReading*>(png_get_io_ptr(png));
    int32_t count = 0;
    if (length <= size_t(INT32_MAX)) reading->stream.Read(nullptr, out, int32_t(length), &count);
    if (size_t(count) != length) png_error(png, "The PNG data ends early");
}

uint32_t sample16(png_const_bytep at) { return uint32_t(at[0]) << 8 | at[1]; }

// The decoded rows into the buffer, which has the picture's size and its planes.
void copyPixels(png_bytepp rows, int32_t width, int32_t height, int channels, int depth, wxImageBuffer* buffer) {
    constexpr float kUnit16 = 1.0f / 65535.0f;
    for (int32_t y = 0; y < height; ++y) {
        png_const_bytep row = rows[y];
        if (depth == 8) {
            buffer->setRow(y, row, channels);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            png_const_bytep p = row + size_t(x) * size_t(channels) * 2;
            float red = float(sample16(p)) * kUnit16;
            float green = channels == 1 ? red : float(sample16(p + 2)) * kUnit16;
            float blue = channels == 1 ? red : float(sample16(p + 4)) * kUnit16;
            float alpha = channels == 4 ? float(sample16(p + 6)) * kUnit16 : 1.0f;
            buffer->setPixelFloat(x, y, red, green, blue, alpha);
        }
    }
}

// Decodes the stream into the buffer; the code of the outcome, with the reason in the message.
int32_t decode(PngReading& reading, wxImageBuffer* buffer) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, onError, onWarning);
    if (png == nullptr) return kImageErrorInternal;
    png_infop info = png_create_info_struct(png);
    png_infop endInfo = info != nullptr ? png_create_info_struct(png) : nullptr;
    if (endInfo == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return kImageErrorInternal;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, &endInfo);
        return kImageErrorFormat;
    }
    png_set_read_fn(png, &reading, onRead);
    png_set_sig_bytes(png, kSignatureSize);
    // Palettes, grey below 8 bits and transparency chunks become 8-bit samples and alpha.
    png_read_png(png, info, PNG_TRANSFORM_PACKING | PNG_TRANSFORM_EXPAND, nullptr);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    int32_t code = kImageErrorNone;
    if ((channels != 1 && channels != 3 && channels != 4) || (depth != 8 && depth != 16)) {
        formatToBuffer(reading.message, int32_t(sizeof reading.message),
                       "A PNG picture of %d channels of %d bits is not supported", channels, depth);
        code = kImageErrorUnsupported;
    } else if (rows == nullptr || width == 0 || height == 0 || int64_t{width} * height > kMaxImagePixels ||
               png_get_rowbytes(png, info) < size_t(width) * size_t(channels) * size_t(depth / 8)) {
        code = kImageErrorInternal;
    } else {
        buffer->setSize(int32_t(width), int32_t(height));
        if (!buffer->allocate(channels == 4)) {
            code = kImageErrorMemory;
        } else {
            copyPixels(rows, int32_t(width), int32_t(height), channels, depth, buffer);
        }
    }
    png_destroy_read_struct(&png, &info, &endInfo);
    return code;
}

}  // namespace

void ImageLoader::LoadPNGArray(ErrorChain** error, const uint8_t* data, int64_t size, wxImageBuffer* buffer) {
    ErrorChain::release(error);
    if (data == nullptr || size <= 0)
        return makeImageError(error, kPngLocation, kImageErrorMemory, "Can't read NULL PNG data");
    if (buffer == nullptr) return makeImageError(error, kPngLocation, kImageErrorInternal, "No buffer for the picture");
    if (size < kSignatureSize || png_sig_cmp(data, 0, kSignatureSize) != 0)
        return makeImageError(error, kPngLocation, kImageErrorFormat, "The data is not a PNG picture");
    if (size > INT32_MAX)
        return makeImageError(error, kPngLocation, kImageErrorUnsupported, "PNG data of %lld bytes is too large",
                              static_cast<long long>(size));
    // The library reads the same header; its size is checked here, before anything is allocated.
    if (size < kHeaderEnd || bigEndian32(data + kHeaderLengthAt) != kHeaderLength ||
        std::memcmp(data + kHeaderTypeAt, "IHDR", 4) != 0)
        return makeImageError(error, kPngLocation, kImageErrorFormat, "The PNG data does not start with its header");
    const uint32_t width = bigEndian32(data + kHeaderWidthAt);
    const uint32_t height = bigEndian32(data + kHeaderHeightAt);
    // Each side may claim up to 2^32 − 1, so the product is taken unsigned in 64 bits.
    if (uint64_t{width} * height > uint64_t(kMaxImagePixels))
        return makeImageError(error, kPngLocation, kImageErrorUnsupported, "A PNG picture of %u x %u pixels is too large",
                              width, height);

    PngReading reading;
    reading.stream.Attach(const_cast<uint8_t*>(data + kSignatureSize), int32_t(size - kSignatureSize));
    const int32_t code = decode(reading, buffer);
    if (code != kImageErrorNone) reportLoadFailure(error, kPngLocation, code, reading.message, buffer);
}

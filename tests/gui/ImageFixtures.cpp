/*
 * Encodes raw samples into whole PNG and JPEG files held in memory, using libpng and libjpeg.
 * Samples come row after row without padding, and repeated makes such samples for a picture of one
 * colour. The PNG side collects libpng's output through a write callback, while the JPEG side lets
 * libjpeg allocate the buffer and copies it out at the end.
 */
#include "gui/ImageFixtures.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <csetjmp>

#include <gtest/gtest.h>

namespace ostra_test {

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// With a null flush function libpng would fall back on its stdio one, which takes the Bytes
// pointer for a FILE.
void flushNothing(png_structp) {}

}  // namespace

Bytes makePng(int width, int height, int colourType, int bitDepth, const Bytes& rows, const Bytes& palette,
              const Bytes& transparency, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth,
                 colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> entries;
    // Three bytes make one entry and an incomplete last one is dropped: 7 bytes give 2 entries.
    // Adding to i, not subtracting from the size, keeps an empty palette from wrapping round.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) entries.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!entries.empty()) png_set_PLTE(png, info, entries.data(), int(entries.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    // Writes the chunks that precede the picture data, so the palette and transparency must be set
    // by now.
    png_write_info(png, info);
    // Derived from the data, so it fits every colour type and bit depth; height must be above
    // zero.
    const size_t rowBytes = rows.size() / size_t(height);
    Bytes samples = rows;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < height; ++y) rowPointers.push_back(samples.data() + size_t(y) * rowBytes);
    // Takes full rows even for an interlaced picture, as libpng makes the passes itself.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeJpeg(int width, int height, int components, const Bytes& samples, int quality, bool progressive) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Needs the colour space set first, and resets quality and progression, which therefore follow
    // it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(width) * size_t(components);
    Bytes rowSamples = samples;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rowSamples.data() + info.next_scanline * stride;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer may move as it grows, so its address and size are final only after
    // jpeg_finish_compress; the caller must free it.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes repeated(std::initializer_list<uint8_t> pixel, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

}  // namespace ostra_test

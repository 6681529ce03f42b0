// The JPEG loader. libjpeg reports a fatal error through error_exit, which must not return:
// ours keeps the message and jumps back to the setjmp in decode(). Only the library's C frames
// and our source callbacks (which hold no object with a destructor) lie between the two.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>

#include "gui/images/ImageBuffer.h"
#include "gui/images/ImageLoader.h"
#include "gui/images/LoaderFailure.h"
#include "support/errors/ImageError.h"
#include "support/strings/CString.h"

namespace {

constexpr const char* kJpegLocation = "ImageLoader::LoadJPGArray";

struct JpegReading {
    // First, so that the library's error manager pointer is the reading's.
    jpeg_error_mgr errors;
    jmp_buf jump;
    jpeg_source_mgr source;
    char message[JMSG_LENGTH_MAX] = {};
};

JpegReading* readingOf(j_common_ptr info) { return reinterpret_cast<JpegReading*>(info->err); }

// The library's messages (its warnings on damaged data too) are kept, not printed.
void keepMessage(j_common_ptr info) { info->err->format_message(info, readingOf(info)->message); }

[[noreturn]] void onFatal(j_common_ptr info) {
    info->err->output_message(info);
    std::longjmp(readingOf(info)->jump, 1);
}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// The whole picture was served at the start: a request for more means it was cut short.
boolean fillInput(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EMPTY);
    return FALSE;
}

// A skip beyond the data stops at its end, where the next read fails.
void skipInput(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = info->src;
    const size_t skipped = std::min(static_cast<size_t>(count), source->bytes_in_buffer);
    source->next_input_byte += skipped;
    source->bytes_in_buffer -= skipped;
}

// Decodes the data into the buffer; the code of the outcome, with the reason in the message.
int32_t decode(JpegReading& reading, const uint8_t* data, size_t size, wxImageBuffer* buffer) {
    // Zeroed, so that a failure inside the creation finds no pool to free.
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&reading.errors);
    reading.errors.error_exit = onFatal;
    reading.errors.output_message = keepMessage;
    if (setjmp(reading.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return kImageErrorFormat;
    }
    jpeg_create_decompress(&info);
    reading.source.next_input_byte = data;
    reading.source.bytes_in_buffer = size;
    reading.source.init_source = initSource;
    reading.source.fill_input_buffer = fillInput;
    reading.source.skip_input_data = skipInput;
    reading.source.resync_to_restart = jpeg_resync_to_restart;
    reading.source.term_source = termSource;
    info.src = &reading.source;

    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) ERREXIT(&info, JERR_NO_IMAGE);
    // The size is known from the frame header; the library has allocated nothing for the picture.
    if (int64_t{info.image_width} * info.image_height > kMaxImagePixels) {
        formatToBuffer(reading.message, int32_t(sizeof reading.message),
                       "A JPEG picture of %u x %u pixels is too large", info.image_width, info.image_height);
        jpeg_destroy_decompress(&info);
        return kImageErrorUnsupported;
    }
    jpeg_start_decompress(&info);
    const int components = info.output_components;
    const JDIMENSION width = info.output_width;
    const JDIMENSION height = info.output_height;
    int32_t code = kImageErrorNone;
    if (components != 1 && components != 3 && components != 4) {
        code = kImageErrorFormat;
    } else if (width == 0 || height == 0 || int64_t{width} * height > kMaxImagePixels) {
        code = kImageErrorInternal;
    } else {
        buffer->setSize(int32_t(width), int32_t(height));
        if (!buffer->allocate(components == 4)) code = kImageErrorMemory;
    }
    if (code != kImageErrorNone) {
        reading.message[0] = '\0';
        jpeg_destroy_decompress(&info);
        return code;
    }

    JSAMPARRAY row = info.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                            width * JDIMENSION(components), 1);
    while (info.output_scanline < height) {
        const int32_t y = int32_t(info.output_scanline);
        if (jpeg_read_scanlines(&info, row, 1) != 1) ERREXIT(&info, JERR_INPUT_EMPTY);
        // Four components are taken as red, green, blue and alpha.
        buffer->setRow(y, row[0], components);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return kImageErrorNone;
}

}  // namespace

void ImageLoader::LoadJPGArray(ErrorChain** error, const uint8_t* data, int64_t size, wxImageBuffer* buffer) {
    ErrorChain::release(error);
    if (data == nullptr || size <= 0)
        return makeImageError(error, kJpegLocation, kImageErrorMemory, "Can't read NULL JPEG data");
    if (buffer == nullptr) return makeImageError(error, kJpegLocation, kImageErrorInternal, "No buffer for the picture");
    JpegReading reading;
    const int32_t code = decode(reading, data, size_t(size), buffer);
    if (code != kImageErrorNone) reportLoadFailure(error, kJpegLocation, code, reading.message, buffer);
}

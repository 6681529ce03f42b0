/*
 * Tells a picture's format from its first bytes and gives a failed load one common ending: an
 * emptied buffer and an error.
 */
#include "gui/images/ImageLoader.h"

#include "gui/images/ImageBuffer.h"
#include "gui/images/LoaderFailure.h"
#include "support/errors/ImageError.h"

int32_t ImageLoader::DetectImageType(const uint8_t* data, int64_t size) {
    if (data == nullptr || size < 1) return kImageTypeNoData;
    if (size >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G') return kImageTypePng;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return kImageTypeJpeg;
    return kImageTypeUnknown;
}

// An empty reason is replaced by the code's general text; reason must not be null, as its first
// character is read.
void reportLoadFailure(ErrorChain** error, const char* location, int32_t code, const char* reason,
                       wxImageBuffer* buffer) {
    buffer->free();
    buffer->setSize(0, 0);
    makeImageError(error, location, code, "%s", reason[0] != '\0' ? reason : imageErrorText(code));
}

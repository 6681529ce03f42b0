/*
 * Works in place on the raw planes of a wxImage: three colour bytes per pixel, and alpha in a
 * plane of its own. Both public functions first leave when the image does not qualify, then
 * unshare the pixels, and only then fetch the plane pointers, because unsharing can replace the
 * data they would point into.
 */
#include "gui/images/PictureColours.h"

#include <cstddef>

#include "gui/controls/ColourBlend.h"

namespace {

constexpr unsigned char kReplacedGrey = 240;
constexpr unsigned char kReplacingGrey = 241;

size_t pixelCount(const wxImage& image) {
    // Each side is widened before the multiplication, so the product is not formed in int.
    return static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
}

// The image's pixels as its own: a toolkit image shares them with its copies, which must not
// change with it.
void ownPixels(wxImage& image) {
    if (image.GetRefData() != nullptr && image.GetRefData()->GetRefCount() > 1) image = image.Copy();
}

}  // namespace

void compositeOverColour(wxImage& image, const wxColour& colour) {
    if (!image.IsOk() || !image.HasAlpha()) return;
    ownPixels(image);
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const unsigned char ground[3] = {colour.Red(), colour.Green(), colour.Blue()};
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i) {
        const float a = static_cast<float>(alpha[i]) * kByteToUnit;
        for (size_t c = 0; c < 3; ++c) rgb[3 * i + c] = blendChannel(rgb[3 * i + c], ground[c], a);
        // The alpha plane is kept, so HasAlpha() still holds afterwards and replaceGrey240 would
        // leave this image alone.
        alpha[i] = wxALPHA_OPAQUE;
    }
}

void replaceGrey240(wxImage& image) {
    if (!image.IsOk() || image.HasAlpha()) return;
    ownPixels(image);
    unsigned char* rgb = image.GetData();
    const size_t count = pixelCount(image);
    for (size_t i = 0; i < count; ++i) {
        unsigned char* pixel = rgb + 3 * i;
        // All three channels must match: (240, 240, 241) stays as it is.
        if (pixel[0] == kReplacedGrey && pixel[1] == kReplacedGrey && pixel[2] == kReplacedGrey)
            pixel[0] = pixel[1] = pixel[2] = kReplacingGrey;
    }
}

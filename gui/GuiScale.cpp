/*
 * Scales page values by one shared factor and keeps the results within int32_t.
 */
#include "gui/GuiScale.h"

#include <algorithm>
#include <cstdint>

double guiScale = 1.0;

double guiScaleForTextWidth(int32_t width) {
    if (width <= kScaleReferenceWidth) return 1.0;
    return width * (1.0 / kScaleReferenceWidth);
}

int32_t guiScaled(int32_t value) {
    const double scaled = value * guiScale;
    // Converting an out-of-range double is undefined, so the limits are tested first. At scale
    // 1.5, -3 becomes -4.5 and then -4.
    if (scaled >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (scaled <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

int32_t clampedPixels(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

int32_t pagePosition(int32_t value, bool fromFarEdge, int32_t pageExtent) {
    return fromFarEdge ? clampedPixels(int64_t{pageExtent} - guiScaled(value)) : guiScaled(value);
}

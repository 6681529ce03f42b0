#include "gui/GuiScale.h"

#include <cstdint>

double guiScale = 1.0;

double guiScaleForTextWidth(int32_t width) {
    if (width <= kScaleReferenceWidth) return 1.0;
    return width * (1.0 / kScaleReferenceWidth);
}

int32_t guiScaled(int32_t value) {
    const double scaled = value * guiScale;
    if (scaled >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (scaled <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

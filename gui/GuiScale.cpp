#include "gui/GuiScale.h"

double guiScale = 1.0;

double guiScaleForTextWidth(int32_t width) {
    if (width <= kScaleReferenceWidth) return 1.0;
    return width * (1.0 / kScaleReferenceWidth);
}

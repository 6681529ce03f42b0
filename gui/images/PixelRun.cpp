/*
 * Walks a run one step at a time and tests each position on its own, so a run may start outside
 * the image and enter it later.
 */
#include "gui/images/PixelRun.h"

void drawPixelRun(wxPoint start, int32_t direction, int32_t count, const wxColour& colour, wxImage& image) {
    if (!image.IsOk()) return;
    // Opposite bits cancel: kRunLeft with kRunRight gives 1 − 1 = 0, so x stays.
    const int64_t dx = ((direction & kRunRight) != 0 ? 1 : 0) - ((direction & kRunLeft) != 0 ? 1 : 0);
    const int64_t dy = ((direction & kRunDown) != 0 ? 1 : 0) - ((direction & kRunUp) != 0 ? 1 : 0);
    // In 64 bits a run that starts near the int limit cannot overflow.
    int64_t x = start.x;
    int64_t y = start.y;
    for (int32_t i = 0; i < count; ++i, x += dx, y += dy) {
        if (x >= 0 && y >= 0 && x < image.GetWidth() && y < image.GetHeight())
            image.SetRGB(int(x), int(y), colour.Red(), colour.Green(), colour.Blue());
    }
}

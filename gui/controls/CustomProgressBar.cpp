/*
 * Draws a progress bar with rounded ends by copying pieces of a prepared bitmap, which holds the
 * empty bar in its upper half and the filled one in its lower half. The base draw has
 * renderSprites rebuild the bitmap when it is missing or when the size or a colour has changed,
 * then places the pieces according to the value. Setting the value or range draws at once, while
 * paint events go through a buffer; both reach the same virtual draw. The second class overrides
 * draw with two flat rectangles and uses no bitmap.
 */
#include "gui/controls/CustomProgressBar.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gui/controls/ColourBlend.h"

namespace {

// Channels are ints, so the sum of four neighbours in smooth can pass 255 before it is clamped.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

Rgb rgbOf(const wxColour& colour) { return {colour.Red(), colour.Green(), colour.Blue()}; }

int clampedChannel(double value) { return std::clamp(static_cast<int>(value), 0, 255); }

// Each channel times the factor, truncated and kept within 0..255.
Rgb scaledRgb(Rgb colour, double factor) {
    return {clampedChannel(colour.red * factor), clampedChannel(colour.green * factor),
            clampedChannel(colour.blue * factor)};
}

// A small grid of colours, column x and row y.
struct Patch {
    Patch(int columnCount, int rowCount)
        : columns(columnCount), rows(rowCount), cells(size_t(columnCount) * size_t(rowCount)) {}
    // There is no bounds check: x must stay within 0..columns − 1 and y within 0..rows − 1.
    Rgb& at(int x, int y) { return cells[size_t(y * columns + x)]; }
    const Rgb& at(int x, int y) const { return cells[size_t(y * columns + x)]; }

    int columns;
    int rows;
    std::vector<Rgb> cells;
};

// The rounding of a corner: dx² + dy² − q² for the cell of an n × n field, where the two middle
// columns (and rows) both count as distance 0.
int cornerValue(int n, int q, int x, int y) {
    // With n = 8, x = 0..7 gives dx = −3, −2, −1, 0, 0, 1, 2, 3.
    const int half = n / 2;
    const int dx = x < half ? x - (half - 1) : x - half;
    const int dy = y < half ? y - (half - 1) : y - half;
    return dx * dx + dy * dy - q * q;
}

// Every cell becomes 0.6 of itself and 0.1 of each of its four neighbours (the nearest cell
// inside for one beyond the edge), read from the patch as it was.
void smooth(Patch& patch) {
    const Patch before = patch;
    auto channel = [&](int x, int y, int Rgb::*part) {
        const int left = before.at(std::max(x - 1, 0), y).*part;
        const int right = before.at(std::min(x + 1, patch.columns - 1), y).*part;
        const int up = before.at(x, std::max(y - 1, 0)).*part;
        const int down = before.at(x, std::min(y + 1, patch.rows - 1)).*part;
        // A cell of 100 whose neighbours add up to 505 becomes 60 + 50.5, truncated to 110.
        return std::clamp(int(0.6f * float(before.at(x, y).*part) + 0.1f * float(left + right + up + down)), 0, 255);
    };
    for (int y = 0; y < patch.rows; ++y) {
        for (int x = 0; x < patch.columns; ++x)
            patch.at(x, y) = {channel(x, y, &Rgb::red), channel(x, y, &Rgb::green), channel(x, y, &Rgb::blue)};
    }
}

// The sprite image, whose pixels outside it are left out.
struct Canvas {
    wxImage& image;
    void set(int x, int y, Rgb colour) {
        // On a bar too small for its radius the stretched positions fall outside the image, where
        // SetRGB must not write.
        if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight()) return;
        image.SetRGB(x, y, static_cast<unsigned char>(colour.red), static_cast<unsigned char>(colour.green),
                     static_cast<unsigned char>(colour.blue));
    }
};

// The empty bar into rows 0..H−1: a patch of the corner drawn once and stretched over the bar.
void renderTrack(Canvas& canvas, int width, int height, int r, Rgb track, Rgb background) {
    const int n = 2 * r + 2;
    const Rgb edge = scaledRgb(track, 0.5);
    const Rgb highlight = scaledRgb(background, 1.25);
    Patch patch(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // With r = 4, squared distances of 6..12 form the ring that may turn dark, 13 and more
            // is background, and 5 or less is track, apart from the highlight in the last row.
            const int e = cornerValue(n, r - 1, x, y);
            Rgb& cell = patch.at(x, y);
            // The dark edge only at the top and left, the highlight along the bottom: sunken.
            if (std::abs(e) < r && x + y <= n) {
                cell = edge;
            } else if (y == n - 1 && (patch.at(x, y - 1) == track || patch.at(x, y - 1) == edge)) {
                // The row above is already filled, since rows go from top to bottom, so the
                // highlight appears only under columns where the bar reaches down that far.
                cell = highlight;
            } else if (e >= r) {
                cell = background;
            } else {
                cell = track;
            }
        }
    }
    smooth(patch);
    // Row 0 and column 0 of the patch are not used; its middle row and column stretch.
    auto rowAt = [&](int i) { return i < r ? i : i + height - 2 * r - 1; };
    // With r = 4 and a width of 100, patch columns 1..4 land on 0..3 and patch columns 5..9 on
    // 95..99.
    auto columnAt = [&](int j) { return j < r ? j : j + width - 2 * r - 1; };
    // The order of the three passes matters: the middle column is spread along the rows, the
    // middle row along the columns, and the corners then overwrite what both left there. The
    // interior is not touched and keeps the track colour that renderSprites filled in.
    for (int i = 0; i <= n - 2; ++i) {
        for (int x = 0; x < width; ++x) canvas.set(x, rowAt(i), patch.at(r + 1, i + 1));
    }
    for (int j = 0; j <= n - 2; ++j) {
        for (int y = 0; y <= height - 2; ++y) canvas.set(columnAt(j), y, patch.at(j + 1, r + 1));
    }
    for (int i = 0; i <= n - 2; ++i) {
        for (int j = 0; j <= n - 2; ++j) canvas.set(columnAt(j), rowAt(i), patch.at(j + 1, i + 1));
    }
}

// The fill into rows H..2H−1, over the copy of the empty bar there: a band that darkens from the
// bar colour downwards, with rounded ends.
void renderFill(Canvas& canvas, int width, int height, int r, Rgb track, const wxColour& bar) {
    const Rgb barRgb = rgbOf(bar);
    // For a bar of (200, 100, 40) k is 50 and the dark end is (150, 50, 0), the last channel being
    // held at 0.
    const int k = std::max({barRgb.red, barRgb.green, barRgb.blue}) / 4;
    const wxColour dark(static_cast<unsigned char>(std::max(barRgb.red - k, 0)),
                        static_cast<unsigned char>(std::max(barRgb.green - k, 0)),
                        static_cast<unsigned char>(std::max(barRgb.blue - k, 0)));
    const int innerWidth = width - 2 * r;
    // A height of 20 with r = 4 gives 11 rows, 4..14 of the lower half. The shade starts at the
    // bar colour and stops one step short of the dark one. On a low bar m is zero or negative and
    // the loop does not run.
    const int m = height - 2 * r - 1;
    for (int i = 0; i < m; ++i) {
        const Rgb colour = rgbOf(blendColours(bar, dark, 1.0f - float(i) / float(m)));
        for (int x = r; x < r + innerWidth; ++x) canvas.set(x, height + r + i, colour);
    }

    const int n = 2 * r;
    // This is m + 2: one border row above and one below the band, which smoothing reads but the
    // copy at the end leaves out.
    const int p = height - 2 * r + 1;
    if (n < 1 || p < 1) return;
    Patch patch(n, p);
    for (int i = 0; i < p; ++i) {
        // Patch row i is drawn on band row i − 1, so the rounded ends get the same shade as the
        // band beside them. The test on m also avoids a division by zero.
        const float factor = i < 2 || m < 1 ? 1.0f : 1.0f - float(i - 1) / float(m);
        const Rgb colour = rgbOf(blendColours(bar, dark, factor));
        for (int j = 0; j < n; ++j) {
            // Border cells hold the track colour, so that smoothing softens the fill's rim into
            // the bar around it.
            const bool border = i == 0 || i == p - 1 || j == 0 || j == n - 1;
            const bool outsideTop = i < n / 2 && cornerValue(n, r - 2, j, i) >= r;
            // The lower rows are shifted up by p − n to reuse the same round field. With n = 8 and
            // p = 13, rows 10..12 are read as 5..7, rows 0..3 round the top, and rows 4..9 have
            // straight sides.
            const bool outsideBottom = i > n / 2 + (p - n) && cornerValue(n, r - 2, j, i - (p - n)) >= r;
            patch.at(j, i) = border || outsideTop || outsideBottom ? track : colour;
        }
    }
    smooth(patch);
    // The left half is the fill's rounded start, the right half its rounded end.
    for (int i = 1; i <= p - 2; ++i) {
        for (int j = 0; j < n; ++j) {
            // With r = 4 and a width of 100, columns 0..3 go to x = 3..6 and columns 4..7 to x =
            // 92..95.
            const int x = j < r ? j + r - 1 : j + innerWidth - r;
            canvas.set(x, height + r + i - 1, patch.at(j, i));
        }
    }
}

}  // namespace

wxCustomProgressBar::wxCustomProgressBar(wxWindow* parent, int id, int range, const wxPoint& pos,
                                         const wxSize& size, long style, int cornerRadius)
    : wxPanel(parent, id, pos, size, style, "panel"),
      spriteSize(size),
      cornerRadius(cornerRadius),
      range(range != 0 ? range : kDefaultRange) {
    parentBackground = parent->GetBackgroundColour();
    trackColour = GetBackgroundColour();
    barColour = GetForegroundColour();
    // Every pixel is painted from the sprites; erasing first would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxCustomProgressBar::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxCustomProgressBar::onEraseBackground, this);
}

int wxCustomProgressBar::getRange() { return range; }

void wxCustomProgressBar::setRange(int newRange) {
    // Zero is replaced because draw divides by the range. The value is left alone; if it now
    // exceeds a smaller range, draw stops the fill at its full length.
    range = newRange != 0 ? newRange : kDefaultRange;
    redraw();
}

int wxCustomProgressBar::getValue() { return value; }

void wxCustomProgressBar::setValue(int newValue) {
    // The value is compared as asked for, before the limit, so repeated calls above the range
    // redraw each time although the stored value stays the same.
    if (newValue == value) return;
    value = std::min(newValue, range);
    redraw();
}

void wxCustomProgressBar::draw(wxDC& dc) {
    const wxSize size = GetClientSize();
    if (!sprites.IsOk() || size != spriteSize || rgbOf(trackColour) != rgbOf(GetBackgroundColour()) ||
        rgbOf(barColour) != rgbOf(GetForegroundColour())) {
        // These record what the bitmap is made from, so the next draw can tell whether it still
        // fits.
        trackColour = GetBackgroundColour();
        barColour = GetForegroundColour();
        spriteSize = size;
        renderSprites();
    }
    // A width, height or radius below 1 leaves no bitmap, and then nothing is drawn.
    if (!sprites.IsOk()) return;
    const int W = size.x;
    const int H = size.y;
    const int r = cornerRadius;
    // The fill's travel; computed wide, since value × travel may not fit 32 bits.
    const int64_t travel = int64_t{W} - 4 * int64_t{r} + 2;
    // With a width of 100 and r = 4 the travel is 86, so a value of 50 in a range of 100 gives o =
    // 43.
    const int64_t o = std::min(int64_t{value} * travel / range, travel);
    wxMemoryDC source;
    source.SelectObjectAsSource(sprites);
    auto copy = [&](Piece piece, int64_t x, int64_t width) {
        // The track's middle has no width when the bar is full, nor do the fill's two ends when
        // the radius is 1.
        if (width < 1) return;
        dc.Blit(int(x), 0, int(width), H, &source, pieces[piece].x, pieces[piece].y, wxCOPY);
    };
    // A fill this short, a value of zero included, shows as the plain empty bar.
    if (o < 2) {
        dc.Blit(0, 0, W, H, &source, 0, 0, wxCOPY);
        return;
    }
    // For o = 43 in that example the left cap covers 0..3, the fill's start 3..5, its middle
    // 6..49, its end 50..52, the track 53..95 and the right cap 96..99. The fill's start must come
    // after the left cap, whose last column it overwrites.
    copy(kLeftCap, 0, r);
    copy(kTrackMiddle, 3 * r - 2 + o, travel - o);
    copy(kRightCap, W - r, r);
    copy(kFillStart, r - 1, r - 1);
    copy(kFillMiddle, 2 * r - 2, o + 1);
    copy(kFillEnd, 2 * r - 1 + o, r - 1);
}

void wxCustomProgressBar::redraw() {
    // A client DC draws right away instead of queueing a paint event.
    wxClientDC dc(this);
    draw(dc);
}

void wxCustomProgressBar::renderSprites() {
    // Dropped first, so that the early return below leaves no bitmap rather than an outdated one.
    sprites = wxBitmap();
    const int W = spriteSize.x;
    const int H = spriteSize.y;
    const int r = cornerRadius;
    pieces[kLeftCap] = wxRect(0, 0, r, H);
    pieces[kTrackMiddle] = wxRect(r, 0, W - 2 * r, H);
    pieces[kRightCap] = wxRect(W - r, 0, r, H);
    pieces[kFillStart] = wxRect(r - 1, H, r - 1, H);
    pieces[kFillMiddle] = wxRect(2 * r - 2, H, W - 4 * r + 2, H);
    pieces[kFillEnd] = wxRect(W - 2 * r + 1, H, r - 1, H);
    if (W < 1 || H < 1 || r < 1) return;

    wxImage image(W, 2 * H, false);
    const Rgb track = rgbOf(trackColour);
    image.SetRGB(wxRect(0, 0, W, 2 * H), static_cast<unsigned char>(track.red), static_cast<unsigned char>(track.green),
                 static_cast<unsigned char>(track.blue));
    Canvas canvas{image};
    renderTrack(canvas, W, H, r, track, rgbOf(parentBackground));
    unsigned char* pixels = image.GetData();
    // The finished empty bar is copied to the lower half, three bytes per pixel. This has to come
    // after renderTrack and before renderFill, which paints only the fill and relies on the edge
    // and corners being there.
    std::copy_n(pixels, size_t(W) * size_t(H) * 3, pixels + size_t(W) * size_t(H) * 3);
    renderFill(canvas, W, H, r, track, barColour);
    sprites = wxBitmap(image);
}

void wxCustomProgressBar::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    draw(dc);
}

void wxCustomProgressBar::onEraseBackground(wxEraseEvent&) {}

wxSpecialProgressBar::wxSpecialProgressBar(wxWindow* parent, int id, int range, const wxPoint& pos,
                                           const wxSize& size, long style, int cornerRadius, uint32_t trackWord,
                                           uint32_t barWord)
    : wxCustomProgressBar(parent, id, range, pos, size, style, cornerRadius) {
    // These replace the window colours the base constructor took; the draw below does not read the
    // window's colours again, so the theme's stay in use.
    trackColour = blendThemeColour(trackWord, parentBackground);
    barColour = blendThemeColour(barWord, parentBackground);
}

void wxSpecialProgressBar::draw(wxDC& dc) {
    const int W = spriteSize.x;
    const int H = spriteSize.y;
    // A value of 30 in a range of 100 fills 75 of 250 pixels. std::clamp needs an upper limit no
    // lower than the 0 below it, hence the max for a negative width.
    const int filled = int(std::clamp<int64_t>(int64_t{value} * W / range, 0, std::max(W, 0)));
    // Without an outline the two rectangles meet exactly at the filled width.
    dc.SetPen(*wxTRANSPARENT_PEN);
    if (filled > 0) {
        dc.SetBrush(wxBrush(barColour));
        dc.DrawRectangle(0, 0, filled, H);
    }
    if (W - filled > 0) {
        dc.SetBrush(wxBrush(trackColour));
        dc.DrawRectangle(filled, 0, W - filled, H);
    }
}

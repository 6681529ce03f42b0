// Pictures scaled to the size they are shown at: the limits and the GUI scale, the own
// downsampling filter with its weight tables, the toolkit's scaling for larger sizes, and the
// pixel runs of glyphs.
#include "gui/images/ImageScaling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/GuiScale.h"
#include "gui/images/ImageLoader.h"
#include "gui/images/PixelRun.h"
#include "support/Memory.h"

namespace {

// Sets the global guiScale for one scope. The old value is saved before the new one is stored, and
// the destructor restores it even when a failed assertion leaves the scope early, so no later test
// runs at a foreign scale.
struct ScopedGuiScale {
    explicit ScopedGuiScale(double scale) : saved(guiScale) { guiScale = scale; }
    ~ScopedGuiScale() { guiScale = saved; }
    double saved;
};

// Walks the linked list from its first entry. Comparing the length before and after a call shows
// whether a weight table was added.
int cacheLength(const ResampleWeightCache& cache) {
    int length = 0;
    for (const ResampleWeights* entry = cache.first; entry != nullptr; entry = entry->next) ++length;
    return length;
}

// A table is known by its pair of lengths, source n and target m, whichever axis it was made for.
bool cached(const ResampleWeightCache& cache, int32_t n, int32_t m) {
    for (const ResampleWeights* entry = cache.first; entry != nullptr; entry = entry->next) {
        if (entry->sourceLength == n && entry->targetLength == m) return true;
    }
    return false;
}

// A picture whose channels are value(x, y) each, with that alpha plane when asked.
wxImage picture(int width, int height, const std::function<unsigned char(int, int)>& value, bool withAlpha = false) {
    // With false the pixels are not cleared, which is fine because the loops set every one. The
    // alpha plane has to exist before SetAlpha is called.
    wxImage image(width, height, false);
    if (withAlpha) image.InitAlpha();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char v = value(x, y);
            image.SetRGB(x, y, v, v, v);
            if (withAlpha) image.SetAlpha(x, y, v);
        }
    }
    return image;
}

wxImage plain(int width, int height, const wxColour& colour) {
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return image;
}

// Whether every pixel of the image has the colour.
bool allOf(const wxImage& image, const wxColour& colour) {
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Only the colours are compared; alpha has its own checks where it matters.
            if (image.GetRed(x, y) != colour.Red() || image.GetGreen(x, y) != colour.Green() ||
                image.GetBlue(x, y) != colour.Blue())
                return false;
        }
    }
    return true;
}

// Checks the size and also the road taken, which the result alone does not show: the same image is
// known by its shared data, the own filter by a new weight table.
TEST(ImageScalingTest, ThePictureFitsItsLimitsAtTheGuiScale) {
    struct Case {
        const char* name;
        wxSize source;
        double scale;
        // A positive limit caps its side by itself, 0 takes the side in proportion from the other
        // limit if that is positive, and a negative one sets no cap. So 200 x 100 with 0 and 30
        // gives 200 * 30 / 100 = 60 by 30, but 100 x 50 with 80 and -5 gives 80 x 50.
        int32_t maxWidth;
        int32_t maxHeight;
        // The GUI scale enlarges the picture and not the limits: 100 x 50 at 2.0 would be 200 x
        // 100, and the width limit of 150 brings it to 150 x 75.
        wxSize expected;
        // The same image, the own filter (the width's weight table is new in the cache) or the
        // toolkit's scaling (no new table).
        enum { kSame, kOwnFilter, kToolkit } road;
    } cases[] = {
        {"the limits", {100, 50}, 1.0, 100, 50, {100, 50}, Case::kSame},
        {"a pixel more", {100, 50}, 1.0, 101, 51, {100, 50}, Case::kSame},
        {"two pixels less", {100, 50}, 1.0, 98, 48, {100, 50}, Case::kSame},
        {"no limits", {100, 50}, 1.0, 0, 0, {100, 50}, Case::kSame},
        {"0 beside a negative limit", {100, 50}, 1.0, 0, -1, {100, 50}, Case::kSame},
        {"each side capped by itself", {100, 50}, 1.0, 60, 60, {60, 50}, Case::kOwnFilter},
        {"the width from the height limit", {200, 100}, 1.0, 0, 30, {60, 30}, Case::kOwnFilter},
        {"the height from the width limit", {200, 100}, 1.0, 30, 0, {30, 15}, Case::kOwnFilter},
        {"a negative limit sets none", {100, 50}, 1.0, 80, -5, {80, 50}, Case::kOwnFilter},
        {"the scale", {100, 50}, 1.5, -1, -1, {150, 75}, Case::kToolkit},
        {"the scale within a limit", {100, 50}, 2.0, 150, 0, {150, 75}, Case::kToolkit},
        {"twice a small icon", {10, 10}, 2.0, 20, 20, {20, 20}, Case::kToolkit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGuiScale scale(c.scale);
        const wxImage image = plain(c.source.x, c.source.y, wxColour(10, 200, 30));
        const int before = cacheLength(resampleWeightCache());
        // This cache keeps its tables from case to case, so a case for the own filter needs a pair
        // of widths that nothing before it has used. A new case with 100 to 60, say, would fail
        // here.
        const bool tableBefore = cached(resampleWeightCache(), c.source.x, c.expected.x);
        wxImage scaled = scaleImageToFit(image, c.maxWidth, c.maxHeight);
        ASSERT_TRUE(scaled.IsOk());
        EXPECT_EQ(scaled.GetSize(), c.expected);
        // IsSameAs asks whether both images share their data, not whether the pixels are equal, so
        // an unneeded copy would fail.
        EXPECT_EQ(scaled.IsSameAs(image), c.road == Case::kSame);
        if (c.road == Case::kOwnFilter) {
            EXPECT_FALSE(tableBefore);
            EXPECT_TRUE(cached(resampleWeightCache(), c.source.x, c.expected.x));
        } else {
            EXPECT_EQ(cacheLength(resampleWeightCache()), before);
        }
        // A mean of equal pixels is that same colour, so this holds on every road, whatever the
        // weights are.
        EXPECT_TRUE(allOf(scaled, wxColour(10, 200, 30)));
    }

    // An empty picture stays empty; a limit that makes the other side absurd gives nothing
    // rather than an allocation of gigabytes.
    EXPECT_FALSE(scaleImageToFit(wxImage(), 10, 10).IsOk());
    // Taken in proportion, the width would be 100 * 2000000000 / 50 = 4000000000, more than an
    // int32_t can hold.
    EXPECT_FALSE(scaleImageToFit(plain(100, 50, *wxWHITE), 0, 2000000000).IsOk());
}

// The same ramp is reduced across, down and both ways and must give the same numbers, so the two
// passes have to agree.
TEST(ImageScalingTest, TheOwnFilterIsATentWeightedMean) {
    ResampleWeightCache cache;
    // Samples 0, 0, 255, 255 to two: weights 0.5 each, sums 1/3 and 5/3 of a unit.
    const auto ramp = [](int at) { return at < 2 ? 0 : 255; };
    struct Case {
        const char* name;
        wxImage image;
        wxSize target;
    } cases[] = {
        {"a row", picture(4, 1, [&](int x, int) { return ramp(x); }, true), {2, 1}},
        {"a column", picture(1, 4, [&](int, int y) { return ramp(y); }, true), {1, 2}},
        {"both", picture(4, 4, [&](int x, int) { return ramp(x); }, true), {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxImage scaled = resampleImage(cache, c.image, c.target.x, c.target.y);
        ASSERT_TRUE(scaled.IsOk());
        ASSERT_EQ(scaled.GetSize(), c.target);
        ASSERT_TRUE(scaled.HasAlpha());
        const wxPoint last(c.target.x - 1, c.target.y - 1);
        for (const wxImage* image : {&scaled}) {
            // Half of 1/3 is 1/6, and 1/6 * 256 = 42.67 is cut to 42; the other end has 5/6, which
            // gives 213.33 and so 213. Alpha is filtered just like the colours.
            EXPECT_EQ(image->GetRed(0, 0), 42);
            EXPECT_EQ(image->GetBlue(0, 0), 42);
            EXPECT_EQ(image->GetAlpha(0, 0), 42);
            EXPECT_EQ(image->GetGreen(last.x, last.y), 213);
            EXPECT_EQ(image->GetAlpha(last.x, last.y), 213);
        }
    }

    // A picture of one colour keeps it; without alpha the result has none.
    wxImage uniform = resampleImage(cache, plain(7, 5, wxColour(200, 100, 50)), 3, 2);
    ASSERT_TRUE(uniform.IsOk());
    EXPECT_EQ(uniform.GetSize(), wxSize(3, 2));
    EXPECT_FALSE(uniform.HasAlpha());
    // 7 to 3 and 5 to 2 do not divide evenly, so the source pixels count in unequal parts. The
    // colour survives only if the parts add up to one.
    EXPECT_TRUE(allOf(uniform, wxColour(200, 100, 50)));
    // The same width: the rows pass unchanged.
    wxImage rows = resampleImage(cache, picture(3, 4, [](int x, int) { return x * 100; }), 3, 2);
    ASSERT_TRUE(rows.IsOk());
    EXPECT_EQ(rows.GetRed(1, 1), 100);
    // The last column would fall below 200 if its neighbour of 100 were mixed in.
    EXPECT_EQ(rows.GetRed(2, 0), 200);
}

// One larger side is enough: 20 x 5 and 5 x 11 each shrink on the other side and still go to the
// toolkit.
TEST(ImageScalingTest, ALargerSideGoesToTheToolkitAndNoSizeGivesNothing) {
    ResampleWeightCache cache;
    const wxImage icon = plain(10, 10, wxColour(1, 2, 3));
    for (wxSize target : {wxSize(20, 20), wxSize(20, 5), wxSize(5, 11)}) {
        SCOPED_TRACE(testing::PrintToString(target.x) + " x " + testing::PrintToString(target.y));
        wxImage scaled = resampleImage(cache, icon, target.x, target.y);
        ASSERT_TRUE(scaled.IsOk());
        EXPECT_EQ(scaled.GetSize(), target);
        EXPECT_TRUE(allOf(scaled, wxColour(1, 2, 3)));
    }
    // The own filter would have left weight tables here, so an empty cache shows that it never
    // ran.
    EXPECT_EQ(cache.first, nullptr);

    EXPECT_FALSE(resampleImage(cache, wxImage(), 2, 2).IsOk());
    EXPECT_FALSE(resampleImage(cache, icon, 0, 5).IsOk());
    EXPECT_FALSE(resampleImage(cache, icon, 5, -1).IsOk());
    // More pixels than any picture may have, whichever road.
    EXPECT_FALSE(resampleImage(cache, icon, 1 << 13, 1 << 13).IsOk());
}

// Refuses the first allocation, then the second and so on, until a run ends with the failure still
// ahead. That run must succeed, and every earlier one must return an image that is not Ok.
TEST(ImageScalingTest, EveryRefusedAllocationOfTheFilterGivesNothing) {
    const wxImage image = picture(9, 7, [](int x, int y) { return x * 20 + y; }, true);
    int failing = 1;
    for (;; ++failing) {
        // A new cache for every round, since tables kept from the round before would save
        // allocations and shift the count.
        ResampleWeightCache cache;
        ScopedAllocationFailure failure(failing);
        wxImage scaled = resampleImage(cache, image, 4, 3);
        if (allocationsUntilFailure() > 0) {
            EXPECT_TRUE(scaled.IsOk());
            break;
        }
        EXPECT_FALSE(scaled.IsOk()) << "allocation " << failing;
    }
    // Two weight tables of two blocks each, the three float buffers and the two planes.
    EXPECT_EQ(failing, 10);
}

TEST(ImageScalingTest, AWeightTableIsMadeOncePerPairAndKeptAtTheFront) {
    ResampleWeightCache cache;
    const float* half = getResampleWeights(cache, 4, 2);
    ASSERT_NE(half, nullptr);
    // The weight is target over source length, one entry for each target sample: 2 / 4 = 0.5 here
    // and 2 / 5 = 0.4 below.
    EXPECT_EQ(std::vector<float>(half, half + 2), (std::vector<float>{0.5f, 0.5f}));
    // The same pointer, not just equal weights, shows that the table was found and not made again.
    EXPECT_EQ(getResampleWeights(cache, 4, 2), half);
    EXPECT_EQ(cacheLength(cache), 1);

    const float* fifth = getResampleWeights(cache, 5, 2);
    ASSERT_NE(fifth, nullptr);
    EXPECT_FLOAT_EQ(fifth[0], 0.4f);
    EXPECT_FLOAT_EQ(fifth[1], 0.4f);
    EXPECT_EQ(cache.first->sourceLength, 5);
    const float* same = getResampleWeights(cache, 3, 3);
    EXPECT_EQ(std::vector<float>(same, same + 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    const float* one = getResampleWeights(cache, 1, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one[0], 1.0f);
    // Three other pairs came in between, yet the first table is still found at its old address, so
    // pointers handed out earlier stay good while the cache grows.
    EXPECT_EQ(getResampleWeights(cache, 4, 2), half);
    EXPECT_EQ(cacheLength(cache), 4);

    EXPECT_EQ(getResampleWeights(cache, 0, 1), nullptr);
    EXPECT_EQ(getResampleWeights(cache, 3, 0), nullptr);
    // A length of 0 gives null and leaves no entry behind.
    EXPECT_EQ(cacheLength(cache), 4);
}

TEST(ImageScalingTest, APixelRunSetsItsPixelsInsideTheImage) {
    struct Case {
        const char* name;
        wxPoint start;
        // Bits that can be combined, each adding its step: down with left moves diagonally, left
        // with right cancels out, and 0 stays on the start pixel.
        int32_t direction;
        // Steps outside the image count as well: 4 to the right from x = -2 visit -2, -1, 0 and 1,
        // and only the last two are set.
        int32_t count;
        std::vector<wxPoint> pixels;
    } cases[] = {
        {"right", {1, 1}, kRunRight, 3, {{1, 1}, {2, 1}, {3, 1}}},
        {"down and left", {4, 0}, kRunDown | kRunLeft, 3, {{4, 0}, {3, 1}, {2, 2}}},
        {"up and right", {0, 4}, kRunUp | kRunRight, 2, {{0, 4}, {1, 3}}},
        {"no direction", {2, 2}, 0, 4, {{2, 2}}},
        {"left and right cancel", {2, 2}, kRunLeft | kRunRight | kRunDown, 2, {{2, 2}, {2, 3}}},
        {"over the edge", {1, 4}, kRunLeft, 10, {{1, 4}, {0, 4}}},
        {"from outside in", {-2, 0}, kRunRight, 4, {{0, 0}, {1, 0}}},
        {"none", {2, 2}, kRunRight, 0, {}},
    };
    const wxColour red(250, 10, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxImage image = plain(5, 5, *wxBLACK);
        drawPixelRun(c.start, c.direction, c.count, red, image);
        std::vector<wxPoint> set;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 5; ++x) {
                if (image.GetRed(x, y) == 250 && image.GetGreen(x, y) == 10 && image.GetBlue(x, y) == 20)
                    set.push_back({x, y});
            }
        }
        std::vector<wxPoint> expected = c.pixels;
        // The scan above collects pixels row by row, while the cases list them in drawing order.
        // Sorting by y and then x makes them comparable: up and right from (0, 4) becomes (1, 3),
        // (0, 4).
        std::sort(expected.begin(), expected.end(),
                  [](wxPoint a, wxPoint b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
        EXPECT_EQ(set, expected);
    }
}

}  // namespace

// The progress bars: the owner-drawn bar's sprites and the six pieces a frame is made of, its
// range and value and when it draws, the flat two-colour bar, and the toolkit's gauge behind the
// same interface.
#include "gui/controls/CustomProgressBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "gui/GuiHarness.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/NativeProgressBar.h"

namespace {

using ostra_test::drawnImage;
using ostra_test::GuiTest;
using ostra_test::pixelAt;

constexpr int kRadius = 4;
const wxSize kBarSize(300, 16);
// Not the track's edge colour (half the track), which the rendering tells by its value.
const wxColour kPageColour(90, 90, 90);
const wxColour kTrack(200, 200, 200);
const wxColour kBar(0, 0, 255);

class ProgressBarTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        page->SetBackgroundColour(kPageColour);
    }

    wxCustomProgressBar* customBar(wxSize size = kBarSize) {
        auto* bar = new wxCustomProgressBar(page, wxID_ANY, 100, wxPoint(10, 10), size, 0, kRadius);
        bar->SetBackgroundColour(kTrack);
        bar->SetForegroundColour(kBar);
        return bar;
    }
    static wxImage drawn(wxCustomProgressBar& bar) {
        return drawnImage(bar.GetClientSize(), [&](wxDC& dc) { bar.draw(dc); });
    }
};

// A bar that counts its draws.
class CountingBar : public wxCustomProgressBar {
public:
    explicit CountingBar(wxWindow* parent)
        : wxCustomProgressBar(parent, wxID_ANY, 100, wxPoint(0, 0), kBarSize, 0, kRadius) {}
    void draw(wxDC& dc) override {
        ++draws;
        wxCustomProgressBar::draw(dc);
    }
    int draws = 0;
};

TEST_F(ProgressBarTest, TheBarAsMade) {
    auto* bar = new wxCustomProgressBar(page, 314, 0, wxPoint(10, 20), kBarSize, 0, 6);
    EXPECT_EQ(bar->GetName(), "panel");
    EXPECT_EQ(bar->GetId(), 314);
    EXPECT_EQ(bar->range, 100);
    EXPECT_EQ(bar->value, 0);
    EXPECT_EQ(bar->cornerRadius, 6);
    EXPECT_EQ(bar->spriteSize, kBarSize);
    EXPECT_FALSE(bar->sprites.IsOk());
    EXPECT_EQ(bar->parentBackground, kPageColour);
    EXPECT_EQ(bar->trackColour, bar->GetBackgroundColour());
    EXPECT_EQ(bar->barColour, bar->GetForegroundColour());
    EXPECT_EQ(bar->GetBackgroundStyle(), wxBG_STYLE_PAINT);
    EXPECT_EQ((new wxCustomProgressBar(page, wxID_ANY, 50, wxPoint(0, 0), kBarSize, 0, 4))->range, 50);

    auto* gauge = new NativeWxProgressBar(page, 315, wxPoint(0, 40), kBarSize);
    EXPECT_EQ(gauge->GetName(), "gauge");
    EXPECT_EQ(gauge->GetRange(), 100);
    EXPECT_EQ(gauge->GetWindowStyleFlag() & 36, 36);
    EXPECT_FALSE(gauge->IsVertical());
}

TEST_F(ProgressBarTest, TheRangeIsNever0AndTheValueNeverAboveIt) {
    struct Case {
        const char* name;
        std::function<ProgressBarInterface*()> make;
        // The toolkit's gauge asserts on a value outside its range, so it keeps within it.
        int negative;
    } cases[] = {
        {"custom", [&] { return customBar(); }, -5},
        {"special",
         [&] {
             return new wxSpecialProgressBar(page, wxID_ANY, 100, wxPoint(0, 0), kBarSize, 0, kRadius, 0xFF00FF00u,
                                             0xFF0000FFu);
         },
         -5},
        {"gauge", [&] { return new NativeWxProgressBar(page, wxID_ANY, wxPoint(0, 0), kBarSize); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressBarInterface* bar = c.make();
        EXPECT_EQ(bar->getRange(), 100);
        EXPECT_EQ(bar->getValue(), 0);
        bar->setRange(250);
        EXPECT_EQ(bar->getRange(), 250);
        bar->setRange(0);
        EXPECT_EQ(bar->getRange(), 100);
        bar->setValue(40);
        EXPECT_EQ(bar->getValue(), 40);
        bar->setValue(150);
        EXPECT_EQ(bar->getValue(), 100);
        bar->setValue(-5);
        EXPECT_EQ(bar->getValue(), c.negative);
    }
}

TEST_F(ProgressBarTest, AChangeDrawsAtOnceAndTheSameValueNotAgain) {
    auto* bar = new CountingBar(page);
    bar->setValue(5);
    EXPECT_EQ(bar->draws, 1);
    bar->setValue(5);
    EXPECT_EQ(bar->draws, 1);
    bar->setValue(6);
    EXPECT_EQ(bar->draws, 2);
    bar->setRange(100);
    EXPECT_EQ(bar->draws, 3);
    EXPECT_TRUE(bar->sprites.IsOk());
}

// Where a frame's column comes from: the sprites' column and half (upper: the empty bar).
struct Source {
    int x;
    bool lower;
    bool operator==(const Source& other) const { return x == other.x && lower == other.lower; }
};
void PrintTo(const Source& source, std::ostream* out) { *out << (source.lower ? "lower " : "upper ") << source.x; }

// A run of destination columns [from, to] copied from the sprites' columns starting at x.
struct CopiedRun {
    int from;
    int to;
    Source source;
};

TEST_F(ProgressBarTest, AFrameIsSixPiecesOfTheSprites) {
    wxCustomProgressBar* bar = customBar();
    drawn(*bar);
    ASSERT_TRUE(bar->sprites.IsOk());
    EXPECT_EQ(bar->sprites.GetSize(), wxSize(300, 32));
    const std::vector<wxRect> pieces(bar->pieces, bar->pieces + wxCustomProgressBar::kPieceCount);
    EXPECT_EQ(pieces, (std::vector<wxRect>{{0, 0, 4, 16}, {4, 0, 292, 16}, {296, 0, 4, 16}, {3, 16, 3, 16},
                                           {6, 16, 286, 16}, {293, 16, 3, 16}}));

    // Sprites whose pixels name their own column and row, so that every copy shows where it
    // came from; the size and colours stay, so that they are not rendered again.
    wxImage labelled(300, 32, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 300; ++x) labelled.SetRGB(x, y, x & 0xFF, x >> 8, y);
    }
    bar->sprites = wxBitmap(labelled);
    const wxBitmap labelledSprites = bar->sprites;

    struct Case {
        const char* name;
        int value;
        std::vector<CopiedRun> runs;
    } cases[] = {
        // o = 50 × 286 / 100 = 143.
        {"half",
         50,
         {{0, 2, {0, false}},
          {3, 5, {3, true}},
          {6, 149, {6, true}},
          {150, 152, {293, true}},
          {153, 295, {4, false}},
          {296, 299, {296, false}}}},
        {"nothing", 0, {{0, 299, {0, false}}}},
        {"below nothing", -5, {{0, 299, {0, false}}}},
        // o = 2: the first value that shows a fill.
        {"one", 1,
         {{0, 2, {0, false}}, {3, 5, {3, true}}, {6, 8, {6, true}}, {9, 11, {293, true}}, {12, 295, {4, false}},
          {296, 299, {296, false}}}},
        {"full",
         100,
         {{0, 2, {0, false}},
          {3, 5, {3, true}},
          {6, 292, {6, true}},
          {293, 295, {293, true}},
          {296, 299, {296, false}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->value = c.value;
        wxImage frame = drawn(*bar);
        ASSERT_TRUE(bar->sprites.IsSameAs(labelledSprites));
        for (const CopiedRun& run : c.runs) {
            for (int x = run.from; x <= run.to; ++x) {
                const Source expected{run.source.x + x - run.from, run.source.lower};
                for (int y : {0, 7, 15}) {
                    const int row = frame.GetBlue(x, y);
                    const Source found{frame.GetRed(x, y) + 256 * frame.GetGreen(x, y), row >= 16};
                    ASSERT_EQ(found, expected) << "column " << x << ", row " << y;
                    ASSERT_EQ(row % 16, y) << "column " << x;
                }
            }
        }
    }
}

TEST_F(ProgressBarTest, TheSpritesShowASunkenTrackAndAShadedFill) {
    const wxSize size(100, 16);
    wxCustomProgressBar* bar = customBar(size);
    drawn(*bar);
    ASSERT_TRUE(bar->sprites.IsOk());
    const wxImage sprites = bar->sprites.ConvertToImage();
    const int W = size.x, H = size.y, r = kRadius;
    // The empty bar: the page shows in the rounded corners; a dark edge along the top, a
    // highlight (brighter than the page) along the bottom, the track inside.
    for (wxPoint corner : {wxPoint(0, 0), wxPoint(W - 1, 0), wxPoint(0, H - 1), wxPoint(W - 1, H - 1)})
        EXPECT_EQ(pixelAt(sprites, corner.x, corner.y), kPageColour)
            << corner.x << ", " << corner.y << ": "
            << pixelAt(sprites, corner.x, corner.y).GetAsString(wxC2S_CSS_SYNTAX);
    EXPECT_EQ(pixelAt(sprites, W / 2, H / 2), kTrack);
    // After one smoothing pass (0.6 of a cell, 0.1 of each neighbour): the top row's edge (half
    // the track, 100) between edge cells, the page above and the track below: 60 + 49; the
    // bottom row's highlight (the page × 1.25, 112) between highlights, the track above: 67 + 53.
    EXPECT_EQ(sprites.GetRed(W / 2, 0), 109);
    EXPECT_EQ(sprites.GetRed(W / 2, H - 1), 120);
    EXPECT_LT(sprites.GetRed(0, H / 2), kTrack.Red());

    // The fill: the bar colour in its first row, darker below, never below the dark colour (the
    // bar less a quarter of its brightest channel).
    EXPECT_EQ(pixelAt(sprites, W / 2, H + r), kBar);
    const int lastBandRow = 2 * H - r - 2;
    EXPECT_LT(sprites.GetBlue(W / 2, lastBandRow), 255);
    EXPECT_GE(sprites.GetBlue(W / 2, lastBandRow), 255 - 255 / 4);
    for (int y = H + r; y < lastBandRow; ++y) EXPECT_GE(sprites.GetBlue(W / 2, y), sprites.GetBlue(W / 2, y + 1));
    // The rounded ends darken with it.
    for (int x : {2 * r - 2, W - 2 * r + 1})
        EXPECT_GT(sprites.GetBlue(x, H + r + 1), sprites.GetBlue(x, lastBandRow - 1) + 20) << "column " << x;
    // Around the fill, the lower half is the empty bar.
    int differing = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const bool fill = x >= r - 1 && x < W - r && y >= r && y <= lastBandRow - H;
            if (!fill && pixelAt(sprites, x, y) != pixelAt(sprites, x, y + H)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ProgressBarTest, ANewSizeOrColourRendersTheSpritesAtTheNextDraw) {
    wxCustomProgressBar* bar = customBar();
    bar->value = 50;
    drawn(*bar);
    const wxBitmap first = bar->sprites;
    drawn(*bar);
    EXPECT_TRUE(bar->sprites.IsSameAs(first));

    bar->SetSize(200, 16);
    wxImage frame = drawn(*bar);
    EXPECT_FALSE(bar->sprites.IsSameAs(first));
    EXPECT_EQ(bar->spriteSize, wxSize(200, 16));
    EXPECT_EQ(bar->sprites.GetSize(), wxSize(200, 32));
    // The fill's first row at the start of its middle; the track beyond o = 50 × 186 / 100 = 93.
    EXPECT_EQ(pixelAt(frame, 10, kRadius), kBar);
    EXPECT_EQ(pixelAt(frame, 150, 8), kTrack);

    const wxBitmap second = bar->sprites;
    const wxColour green(0, 160, 60);
    bar->SetForegroundColour(green);
    frame = drawn(*bar);
    EXPECT_FALSE(bar->sprites.IsSameAs(second));
    EXPECT_EQ(bar->barColour, green);
    EXPECT_EQ(pixelAt(frame, 10, kRadius), green);

    const wxColour paler(230, 230, 230);
    bar->SetBackgroundColour(paler);
    frame = drawn(*bar);
    EXPECT_EQ(bar->trackColour, paler);
    EXPECT_EQ(pixelAt(frame, 150, 8), paler);
}

TEST_F(ProgressBarTest, TheSpecialBarIsFlatInItsThemeColours) {
    const uint32_t trackWord = 0x80FFFFFFu;  // white at half strength over the page
    const uint32_t barWord = 0xFF00A000u;
    auto* bar = new wxSpecialProgressBar(page, wxID_ANY, 100, wxPoint(0, 0), kBarSize, 0, kRadius, trackWord, barWord);
    const wxColour track = blendThemeColour(trackWord, kPageColour);
    const wxColour full = wxColour(0x00, 0xA0, 0x00);
    EXPECT_EQ(bar->trackColour, track);
    EXPECT_EQ(bar->barColour, full);
    const wxRect all(0, 0, kBarSize.x, kBarSize.y);
    const int pixels = kBarSize.x * kBarSize.y;
    struct Case {
        int value;
        int barColumns;
    } cases[] = {{0, 0}, {100, 300}, {50, 150}, {-5, 0}, {1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->value = c.value;
        wxImage frame = drawn(*bar);
        EXPECT_EQ(ostra_test::countPixels(frame, all, full), c.barColumns * kBarSize.y);
        EXPECT_EQ(ostra_test::countPixels(frame, all, track), pixels - c.barColumns * kBarSize.y);
    }
    // It never renders sprites, so it keeps its colours and its creation size.
    bar->SetBackgroundColour(*wxRED);
    bar->SetSize(100, 10);
    bar->value = 100;
    wxImage frame = drawnImage(kBarSize, [&](wxDC& dc) { bar->draw(dc); });
    EXPECT_EQ(ostra_test::countPixels(frame, all, full), pixels);
    EXPECT_FALSE(bar->sprites.IsOk());
}

// Shown bars, and a value drawn straight to the screen without a paint; the screenshot is for a
// person to look at.
TEST_F(ProgressBarTest, ShownBarsAdvanceOnTheScreenAtOnce) {
    std::vector<wxCustomProgressBar*> bars;
    for (int i = 0; i < 4; ++i) {
        auto* bar = new wxCustomProgressBar(page, wxID_ANY, 100, wxPoint(20, 20 + 30 * i), kBarSize, 0, kRadius);
        bar->SetBackgroundColour(kTrack);
        bar->SetForegroundColour(wxColour(40, 110, 220));
        bars.push_back(bar);
    }
    auto* special =
        new wxSpecialProgressBar(page, wxID_ANY, 100, wxPoint(20, 140), kBarSize, 0, kRadius, 0xFFE0E0E0u, 0xFF30A030u);
    auto* gauge = new NativeWxProgressBar(page, wxID_ANY, wxPoint(20, 170), kBarSize);
    ASSERT_TRUE(showFrame());
    ostra_test::settle(200);
    const int values[] = {0, 1, 50, 100};
    for (int i = 0; i < 4; ++i) bars[size_t(i)]->setValue(values[i]);
    special->setValue(30);
    gauge->setValue(60);

    // Read back from the screen at once, with no event handled in between.
    wxCustomProgressBar* half = bars[2];
    wxBitmap shown(kBarSize, 24);
    {
        wxClientDC screen(half);
        wxMemoryDC copy(shown);
        copy.Blit(0, 0, kBarSize.x, kBarSize.y, &screen, 0, 0);
    }
    wxImage onScreen = shown.ConvertToImage();
    EXPECT_EQ(pixelAt(onScreen, 10, kRadius), wxColour(40, 110, 220));
    EXPECT_EQ(pixelAt(onScreen, 200, 8), kTrack);
    ostra_test::saveScreenshot(*frame, "progress-bars");

    // A resized bar renders its sprites again when it is next painted.
    half->SetSize(200, 16);
    half->Refresh();
    EXPECT_TRUE(ostra_test::settle(2000, [&] { return half->spriteSize == wxSize(200, 16); }));
    EXPECT_EQ(half->sprites.GetSize(), wxSize(200, 32));
}

}  // namespace

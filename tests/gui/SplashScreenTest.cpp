// The splash screen: the payload's picture at the GUI scale within the description's limits, in a
// window of its size without caption or border, centred and painted at once; what shows nothing;
// a second one in place of the first; and the picture on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/ImageFixtures.h"
#include "gui/SplashScreen.h"
#include "gui/WxGUI.h"
#include "payload/PayloadData.h"

namespace {

using ostra_test::Bytes;
using ostra_test::GuiTest;

// An RGB picture in four quadrants: red, green, blue and white from the top left, clockwise; the
// last column is black, so that a resampling would show in it.
wxColour quadrantColour(int x, int y, int width, int height) {
    if (x == width - 1) return *wxBLACK;
    const bool right = x >= width / 2;
    const bool bottom = y >= height / 2;
    if (!bottom) return right ? wxColour(0, 255, 0) : wxColour(255, 0, 0);
    return right ? wxColour(0, 0, 255) : wxColour(255, 255, 255);
}

Bytes quadrantsPng(int width, int height) {
    Bytes rows;
    rows.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const wxColour colour = quadrantColour(x, y, width, height);
            rows.push_back(colour.Red());
            rows.push_back(colour.Green());
            rows.push_back(colour.Blue());
        }
    }
    return ostra_test::makePng(width, height, 2, 8, rows);
}

// The payload entry over the bytes, which stay the caller's.
PayloadData entryOf(Bytes& bytes) {
    PayloadData data;
    data.buffer = bytes.data();
    data.size = static_cast<int64_t>(bytes.size());
    return data;
}

class SplashScreenTest : public GuiTest {};

// The picture's own size times the GUI scale, each side within its limit, and resampled only when
// that differs by more than 2 pixels: 400 x 300 within 400 x 300 stays 400 x 300 at 1.0 and at
// 1.5; 401 x 300 is not resampled and the window is 401 x 300. The window is the splash screen's
// own: no caption, no border, named "frame", untitled, centred, shown and never the top window.
TEST_F(SplashScreenTest, ThePictureIsScaledWithinItsLimitsInAWindowOfItsSize) {
    struct Case {
        int width;
        int height;
        double scale;
        wxSize shown;
    } cases[] = {
        {400, 300, 1.0, wxSize(400, 300)},
        {400, 300, 1.5, wxSize(400, 300)},
        {401, 300, 1.0, wxSize(401, 300)},
        {200, 100, 1.5, wxSize(300, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.scale));
        guiScale = c.scale;
        Bytes png = quadrantsPng(c.width, c.height);
        const PayloadData data = entryOf(png);
        WxGUI ui(0);
        ui.showSplashScreen(&data, 400, 300);
        auto* splash = dynamic_cast<SplashScreen*>(ui.splashScreen());
        ASSERT_NE(splash, nullptr);
        EXPECT_EQ(splash->picture.GetSize(), c.shown);
        EXPECT_EQ(splash->GetSize(), c.shown);
        EXPECT_EQ(splash->GetClientSize(), c.shown);
        EXPECT_EQ(splash->GetName(), "frame");
        EXPECT_EQ(splash->GetTitle(), "");
        EXPECT_EQ(splash->GetParent(), nullptr);
        EXPECT_EQ(splash->GetWindowStyleFlag() & (wxCAPTION | wxRESIZE_BORDER), 0);
        EXPECT_EQ(splash->GetWindowStyleFlag(), SplashScreen::kStyle);
        EXPECT_TRUE(splash->IsShown());
        EXPECT_NE(wxTheApp->GetTopWindow(), splash);
        const wxSize screen = wxGetDisplaySize();
        EXPECT_EQ(splash->GetPosition(), wxPoint((screen.x - c.shown.x) / 2, (screen.y - c.shown.y) / 2));
        if (c.width == 401) {
            // Not resampled: the black last column is whole.
            const wxImage kept = splash->picture.ConvertToImage();
            EXPECT_EQ(ostra_test::pixelAt(kept, 400, 10), *wxBLACK);
            EXPECT_EQ(ostra_test::pixelAt(kept, 399, 10), wxColour(0, 255, 0));
        }
    }
}

// No data, no bytes, bytes that are no picture, or a limit that is not positive: nothing is
// shown, and a splash screen already there stays. A second picture replaces the first window,
// which is deleted at once.
TEST_F(SplashScreenTest, NothingIsShownWithoutAPictureOrLimitsAndASecondOneReplacesTheFirst) {
    guiScale = 1.0;
    Bytes png = quadrantsPng(40, 30);
    const PayloadData picture = entryOf(png);
    Bytes garbage{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'};
    const PayloadData notAPicture = entryOf(garbage);
    PayloadData empty = entryOf(png);
    empty.size = 0;
    PayloadData noBuffer;
    noBuffer.size = 10;
    struct Case {
        const char* name;
        const PayloadData* data;
        int32_t width;
        int32_t height;
    } nothing[] = {
        {"no data", nullptr, 400, 300},     {"no bytes", &empty, 400, 300},   {"no buffer", &noBuffer, 400, 300},
        {"not a picture", &notAPicture, 400, 300}, {"width 0", &picture, 0, 300}, {"height 0", &picture, 400, 0},
        {"negative", &picture, -1, -1},
    };
    WxGUI ui(0);
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.name);
        ui.showSplashScreen(c.data, c.width, c.height);
        EXPECT_EQ(ui.splashScreen(), nullptr);
    }

    ui.showSplashScreen(&picture, 400, 300);
    wxWeakRef<wxFrame> first = ui.splashScreen();
    ASSERT_NE(first.get(), nullptr);
    for (const Case& c : nothing) ui.showSplashScreen(c.data, c.width, c.height);
    EXPECT_EQ(ui.splashScreen(), first.get());

    ui.showSplashScreen(&picture, 20, 15);
    EXPECT_EQ(first.get(), nullptr);
    ASSERT_NE(ui.splashScreen(), nullptr);
    EXPECT_EQ(ui.splashScreen()->GetSize(), wxSize(20, 15));
    EXPECT_EQ(wxTopLevelWindows.GetCount(), 2U) << "the fixture's frame and the one splash screen";
}

// Once the toolkit has painted it (a moment after it is shown), the screen shows the picture in the
// window's client area; the bytes it came from were freed before.
TEST_F(SplashScreenTest, TheScreenShowsThePicture) {
    guiScale = 1.0;
    WxGUI ui(0);
    {
        Bytes png = quadrantsPng(120, 80);
        const PayloadData data = entryOf(png);
        ui.showSplashScreen(&data, 400, 300);
    }
    wxFrame* splash = ui.splashScreen();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(ostra_test::showWindow(*splash));
    ostra_test::settle(300);
    const std::string shot = ostra_test::saveScreenArea(splash->GetScreenRect(), "splash-screen");
    ASSERT_FALSE(shot.empty());
    wxImage shown;
    ASSERT_TRUE(shown.LoadFile(wxString::FromUTF8(shot), wxBITMAP_TYPE_PNG));
    ASSERT_EQ(shown.GetSize(), wxSize(120, 80));
    for (const wxPoint& at : {wxPoint(5, 5), wxPoint(100, 5), wxPoint(5, 70), wxPoint(100, 70), wxPoint(119, 40),
                              wxPoint(59, 39), wxPoint(60, 40)}) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        EXPECT_EQ(ostra_test::pixelAt(shown, at.x, at.y), quadrantColour(at.x, at.y, 120, 80));
    }
}

}  // namespace

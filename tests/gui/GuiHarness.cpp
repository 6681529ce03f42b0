#include "gui/GuiHarness.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/GuiScale.h"
#include "gui/controls/ReadableColour.h"
#include "host/Time.h"

namespace ostra_test {

namespace {

// Under the build directory, also when a person runs the program by hand.
std::string shotsDirectory() { return std::string(OSTRA_BUILD_DIRECTORY) + "/gui-shots"; }

// The test display's bottom right corner, where no test's frame reaches.
const wxPoint kScreenCorner(1279, 1023);
// Whether a test moved the real pointer.
bool pointerMoved = false;

wxPoint centreOnScreen(wxWindow& window) {
    wxSize size = window.GetClientSize();
    return window.ClientToScreen(wxPoint(size.x / 2, size.y / 2));
}

// Pumps the toolkit until the condition holds or the time is up.
bool pumpFor(int milliseconds, const std::function<bool()>& holds) {
    uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    for (;;) {
        wxTheApp->Yield(true);
        if (holds()) return true;
        if (host::monotonicMilliseconds() >= deadline) return false;
        host::sleepMilliseconds(10);
    }
}

}  // namespace

bool settle(int milliseconds, const std::function<bool()>& holds) {
    // The time a test gives is what a quiet machine needs; on a loaded one the toolkit may not
    // get to the events for many times that, so the wait goes on until the bound of a hang.
    return pumpFor(std::max(milliseconds, kLeastSettleMilliseconds), holds);
}

void settle(int milliseconds) {
    pumpFor(milliseconds, [] { return false; });
}

void GuiTest::SetUp() {
    savedScale_ = guiScale;
    frame = new wxFrame(nullptr, wxID_ANY, "test", wxPoint(0, 0), wxSize(800, 600));
    page = new wxPanel(frame, wxID_ANY);
}

void GuiTest::TearDown() {
    // A pointer left where this test clicked would enter the next test's controls. It moves
    // while the test's windows are still there: after a shown window has gone, the toolkit's
    // simulator trips over it (a GTK critical message).
    if (pointerMoved) {
        wxUIActionSimulator().MouseMove(kScreenCorner);
        pointerMoved = false;
    }
    // Every top-level window goes, so that none takes the focus or the pointer from the next
    // test; they are deleted when the toolkit next handles its pending deletions.
    for (wxWindow* window : wxTopLevelWindows) window->Destroy();
    wxTheApp->ProcessIdle();
    frame = nullptr;
    page = nullptr;
    guiScale = savedScale_;
}

bool showWindow(wxTopLevelWindow& window) {
    window.Show();
    window.Raise();
    if (!settle(5000, [&window] { return window.IsShownOnScreen(); })) return false;
    // Input that the server sends before the window is mapped and focused is lost.
    settle(300);
    return true;
}

bool GuiTest::showFrame() { return showWindow(*frame); }

RecordedDesktop::RecordedDesktop() : saved_(desktopCalls()) {
    DesktopCalls& calls = desktopCalls();
    calls.messageBox = [this](const std::string& caption, const std::string& text, long style) {
        this->calls.note("messageBox", caption, text, static_cast<int64_t>(style));
        if (boxAnswers.empty()) return static_cast<int>(wxOK);
        int answer = boxAnswers.front();
        boxAnswers.erase(boxAnswers.begin());
        return answer;
    };
    calls.chooseDirectory = [this](wxWindow*, const std::string& message, const std::string& start) {
        this->calls.note("chooseDirectory", message, start);
        return chosenDirectory;
    };
    calls.openUrl = [this](const std::string& url) {
        this->calls.note("openUrl", url);
        return urlOpens;
    };
    calls.milliseconds = [this] { return now; };
}

RecordedDesktop::~RecordedDesktop() { desktopCalls() = saved_; }

bool sendMouse(wxWindow& window, wxEventType type, wxPoint at, bool leftDown) {
    wxMouseEvent event(type);
    event.SetEventObject(&window);
    event.SetId(window.GetId());
    event.SetPosition(at);
    event.SetLeftDown(leftDown);
    return window.GetEventHandler()->ProcessEvent(event);
}

bool sendKey(wxWindow& window, wxEventType type, int keyCode, int modifiers) {
    wxKeyEvent event(type);
    event.SetEventObject(&window);
    event.SetId(window.GetId());
    event.m_keyCode = keyCode;
    event.SetAltDown((modifiers & wxMOD_ALT) != 0);
    event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
    event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
    return window.GetEventHandler()->ProcessEvent(event);
}

void sendFocus(wxWindow& window, wxEventType type) {
    wxFocusEvent event(type, window.GetId());
    event.SetEventObject(&window);
    window.GetEventHandler()->ProcessEvent(event);
}

void realClick(wxWindow& window) {
    pointerMoved = true;
    wxUIActionSimulator input;
    input.MouseMove(centreOnScreen(window));
    input.MouseClick();
}

void realDrag(wxWindow& window, wxPoint releaseOnScreen) {
    pointerMoved = true;
    wxUIActionSimulator input;
    input.MouseMove(centreOnScreen(window));
    input.MouseDown();
    input.MouseMove(releaseOnScreen);
    input.MouseUp();
}

void realKey(int keyCode, int modifiers) {
    wxUIActionSimulator input;
    input.Char(keyCode, modifiers);
}

void realType(const char* text) {
    wxUIActionSimulator input;
    input.Text(text);
}

wxImage drawnImage(wxSize size, const std::function<void(wxDC&)>& paint, const wxColour& ground) {
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(ground));
        dc.Clear();
        paint(dc);
    }
    return bitmap.ConvertToImage();
}

int countPixels(const wxImage& image, const wxRect& box, const wxColour& colour) {
    wxRect inside = box.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    int count = 0;
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                ++count;
        }
    }
    return count;
}

int countReadablePixels(const wxImage& image, const wxRect& box, const wxColour& ground) {
    wxRect inside = box.Intersect(wxRect(0, 0, image.GetWidth(), image.GetHeight()));
    int count = 0;
    for (int y = inside.GetTop(); y <= inside.GetBottom(); ++y) {
        for (int x = inside.GetLeft(); x <= inside.GetRight(); ++x) {
            if (reads(pixelAt(image, x, y), ground)) ++count;
        }
    }
    return count;
}

wxColour pixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

namespace {

// The part of an X window dump (xwd's format: a header of big-endian 32-bit fields, a colour map,
// then the rows of pixels) inside the area, for 8 bits per colour in 3 or 4 bytes per pixel; an
// empty picture for any other dump or an area outside it. A row may be longer than its pixels.
wxImage imageOfWindowDump(const std::string& dump, const wxRect& area) {
    auto field = [&dump](size_t index) -> uint32_t {
        const size_t at = index * 4;
        if (at + 4 > dump.size()) return 0;
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(dump[at + i]);
        return value;
    };
    const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                   byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                   greenMask = field(15), blueMask = field(16), colours = field(19);
    constexpr uint32_t kZPixmap = 2;
    if (format != kZPixmap || (bitsPerPixel != 24 && bitsPerPixel != 32) || redMask != 0xff0000 ||
        greenMask != 0xff00 || blueMask != 0xff || width == 0 || height == 0 || width > 16384 || height > 16384)
        return wxImage();
    const uint32_t stride = bitsPerPixel / 8;
    const uint64_t start = uint64_t{headerSize} + uint64_t{colours} * 12;
    if (bytesPerLine < width * stride || start + uint64_t{bytesPerLine} * height > dump.size()) return wxImage();
    const wxRect inside = area.Intersect(wxRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
    if (inside.IsEmpty()) return wxImage();
    wxImage image(inside.width, inside.height, false);
    for (int y = 0; y < inside.height; ++y) {
        for (int x = 0; x < inside.width; ++x) {
            const uint64_t offset = start + uint64_t(inside.y + y) * bytesPerLine + uint64_t(inside.x + x) * stride;
            const auto* bytes = reinterpret_cast<const unsigned char*>(dump.data() + offset);
            // The low three bytes of the pixel, in the dump's byte order.
            const unsigned char* low = byteOrder == 0 ? bytes : bytes + stride - 3;
            const uint32_t pixel = byteOrder == 0 ? low[0] | low[1] << 8 | low[2] << 16
                                                  : low[0] << 16 | low[1] << 8 | low[2];
            image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
        }
    }
    return image;
}

// Writes the picture that source shows at the position, of that size, under the shots' directory.
std::string saveShot(wxDC& source, wxPoint from, wxSize size, const std::string& name) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    if (size.x <= 0 || size.y <= 0) return {};
    wxBitmap bitmap(size, 24);
    {
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, from.x, from.y);
    }
    std::string directory = shotsDirectory();
    if (!wxFileName::Mkdir(directory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return {};
    std::string path = directory + "/" + name + ".png";
    if (!bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) return {};
    return path;
}

}  // namespace

std::string saveScreenshot(wxWindow& window, const std::string& name) {
    wxClientDC source(&window);
    return saveShot(source, wxPoint(0, 0), window.GetClientSize(), name);
}

std::string saveScreenArea(const wxRect& area, const std::string& name) {
    // Read by xwd over a connection of its own: the toolkit's screen device keeps the picture it
    // read first and never sees what other programs draw since.
    std::string dump;
    if (FILE* pipe = popen("xwd -root -silent 2>/dev/null", "r")) {
        char buffer[65536];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) dump.append(buffer, read);
        if (pclose(pipe) != 0) dump.clear();
    }
    wxImage shown = imageOfWindowDump(dump, area);
    if (!shown.IsOk()) return {};
    wxBitmap bitmap(shown);
    wxMemoryDC source(bitmap);
    return saveShot(source, wxPoint(0, 0), shown.GetSize(), name);
}

}  // namespace ostra_test

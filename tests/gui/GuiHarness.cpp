#include "gui/GuiHarness.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "gui/GuiScale.h"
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

}  // namespace

bool settle(int milliseconds, const std::function<bool()>& holds) {
    uint64_t deadline = host::monotonicMilliseconds() + static_cast<uint64_t>(milliseconds);
    for (;;) {
        wxTheApp->Yield(true);
        if (holds()) return true;
        if (host::monotonicMilliseconds() >= deadline) return false;
        host::sleepMilliseconds(10);
    }
}

void settle(int milliseconds) {
    settle(milliseconds, [] { return false; });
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

wxColour pixelAt(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

std::string saveScreenshot(wxWindow& window, const std::string& name) {
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0) return {};
    wxBitmap bitmap(size, 24);
    {
        wxClientDC source(&window);
        wxMemoryDC target(bitmap);
        target.Blit(0, 0, size.x, size.y, &source, 0, 0);
    }
    std::string directory = shotsDirectory();
    if (!wxFileName::Mkdir(directory, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) return {};
    std::string path = directory + "/" + name + ".png";
    if (!bitmap.ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG)) return {};
    return path;
}

}  // namespace ostra_test

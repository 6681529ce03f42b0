#ifdef OSTRA_TEST_HOOKS

#include "gui/PageProbe.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/app.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/CustomHtmlWindow.h"
#include "gui/controls/CustomProgressBar.h"
#include "gui/controls/CustomRadioButton.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/NativeCheckBox.h"
#include "gui/controls/NativeProgressBar.h"
#include "gui/controls/NativeRadioButton.h"
#include "gui/controls/SpecialCheckBox.h"
#include "gui/controls/SpecialRadioButton.h"
#include "gui/controls/StaticText.h"
#include "gui/controls/TitleBarButtons.h"
#include "host/Environment.h"
#include "host/Time.h"
#include "model/Installer.h"
#include "model/dialogs/DialogDesc.h"

namespace pageProbe {
namespace {

constexpr const char* kDirectoryVariable = "OSTRA_GUI_PROBE_DIR";
constexpr size_t kHtmlTextLength = 200;
constexpr uint64_t kSplashPaintMilliseconds = 3000;
// A picture with this many colours is counted no further: the tests ask for a few.
constexpr unsigned long kColourCountLimit = 65536;

// The directory of the records, read once; empty when the probe is off.
const std::string& directory() {
    static const std::string dir = host::getEnv(kDirectoryVariable).value_or("");
    return dir;
}

// A JSON text of UTF-8 bytes: quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string quoted(const wxString& text) { return quoted(std::string(text.utf8_str())); }

std::string rectangle(const wxRect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "]";
}

std::string boolean(bool value) { return value ? "true" : "false"; }

// Writes the bytes whole under a temporary name, then gives the file its name.
bool writeWhole(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

void appendLine(const char* name, const std::string& line) {
    const std::string path = directory() + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) return;
    const std::string whole = line + "\n";
    static_cast<void>(std::fwrite(whole.data(), 1, whole.size(), file));
    static_cast<void>(std::fclose(file));
}

template <class T>
bool is(wxWindow* window) {
    return dynamic_cast<T*>(window) != nullptr;
}

// The system's own kind of the window, most derived first; null for a window of the toolkit's,
// whose class name then says what it is.
const char* ownKind(wxWindow* window) {
    static const struct {
        const char* name;
        bool (*test)(wxWindow*);
    } kinds[] = {
        {"wxSpecialDialogButton", is<wxSpecialDialogButton>},
        {"wxDialogButton", is<wxDialogButton>},
        {"wxSpecialLinkButton", is<wxSpecialLinkButton>},
        {"wxLinkStyledButton", is<wxLinkStyledButton>},
        {"wxIconizeButton", is<wxIconizeButton>},
        {"wxBackButton", is<wxBackButton>},
        {"wxExitButton", is<wxExitButton>},
        {"wxBrowseButton", is<wxBrowseButton>},
        {"wxSpecialCheckBox", is<wxSpecialCheckBox>},
        {"wxSpecialRadioButton", is<wxSpecialRadioButton>},
        {"wxCustomRadioButton", is<wxCustomRadioButton>},
        {"wxNativeCheckBox", is<wxNativeCheckBox>},
        {"wxNativeRadioButton", is<wxNativeRadioButton>},
        {"wxSpecialProgressBar", is<wxSpecialProgressBar>},
        {"wxCustomProgressBar", is<wxCustomProgressBar>},
        {"NativeWxProgressBar", is<NativeWxProgressBar>},
        {"wxCustomHtmlWindow", is<wxCustomHtmlWindow>},
        {"wxCustomStaticText", is<wxCustomStaticText>},
        {"wxCustomControl", is<wxCustomControl>},
    };
    for (const auto& kind : kinds) {
        if (kind.test(window)) return kind.name;
    }
    return nullptr;
}

// What the window holds, by its kind, as members of its JSON object (each with a leading comma).
std::string valuesOf(wxWindow* window) {
    std::string out;
    if (auto* text = dynamic_cast<wxTextCtrl*>(window)) {
        if (text->HasFlag(wxTE_PASSWORD)) return ", \"masked\": true";
        out += ", \"text\": " + quoted(text->GetValue());
        // A text box's view: the position of the character at its top left (0 at its first line).
        long top = -1;
        if (text->IsMultiLine() && text->HitTest(wxPoint(4, 4), &top) == wxTE_HT_UNKNOWN) top = -1;
        if (text->IsMultiLine()) out += ", \"firstShown\": " + std::to_string(top);
    } else if (auto* rich = dynamic_cast<wxRichTextCtrl*>(window)) {
        out += ", \"text\": " + quoted(rich->GetValue());
        out += ", \"firstShown\": " + std::to_string(rich->GetFirstVisiblePosition());
    }
    if (auto* settable = dynamic_cast<wxSettableControl*>(window)) out += ", \"checked\": " + boolean(settable->getValue());
    if (auto* list = dynamic_cast<wxListCtrl*>(window)) {
        out += ", \"items\": [";
        for (long i = 0; i < list->GetItemCount(); ++i) {
            wxListItem item;
            item.SetId(i);
            item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_IMAGE);
            const bool read = list->GetItem(item);
            out += std::string(i > 0 ? ", " : "") + "{\"text\": " + quoted(read ? item.GetText() : wxString()) +
                   ", \"image\": " + std::to_string(read ? item.GetImage() : -1) + "}";
        }
        out += "]";
        const wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
        out += ", \"imageCount\": " + std::to_string(images != nullptr ? images->GetImageCount() : 0);
    }
    if (auto* progress = dynamic_cast<ProgressBarInterface*>(window)) {
        out += ", \"progress\": {\"value\": " + std::to_string(progress->getValue()) +
               ", \"range\": " + std::to_string(progress->getRange()) + "}";
    }
    if (auto* html = dynamic_cast<wxHtmlWindow*>(window)) {
        out += ", \"html\": " + quoted(html->ToText().Left(kHtmlTextLength));
    }
    return out;
}

// The label as it was given, its mnemonic marked: a drawn control keeps its own.
wxString labelOf(wxWindow* window) {
    const auto* drawn = dynamic_cast<wxCustomControl*>(window);
    if (drawn == nullptr) return window->GetLabel();
    if (drawn->mnemonicChar.empty()) return drawn->label;
    return drawn->labelBefore + "&" + drawn->mnemonicChar + drawn->labelAfter;
}

std::string describeWindow(wxWindow* window, int depth) {
    const char* own = ownKind(window);
    const wxString toolkitClass =
        window->GetClassInfo() != nullptr ? wxString(window->GetClassInfo()->GetClassName()) : wxString();
    const wxToolTip* tip = window->GetToolTip();
    return "{\"class\": " + (own != nullptr ? quoted(std::string(own)) : quoted(toolkitClass)) +
           ", \"toolkitClass\": " + quoted(toolkitClass) + ", \"depth\": " + std::to_string(depth) +
           ", \"name\": " + quoted(window->GetName()) + ", \"id\": " + std::to_string(window->GetId()) +
           ", \"label\": " + quoted(labelOf(window)) + ", \"shown\": " + boolean(window->IsShownOnScreen()) +
           ", \"enabled\": " + boolean(window->IsEnabled()) + ", \"screen\": " + rectangle(window->GetScreenRect()) +
           ", \"tooltip\": " + quoted(tip != nullptr ? tip->GetTip() : wxString()) + valuesOf(window) + "}";
}

// Every window under the parent, each before its own children, in creation order; the windows
// of the page before (buttons that go when the toolkit is next idle) are no part of it.
void describeChildren(wxWindow* parent, int depth, std::string& out) {
    for (wxWindow* child : parent->GetChildren()) {
        if (child->IsTopLevel() || wxTheApp->IsScheduledForDestruction(child)) continue;
        out += std::string(out.empty() ? "\n    " : ",\n    ") + describeWindow(child, depth);
        describeChildren(child, depth + 1, out);
    }
}

// The distinct colours of the picture, counted up to kColourCountLimit.
unsigned long distinctColours(const wxImage& image) {
    std::unordered_set<uint32_t> colours;
    const unsigned char* rgb = image.GetData();
    const size_t pixels = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    for (size_t i = 0; i < pixels && colours.size() < kColourCountLimit; ++i, rgb += 3)
        colours.insert((uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
    return colours.size();
}

// The window's client area as the screen shows it, saved as a PNG; its count of colours.
unsigned long photograph(wxWindow* window, const std::string& path) {
    const wxSize size = window->GetClientSize();
    if (size.x < 1 || size.y < 1) return 0;
    wxBitmap bitmap(size.x, size.y, 24);
    {
        wxMemoryDC memory(bitmap);
        wxClientDC client(window);
        memory.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) wxImage::AddHandler(new wxPNGHandler);
    const std::string temporary = path + ".tmp";
    if (!image.SaveFile(wxString::FromUTF8(temporary), wxBITMAP_TYPE_PNG)) return 0;
    if (std::rename(temporary.c_str(), path.c_str()) != 0) return 0;
    return distinctColours(image);
}

class Probe : public wxEvtHandler {
public:
    explicit Probe(WxGUI& gui) : gui_(&gui), timer_(this) { Bind(wxEVT_TIMER, &Probe::onTimer, this); }
    ~Probe() override { timer_.Stop(); }

    void pageBuilt() {
        newPage_ = true;
        touched();
    }

    void splashShown(wxWindow* splash) {
        if (splashRecorded_) return;
        splash_ = splash;
        splashPainted_ = false;
        // Bound after the splash's own handler, so called before it.
        splash->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            splashPainted_ = true;
            event.Skip();
        });
        touched();
    }

    // A start-up that ends before the splash's first paint would leave a record of an empty
    // window: the toolkit runs until the splash has been painted once, as a person would see it,
    // for at most kSplashPaintMilliseconds.
    void splashGoing(wxWindow* splash) {
        if (splashRecorded_ || splash_.get() != splash) return;
        splash_ = nullptr;
        splashRecorded_ = true;
        if (!splash->IsShownOnScreen()) return;
        const uint64_t deadline = host::monotonicMilliseconds() + kSplashPaintMilliseconds;
        while (!splashPainted_ && host::monotonicMilliseconds() < deadline && wxTheApp != nullptr) {
            wxTheApp->Yield(true);
            if (!splashPainted_) wxMilliSleep(10);
        }
        record(splash, "splash", describeTopLevel(splash, nullptr));
    }

    void touched() {
        lastChange_ = host::monotonicMilliseconds();
        timer_.StartOnce(static_cast<int>(kQuietMilliseconds));
    }

private:
    void onTimer(wxTimerEvent&) {
        const uint64_t quiet = host::monotonicMilliseconds() - lastChange_;
        if (quiet < kQuietMilliseconds) {
            timer_.StartOnce(static_cast<int>(kQuietMilliseconds - quiet));
            return;
        }
        if (wxWindow* splash = splash_.get()) {
            if (!splash->IsShownOnScreen() || !splashPainted_) {
                timer_.StartOnce(static_cast<int>(kQuietMilliseconds));
                return;
            }
            splash_ = nullptr;
            splashRecorded_ = true;
            record(splash, "splash", describeTopLevel(splash, nullptr));
        }
        MainFrame* frame = gui_->mainFrame();
        if (frame == nullptr || gui_->getInstaller() == nullptr) return;
        if (!frame->IsShownOnScreen()) {
            timer_.StartOnce(static_cast<int>(kQuietMilliseconds));
            return;
        }
        // A frame just shown may not have been drawn yet, and its shot would be of an empty
        // window: the page is recorded once the content has been painted at least once. The
        // paint may have come before the watch began, so the frame is asked to paint again.
        if (watched_.get() != frame->contentPanel) {
            watched_ = frame->contentPanel;
            contentPainted_ = false;
            // Bound to the probe itself, the toolkit drops the binding when the probe goes.
            frame->contentPanel->Bind(wxEVT_PAINT, &Probe::onContentPaint, this);
        }
        if (!contentPainted_) {
            frame->Refresh();
            timer_.StartOnce(static_cast<int>(kQuietMilliseconds));
            return;
        }
        // What the page changed since its last paint is drawn before the shot.
        frame->Update();
        // A page is recorded when it is new, and again whenever what it shows has changed.
        std::string description = describeTopLevel(frame, frame);
        if (!newPage_ && description == lastDescription_) return;
        newPage_ = false;
        record(frame, pageName(*frame), description);
        lastDescription_ = std::move(description);
    }

    void onContentPaint(wxPaintEvent& event) {
        contentPainted_ = true;
        event.Skip();
    }

    // The page on screen: the exit page, else the sub-dialog when the dialog shows one, else the
    // dialog.
    std::string pageName(const MainFrame& frame) {
        if (frame.exitPageShown != 0) return "ExitConfirmation";
        Installer* installer = gui_->getInstaller();
        const int32_t dialog = installer->GetCurrentDialog();
        const int32_t sub = installer->GetCurrentSubDialog();
        const DialogDesc* page = sub >= 0 ? installer->GetDialog(dialog, sub) : nullptr;
        if (page == nullptr) page = installer->GetDialog(dialog, -1);
        return page != nullptr ? page->name : "";
    }

    bool splashOnScreen() const {
        const wxFrame* splash = gui_->splashScreen();
        return splash != nullptr && splash->IsShownOnScreen();
    }

    // The page part of the record: the dialog, its sub-dialog, the run state and the frame's flags.
    std::string pageMembers(MainFrame& frame) {
        Installer* installer = gui_->getInstaller();
        const int32_t dialog = installer->GetCurrentDialog();
        const int32_t sub = installer->GetCurrentSubDialog();
        const DialogDesc* dialogRecord = installer->GetDialog(dialog, -1);
        const DialogDesc* subRecord = sub >= 0 ? installer->GetDialog(dialog, sub) : nullptr;
        const wxWindow* focused = wxWindow::FindFocus();
        return "  \"dialog\": {\"index\": " + std::to_string(dialog) + ", \"name\": " +
               quoted(std::string(dialogRecord != nullptr ? dialogRecord->name : "")) + "},\n" +
               "  \"subDialog\": {\"index\": " + std::to_string(sub) + ", \"name\": " +
               quoted(std::string(subRecord != nullptr ? subRecord->name : "")) + "},\n" +
               "  \"runState\": " + std::to_string(installer->GetState()) + ",\n" + "  \"exitPageShown\": " +
               boolean(frame.exitPageShown != 0) + ",\n" + "  \"splashOnScreen\": " + boolean(splashOnScreen()) + ",\n" + "  \"mnemonicsShown\": " + boolean(frame.mnemonicsShown != 0) + ",\n" +
               "  \"defaultButtonId\": " + std::to_string(frame.defaultButtonId) + ",\n" +
               "  \"focus\": {\"id\": " + std::to_string(focused != nullptr ? focused->GetId() : 0) +
               ", \"name\": " + quoted(focused != nullptr ? focused->GetName() : wxString()) + "},\n";
    }

    // The members of the record that say what the window shows: everything but its number and shot.
    std::string describeTopLevel(wxWindow* window, MainFrame* frame) {
        std::string windows;
        describeChildren(frame != nullptr ? static_cast<wxWindow*>(frame->contentPanel) : window, 0, windows);
        const auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window);
        const wxSize client = window->GetClientSize();
        std::string json = frame != nullptr ? pageMembers(*frame) : std::string();
        json += "  \"scale\": " + std::to_string(guiScale) + ",\n" +
                "  \"frame\": {\"screen\": " + rectangle(window->GetScreenRect()) + ", \"clientOrigin\": " +
                rectangle(wxRect(window->ClientToScreen(wxPoint(0, 0)), client)) + ", \"client\": [" +
                std::to_string(client.x) + ", " + std::to_string(client.y) +
                "], \"style\": " + std::to_string(window->GetWindowStyleFlag()) + ", \"title\": " +
                quoted(topLevel != nullptr ? topLevel->GetTitle() : wxString()) + "},\n" + "  \"windows\": [" +
                windows + "\n  ]\n";
        return json;
    }

    void record(wxWindow* window, const std::string& name, const std::string& description) {
        char number[16];
        std::snprintf(number, sizeof number, "%03d", ++sequence_);
        const std::string base = directory() + "/" + number;
        const unsigned long colours = photograph(window, base + ".png");
        const std::string json = "{\n  \"sequence\": " + std::to_string(sequence_) + ",\n  \"page\": " + quoted(name) +
                                 ",\n  \"shot\": " + quoted(std::string(number) + ".png") + ",\n  \"colours\": " +
                                 std::to_string(colours) + ",\n" + description + "}\n";
        if (!writeWhole(base + ".json", json)) return;
        appendLine("pages.log", std::string(number) + " " + name);
    }

    WxGUI* gui_;
    wxTimer timer_;
    bool newPage_ = false;
    std::string lastDescription_;
    uint64_t lastChange_ = 0;
    int sequence_ = 0;
    wxWeakRef<wxWindow> splash_;
    bool splashRecorded_ = false;
    bool splashPainted_ = false;
    wxWeakRef<wxWindow> watched_;
    bool contentPainted_ = false;
};

Probe* current = nullptr;
bool finished = false;

Probe* probeFor(WxGUI& gui) {
    if (finished || directory().empty()) return nullptr;
    if (current == nullptr) current = new Probe(gui);
    return current;
}

}  // namespace

void pageBuilt(WxGUI& gui) {
    if (Probe* probe = probeFor(gui)) probe->pageBuilt();
}

void navigationUpdated(WxGUI& gui) {
    if (Probe* probe = probeFor(gui)) probe->touched();
}

void pageTouched() {
    if (current != nullptr) current->touched();
}

void messageShown(const std::string& caption, const std::string& text, long style) {
    if (directory().empty()) return;
    appendLine("messages.log", "{\"caption\": " + quoted(caption) + ", \"text\": " + quoted(text) +
                                   ", \"style\": " + std::to_string(style) + "}");
}

void splashShown(WxGUI& gui, wxWindow* splash) {
    if (Probe* probe = probeFor(gui)) probe->splashShown(splash);
}

void splashGoing(WxGUI& gui, wxWindow* splash) {
    if (Probe* probe = probeFor(gui)) probe->splashGoing(splash);
}

void finish() {
    delete current;
    current = nullptr;
    finished = true;
}

}  // namespace pageProbe

#endif

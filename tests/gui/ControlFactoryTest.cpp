// The control factory of the main window: the window of each kind of control record, hidden, with
// the theme's colours; the pictures of Image and SlideShow controls out of the payload, fitted and
// made opaque; the progress bars; the task list with its rows and step images; and the step
// images themselves. The payload is a table of files (PNG and JPEG pictures made by the tests)
// that the back end answers from, writing down every alias asked for.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/ImageFixtures.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/CustomHtmlWindow.h"
#include "gui/controls/CustomProgressBar.h"
#include "gui/controls/NativeProgressBar.h"
#include "gui/images/PictureColours.h"
#include "model/dialogs/DialogControlDesc.h"
#include "model/dialogs/DialogTaskDesc.h"
#include "model/theme/ColourTheme.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"

namespace {

using ostra_test::Bytes;
using ostra_test::makeJpeg;
using ostra_test::makePng;
using ostra_test::repeated;
using ostra_test::settle;
using Lines = std::vector<std::string>;

constexpr long kCaptionedStyle = 0x20401c00;
constexpr uint32_t kActiveTextWord = 0xff302010u;    // (0x10, 0x20, 0x30)
constexpr uint32_t kInactiveTextWord = 0xffc0b0a0u;  // (0xA0, 0xB0, 0xC0)

// The order is that of the images in the finished list: image 0 is icon_not_started, and image 4,
// icon_inactive, is the one a disabled task shows.
const char* const kStepAliases[] = {"icon_not_started", "icon_current", "icon_good_finish", "icon_bad_finish",
                                    "icon_inactive"};

// The engine with a payload of files, the theme's text colours when themed, and the current
// dialog's tasks; every alias asked for is written down as GetAliasData(alias).
class FactoryBackEnd : public ostra_test::GuiBackEnd {
public:
    // The alias is noted before the lookup, so a test also sees requests for files that don't
    // exist. A null alias is looked up as an empty name. On a missing file the error is set and
    // data stays as it was.
    void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override {
        calls.note("GetAliasData", alias);
        auto found = files.find(alias != nullptr ? alias : "");
        if (found == files.end()) return makeError(error, "FactoryBackEnd::GetAliasData", 2, "No file %s", alias);
        // The extra byte holds the terminator, so an empty file still gets a buffer of one byte.
        // The size set below leaves the terminator out.
        HeapBlock<uint8_t> bytes = allocateHeapBlock<uint8_t>(found->second.size() + 1);
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes.get(), found->second.data(), found->second.size());
        // As the payload hands files out: NUL-terminated.
        bytes[found->second.size()] = 0;
        // The caller may pass the same data again, so its old buffer is freed before the pointer
        // is replaced. release() then hands the new buffer over to data.
        heapFree(data->buffer);
        data->buffer = bytes.release();
        data->size = static_cast<int64_t>(found->second.size());
    }
    bool HasColourTheme() override { return themed; }
    uint32_t GetThemeColour(int32_t index) override {
        if (!themed) return kUnsetColour;
        if (index == ColourTheme::kActiveText) return kActiveTextWord;
        if (index == ColourTheme::kInactiveText) return kInactiveTextWord;
        return kUnsetColour;
    }
    int32_t GetCurrentDialog() override { return 0; }
    int32_t GetTaskCount(int32_t) override { return static_cast<int32_t>(tasks.size()); }
    // The index must lie below GetTaskCount. The pointer goes into the vector and is good until
    // tasks is assigned again. Null records are counted by GetTaskCount all the same, so a caller
    // has to skip them itself.
    DialogTaskDesc* GetTask(int32_t, int32_t index) override {
        DialogTaskDesc& task = tasks[static_cast<size_t>(index)];
        return task.name[0] == '\0' ? nullptr : &task;
    }

    void setFile(const std::string& alias, const Bytes& bytes) { files[alias] = std::string(bytes.begin(), bytes.end()); }
    void setStepIcons(const Bytes& picture) {
        for (const char* alias : kStepAliases) setFile(alias, picture);
    }
    // Each noted line has the form GetAliasData(alias): 13 characters stand before the alias and
    // one after it. For GetAliasData(pic), 17 characters long, substr(13, 3) leaves pic. The
    // aliases come back in the order of the calls, duplicates included.
    Lines aliasesAsked() const {
        Lines asked;
        for (const std::string& line : calls.lines()) {
            if (line.rfind("GetAliasData(", 0) == 0) asked.push_back(line.substr(13, line.size() - 14));
        }
        return asked;
    }

    std::map<std::string, std::string> files;
    bool themed = false;
    // A task without name stands for a null record.
    std::vector<DialogTaskDesc> tasks;
};

// The finished text is the same for each task and none of the lists below expects it, so seeing it
// would mean that the wrong text was picked. Empty show and enable conditions leave a task shown
// and enabled.
DialogTaskDesc task(const char* name, const char* current, const char* unreached, const char* show = "",
                    const char* enable = "", int32_t state = 0) {
    DialogTaskDesc made;
    made.set(name, current, "finished", unreached, show, enable);
    made.state = state;
    return made;
}

Bytes rgbaPng(int width, int height, std::initializer_list<uint8_t> pixel) {
    return makePng(width, height, PNG_COLOR_TYPE_RGBA, 8, repeated(pixel, width * height));
}
Bytes rgbPng(int width, int height, std::initializer_list<uint8_t> pixel) {
    return makePng(width, height, PNG_COLOR_TYPE_RGB, 8, repeated(pixel, width * height));
}

// Colours as "#RRGGBB", which a failure shows.
std::string hex(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }
std::string pixelOf(const wxBitmap& bitmap, int x, int y) {
    return hex(ostra_test::pixelAt(bitmap.ConvertToImage(), x, y));
}

// The main window's idle refresh waits for the recorded clock, which the tests never move.
class ControlFactoryTest : public ostra_test::WizardTest {
protected:
    // The engine has to be in place before open(), since making the frame already asks it for
    // files.
    void SetUp() override {
        WizardTest::SetUp();
        engine.answerConditions();
        ui.setInstaller(&engine);
    }

    // The main window, made once the test has filled the payload (it loads the step images).
    MainFrame& open() {
        main = new MainFrame(&ui, "Setup", wxSize(500, 400), kCaptionedStyle);
        return *main;
    }

    static DialogControlDesc record(int32_t type, const char* name, const char* text, int32_t x = 10, int32_t y = 20,
                                    int32_t w = 100, int32_t h = 50, const char* details = "") {
        DialogControlDesc control;
        control.type = type;
        EXPECT_TRUE(control.set(name, "", details, text));
        control.style.x = x;
        control.style.y = y;
        control.style.w = w;
        control.style.h = h;
        return control;
    }

    // The id goes in as a copy, so the caller's own counter doesn't move. The check makes sure
    // that createControl took exactly one id, even for a record that yields no window. Calls that
    // keep the default share id 300, so a test that needs distinct ids passes its own.
    ControlEntry make(const DialogControlDesc& control, int32_t id = 300) {
        int32_t next = id;
        ControlEntry entry = main->createControl(control, next);
        EXPECT_EQ(next, id + 1) << "one id per record";
        return entry;
    }

    // Declared before ui and so destroyed after it: ui is given this object's address in SetUp.
    FactoryBackEnd engine;
    WxGUI ui{0};
    MainFrame* main = nullptr;
};

// Each row becomes a record that goes through createControl on one frame, and the entry, its
// window and its bitmap are compared with the row. Picture kinds get a bitmap and no window yet,
// the other known kinds a hidden window. Type 21 gets neither, but still takes an id and has its
// rectangle filled in.
TEST_F(ControlFactoryTest, EachKindGetsItsWindowHiddenOnThePanel) {
    engine.setFile("page.txt", Bytes{'h', 'i'});
    engine.setFile("pic", rgbPng(40, 20, {1, 2, 3}));
    engine.setFile("show0", rgbPng(40, 20, {1, 2, 3}));
    MainFrame& frame = open();
    struct Case {
        int32_t type;
        const char* name;
        const char* text;
        const char* windowName;
        bool (*isKind)(wxWindow*);
    };
    // The null pointer passed in only carries the type and is never dereferenced. The unary plus
    // turns the captureless lambda into a plain function pointer, the type that the isKind field
    // holds.
    auto kindOf = [](auto* sample) {
        using Kind = std::remove_pointer_t<decltype(sample)>;
        return +[](wxWindow* window) { return dynamic_cast<Kind*>(window) != nullptr; };
    };
    // A null windowName skips the check of the name, as for the HTML window; a null isKind says
    // that no window is expected.
    const Case cases[] = {
        {kControlText, "text", "A label", "panel", kindOf(static_cast<wxPanel*>(nullptr))},
        {kControlImage, "image", "pic", nullptr, nullptr},
        {kControlHLine, "line", nullptr, "staticLine", kindOf(static_cast<wxStaticLine*>(nullptr))},
        {kControlRichEditText, "rich", "page.txt", "text", kindOf(static_cast<wxRichTextCtrl*>(nullptr))},
        {kControlProgress, "bar", nullptr, "gauge", kindOf(static_cast<NativeWxProgressBar*>(nullptr))},
        {kControlList, "list", nullptr, "text", kindOf(static_cast<wxTextCtrl*>(nullptr))},
        {kControlTaskLB, "tasks", nullptr, "listCtrl", kindOf(static_cast<wxListCtrl*>(nullptr))},
        {kControlBorder, "border", nullptr, "groupBox", kindOf(static_cast<wxStaticBox*>(nullptr))},
        {kControlSlideShow, "show", "1", nullptr, nullptr},
        {kControlHtmlEditText, "html", "page.txt", nullptr, kindOf(static_cast<wxCustomHtmlWindow*>(nullptr))},
        {kControlPlainEditText, "plain", "page.txt", "text", kindOf(static_cast<wxTextCtrl*>(nullptr))},
        {21, "unknown", "x", nullptr, nullptr},
    };
    int32_t next = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = next;
        DialogControlDesc control = record(c.type, c.name, c.text, 10, 20, -10, 50);
        ControlEntry entry = frame.createControl(control, next);
        EXPECT_EQ(next, id + 1);
        EXPECT_EQ(entry.id, id);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_STREQ(entry.name, c.name);
        // w = -10 ends 10 pixels before the right edge, plus one.
        EXPECT_EQ(wxRect(entry.x, entry.y, entry.w, entry.h), wxRect(10, 20, 481, 50));
        if (c.isKind == nullptr) {
            EXPECT_EQ(entry.window, nullptr);
            EXPECT_EQ(entry.bitmap.IsOk(), c.type == kControlImage || c.type == kControlSlideShow);
            continue;
        }
        ASSERT_NE(entry.window, nullptr);
        EXPECT_TRUE(c.isKind(entry.window));
        if (c.windowName != nullptr) {
            EXPECT_EQ(entry.window->GetName(), c.windowName);
        }
        EXPECT_EQ(entry.window->GetId(), id);
        EXPECT_EQ(entry.window->GetParent(), frame.contentPanel);
        EXPECT_EQ(entry.window->GetRect(), wxRect(10, 20, 481, 50));
        EXPECT_FALSE(entry.window->IsShown());
        EXPECT_FALSE(entry.bitmap.IsOk());
    }
}

// With a theme a window takes the control's colours, except where its kind chooses its own: the
// task list takes its background by its own rule (with or without a theme), and never the
// foreground.
TEST_F(ControlFactoryTest, TheThemesColoursOnAListAndOnATaskList) {
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "themed" : "without a theme");
        engine.themed = themed;
        MainFrame& frame = open();
        DialogControlDesc list = record(kControlList, "list", nullptr);
        DialogControlDesc tasks = record(kControlTaskLB, "tasks", nullptr);
        for (DialogControlDesc* control : {&list, &tasks}) {
            control->style.colours[DialogControlDesc::kBackgroundColour] = ostra_test::themeWord(200, 10, 20);
            control->style.colours[DialogControlDesc::kForegroundColour] = ostra_test::themeWord(5, 6, 7);
        }
        wxWindow* listWindow = make(list).window;
        wxWindow* tasksWindow = make(tasks, 301).window;
        ASSERT_NE(listWindow, nullptr);
        ASSERT_NE(tasksWindow, nullptr);
        // Without a theme the record's colours are left unused on a plain list, though they are
        // set. UseBackgroundColour tells whether the window was given a colour of its own.
        EXPECT_EQ(listWindow->UseBackgroundColour(), themed);
        EXPECT_EQ(listWindow->UseForegroundColour(), themed);
        if (themed) {
            EXPECT_EQ(listWindow->GetBackgroundColour(), wxColour(200, 10, 20));
            EXPECT_EQ(listWindow->GetForegroundColour(), wxColour(5, 6, 7));
        }
        EXPECT_TRUE(tasksWindow->UseBackgroundColour());
        EXPECT_EQ(tasksWindow->GetBackgroundColour(), wxColour(200, 10, 20));
        // Whatever it inherits from the page, not the control's own.
        EXPECT_NE(tasksWindow->GetForegroundColour(), wxColour(5, 6, 7));

        // Unset colours are set on nothing: the window has the page's.
        DialogControlDesc plain = record(kControlBorder, "border", nullptr);
        wxWindow* border = make(plain, 302).window;
        EXPECT_FALSE(border->UseBackgroundColour());
        if (!themed) {
            EXPECT_FALSE(border->UseForegroundColour());
        }
        // Destroy() on a frame only marks it for deletion; the idle pass carries that out, so the
        // next round doesn't run beside the old window.
        frame.Destroy();
        wxTheApp->ProcessIdle();
    }
}

// The theme decides between the native gauge and the owner-drawn bar, and version 1 picks the
// special one; versions 0 and 2 give the plain owner-drawn bar. The name matters only for the
// overall bar, and its case counts: Overall is registered with the frame, while overall and
// OVERALL are not.
TEST_F(ControlFactoryTest, TheProgressBarOfEachLookAndTheOverallOne) {
    struct Case {
        const char* name;
        bool themed;
        int32_t version;
        const char* controlName;
        bool overall;
    } cases[] = {
        {"native", false, 0, "Overall", true},
        {"native, lower case", false, 0, "overall", false},
        {"owner-drawn", true, 0, "Overall", true},
        {"owner-drawn, version 2", true, 2, "OVERALL", false},
        {"special", true, 1, "Overall", true},
        {"special, another name", true, 1, "Progress", false},
    };
    guiScale = 1.6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.themed = c.themed;
        engine.uiConfiguration_.progressBarVersion = c.version;
        MainFrame& frame = open();
        DialogControlDesc control = record(kControlProgress, c.controlName, nullptr, 10, 20, 200, 20);
        control.style.colours[DialogControlDesc::kBackgroundColour] = ostra_test::themeWord(0, 0, 255);
        control.style.colours[DialogControlDesc::kForegroundColour] = ostra_test::themeWord(0, 255, 0);
        ControlEntry entry = make(control);
        ASSERT_NE(entry.window, nullptr);
        auto* bar = dynamic_cast<ProgressBarInterface*>(entry.window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->getRange(), 100);
        EXPECT_EQ(frame.overallProgress, c.overall ? bar : nullptr);
        auto* drawn = dynamic_cast<wxCustomProgressBar*>(entry.window);
        auto* special = dynamic_cast<wxSpecialProgressBar*>(entry.window);
        if (!c.themed) {
            auto* gauge = dynamic_cast<wxGauge*>(entry.window);
            ASSERT_NE(gauge, nullptr);
            EXPECT_EQ(gauge->GetName(), "gauge");
            EXPECT_EQ(gauge->GetWindowStyleFlag() & 36, 36);
            EXPECT_EQ(drawn, nullptr);
            continue;
        }
        ASSERT_NE(drawn, nullptr);
        // With version 1 both casts have to succeed, since drawn was asserted just above: the
        // special bar is also a custom one.
        EXPECT_EQ(special != nullptr, c.version == 1);
        EXPECT_EQ(drawn->cornerRadius, 6) << "trunc(4 x 1.6)";
        EXPECT_EQ(drawn->GetWindowStyleFlag() & ~long(wxTAB_TRAVERSAL | wxBORDER_MASK), 0);
        if (special != nullptr) {
            EXPECT_EQ(special->trackColour, wxColour(0, 0, 255));
            EXPECT_EQ(special->barColour, wxColour(0, 255, 0));
        }
        // The factory's colours with a theme: the track and the bar of the owner-drawn bars.
        EXPECT_EQ(drawn->GetBackgroundColour(), wxColour(0, 0, 255));
        EXPECT_EQ(drawn->GetForegroundColour(), wxColour(0, 255, 0));
        frame.Destroy();
        wxTheApp->ProcessIdle();
    }
}

// The single-precision blend: doubles would give 127, 253 and (204, 0, 80).
TEST_F(ControlFactoryTest, CompositingOverAColourAndTheGrey240) {
    // The picture is black, so only the ground's share is left: ground x (1 - alpha / 255),
    // truncated. With alpha 51 the factor is 0.8 and exact results would be 204, 0 and 80, but the
    // float products fall just short and give 203, 0 and 79.
    struct Case {
        uint8_t alpha;
        wxColour ground;
        wxColour expected;
    } cases[] = {
        {128, *wxWHITE, wxColour(126, 126, 126)}, {1, *wxWHITE, wxColour(254, 254, 254)},
        {0, wxColour(9, 8, 7), wxColour(9, 8, 7)}, {255, wxColour(9, 8, 7), wxColour(0, 0, 0)},
        {51, wxColour(255, 0, 100), wxColour(203, 0, 79)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alpha));
        // Two pixels, so that a loop that stopped after the first would be noticed. SetAlpha()
        // without arguments creates the alpha channel, which has to exist before single values can
        // be set.
        wxImage image(2, 1);
        image.SetRGB(0, 0, 0, 0, 0);
        image.SetRGB(1, 0, 0, 0, 0);
        image.SetAlpha();
        image.SetAlpha(0, 0, c.alpha);
        image.SetAlpha(1, 0, c.alpha);
        compositeOverColour(image, c.ground);
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(ostra_test::pixelAt(image, x, 0), c.expected);
            EXPECT_EQ(image.GetAlpha(x, 0), 255);
        }
    }
    // Without alpha nothing changes; grey 240 moves to 241 only where all three are 240.
    wxImage opaque(4, 1);
    const wxColour before[] = {{240, 240, 240}, {240, 240, 241}, {239, 240, 240}, {1, 2, 3}};
    const wxColour after[] = {{241, 241, 241}, {240, 240, 241}, {239, 240, 240}, {1, 2, 3}};
    for (int x = 0; x < 4; ++x) opaque.SetRGB(x, 0, before[x].Red(), before[x].Green(), before[x].Blue());
    compositeOverColour(opaque, *wxBLACK);
    EXPECT_EQ(ostra_test::pixelAt(opaque, 0, 0), wxColour(240, 240, 240));
    replaceGrey240(opaque);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(ostra_test::pixelAt(opaque, x, 0), after[x]) << x;
    // A copy that shared the pixels keeps them.
    wxImage shared(1, 1);
    shared.SetRGB(0, 0, 240, 240, 240);
    // Assigning a wxImage shares the pixel data by reference count, so code that writes to the
    // pixels directly has to separate the copy first, or the change would show in the other image
    // too.
    wxImage sharing = shared;
    replaceGrey240(sharing);
    EXPECT_EQ(ostra_test::pixelAt(sharing, 0, 0), wxColour(241, 241, 241));
    EXPECT_EQ(ostra_test::pixelAt(shared, 0, 0), wxColour(240, 240, 240));
    shared.SetAlpha();
    shared.SetAlpha(0, 0, 0);
    sharing = shared;
    compositeOverColour(sharing, *wxBLACK);
    EXPECT_EQ(shared.GetAlpha(0, 0), 0);
    // An image with alpha keeps its grey.
    wxImage translucent(1, 1);
    translucent.SetRGB(0, 0, 240, 240, 240);
    translucent.SetAlpha();
    // Alpha 255 looks opaque, yet the grey stays: the presence of the channel decides, not its
    // values.
    translucent.SetAlpha(0, 0, 255);
    replaceGrey240(translucent);
    EXPECT_EQ(ostra_test::pixelAt(translucent, 0, 0), wxColour(240, 240, 240));
}

// Pictures are made in two steps: createControl loads, fits and composites the bitmap into the
// entry, and createBitmapControl later makes the window from that entry and places it. The test
// follows pictures through both, with the failing ones in between.
TEST_F(ControlFactoryTest, APictureIsFittedMadeOpaqueAndPlacedByItsAnchors) {
    guiScale = 1.0;
    engine.setFile("half.png", rgbaPng(40, 20, {0, 0, 0, 128}));
    // Three times as wide as high, so fitting it into 100 x 50 shows that the proportions aren't
    // kept. The 40 x 20 picture, which already fits, isn't enlarged.
    engine.setFile("big.png", rgbaPng(300, 100, {0, 0, 0, 255}));
    engine.setFile("grey.jpg", makeJpeg(16, 8, 3, repeated({240, 240, 240}, 16 * 8)));
    engine.setFile("noise", Bytes{'n', 'o', 'p', 'e'});
    engine.setFile("empty", Bytes{});
    MainFrame& frame = open();

    // Composited over white when the control has no background colour, over its own otherwise.
    ControlEntry overWhite = make(record(kControlImage, "a", "half.png"));
    ASSERT_TRUE(overWhite.bitmap.IsOk());
    EXPECT_EQ(overWhite.bitmap.GetSize(), wxSize(40, 20));
    EXPECT_EQ(pixelOf(overWhite.bitmap, 5, 5), hex(wxColour(126, 126, 126)));
    DialogControlDesc onRed = record(kControlImage, "b", "half.png");
    onRed.style.colours[DialogControlDesc::kBackgroundColour] = ostra_test::themeWord(255, 0, 0);
    EXPECT_EQ(pixelOf(make(onRed).bitmap, 5, 5), hex(wxColour(126, 0, 0)));

    // An opaque picture keeps its colours but for grey 240; a large one is fitted.
    ControlEntry grey = make(record(kControlImage, "c", "grey.jpg"));
    ASSERT_TRUE(grey.bitmap.IsOk());
    EXPECT_EQ(pixelOf(grey.bitmap, 3, 3), hex(wxColour(241, 241, 241)));
    ControlEntry fitted = make(record(kControlImage, "d", "big.png", 10, 20, 100, 50));
    EXPECT_EQ(fitted.bitmap.GetSize(), wxSize(100, 50));

    // Nothing to show: no bitmap and no window, and the next control still gets the next id.
    const char* const failing[] = {"missing.png", "noise", "empty", "", nullptr};
    int32_t next = 310;
    for (const char* alias : failing) {
        SCOPED_TRACE(alias != nullptr ? alias : "no text");
        ControlEntry entry = frame.createControl(record(kControlImage, "e", alias), next);
        EXPECT_FALSE(entry.bitmap.IsOk());
        EXPECT_EQ(entry.window, nullptr);
    }
    EXPECT_EQ(next, 315);
    EXPECT_EQ(make(record(kControlBorder, "after", nullptr), next).id, 315);
    // No text asks for nothing.
    EXPECT_EQ(engine.aliasesAsked().back(), "empty");

    // A 40 x 20 picture in a 100 x 50 rectangle, centred across and at the bottom; one that
    // fills its rectangle, or lies partly off the page, stays at the rectangle's corner.
    DialogControlDesc anchored = record(kControlImage, "f", "half.png", 10, 20, 100, 50);
    anchored.style.horizontalAlignment = kAlignCenter;
    anchored.style.verticalAlignment = kAlignBottom;
    ControlEntry placed = make(anchored);
    EXPECT_EQ(placed.window, nullptr);
    frame.createBitmapControl(placed);
    ASSERT_NE(placed.window, nullptr);
    EXPECT_EQ(placed.window->GetName(), "staticBitmap");
    EXPECT_EQ(placed.window->GetParent(), frame.contentPanel);
    // y from the bottom edge: 400 - 20 = 380.
    EXPECT_EQ(placed.window->GetRect(), wxRect(10 + 30, 380 + 29, 40, 20));
    // Alignment also changes what the coordinates mean: with bottom alignment y is measured up
    // from the lower edge of the page, and with right alignment x from the right edge. Centring
    // leaves them counted from the top left.
    DialogControlDesc right = anchored;
    right.style.horizontalAlignment = kAlignRight;
    right.style.verticalAlignment = kAlignCenter;
    right.style.x = 110;
    ControlEntry fromRight = make(right);
    frame.createBitmapControl(fromRight);
    // x from the right edge: 500 - 110 = 390, then 100 - 40 - 1.
    EXPECT_EQ(fromRight.window->GetRect(), wxRect(390 + 59, 20 + 15, 40, 20));
    frame.createBitmapControl(fitted);
    EXPECT_EQ(fitted.window->GetRect(), wxRect(10, 20, 100, 50));
    ControlEntry none = make(record(kControlImage, "g", "missing.png"));
    frame.createBitmapControl(none);
    EXPECT_EQ(none.window, nullptr);
    // None of the failed pictures above may leave a line in the engine's log.
    EXPECT_EQ(engine.log.lines(), Lines());
}

// The record's text holds the number of pictures, and its name is the start of their aliases,
// numbered from 0. One picture is chosen at each build, so the choice has to be remembered from
// one createControl call to the next.
TEST_F(ControlFactoryTest, ASlideShowShowsOneOfItsPicturesNeverTheSameTwiceInARow) {
    for (const char* alias : {"Show0", "Show1", "Show2", "One0"}) engine.setFile(alias, rgbPng(8, 8, {1, 2, 3}));
    MainFrame& frame = open();

    // One picture: always the first.
    for (int i = 0; i < 5; ++i) {
        // The calls are cleared in each round, so the aliases seen are those of this one build.
        // With a single picture the rule against repeats gives way, and One0 comes five times
        // running.
        engine.calls.clear();
        ControlEntry entry = make(record(kControlSlideShow, "One", "1"));
        EXPECT_TRUE(entry.bitmap.IsOk());
        EXPECT_EQ(entry.window, nullptr);
        EXPECT_EQ(engine.aliasesAsked(), Lines{"One0"});
    }
    // No count, none or a name to number: nothing is asked for.
    engine.calls.clear();
    const char* const counts[][2] = {{"Show", "0"}, {"Show", "-3"}, {"Show", nullptr}, {"Show", "none"}, {"", "3"}};
    for (const auto& c : counts) {
        ControlEntry entry = make(record(kControlSlideShow, c[0], c[1]));
        EXPECT_FALSE(entry.bitmap.IsOk());
    }
    EXPECT_EQ(engine.aliasesAsked(), Lines());

    // Three pictures, built 30 times: never the one before, and each of them in turn.
    std::set<std::string> seen;
    std::string before;
    for (int i = 0; i < 30; ++i) {
        engine.calls.clear();
        // Only the number at the start of the text counts, so "3 pictures" is read as 3.
        EXPECT_TRUE(make(record(kControlSlideShow, "Show", "3 pictures")).bitmap.IsOk());
        const Lines asked = engine.aliasesAsked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_NE(asked[0], before);
        EXPECT_EQ(asked[0].substr(0, 4), "Show");
        before = asked[0];
        seen.insert(asked[0]);
    }
    // With no picture repeated, missing one of the three would take 30 builds that swing between
    // the other two.
    EXPECT_EQ(seen, (std::set<std::string>{"Show0", "Show1", "Show2"}));

    // The alias is cut to the name's size.
    const std::string longName(199, 'n');
    engine.calls.clear();
    // The name of 199 characters and the digit make 200, one more than fits, so the digit is
    // dropped and the bare name is asked for. There is no such file; only the alias matters here.
    make(record(kControlSlideShow, longName.c_str(), "1"));
    EXPECT_EQ(engine.aliasesAsked(), Lines{longName});
    static_cast<void>(frame);
}

// The list's items as shown: text, image and text colour.
struct Item {
    std::string text;
    int image;
    wxColour colour;
    bool operator==(const Item& other) const {
        return text == other.text && image == other.image && colour == other.colour;
    }
};
std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << "{" << item.text << ", " << item.image << ", " << item.colour.GetAsString(wxC2S_HTML_SYNTAX) << "}";
}
std::vector<Item> itemsOf(wxListCtrl& list) {
    std::vector<Item> items;
    for (long i = 0; i < list.GetItemCount(); ++i) {
        // The mask tells GetItem which fields to fill in and has to be set beforehand. The text
        // colour isn't among them and is asked for on its own.
        wxListItem info;
        info.SetId(i);
        info.SetMask(wxLIST_MASK_IMAGE | wxLIST_MASK_TEXT);
        EXPECT_TRUE(list.GetItem(info));
        items.push_back({info.GetText().utf8_string(), info.GetImage(), list.GetItemTextColour(i)});
    }
    return items;
}

// Five tasks give three rows: the one whose show condition is false and the null record are left
// out, so row numbers and task numbers differ. A task with an unreached text shows that, and one
// without shows its current text. The image is the task's state, except that the disabled task
// gets image 4 and the inactive colour in place of its state 3.
TEST_F(ControlFactoryTest, TheTaskListShowsTheShownTasksWithTheirStates) {
    engine.setStepIcons(rgbPng(20, 20, {1, 2, 3}));
    engine.tasks = {task("Options", "Choosing", "To choose", "", "", 2),
                    task("Hidden", "Not shown", "", FactoryBackEnd::kFalse),
                    task("", "null", ""),
                    task("Copy", "Copying \xC3\xBC", "", "", "", 1),
                    task("Skipped", "Skipping", "", FactoryBackEnd::kTrue, FactoryBackEnd::kFalse, 3)};
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "themed" : "without a theme");
        engine.themed = themed;
        MainFrame& frame = open();
        ControlEntry entry = make(record(kControlTaskLB, "TaskList", nullptr, 10, 20, 200, 120));
        auto* list = dynamic_cast<wxListCtrl*>(entry.window);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(list->GetWindowStyleFlag()) & 0x2008A0u, 0x2008A0u);
        EXPECT_FALSE(list->IsShown());
        const wxColour active = themed ? wxColour(0x10, 0x20, 0x30) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
        const wxColour inactive = themed ? wxColour(0xA0, 0xB0, 0xC0) : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        EXPECT_EQ(itemsOf(*list), (std::vector<Item>{{"To choose", 2, active},
                                                     {"Copying \xC3\xBC", 1, active},
                                                     {"Skipping", 4, inactive}}));
        EXPECT_EQ(list->GetColumnCount(), 1);
        EXPECT_EQ(list->GetColumnWidth(0), 199);
        ASSERT_EQ(frame.taskRows.count(), 3);
        // Rows are kept in list order: row 2 is the fifth task, and its stored state is the 4 that
        // is shown, not the 3 of the record.
        EXPECT_STREQ(frame.taskRows[2].name, "Skipped");
        EXPECT_EQ(frame.taskRows[2].state, 4);
        // The icons at their own size.
        wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(images->GetImageCount(), 5);
        EXPECT_EQ(images->GetSize(), wxSize(20, 20));
        frame.Destroy();
        wxTheApp->ProcessIdle();
    }
}

// The details are read from left to right as key=value pairs, and a later one wins: size sets both
// sides, so width=24 counts after size=16 but is overwritten when it comes first. Keys are
// compared with their case, and unknown keys or those without a value are skipped. A side that
// isn't given stays at the icon's 20. The size asked for is scaled: 10 x 1.5 = 15.
TEST_F(ControlFactoryTest, TheIconSizeFromTheDetailsAndTheIconsOverTheBackground) {
    // Three icons half covering, two opaque.
    const Bytes half = rgbaPng(20, 20, {0, 0, 0, 128});
    const Bytes opaque = rgbPng(20, 20, {10, 20, 30});
    engine.setFile("icon_not_started", half);
    engine.setFile("icon_current", half);
    engine.setFile("icon_good_finish", opaque);
    engine.setFile("icon_bad_finish", opaque);
    engine.setFile("icon_inactive", half);
    engine.tasks = {task("One", "one", "")};
    struct Case {
        const char* details;
        double scale;
        wxSize size;
    } cases[] = {
        {"size=16;width=24", 1.0, wxSize(24, 16)},
        {"width=24;size=16", 1.0, wxSize(16, 16)},
        {"SIZE=16;Width=3", 1.0, wxSize(20, 20)},
        {"height=10;other=5;width", 1.0, wxSize(20, 10)},
        {"size=10", 1.5, wxSize(15, 15)},
        {"", 1.0, wxSize(20, 20)},
    };
    MainFrame& frame = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        guiScale = c.scale;
        ControlEntry entry = make(record(kControlTaskLB, "TaskList", nullptr, 10, 20, 200, 120, c.details));
        auto* list = dynamic_cast<wxListCtrl*>(entry.window);
        ASSERT_NE(list, nullptr);
        wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
        ASSERT_NE(images, nullptr);
        EXPECT_EQ(images->GetSize(), c.size);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(images->GetBitmap(i).GetSize(), c.size) << i;
        // The next round builds another list on this same frame, so the rows of this one are given
        // up first.
        frame.taskRows.release();
    }
    guiScale = 1.0;

    // The icons' ground: the panel's background, or with a theme the control's own colour.
    const wxColour panel = frame.contentPanel->GetBackgroundColour();
    auto middle = [](wxImageList* images, int i) { return pixelOf(images->GetBitmap(i), 10, 10); };
    // Made directly and not given to a control, so the test deletes the list itself.
    wxImageList* onPanel = frame.createTaskImageList(panel, 0, 0);
    ASSERT_NE(onPanel, nullptr);
    // The panel's colour depends on the desktop, so the expected value is worked out here in the
    // same single precision: a channel of 255 gives 255 x (1 - 128 x (1 / 255)), cut to 126.
    const auto halfOver = [](const wxColour& ground) {
        auto channel = [](unsigned char k) { return static_cast<unsigned char>(k * (1.0f - 128 * (1.0f / 255.0f))); };
        return wxColour(channel(ground.Red()), channel(ground.Green()), channel(ground.Blue()));
    };
    EXPECT_EQ(middle(onPanel, 0), hex(halfOver(panel)));
    EXPECT_EQ(middle(onPanel, 2), hex(wxColour(10, 20, 30)));
    // The see-through parts are already mixed into the colours, so no mask may be left.
    EXPECT_FALSE(onPanel->GetBitmap(0).GetMask() != nullptr);
    delete onPanel;

    // The red ground has to show on icons that were composited over the panel a moment ago, which
    // works only if the frame's loaded icons stay unchanged and each list is made from copies.
    engine.themed = true;
    DialogControlDesc themed = record(kControlTaskLB, "TaskList", nullptr, 10, 20, 200, 120);
    themed.style.colours[DialogControlDesc::kBackgroundColour] = ostra_test::themeWord(255, 0, 0);
    auto* list = dynamic_cast<wxListCtrl*>(make(themed).window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(middle(list->GetImageList(wxIMAGE_LIST_SMALL), 4), hex(wxColour(126, 0, 0)));
    EXPECT_EQ(middle(list->GetImageList(wxIMAGE_LIST_SMALL), 3), hex(wxColour(10, 20, 30)));
}

// The step icons are all or nothing. Loading stops at the first missing one, so icon_bad_finish
// and icon_inactive aren't asked for, and without the set createTaskImageList returns null. The
// rows are built all the same and keep image number 0, which then refers to no picture.
TEST_F(ControlFactoryTest, WithoutAllStepIconsTheListShowsItsRowsWithoutImages) {
    engine.setStepIcons(rgbPng(16, 16, {1, 2, 3}));
    engine.files.erase("icon_good_finish");
    engine.tasks = {task("One", "First", ""), task("Two", "Second", "")};
    MainFrame& frame = open();
    EXPECT_EQ(frame.stepIcons, nullptr);
    EXPECT_EQ(engine.aliasesAsked(),
              (Lines{"AppIcon", "icon_not_started", "icon_current", "icon_good_finish"}));
    EXPECT_EQ(frame.createTaskImageList(*wxWHITE, 16, 16), nullptr);
    auto* list = dynamic_cast<wxListCtrl*>(make(record(kControlTaskLB, "TaskList", nullptr)).window);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetImageList(wxIMAGE_LIST_SMALL), nullptr);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    EXPECT_EQ(itemsOf(*list), (std::vector<Item>{{"First", 0, text}, {"Second", 0, text}}));
    EXPECT_EQ(engine.log.lines(), Lines());
    EXPECT_EQ(desktop.calls.lines(), Lines());

    // A step icon that is no picture counts as missing.
    engine.setStepIcons(rgbPng(16, 16, {1, 2, 3}));
    // icon_inactive comes last in the order, so the four good icons before it have to be given up
    // as well.
    engine.setFile("icon_inactive", Bytes{'x'});
    frame.loadStepIcons();
    EXPECT_EQ(frame.stepIcons, nullptr);
    engine.setFile("icon_inactive", rgbPng(16, 16, {1, 2, 3}));
    frame.loadStepIcons();
    EXPECT_NE(frame.stepIcons, nullptr);
}

// The task list only shows: Tab passes over it in either direction, and a click selects nothing.
TEST_F(ControlFactoryTest, TheTaskListTakesNeitherTheFocusNorTheMouse) {
    engine.setStepIcons(rgbPng(16, 16, {1, 2, 3}));
    engine.tasks = {task("One", "First", ""), task("Two", "Second", "")};
    MainFrame& frame = open();
    frame.pollTimer.Stop();
    // Tab follows the order in which the children were made, so the list is created between the
    // two buttons: Tab from one to the other has to pass over it.
    auto* before = new wxButton(frame.contentPanel, 100, "Before", wxPoint(10, 10), wxSize(80, 30));
    // One row high, so that a click in its middle lands on the first item.
    ControlEntry entry = make(record(kControlTaskLB, "TaskList", nullptr, 10, 50, 200, 20));
    auto* after = new wxButton(frame.contentPanel, 101, "After", wxPoint(10, 200), wxSize(80, 30));
    auto* list = dynamic_cast<wxListCtrl*>(entry.window);
    ASSERT_NE(list, nullptr);
    // createControl leaves the window hidden, and Tab would skip a hidden list in any case, which
    // would prove nothing.
    list->Show();
    ASSERT_TRUE(ostra_test::showWindow(frame));

    before->SetFocus();
    // The focus change may arrive later, so each step waits for it. Here the test stops if it
    // doesn't come, since the Tab key would then start from the wrong place.
    ASSERT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == before; }));
    ostra_test::realKey(WXK_TAB);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == after; }))
        << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetLabel() : wxString("none"));
    ostra_test::realKey(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(settle(5000, [&] { return wxWindow::FindFocus() == before; }))
        << (wxWindow::FindFocus() != nullptr ? wxWindow::FindFocus()->GetLabel() : wxString("none"));

    ostra_test::realClick(*list);
    // There is no event to wait for when nothing should happen, so the click gets a fixed time to
    // take effect.
    settle(300);
    EXPECT_EQ(list->GetSelectedItemCount(), 0);
    EXPECT_NE(wxWindow::FindFocus(), static_cast<wxWindow*>(list));
    ostra_test::saveScreenArea(frame.GetScreenRect(), "task-list");
}

}  // namespace

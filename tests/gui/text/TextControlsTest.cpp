// The controls of a page that carry text, made by the main window from control records: the
// label, and the payload files in the plain-text and the rich-text box, as they are and from the
// markup, with and without a colour theme.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/html/htmlcell.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/WordProcessorLicence.h"
#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/CustomHtmlWindow.h"
#include "gui/controls/StaticText.h"
#include "gui/text/RichTextView.h"
#include "model/dialogs/DialogControlDesc.h"
#include "model/theme/ColourTheme.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::richTextView;
using Lines = std::vector<std::string>;

constexpr long kCaptionedStyle = 0x20401c00;
constexpr uint32_t kRed = 0xff0000ffu;   // 0xAABBGGRR
// Read from the low byte up: red 00, green 00, blue ff, alpha ff. The same digits taken as RRGGBB
// would pass for red, so compare with wxColour(0, 0, 255).
constexpr uint32_t kBlue = 0xffff0000u;

// The engine with payload files given as texts and, when themed, a theme whose text colour is red.
class TextBackEnd : public ostra_test::GuiBackEnd {
public:
    // Hands out a copy of the text under the alias, or error 2 when there is none. The copy is one
    // byte longer than the reported size: the closing zero is in the buffer but not counted, so
    // "Read me" gives 8 bytes and size 7.
    void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override {
        auto found = files.find(alias != nullptr ? alias : "");
        if (found == files.end()) return makeError(error, "TextBackEnd::GetAliasData", 2, "No file %s", alias);
        HeapBlock<uint8_t> bytes = allocateHeapBlock<uint8_t>(found->second.size() + 1);
        ASSERT_NE(bytes, nullptr);
        std::memcpy(bytes.get(), found->second.c_str(), found->second.size() + 1);
        // The earlier buffer goes only after the new block exists, so a failed allocation leaves
        // the record as it was. release() then passes the block to the record; without it the
        // block would be freed at the end of this call.
        heapFree(data->buffer);
        data->buffer = bytes.release();
        data->size = static_cast<int64_t>(found->second.size());
    }
    bool HasColourTheme() override { return themed; }
    // Any index but kActiveText answers "unset", themed or not. Red in a control therefore proves
    // that the active text colour was asked for, and not some other entry of the theme.
    uint32_t GetThemeColour(int32_t index) override {
        return themed && index == ColourTheme::kActiveText ? kRed : kUnsetColour;
    }

    // Keyed by the alias that a control record carries as its text. Tests assign the whole map,
    // which drops the files of the case before.
    std::map<std::string, std::string> files;
    // Tests switch this between controls of one window: a control is expected to follow the value
    // set just before it is made.
    bool themed = false;
};

// Each test gets a main window wired to a TextBackEnd, fills the engine's files, builds a control
// record and calls one of the window's creators directly. What the creator returns is then
// inspected, so no wizard page or dialog run is involved.
class TextControlsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        engine.answerConditions();
        ui.setInstaller(&engine);
        // Comes last, once the front end has its engine: the controls this window makes get their
        // files, conditions and colours from there.
        main = new MainFrame(&ui, "Setup", wxSize(500, 390), kCaptionedStyle);
    }

    // The parameters stand in the order tests need them, text first, while set() takes condition,
    // details, text. For a label the text is what it shows; for the file controls it is the alias
    // looked up in the engine's files.
    static DialogControlDesc record(int32_t type, const char* text, const char* details = "",
                                    const char* condition = "") {
        DialogControlDesc control;
        control.type = type;
        EXPECT_TRUE(control.set("control", condition, details, text));
        return control;
    }

    // The three helpers use one position and size but an id each: 309, 310 and 311. box() checks
    // that rectangle and the id its caller names, so a change here has to be made there too.
    wxWindow* html(const DialogControlDesc& control) {
        return main->createHtmlText(control, 309, wxPoint(10, 20), wxSize(300, 200));
    }
    wxWindow* plain(const DialogControlDesc& control) {
        return main->createPlainText(control, 310, wxPoint(10, 20), wxSize(300, 200));
    }
    wxWindow* rich(const DialogControlDesc& control) {
        return main->createRichText(control, 311, wxPoint(10, 20), wxSize(300, 200));
    }
    // The window's text box, checked to be the box the creators make.
    template <typename Box>
    Box& box(wxWindow* window, int id) {
        auto* made = dynamic_cast<Box*>(window);
        EXPECT_NE(made, nullptr);
        // ASSERT_NE returns nothing and cannot stand in a function that returns a reference; the
        // exception ends the test instead of letting a null pointer be used below.
        if (made == nullptr) throw std::runtime_error("no box");
        EXPECT_EQ(made->GetName(), "text");
        EXPECT_EQ(made->GetId(), id);
        EXPECT_EQ(made->GetParent(), main->contentPanel);
        EXPECT_EQ(made->GetRect(), wxRect(10, 20, 300, 200));
        // All bits of the mask must be set, and others may be, since the plain and the rich box
        // share this check.
        EXPECT_EQ(static_cast<uint32_t>(made->GetWindowStyleFlag()) & 0x81000030u, 0x81000030u);
        return *made;
    }

    // Declared before the front end, which keeps to its address: members are destroyed in reverse
    // order, so the engine outlives its user.
    TextBackEnd engine;
    WxGUI ui{0};
    MainFrame* main = nullptr;
};

// A label is a hidden panel with a single static text inside. Of the control characters only the
// line feed survives: "a\tb\r\nc" loses its tab and carriage return and shows as "ab\nc".
TEST_F(TextControlsTest, ALabelKeepsPrintableTextAndLineFeeds) {
    const DialogControlDesc control = record(kControlText, "a\tb\r\nc");
    wxWindow* panel = main->createTextLabel(control, 305, wxPoint(10, 20), wxSize(200, 40));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetName(), "panel");
    EXPECT_EQ(panel->GetId(), 305);
    EXPECT_EQ(panel->GetRect(), wxRect(10, 20, 200, 40));
    EXPECT_EQ(panel->GetWindowStyleFlag() & 0x280000, 0x280000);
    EXPECT_FALSE(panel->IsShown());
    ASSERT_EQ(panel->GetChildren().size(), 1u);
    auto* text = dynamic_cast<wxStaticText*>(panel->GetChildren().front());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName(), "staticText");
    EXPECT_EQ(text->GetLabel(), "ab\nc");

    // Counting the parent's children also catches a panel that was made and then abandoned, which
    // the null results alone would not show.
    const size_t children = main->contentPanel->GetChildren().size();
    EXPECT_EQ(main->createTextLabel(record(kControlText, ""), 306, wxPoint(0, 0), wxSize(10, 10)), nullptr);
    EXPECT_EQ(main->createTextLabel(record(kControlText, nullptr), 306, wxPoint(0, 0), wxSize(10, 10)), nullptr);
    EXPECT_EQ(main->contentPanel->GetChildren().size(), children);
}

// The details are words parted by semicolons, read without regard to case. In
// "italics;;BOLD;left;wide" the empty and the unknown word change nothing, the two type words add
// up, and "left" leaves both alignment bits clear.
TEST_F(TextControlsTest, ALabelsDetailsAlignItAndChooseItsType) {
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    struct Case {
        const char* details;
        long alignment;
        bool bold;
        bool italic;
    } cases[] = {
        {"right;bold", wxALIGN_RIGHT, true, false},
        {"CENTER;Italics", wxALIGN_CENTRE_HORIZONTAL, false, true},
        {"italics;;BOLD;left;wide", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        DialogControlDesc control = record(kControlText, "Label", c.details);
        // Bold or italic type is the text's own font so made; the record's size and weight play
        // no part.
        control.style.fontSize = 20;
        control.style.fontWeight = kFontWeightLight;
        wxWindow* panel = main->createTextLabel(control, 305, wxPoint(10, 20), wxSize(200, 40));
        ASSERT_NE(panel, nullptr);
        auto* text = dynamic_cast<wxStaticText*>(panel->GetChildren().front());
        ASSERT_NE(text, nullptr);
        // Left alignment has no bit of its own, so it is recognised by the absence of the other
        // two: the masked value is 0.
        EXPECT_EQ(text->GetWindowStyleFlag() & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL), c.alignment);
        EXPECT_EQ(text->GetFont().GetWeight() == wxFONTWEIGHT_BOLD, c.bold);
        EXPECT_EQ(text->GetFont().GetStyle() == wxFONTSTYLE_ITALIC, c.italic);
        // The record asks for 20 points, yet the system font's size is expected, because the type
        // words decide the font here.
        EXPECT_EQ(text->GetFont().GetPointSize(), system.GetPointSize());
        // The text is as large as its panel; aligned right or centred, it moves within those 200
        // pixels.
        EXPECT_EQ(text->GetSize(), wxSize(200, 40));
    }
}

// Without words for its type, the label's font is the record's size and weight.
TEST_F(TextControlsTest, ALabelWithoutTypeWordsHasTheRecordsFont) {
    // "right" only aligns. It says nothing about type, so the record's font still counts.
    DialogControlDesc control = record(kControlText, "Label", "right");
    control.style.fontSize = 20;
    control.style.fontWeight = kFontWeightBold;
    wxWindow* panel = main->createTextLabel(control, 305, wxPoint(10, 20), wxSize(200, 40));
    ASSERT_NE(panel, nullptr);
    const wxFont font = panel->GetChildren().front()->GetFont();
    EXPECT_EQ(font, makeFont(20, kFontWeightBold, panel));
    // Checked apart from the comparison above, which would also hold if makeFont ignored the
    // weight for both fonts.
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);
    // The record's defaults keep the panel's font.
    panel = main->createTextLabel(record(kControlText, "Label"), 306, wxPoint(10, 20), wxSize(200, 40));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetChildren().front()->GetFont(), panel->GetFont());
}

// The record asks for blue in both passes. The theme's own text colour is red, so blue in the
// themed pass shows that the record's colour wins over the theme's, while without a theme it is
// ignored.
TEST_F(TextControlsTest, ALabelTakesItsColourOnlyWithATheme) {
    DialogControlDesc control = record(kControlText, "Label");
    control.style.colours[DialogControlDesc::kForegroundColour] = kBlue;
    for (bool themed : {false, true}) {
        SCOPED_TRACE(themed ? "themed" : "without a theme");
        engine.themed = themed;
        wxWindow* panel = main->createTextLabel(control, 305, wxPoint(10, 20), wxSize(200, 40));
        ASSERT_NE(panel, nullptr);
        wxWindow* text = panel->GetChildren().front();
        // Compared with the flag, not just expected true, so the pass without a theme fails if the
        // label turns blue anyway.
        EXPECT_EQ(text->GetForegroundColour() == wxColour(0, 0, 255), themed);
    }
}

TEST_F(TextControlsTest, AFileControlHasNoWindowWithoutItsConditionOrItsFile) {
    engine.files["readme"] = "Read me";
    for (int32_t type : {kControlHtmlEditText, kControlPlainEditText, kControlRichEditText}) {
        SCOPED_TRACE(type);
        // Counted anew for each type, because the windows made at the end of the previous pass are
        // still children of the panel.
        const size_t children = main->contentPanel->GetChildren().size();
        auto make = [&](const DialogControlDesc& control) {
            if (type == kControlHtmlEditText) return html(control);
            return type == kControlPlainEditText ? plain(control) : rich(control);
        };
        EXPECT_EQ(make(record(type, "readme", "", ostra_test::DescribedBackEnd::kFalse)), nullptr);
        EXPECT_EQ(make(record(type, "missing")), nullptr);
        EXPECT_EQ(make(record(type, nullptr)), nullptr);
        // Stands before the two successful calls, which do add children. Up to here a false
        // condition, an unknown alias and a null one must each have left the panel untouched.
        EXPECT_EQ(main->contentPanel->GetChildren().size(), children);
        // A condition that cannot be evaluated shows the control.
        EXPECT_NE(make(record(type, "readme", "", ostra_test::DescribedBackEnd::kMalformed)), nullptr);
        EXPECT_NE(make(record(type, "readme", "", ostra_test::DescribedBackEnd::kTrue)), nullptr);
    }
}

// The page's text, and the pixels of its text in red and in blue when its cells are drawn.
struct DrawnPage {
    std::string text;
    int red;
    int blue;
    // The height of the laid-out cells, which may exceed the 200 pixels drawn; it serves to
    // compare font sizes.
    int height;
};

// Draws the window's cells into an image of its own instead of reading the screen, so the window
// need not be visible. White paper keeps the red and blue counts down to the text.
DrawnPage drawnPage(wxCustomHtmlWindow& window) {
    wxHtmlContainerCell* cells = window.GetInternalRepresentation();
    // Without cells there is nothing to draw: the counts and the height are 0, while the text is
    // still asked of the window.
    if (cells == nullptr) return {window.ToText().ToStdString(wxConvUTF8), 0, 0, 0};
    const wxSize size(300, 200);
    const wxImage image = ostra_test::drawnImage(
        size,
        [&](wxDC& dc) {
            wxDefaultHtmlRenderingStyle style(&window);
            wxHtmlRenderingInfo info;
            // The rendering info keeps only a pointer to the style, so both must live until Draw
            // returns.
            info.SetStyle(&style);
            cells->Draw(dc, 0, 0, 0, size.y, info);
        },
        *wxWHITE);
    const wxRect all(wxPoint(0, 0), size);
    return {window.ToText().ToStdString(wxConvUTF8), ostra_test::countPixels(image, all, wxColour(255, 0, 0)),
            ostra_test::countPixels(image, all, wxColour(0, 0, 255)), cells->GetHeight()};
}

TEST_F(TextControlsTest, TheHtmlWindowShowsTheFileOrItsMarkupInTheThemesColour) {
    // "mixed" differs from "page" only in the spelling of its body tag, and its case expects the
    // same words without the theme's colour. "rejected" is markup the parser refuses: the window
    // is still made, but empty.
    engine.files = {
        {"page", "<html><body><p>Hello there</p></body></html>"},
        {"mixed", "<html><Body><p>Hello there</p></Body></html>"},
        {"markup", "# Hello\n\nthere\n"},
        {"rejected", "a ** b\n"},
    };
    struct Case {
        const char* name;
        const char* file;
        const char* details;
        bool themed;
        // Pages and markup treat this differently. With a theme and blue here, a page is drawn in
        // the theme's red, whereas markup takes the blue and falls back to red only when this is
        // unset.
        uint32_t foreground;
        const char* text;
        bool red;
        bool blue;
    } cases[] = {
        {"a page", "page", "", false, kUnsetColour, "\nHello there", false, false},
        // The theme's text colour; the control's own plays no part.
        {"a themed page", "page", "", true, kBlue, "\nHello there", true, false},
        {"a page whose body tag is in mixed case", "mixed", "", true, kUnsetColour, "\nHello there", false, false},
        {"markup", "markup", "OstraMarkdown", false, kUnsetColour, "\nHello\nthere", false, false},
        {"themed markup", "markup", "OstraMarkdown", true, kUnsetColour, "\nHello\nthere", true, false},
        {"themed markup of its own colour", "markup", "OstraMarkdown", true, kBlue, "\nHello\nthere", false, true},
        {"markup that the parser rejects", "rejected", "OstraMarkdown", true, kUnsetColour, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.themed = c.themed;
        DialogControlDesc control = record(kControlHtmlEditText, c.file, c.details);
        control.style.colours[DialogControlDesc::kForegroundColour] = c.foreground;
        auto* window = dynamic_cast<wxCustomHtmlWindow*>(html(control));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetName(), "htmlWindow");
        EXPECT_EQ(window->GetId(), 309);
        EXPECT_EQ(window->GetParent(), main->contentPanel);
        EXPECT_EQ(window->GetRect(), wxRect(10, 20, 300, 200));
        EXPECT_EQ(window->GetWindowStyleFlag() & 12, 12);
        EXPECT_TRUE(window->IsDoubleBuffered());
        const DrawnPage page = drawnPage(*window);
        EXPECT_EQ(page.text, c.text);
        // Only the presence of the colour is compared; how many pixels it covers depends on the
        // font and its smoothing.
        EXPECT_EQ(page.red > 0, c.red);
        EXPECT_EQ(page.blue > 0, c.blue);
    }
    // A font size makes the standard font that size.
    engine.themed = false;
    auto* normal = dynamic_cast<wxCustomHtmlWindow*>(html(record(kControlHtmlEditText, "page")));
    auto* larger = dynamic_cast<wxCustomHtmlWindow*>(html(record(kControlHtmlEditText, "page", "font-size=30")));
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(larger, nullptr);
    // A loose bound on purpose: the standard size varies between systems, and half as much again
    // is enough to tell 30 points from it.
    EXPECT_GT(drawnPage(*larger).height, drawnPage(*normal).height * 3 / 2);
}

// Line ends become single line feeds and the lone carriage return at the end goes: "three\r" reads
// "three". Markup is reduced to its words, with a nested item set in by a tab. Rejected markup and
// an empty file both give an empty box, not a missing one.
TEST_F(TextControlsTest, ThePlainTextBoxShowsTheFileOrItsMarkup) {
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    engine.files = {
        {"lines", "one\r\ntwo\r\n\r\nthree\r"},
        {"markup", "# Head\n\nSome *text* here.\n\n- one\n    1. sub\n- two\n"},
        {"rejected", "a ** b\n"},
        {"empty", ""},
    };
    struct Case {
        const char* file;
        const char* details;
        bool themed;
        std::string value;
        // "font-size=14" is the size itself, while "+1" is added to the system font's, so the
        // expected value is computed from that font.
        int pointSize;
    } cases[] = {
        {"lines", "", false, "one\ntwo\n\nthree", system.GetPointSize()},
        {"lines", "font-size=14", true, "one\ntwo\n\nthree", 14},
        {"markup", "OstraMarkdown", false, "Head\n\nSome text here.\n- one\n\t1. sub\n\n- two\n", system.GetPointSize()},
        {"rejected", "OstraMarkdown;font-size=+1", false, "", system.GetPointSize() + 1},
        {"empty", "OstraMarkdown", false, "", system.GetPointSize()},
        {"empty", "", false, "", system.GetPointSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.details);
        engine.themed = c.themed;
        auto& text = box<wxTextCtrl>(plain(record(kControlPlainEditText, c.file, c.details)), 310);
        // The plain box is made hidden, unlike the rich one below, so whoever wants to see it has
        // to show it.
        EXPECT_FALSE(text.IsShown());
        EXPECT_EQ(text.GetValue().ToStdString(wxConvUTF8), c.value);
        EXPECT_EQ(text.GetFont().GetPointSize(), c.pointSize);
        EXPECT_EQ(text.GetFont().GetFaceName(), system.GetFaceName());
        // Works both ways: the theme's red must appear with a theme and must not without one.
        EXPECT_EQ(text.GetForegroundColour() == wxColour(255, 0, 0), c.themed);
    }
}

TEST_F(TextControlsTest, TheRichTextBoxShowsRtfOrTheMarkupStyled) {
    // The closing brace too many in "unbalanced" costs the whole text: its case expects one empty
    // paragraph, not the "a" read before the fault.
    engine.files = {
        {"rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\pard\\qc\\b Title\\b0\\par\\pard Body \\i text\\i0\\par}"},
        {"markup", "# Head\n\nSome *text*.\n\n- one\n    - sub\n"},
        {"rejected", "a ** b\n"},
        {"unbalanced", "{\\rtf1 a}}"},
        {"licence", ostra_test::kWordProcessorLicence},
    };
    const int base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPointSize();
    // With a 10-point system font this is "14pt". richTextView leaves out the size of the
    // control's own font, so seeing it on each run means that the size sits in the text's style.
    const std::string larger = std::to_string(base + 4) + "pt";
    struct Case {
        const char* name;
        const char* file;
        const char* details;
        bool themed;
        uint32_t foreground;
        Lines shown;
    } cases[] = {
        {"RTF", "rtf", "", false, kUnsetColour, {"C0: [Title]{b}", "L0: Body [text]{i}"}},
        // The theme's text colour, not the control's.
        {"RTF themed", "rtf", "", true, kBlue, {"C0: [Title]{b,#FF0000}", "L0: [Body ]{#FF0000}[text]{i,#FF0000}"}},
        {"RTF larger", "rtf", "font-size=+4", false, kUnsetColour,
         {"C0: [Title]{b," + larger + "}", "L0: [Body ]{" + larger + "}[text]{i," + larger + "}"}},
        {"markup", "markup", "OstraMarkdown", false, kUnsetColour,
         {"L0:", "C0: [Head]{b}", "L0:", "L0: Some [text]{i}.", "L0: - one", "L120: - sub"}},
        // The control's colour first, the theme's when it has none.
        {"markup themed", "markup", "OstraMarkdown", true, kBlue,
         {"L0:", "C0: [Head]{b,#0000FF}", "L0:", "L0: [Some ]{#0000FF}[text]{i,#0000FF}[.]{#0000FF}",
          "L0: [- one]{#0000FF}", "L120: [- sub]{#0000FF}"}},
        {"markup themed without a colour", "markup", "OstraMarkdown", true, kUnsetColour,
         {"L0:", "C0: [Head]{b,#FF0000}", "L0:", "L0: [Some ]{#FF0000}[text]{i,#FF0000}[.]{#FF0000}",
          "L0: [- one]{#FF0000}", "L120: [- sub]{#FF0000}"}},
        {"rejected markup", "rejected", "OstraMarkdown", true, kUnsetColour, {"L0:"}},
        {"unbalanced RTF", "unbalanced", "", false, kUnsetColour, {"L0:"}},
        // Every word of a word processor's licence, in the style of its group.
        {"a word processor's RTF", "licence", "", false, kUnsetColour,
         {"C0: [Licence agreement]{b}", "L0: Please read [these words]{b}, [these]{i} and these with care.",
          "L0: [1. Use.]{b} You may install [one]{u} copy.",
          "L0: [2. Copies.]{b} [You may ]{i}[not]{b,i}[ copy it]{i}, except as the law allows.",
          "L0: [3. End.]{b} Na\xC3\xAFve [and]{b} caf\xC3\xA9 \xE2\x80\x94 the end."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.themed = c.themed;
        DialogControlDesc control = record(kControlRichEditText, c.file, c.details);
        // RTF ignores this colour and takes the theme's; markup prefers it. The themed cases with
        // blue tell the two roads apart.
        control.style.colours[DialogControlDesc::kForegroundColour] = c.foreground;
        auto& text = box<wxRichTextCtrl>(rich(control), 311);
        EXPECT_TRUE(text.IsShown());
        EXPECT_EQ(richTextView(text), c.shown);
    }
}

// A licence longer than its box opens at its first line, in either box: writing it leaves the
// caret, and the view, at its end.
TEST_F(TextControlsTest, ALongTextOpensAtItsFirstLine) {
    std::string lines;
    std::string rtf = "{\\rtf1\\ansi ";
    // Eighty lines are far more than a box 200 pixels high can show, so a view left at the end
    // cannot be mistaken for one at the start.
    for (int line = 1; line <= 80; ++line) {
        lines += "Line " + std::to_string(line) + " of the licence\n";
        rtf += "Line " + std::to_string(line) + " of the licence\\par ";
    }
    engine.files = {{"plain", lines}, {"rtf", rtf + "}"}, {"markup", lines}};
    // The window is put on the screen first, because the checks below read scroll positions that
    // need a real layout.
    ASSERT_TRUE(ostra_test::showWindow(*main));
    auto& plainBox = box<wxTextCtrl>(plain(record(kControlPlainEditText, "plain")), 310);
    plainBox.Show();
    auto& richBox = box<wxRichTextCtrl>(rich(record(kControlRichEditText, "rtf")), 311);
    // Moved only after box() has checked the rectangle, and necessarily so: both boxes are made at
    // the same place and would cover each other.
    richBox.Move(320, 20);
    // Called directly because rich() and box() are bound to one id and rectangle; this third box
    // gets its own below the others.
    auto* markupWindow = main->createRichText(record(kControlRichEditText, "markup", "OstraMarkdown"), 312,
                                              wxPoint(10, 230), wxSize(300, 120));
    ASSERT_NE(markupWindow, nullptr);
    auto& markupBox = dynamic_cast<wxRichTextCtrl&>(*markupWindow);
    main->Layout();
    // The plain box's first character stands at the top of its view once the box is laid out:
    // its text from the first line to the last is longer than the box.
    ASSERT_TRUE(ostra_test::settle(5000, [&] {
        // The coordinates are relative to the view and shift as it scrolls, so the text's height
        // is taken as the distance between the first and the last character.
        const int from = plainBox.PositionToCoords(0).y;
        return plainBox.PositionToCoords(plainBox.GetLastPosition()).y - from > plainBox.GetClientSize().y;
    }));
    const wxPoint first = plainBox.PositionToCoords(0);
    // A view scrolled to the end would put the first character above the top edge, at a negative
    // y. A few pixels of margin are allowed, but less than one line.
    EXPECT_GE(first.y, 0);
    EXPECT_LT(first.y, plainBox.GetCharHeight());
    EXPECT_EQ(plainBox.GetInsertionPoint(), 0);
    for (wxRichTextCtrl* rich : {&richBox, &markupBox}) {
        // The rich control reports its scroll position itself, so it is compared exactly.
        EXPECT_EQ(rich->GetViewStart(), wxPoint(0, 0));
        EXPECT_EQ(rich->GetFirstVisiblePosition(), 0);
        EXPECT_EQ(rich->GetInsertionPoint(), 0);
    }
    ostra_test::saveScreenshot(*main, "text-boxes-at-their-first-line");
}

// Every word of each word processor's licence reaches the rich-text box: the letters of its code
// page, its tabs, its table's cells and its capitals.
TEST_F(TextControlsTest, TheRichTextBoxShowsEveryWordOfEachWordProcessorsLicence) {
    for (const ostra_test::WordProcessorLicence& licence : ostra_test::kWordProcessorLicences) {
        SCOPED_TRACE(licence.name);
        // Each pass replaces the map, so the one alias "licence" stands for a different text every
        // time.
        engine.files = {{"licence", licence.rtf}};
        auto& text = box<wxRichTextCtrl>(rich(record(kControlRichEditText, "licence")), 311);
        std::vector<std::string> shown;
        std::istringstream in(text.GetValue().ToStdString(wxConvUTF8));
        // Splitting at white space leaves only the words and their order to compare: paragraph
        // ends, tabs and runs of spaces do not matter, but two words run together do.
        for (std::string word; in >> word;) shown.push_back(word);
        std::vector<std::string> words;
        std::istringstream expected(licence.words);
        for (std::string word; expected >> word;) words.push_back(word);
        EXPECT_EQ(shown, words);
        // The next pass makes another box with the same id in the same place. The reference is
        // dead after this call, so nothing may use it below.
        text.Destroy();
    }
}

}  // namespace

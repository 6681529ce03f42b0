// The pages' text pieces: the HTML window's own painting over its kept off-screen bitmap, the
// static text that shows its disabled state in a colour of its own while the native text stays
// enabled, and the labels' fonts at the GUI scale.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/settings.h>

#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/controls/CustomHtmlWindow.h"
#include "gui/controls/StaticText.h"

namespace {

using ostra_test::countPixels;
using ostra_test::GuiTest;
using ostra_test::settle;

const wxColour kGround(250, 240, 200);
const wxColour kBlock(0, 200, 0);

// Paints the window now, as an expose of the screen would.
void paintNow(wxWindow& window) {
    window.Refresh(false);
    window.Update();
    settle(50);
}

wxImage bufferImage(const wxCustomHtmlWindow& html) { return html.backBuffer->ConvertToImage(); }

using HtmlWindowTest = GuiTest;

TEST_F(HtmlWindowTest, AWindowWithoutContentPaintsNothing) {
    ASSERT_TRUE(showFrame());
    auto* html = new wxCustomHtmlWindow(page, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), wxCustomHtmlWindow::kTextStyle,
                                        "htmlWindow");
    EXPECT_EQ(html->GetWindowStyleFlag() & (wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION), 12);
    paintNow(*html);
    EXPECT_FALSE(html->backBuffer);
    // The same window with a page paints through its buffer.
    html->SetPage("<html><body>Words</body></html>");
    EXPECT_TRUE(settle(1000, [html] {
        paintNow(*html);
        return bool(html->backBuffer);
    }));
}

TEST_F(HtmlWindowTest, APaintComposesTheVisibleBandInTheKeptBufferUntilTheNextResize) {
    ASSERT_TRUE(showFrame());
    auto* html = new wxCustomHtmlWindow(page, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), wxCustomHtmlWindow::kTextStyle,
                                        "htmlWindow");
    // The page's colour is the window's background.
    html->SetPage("<html><body bgcolor='#FAF0C8'><p>First words</p></body></html>");
    EXPECT_EQ(html->GetBackgroundColour(), kGround);
    settle(1000, [html] {
        paintNow(*html);
        return bool(html->backBuffer);
    });
    ASSERT_TRUE(html->backBuffer);
    EXPECT_EQ(html->backBuffer->GetSize(), html->GetClientSize());
    const wxImage first = bufferImage(*html);
    const wxRect whole(wxPoint(0, 0), first.GetSize());
    // The ground everywhere but for the text, which is drawn in the text colour.
    EXPECT_GT(countPixels(first, whole, kGround), whole.width * whole.height * 9 / 10);
    EXPECT_GT(countPixels(first, wxRect(0, 0, whole.width, 40), *wxBLACK), 10);

    // The same buffer serves the next paint.
    const wxBitmap* kept = html->backBuffer.get();
    paintNow(*html);
    EXPECT_EQ(html->backBuffer.get(), kept);

    // A resize drops the buffer, and the next paint makes one of the new size. The toolkit may
    // resize and repaint in one turn of its loop, so the moment without a buffer need not be seen:
    // a buffer that was kept would keep the old size.
    html->SetSize(wxSize(260, 150));
    EXPECT_TRUE(settle(1000, [html] {
        paintNow(*html);
        return html->backBuffer && html->backBuffer->GetSize() == html->GetClientSize();
    })) << "a resize drops the buffer";
    EXPECT_EQ(html->GetClientSize().GetHeight(), 150);
}

TEST_F(HtmlWindowTest, AScrolledWindowDrawsThePartInView) {
    ASSERT_TRUE(showFrame());
    auto* html = new wxCustomHtmlWindow(page, wxID_ANY, wxPoint(0, 0), wxSize(300, 200), wxCustomHtmlWindow::kTextStyle,
                                        "htmlWindow");
    // Forty lines of text, then a block of colour: the window shows the text's start.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line<br>";
    html->SetPage("<html><body>" + lines +
                  "<table bgcolor='#00C800' width='200'><tr><td>a<br>b<br>c<br>d</td></tr></table></body></html>");
    const wxRect whole(wxPoint(0, 0), html->GetClientSize());
    ASSERT_TRUE(settle(1000, [html] {
        paintNow(*html);
        return bool(html->backBuffer);
    }));
    EXPECT_EQ(countPixels(bufferImage(*html), whole, kBlock), 0);
    EXPECT_GT(countPixels(bufferImage(*html), wxRect(0, 0, whole.width, 30), *wxBLACK), 5);

    // Scrolled to the end, the block shows at the bottom of the window and the text above it.
    html->Scroll(0, 1000);
    int x = 0;
    int y = 0;
    html->GetViewStart(&x, &y);
    ASSERT_GT(y, 20);
    ASSERT_TRUE(settle(1000, [&] {
        paintNow(*html);
        return countPixels(bufferImage(*html), whole, kBlock) > 0;
    }));
    const wxImage scrolled = bufferImage(*html);
    EXPECT_GT(countPixels(scrolled, wxRect(0, whole.height / 2, whole.width, whole.height / 2), kBlock), 2000);
    EXPECT_EQ(countPixels(scrolled, wxRect(0, 0, whole.width, whole.height / 3), kBlock), 0);
    EXPECT_GT(countPixels(scrolled, wxRect(0, 0, whole.width, whole.height / 3), *wxBLACK), 5);
    ostra_test::saveScreenshot(*frame, "html-window-scrolled");
}

// The static text with its enable hook within reach.
class ReachableText : public wxCustomStaticText {
public:
    using wxCustomStaticText::DoEnable;
    using wxCustomStaticText::wxCustomStaticText;
};

using StaticTextTest = GuiTest;

TEST_F(StaticTextTest, MadeCustomOrPlain) {
    wxStaticText* custom = createStaticText(true, page, 310, "Label", wxPoint(5, 6), wxSize(80, 20), 0, 0xFF332211);
    auto* text = dynamic_cast<wxCustomStaticText*>(custom);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetName(), "staticText");
    EXPECT_EQ(text->GetId(), 310);
    EXPECT_EQ(text->GetLabel(), "Label");
    EXPECT_EQ(text->GetParent(), page);
    EXPECT_TRUE(text->enabledState);
    EXPECT_EQ(text->disabledColour, wxColour(0x11, 0x22, 0x33)) << "the top byte is not used";
    EXPECT_FALSE(text->savedColour.IsOk());

    wxStaticText* plain = createStaticText(false, page, 311, "Plain", wxPoint(5, 30), wxSize(80, 20), 0, 0x332211);
    EXPECT_EQ(dynamic_cast<wxCustomStaticText*>(plain), nullptr);
    EXPECT_EQ(plain->GetName(), "staticText");
    EXPECT_EQ(plain->GetLabel(), "Plain");
}

TEST_F(StaticTextTest, TheDisabledColourIsSavedOnceAndRestored) {
    auto* text = new ReachableText(page, wxID_ANY, "Label", wxPoint(5, 5), wxSize(80, 20), 0, 0x00A0B0C0, "staticText");
    const wxColour disabled(0xC0, 0xB0, 0xA0);
    const wxColour own(10, 20, 200);
    text->SetForegroundColour(own);

    text->Disable();
    EXPECT_FALSE(text->enabledState);
    EXPECT_EQ(text->GetForegroundColour(), disabled);
    EXPECT_EQ(text->savedColour, own);
    // The hook told to disable again: the colour of the first disable is kept.
    text->DoEnable(false);
    EXPECT_EQ(text->savedColour, own);

    text->Enable();
    EXPECT_TRUE(text->enabledState);
    EXPECT_EQ(text->GetForegroundColour(), own);

    // Enabled without ever being disabled: nothing changes, no invalid colour is set.
    auto* fresh = new ReachableText(page, wxID_ANY, "Fresh", wxPoint(5, 30), wxSize(80, 20), 0, 0x00A0B0C0, "staticText");
    fresh->SetForegroundColour(own);
    fresh->DoEnable(true);
    EXPECT_EQ(fresh->GetForegroundColour(), own);
    EXPECT_FALSE(fresh->savedColour.IsOk());

}

TEST_F(StaticTextTest, TheLabelsFontAtTheGuiScale) {
    const wxFont system = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_EQ(makeFont(kDefaultFontSize, kFontWeightNone, nullptr), system);

    page->SetFont(wxFontInfo(9).FaceName("DejaVu Serif").Italic());
    guiScale = 1.25;
    const wxFont bold = makeFont(12, kFontWeightBold, page);
    EXPECT_EQ(bold.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(bold.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(bold.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(bold.GetPixelSize().GetHeight(), 15);

    // 10 × 1.25 is 12.5, cut to 12.
    EXPECT_EQ(makeFont(10, kFontWeightNone, page).GetPixelSize().GetHeight(), 12);
    struct Weight {
        int code;
        wxFontWeight weight;
    };
    page->SetFont(page->GetFont().Bold());
    for (const Weight& w : {Weight{kFontWeightNone, wxFONTWEIGHT_BOLD}, Weight{kFontWeightNormal, wxFONTWEIGHT_NORMAL},
                            Weight{kFontWeightLight, wxFONTWEIGHT_LIGHT}, Weight{7, wxFONTWEIGHT_NORMAL},
                            Weight{-1, wxFONTWEIGHT_NORMAL}}) {
        SCOPED_TRACE(w.code);
        const wxFont font = makeFont(kDefaultFontSize, w.code, page);
        EXPECT_EQ(font.GetWeight(), w.weight);
        EXPECT_EQ(font.GetPointSize(), 9) << "the size kept";
    }
}

}  // namespace

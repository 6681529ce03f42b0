// The four owner-drawn buttons of a page, read from what draw paints into a memory bitmap: the
// faces, frames and text colours of each state, the mnemonic underlined in place while Alt is
// down, the fading of a disabled skinned button, the links' underlining, and drawing within the
// creation size. Frame bands are read a pixel inside the edge and fills away from the label, since
// the toolkit's pens are drawn half inside, half outside the rectangle; text is read only as
// present or absent in its colour.
#include "gui/controls/DialogButtons.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include "gui/GuiHarness.h"
#include "gui/controls/ColourBlend.h"

namespace {

using ostra_test::countPixels;
using ostra_test::drawnImage;
using ostra_test::GuiTest;
using ostra_test::pixelAt;
using ostra_test::sendKey;
using ostra_test::themeWord;

const wxColour kOwner(200, 200, 200);
constexpr uint32_t kNormal[2] = {themeWord(0, 0, 150), themeWord(0, 150, 0)};
constexpr uint32_t kHover[2] = {themeWord(150, 0, 0), themeWord(0, 150, 150)};
const wxColour kOwnBackground(10, 10, 10);
const wxColour kForeground(250, 250, 0);
const wxSize kSize(120, 40);
// A point of the fill away from the label and from every frame band.
const wxPoint kFillPoint(12, 20);

wxImage drawn(wxCustomControl& button) {
    return drawnImage(button.creationSize, [&button](wxDC& dc) { button.draw(dc); });
}

// The box of the label centred in the button, in the button's font.
wxRect labelBox(const wxCustomControl& button) {
    wxMemoryDC dc;
    dc.SetFont(button.font);
    wxSize text = dc.GetTextExtent(button.label);
    return wxRect((button.creationSize.x - text.x) / 2, (button.creationSize.y - text.y) / 2, text.x, text.y);
}

// Which of the candidate colours the label is drawn in: those with pixels inside its box.
std::vector<std::string> textColoursIn(const wxImage& image, const wxRect& box,
                                       const std::vector<std::pair<std::string, wxColour>>& candidates) {
    std::vector<std::string> found;
    for (const auto& candidate : candidates) {
        if (countPixels(image, box, candidate.second) > 0) found.push_back(candidate.first);
    }
    return found;
}

// The rows where the second picture has pixels of the colour and the first has none: an
// underline's.
std::vector<int> rowsOnlyIn(const wxImage& without, const wxImage& with, const wxColour& colour) {
    std::vector<int> rows;
    const wxRect row(0, 0, with.GetWidth(), 1);
    for (int y = 0; y < with.GetHeight(); ++y) {
        wxRect at = row;
        at.y = y;
        if (countPixels(with, at, colour) > 0 && countPixels(without, at, colour) == 0) rows.push_back(y);
    }
    return rows;
}

// The first and last column of the colour in the row.
std::pair<int, int> spanInRow(const wxImage& image, int y, const wxColour& colour) {
    int first = -1;
    int last = -1;
    for (int x = 0; x < image.GetWidth(); ++x) {
        if (pixelAt(image, x, y) != colour) continue;
        if (first < 0) first = x;
        last = x;
    }
    return {first, last};
}

class DialogButtonsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        page->SetBackgroundColour(kOwner);
    }

    // A big font, so that an underline has rows of its own and the pieces of a label their
    // kerning.
    wxFont bigFont{wxFontInfo(wxSize(0, 40))};
};

TEST_F(DialogButtonsTest, ADialogButtonsFaceFollowsItsState) {
    struct Case {
        const char* state;
        bool enabled, focused, hovered, pressed;
        // The colours 1, 2 and 4 pixels inside the left edge: a 3-pixel pen reaches the first, a
        // 5-pixel one the second too; the fourth is the fill's.
        wxColour x1, x2, fill;
        const char* text;
    };
    const wxColour hover0 = opaqueColour(kHover[0]);
    const wxColour own = kOwnBackground;
    const Case cases[] = {
        // Disabled, neither the focus nor the pointer shows.
        {"disabled", false, true, true, false, own, own, own, "normal"},
        {"idle", true, false, false, false, own, own, own, "foreground"},
        {"focused", true, true, false, false, hover0, own, own, "foreground"},
        {"hovered", true, false, true, false, hover0, hover0, hover0, "hover"},
        {"focused and hovered", true, true, true, false, hover0, hover0, hover0, "hover"},
        {"pressed", true, false, true, true, hover0, hover0, own, "hover"},
        {"pressed with the focus", true, true, true, true, hover0, hover0, own, "hover"},
    };
    auto* button =
        new wxDialogButton(page, 300, "Go", wxPoint(0, 0), kSize, kNormal, kHover, wxTAB_TRAVERSAL, 0, nullptr);
    button->SetBackgroundColour(kOwnBackground);
    button->SetForegroundColour(kForeground);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        button->Enable(c.enabled);
        button->focused = c.focused;
        button->hovered = c.hovered;
        button->pressed = c.pressed;
        wxImage image = drawn(*button);
        EXPECT_EQ(pixelAt(image, 1, 20), c.x1);
        EXPECT_EQ(pixelAt(image, 2, 20), c.x2);
        EXPECT_EQ(pixelAt(image, 4, 20), c.fill);
        EXPECT_EQ(pixelAt(image, kFillPoint.x, kFillPoint.y), c.fill);
        EXPECT_EQ(pixelAt(image, kSize.x / 2, 6), c.fill) << "above the label";
        EXPECT_EQ(textColoursIn(image, labelBox(*button),
                                {{"normal", opaqueColour(kNormal[1])},
                                 {"hover", opaqueColour(kHover[1])},
                                 {"foreground", kForeground}}),
                  std::vector<std::string>{c.text});
    }
}

// Every drawn button underlines its mnemonic while Alt shows mnemonics; the plain link, underlined
// whole, looks the same either way.
TEST_F(DialogButtonsTest, AMnemonicIsUnderlinedInPlaceWhileAltIsDown) {
    // A face and a text colour that read on each other, for the skinned kinds.
    constexpr uint32_t kReadablePair[2] = {themeWord(10, 10, 10), themeWord(250, 250, 0)};
    const wxSize size(300, 80);
    using Make = std::function<wxCustomControl*(const wxString&)>;
    struct Kind {
        const char* name;
        Make make;
        // The colour the label is drawn in.
        wxColour text;
        bool underlines;
    };
    const Kind kinds[] = {
        {"dialog button",
         [&](const wxString& label) {
             auto* button = new wxDialogButton(page, 300, label, wxPoint(0, 0), size, kNormal, kHover,
                                               wxTAB_TRAVERSAL, 0, &bigFont);
             button->SetBackgroundColour(kOwnBackground);
             button->SetForegroundColour(kForeground);
             return button;
         },
         kForeground, true},
        {"skinned dialog button",
         [&](const wxString& label) {
             return new wxSpecialDialogButton(page, 300, label, wxPoint(0, 0), size, kReadablePair, kHover,
                                              wxTAB_TRAVERSAL, 0, &bigFont);
         },
         opaqueColour(kReadablePair[1]), true},
        {"skinned link",
         [&](const wxString& label) {
             return new wxSpecialLinkButton(page, 300, label, wxPoint(0, 0), size, kReadablePair, kHover,
                                            wxTAB_TRAVERSAL, 0, &bigFont);
         },
         opaqueColour(kReadablePair[1]), true},
        {"plain link",
         [&](const wxString& label) {
             auto* link = new wxLinkStyledButton(page, 300, label, wxPoint(0, 0), size, kNormal, kHover,
                                                 wxTAB_TRAVERSAL, &bigFont);
             link->SetForegroundColour(kForeground);
             return link;
         },
         kForeground, false},
    };
    struct Case {
        const char* label;
        bool underlined;
    } cases[] = {
        {"E&xit", true},
        // Kerned pairs lose width when measured whole: the pieces are spread to stand where the
        // whole label stood, over two joints here and over one when a piece is empty.
        {"T&AVAT", true},
        {"&AVAT", true},
        {"WAV&A", true},
        // An "&" at the end: no character to underline, and the label stays in place.
        {"Next&", false},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + " " + c.label);
            wxCustomControl* button = kind.make(c.label);
            const wxImage whole = drawn(*button);
            // Any key with Alt down shows the mnemonics; any without hides them again.
            sendKey(*button, wxEVT_KEY_DOWN, WXK_ALT, wxMOD_ALT);
            const wxImage alt = drawn(*button);
            sendKey(*button, wxEVT_KEY_DOWN, 'A');
            EXPECT_EQ(countPixels(drawn(*button), wxRect(wxPoint(0, 0), size), kind.text),
                      countPixels(whole, wxRect(wxPoint(0, 0), size), kind.text));
            ASSERT_GT(countPixels(whole, wxRect(wxPoint(0, 0), size), kind.text), 0) << "the label's colour";

            std::vector<int> underline = rowsOnlyIn(whole, alt, kind.text);
            const bool underlined = c.underlined && kind.underlines;
            ASSERT_EQ(!underline.empty(), underlined);
            // The letters stand where they stood: the pictures differ only about the underline.
            for (int y = 0; y < size.y; ++y) {
                bool nearUnderline = false;
                for (int row : underline) nearUnderline = nearUnderline || (y >= row - 1 && y <= row + 1);
                if (nearUnderline) continue;
                for (int x = 0; x < size.x; ++x)
                    ASSERT_EQ(pixelAt(alt, x, y), pixelAt(whole, x, y)) << x << ", " << y;
            }
            if (!underlined) {
                button->Destroy();
                continue;
            }
            // Under the mnemonic character and nothing else: from where the pieces put it, as
            // wide as the character.
            wxMemoryDC dc;
            dc.SetFont(bigFont);
            const int before = dc.GetTextExtent(button->labelBefore).x;
            const int character = dc.GetTextExtent(button->mnemonicChar).x;
            const int after = dc.GetTextExtent(button->labelAfter).x;
            const int joints = before > 0 && after > 0 ? 2 : 1;
            const int gap = (dc.GetTextExtent(button->label).x - before - character - after) / joints;
            const int left = (size.x - before - character - after - (before > 0 ? gap : 0) - (after > 0 ? gap : 0)) / 2 +
                             (before > 0 ? gap : 0) + before;
            for (int row : underline)
                EXPECT_EQ(spanInRow(alt, row, kind.text), std::make_pair(left, left + character - 1));
            button->Destroy();
        }
    }
}

TEST_F(DialogButtonsTest, ASpecialDialogButtonFadesWhenDisabledButNotItsOutline) {
    const wxColour face = opaqueColour(kNormal[0]);
    const wxColour hover0 = opaqueColour(kHover[0]);
    const wxColour white(255, 255, 255);
    struct Case {
        const char* state;
        int32_t extraFlags;
        bool enabled, hovered, pressed;
        // At x = 3 (inside the 10-pixel frame's band) and x = 6, and at the fill point.
        wxColour band, inside, fill;
        bool fadedText;
    };
    const wxColour fadedFace = blendColours(face, kOwner, 0.2F);
    const Case cases[] = {
        {"idle", 0, true, false, false, face, face, face, false},
        {"hovered", 1, true, true, false, hover0, face, face, false},
        {"pressed", 1, true, true, true, hover0, hover0, hover0, false},
        // Disabled, the face is the normal one whatever the pointer does, and no frame shows.
        {"disabled", 1, false, true, false, fadedFace, fadedFace, fadedFace, true},
        {"disabled while pressed", 0, false, true, true, fadedFace, fadedFace, fadedFace, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto* button = new wxSpecialDialogButton(page, 300, "Go", wxPoint(0, 0), kSize, kNormal, kHover,
                                                 wxTAB_TRAVERSAL, c.extraFlags, nullptr);
        button->Enable(c.enabled);
        button->hovered = c.hovered;
        button->pressed = c.pressed;
        const wxImage image = drawn(*button);
        EXPECT_EQ(pixelAt(image, 3, 20), c.band);
        EXPECT_EQ(pixelAt(image, 6, 20), c.inside);
        EXPECT_EQ(pixelAt(image, kFillPoint.x, kFillPoint.y), c.fill);
        // The white outline along the middle of each edge, never faded.
        const bool outlined = (c.extraFlags & wxSpecialDialogButton::kWhiteOutline) != 0;
        for (wxPoint edge : {wxPoint(60, 0), wxPoint(119, 20), wxPoint(60, 39), wxPoint(0, 20)}) {
            EXPECT_EQ(pixelAt(image, edge.x, edge.y) == white, outlined) << edge.x << ", " << edge.y;
        }
        const wxColour text = opaqueColour(kNormal[1]);
        EXPECT_EQ(
            textColoursIn(image, labelBox(*button), {{"text", text}, {"faded", blendColours(text, kOwner, 0.2F)}}),
            std::vector<std::string>{c.fadedText ? "faded" : "text"});
        button->Destroy();
    }
}

TEST_F(DialogButtonsTest, TheLinksUnderlineAsTheirKindSays) {
    const wxColour text = opaqueColour(kNormal[1]);
    const wxColour hover1 = opaqueColour(kHover[1]);
    const wxSize size(300, 80);
    // The label in the font without underline, on the owner's background, in that colour.
    auto plain = [&](const wxString& label, const wxColour& colour) {
        return drawnImage(size, [&](wxDC& dc) {
            dc.SetBackground(wxBrush(kOwner));
            dc.Clear();
            dc.SetFont(bigFont);
            dc.SetTextForeground(colour);
            wxSize extent = dc.GetTextExtent(label);
            dc.DrawText(label, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
        });
    };

    // The skinned link: underlined exactly while hovered, in its text colour in every state.
    auto* special =
        new wxSpecialLinkButton(page, 300, "&Home", wxPoint(0, 0), size, kNormal, kHover, wxTAB_TRAVERSAL, 0, &bigFont);
    special->SetBackgroundColour(kOwnBackground);
    struct State {
        const char* name;
        bool enabled, focused, hovered;
    };
    for (const State& s : {State{"idle", true, false, false}, State{"focused", true, true, false},
                           State{"hovered", true, false, true}, State{"disabled and hovered", false, false, true}}) {
        SCOPED_TRACE(s.name);
        special->Enable(s.enabled);
        special->focused = s.focused;
        special->hovered = s.hovered;
        const wxImage image = drawn(*special);
        EXPECT_EQ(pixelAt(image, kFillPoint.x, kFillPoint.y), kOwner) << "the owner's background, not its own";
        EXPECT_EQ(textColoursIn(image, labelBox(*special), {{"text", text}, {"hover", hover1}}),
                  std::vector<std::string>{"text"});
        EXPECT_EQ(rowsOnlyIn(plain("Home", text), image, text).empty(), !s.hovered);
    }

    // The plain link: always underlined, on its parent's background, in the focus colour with the
    // focus; the pointer and a press change nothing.
    auto* link =
        new wxLinkStyledButton(page, 301, "&Home", wxPoint(0, 0), size, kNormal, kHover, wxTAB_TRAVERSAL, &bigFont);
    link->SetBackgroundColour(kOwnBackground);
    link->SetForegroundColour(kForeground);
    EXPECT_EQ(link->extraFlags, 0);
    const wxImage idle = drawn(*link);
    const std::vector<std::pair<std::string, wxColour>> colours = {
        {"text", text}, {"hover", hover1}, {"foreground", kForeground}};
    struct LinkState {
        const char* name;
        bool enabled, focused, hovered, pressed;
        size_t colour;
    };
    for (const LinkState& s :
         {LinkState{"idle", true, false, false, false, 2}, LinkState{"focused", true, true, false, false, 1},
          LinkState{"hovered and pressed", true, false, true, true, 2},
          LinkState{"disabled with the focus", false, true, false, false, 0}}) {
        SCOPED_TRACE(s.name);
        link->Enable(s.enabled);
        link->focused = s.focused;
        link->hovered = s.hovered;
        link->pressed = s.pressed;
        const wxImage image = drawn(*link);
        EXPECT_EQ(pixelAt(image, kFillPoint.x, kFillPoint.y), kOwner);
        EXPECT_EQ(textColoursIn(image, labelBox(*link), colours), std::vector<std::string>{colours[s.colour].first});
        EXPECT_FALSE(rowsOnlyIn(plain("Home", colours[s.colour].second), image, colours[s.colour].second).empty());
        if (s.enabled && !s.focused) {
            EXPECT_EQ(std::memcmp(image.GetData(), idle.GetData(), size_t(size.x) * size.y * 3), 0);
        }
    }
}

TEST_F(DialogButtonsTest, AButtonResizedAfterCreationDrawsAsItWasMade) {
    using Make = std::function<wxCustomControl*()>;
    const Make makers[] = {
        [&] { return new wxDialogButton(page, 300, "&Go", wxPoint(0, 0), kSize, kNormal, kHover, 0, 0, nullptr); },
        [&] { return new wxLinkStyledButton(page, 300, "&Go", wxPoint(0, 0), kSize, kNormal, kHover, 0, nullptr); },
        [&] {
            return new wxSpecialDialogButton(page, 300, "&Go", wxPoint(0, 0), kSize, kNormal, kHover, 0, 1, nullptr);
        },
        [&] { return new wxSpecialLinkButton(page, 300, "&Go", wxPoint(0, 0), kSize, kNormal, kHover, 0, 0, nullptr); },
    };
    const wxColour ground(255, 0, 255);
    for (size_t kind = 0; kind < std::size(makers); ++kind) {
        SCOPED_TRACE(kind);
        wxCustomControl* button = makers[kind]();
        button->focused = true;
        button->hovered = true;
        const wxSize larger(200, 90);
        auto paint = [button](wxDC& dc) { button->draw(dc); };
        wxImage before = drawnImage(larger, paint, ground);
        button->SetSize(larger);
        wxImage after = drawnImage(larger, paint, ground);
        EXPECT_EQ(std::memcmp(before.GetData(), after.GetData(), size_t(larger.x) * larger.y * 3), 0);
        // Beyond the creation size (and the half of a frame's pen outside it) nothing is drawn.
        const wxRect beyond(kSize.x + 6, 0, larger.x - kSize.x - 6, larger.y);
        EXPECT_EQ(countPixels(after, beyond, ground), beyond.width * beyond.height);
        button->Destroy();
    }
}

}  // namespace

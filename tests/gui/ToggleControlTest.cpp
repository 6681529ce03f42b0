// The owner-drawn check box and radio button: their faces (measured at the GUI scale), what a
// paint picks and writes, clicks and the events they post, the keys, and when they repaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/dc.h>

#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/SpecialCheckBox.h"
#include "gui/controls/SpecialRadioButton.h"

namespace {

using ostra_test::drawnImage;
using ostra_test::GuiTest;
using ostra_test::pixelAt;
using ostra_test::sendKey;
using ostra_test::sendMouse;
using ostra_test::settle;

// Colour words hold red in the low byte. The page is dark; the control's own background white.
const wxColour kPage(10, 20, 30);
const uint32_t kNormalPair[2] = {0xFFFFFFFFu, 0xFF0000C0u};  // white, red label and ring
const uint32_t kHoverPair[2] = {0xFFC00000u, 0xFF00C000u};   // blue box or circle, green label
const uint32_t kHighlightWord = 0xFF00C0C0u;                  // yellow
// Magenta: the same blue as the box, so the blue channel alone shows the box with its tick.
const uint32_t kMarkWord = 0xFFC000C0u;
const wxColour kWhite(255, 255, 255);
const wxColour kRed(0xC0, 0, 0);
const wxColour kGreen(0, 0xC0, 0);
const wxColour kBlue(0, 0, 0xC0);
const wxColour kYellow(0xC0, 0xC0, 0);
const wxColour kMagenta(0xC0, 0, 0xC0);

wxSpecialCheckBox* makeCheckBox(wxWindow* parent, int id = 100, wxSize size = wxSize(100, 36),
                                const wxString& label = "Label") {
    return new wxSpecialCheckBox(parent, id, label, wxPoint(10, 10), size, kNormalPair, kHoverPair,
                                 wxTAB_TRAVERSAL, 0, nullptr, kHighlightWord, kMarkWord);
}

wxSpecialRadioButton* makeRadio(wxWindow* parent, int id = 200, wxSize size = wxSize(100, 37),
                                const wxString& label = "Label") {
    return new wxSpecialRadioButton(parent, id, label, wxPoint(10, 60), size, kNormalPair, kHoverPair,
                                    wxTAB_TRAVERSAL, 0, nullptr, kHighlightWord, kMarkWord, 17, 11, 6);
}

wxImage drawn(wxCustomControl& control) {
    return drawnImage(control.creationSize, [&](wxDC& dc) { control.draw(dc); });
}

// The smallest rectangle holding every pixel for which the test holds.
wxRect boundsWhere(const wxImage& image, const std::function<bool(const wxColour&)>& holds) {
    int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (!holds(pixelAt(image, x, y))) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
}

// How many pixels' worth of the colour lie over the ground, read from the channel in which
// the two differ most.
double inkOf(const wxImage& image, const wxColour& ground, const wxColour& colour) {
    auto channel = [](const wxColour& c, int i) { return i == 0 ? c.Red() : i == 1 ? c.Green() : c.Blue(); };
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(channel(colour, i) - channel(ground, i)) > std::abs(channel(colour, best) - channel(ground, best)))
            best = i;
    const double span = channel(colour, best) - channel(ground, best);
    double ink = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            ink += std::clamp((channel(pixelAt(image, x, y), best) - channel(ground, best)) / span, 0.0, 1.0);
    return ink;
}

// The first column and row, from `from` on, where the picture differs from the ground.
wxPoint firstInk(const wxImage& image, const wxColour& ground, int from = 0) {
    wxImage part = image.GetSubImage(wxRect(from, 0, image.GetWidth() - from, image.GetHeight()));
    wxRect ink = boundsWhere(part, [&](const wxColour& c) { return c != ground; });
    return wxPoint(ink.x + from, ink.y);
}

// Where the label's first ink lies when it is written at (x, y) in the control's font: the
// position of its ink written at (0, 0), moved by (x, y).
wxPoint labelInkAt(const wxCustomControl& control, const wxColour& ground, int x, int y) {
    wxImage alone = drawnImage(
        control.creationSize,
        [&](wxDC& dc) {
            dc.SetFont(control.font);
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(control.label, 0, 0);
        },
        ground);
    return firstInk(alone, ground) + wxPoint(x, y);
}

int labelHeight(const wxCustomControl& control) {
    int height = 0;
    drawnImage(wxSize(1, 1), [&](wxDC& dc) {
        dc.SetFont(control.font);
        height = dc.GetTextExtent(control.label).GetHeight();
    });
    return height;
}

// Whether the two pictures agree on every pixel of the rectangle.
bool samePixels(const wxImage& a, const wxImage& b, const wxRect& box) {
    for (int y = box.GetTop(); y <= box.GetBottom(); ++y)
        for (int x = box.GetLeft(); x <= box.GetRight(); ++x)
            if (pixelAt(a, x, y) != pixelAt(b, x, y)) return false;
    return true;
}

// The command events of one type that reach the window, with the id and object of each.
struct Posted {
    Posted(wxWindow& owner, const wxEventTypeTag<wxCommandEvent>& type) {
        owner.Bind(type, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            objects.push_back(event.GetEventObject());
        });
    }
    std::vector<int> ids;
    std::vector<wxObject*> objects;
};

// A press and a release inside the control, as the toolkit delivers them.
void click(wxWindow& control) {
    sendMouse(control, wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
    sendMouse(control, wxEVT_LEFT_UP, wxPoint(5, 5));
}

// A kind of the two that counts its refreshes.
template <class Kind>
class Counting : public Kind {
public:
    using Kind::Kind;
    void Refresh(bool erase = true, const wxRect* rect = nullptr) override {
        ++refreshes;
        Kind::Refresh(erase, rect);
    }
    int refreshes = 0;
};

class ToggleControlTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        page->SetBackgroundColour(kPage);
    }
};

TEST_F(ToggleControlTest, TheCheckBoxTogglesOnEveryClickAndTellsTheOwnerEachTime) {
    wxSpecialCheckBox* box = makeCheckBox(page, 104);
    Posted checks(*page, wxEVT_CHECKBOX);
    Posted buttons(*page, wxEVT_BUTTON);
    EXPECT_FALSE(box->getValue());

    click(*box);
    EXPECT_TRUE(box->getValue()) << "the value changes at once";
    EXPECT_TRUE(checks.ids.empty()) << "the event is queued, not sent during the release";
    settle(500, [&] { return checks.ids.size() == 1; });
    click(*box);
    EXPECT_FALSE(box->getValue());
    settle(500, [&] { return checks.ids.size() == 2; });

    EXPECT_EQ(checks.ids, (std::vector<int>{104, 104}));
    EXPECT_EQ(checks.objects, (std::vector<wxObject*>{nullptr, nullptr}));
    EXPECT_TRUE(buttons.ids.empty());
}

TEST_F(ToggleControlTest, TheRadioButtonAsksToBeSelectedButLeavesTheChoiceToItsField) {
    wxSpecialRadioButton* radio = makeRadio(page, 204);
    Posted radios(*page, wxEVT_RADIOBUTTON);
    Posted buttons(*page, wxEVT_BUTTON);

    click(*radio);
    settle(500, [&] { return !radios.ids.empty(); });
    EXPECT_EQ(radios.ids, std::vector<int>{204});
    EXPECT_EQ(radios.objects, std::vector<wxObject*>{nullptr});
    EXPECT_FALSE(radio->getValue()) << "unselected until the field says otherwise";

    radio->setValue(true);
    click(*radio);
    settle(100);
    EXPECT_EQ(radios.ids.size(), 1u) << "a selected button posts nothing";
    EXPECT_TRUE(radio->getValue());
    EXPECT_TRUE(buttons.ids.empty());
}

TEST_F(ToggleControlTest, SetValueRepaintsOnlyWhenTheValueChanges) {
    auto* box = new Counting<wxSpecialCheckBox>(page, 100, "Box", wxPoint(0, 0), wxSize(100, 36), kNormalPair,
                                                kHoverPair, wxTAB_TRAVERSAL, 0, nullptr, kHighlightWord, kMarkWord);
    auto* radio = new Counting<wxSpecialRadioButton>(page, 200, "Radio", wxPoint(0, 50), wxSize(100, 37),
                                                     kNormalPair, kHoverPair, wxTAB_TRAVERSAL, 0, nullptr,
                                                     kHighlightWord, kMarkWord, 17, 11, 6);
    struct Step {
        bool value;
        int refreshesAfter;
    } steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}, {false, 2}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.refreshesAfter);
        box->setValue(step.value);
        radio->setValue(step.value);
        EXPECT_EQ(box->getValue(), step.value);
        EXPECT_EQ(radio->getValue(), step.value);
        EXPECT_EQ(box->refreshes, step.refreshesAfter);
        EXPECT_EQ(radio->refreshes, step.refreshesAfter);
    }
    EXPECT_EQ(box->getWindow(), box);
    EXPECT_EQ(radio->getWindow(), radio);
}

// Space toggles as a click does; the arrows do nothing; the other keys go on to the dialog.
TEST_F(ToggleControlTest, SpaceTogglesTheArrowsDoNothingAndOtherKeysGoOnToTheDialog) {
    wxSpecialCheckBox* box = makeCheckBox(page);
    wxSpecialRadioButton* radio = makeRadio(page);
    Posted checks(*page, wxEVT_CHECKBOX);
    Posted radios(*page, wxEVT_RADIOBUTTON);
    Posted buttons(*page, wxEVT_BUTTON);
    std::vector<int> reachedPage;
    page->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { reachedPage.push_back(event.GetKeyCode()); });

    struct Case {
        int key;
        int modifiers;
        bool goesOn;
    } cases[] = {
        {WXK_SPACE, wxMOD_NONE, false}, {WXK_LEFT, wxMOD_NONE, false},  {WXK_UP, wxMOD_NONE, false},
        {WXK_RIGHT, wxMOD_NONE, false}, {WXK_DOWN, wxMOD_NONE, false},  {WXK_TAB, wxMOD_NONE, true},
        {WXK_TAB, wxMOD_SHIFT, true},   {WXK_RETURN, wxMOD_NONE, true}, {WXK_ESCAPE, wxMOD_NONE, true},
        {'L', wxMOD_ALT, true},
    };
    for (wxCustomControl* control : std::vector<wxCustomControl*>{box, radio}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(control == box ? "check box, key " : "radio button, key ") +
                         std::to_string(c.key));
            reachedPage.clear();
            wxCustomControl::showMnemonics = false;
            EXPECT_TRUE(sendKey(*control, wxEVT_KEY_DOWN, c.key, c.modifiers)) << "taken here or by the page";
            EXPECT_EQ(reachedPage, c.goesOn ? std::vector<int>{c.key} : std::vector<int>{});
            EXPECT_FALSE(wxCustomControl::showMnemonics);
        }
    }
    // Space once on each: the box ticked and told, the radio button asking to be chosen.
    EXPECT_TRUE(settle(2000, [&] { return checks.ids.size() == 1 && radios.ids.size() == 1; }));
    EXPECT_TRUE(box->getValue());
    EXPECT_FALSE(radio->getValue()) << "its field chooses it";
    EXPECT_EQ(checks.ids, std::vector<int>{box->GetId()});
    EXPECT_EQ(radios.ids, std::vector<int>{radio->GetId()});
    EXPECT_TRUE(buttons.ids.empty());
}

// The faces are resampled from twice the size, so an edge falls across two pixels: a pixel
// counts as part of a shape when it is at least half of its colour.
bool mostlyBlue(const wxColour& c) { return c.Blue() >= (kPage.Blue() + kBlue.Blue()) / 2; }
bool mostlyYellow(const wxColour& c) { return c.Red() >= (kPage.Red() + kYellow.Red()) / 2 && c.Blue() < 0x40; }

TEST_F(ToggleControlTest, TheCheckBoxsBoxHighlightAndLabelAtTheScale) {
    struct Case {
        double scale;
        wxSize size;
        wxRect box;
        wxRect highlight;
        int labelX;
    } cases[] = {
        // The doubled drawing: a 40-pixel box at (12, 16) inside a 64-pixel square at (0, 4).
        {1.0, wxSize(100, 36), wxRect(6, 8, 20, 20), wxRect(0, 2, 32, 32), 36},
        {1.5, wxSize(150, 54), wxRect(9, 12, 30, 30), wxRect(0, 3, 48, 48), 54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        guiScale = c.scale;
        wxSpecialCheckBox* box = makeCheckBox(page, 100, c.size);
        const wxImage ticked = box->faces[kFaceOnNormal].ConvertToImage();
        ASSERT_EQ(ticked.GetSize(), c.size);
        EXPECT_EQ(boundsWhere(ticked, mostlyBlue), c.box);
        EXPECT_EQ(boundsWhere(ticked, mostlyYellow), wxRect()) << "no highlight without the pointer";
        EXPECT_EQ(boundsWhere(box->faces[kFaceOnHovered].ConvertToImage(), mostlyYellow), c.highlight);
        EXPECT_EQ(boundsWhere(box->faces[kFaceOffHovered].ConvertToImage(), mostlyYellow), c.highlight);
        // The tick inside the box, in the tick's colour.
        wxRect tick = boundsWhere(ticked, [](const wxColour& p) { return p.Red() >= 0x80 && p.Blue() >= 0x80; });
        EXPECT_TRUE(c.box.Contains(tick)) << tick.x << "," << tick.y << " " << tick.width << "x" << tick.height;
        EXPECT_GT(tick.width, c.box.width / 2);
        // Two strokes 3 (doubled 6) pixels wide, of about 7 and 15 pixels.
        EXPECT_NEAR(inkOf(ticked.GetSubImage(c.box), kBlue, kMagenta) / (c.scale * c.scale), 65, 8);

        // Unticked: the white box inside a red outline, on the page.
        const wxImage unticked = box->faces[kFaceOffNormal].ConvertToImage();
        const wxPoint centre(c.box.x + c.box.width / 2, c.box.y + c.box.height / 2);
        EXPECT_EQ(pixelAt(unticked, centre.x, centre.y), kWhite);
        EXPECT_EQ(pixelAt(unticked, 1, 1), kPage);
        wxRect outline = boundsWhere(unticked, [](const wxColour& p) { return p.Red() >= 0x60 && p.Green() < 0x80; });
        EXPECT_EQ(outline, c.box);

        const wxImage painted = drawn(*box);
        const int top = (c.size.GetHeight() - labelHeight(*box)) / 2;
        EXPECT_EQ(firstInk(painted, kPage, c.labelX - 4), labelInkAt(*box, kPage, c.labelX, top));
        box->Destroy();
    }
}

// The distance from the first to the last shape pixel's centre along the row or column
// through (x, y), or -1 when there is none.
double spanThrough(const wxImage& image, int x, int y, bool row, const std::function<bool(const wxColour&)>& holds) {
    int first = -1, last = -1;
    const int n = row ? image.GetWidth() : image.GetHeight();
    for (int i = 0; i < n; ++i) {
        if (!holds(row ? pixelAt(image, i, y) : pixelAt(image, x, i))) continue;
        if (first < 0) first = i;
        last = i;
    }
    return first < 0 ? -1 : last - first;
}

TEST_F(ToggleControlTest, TheRadioButtonsRingDotHighlightAndLabelAtTheScale) {
    wxSpecialRadioButton* radio = makeRadio(page, 200, wxSize(100, 37));
    EXPECT_EQ(radio->highlightRadius, 17);
    EXPECT_EQ(radio->circleRadius, 11);
    EXPECT_EQ(radio->dotRadius, 6);

    // The doubled ring lies between the radii 21 and 23 around (37, 37) of a 201 × 75 picture:
    // in the face, 11.5 across from its outer edge and centred at the left end, at (18, 18).
    const wxImage ring = radio->faces[kFaceOffNormal].ConvertToImage();
    ASSERT_EQ(ring.GetSize(), wxSize(100, 37));
    auto inked = [](const wxColour& p) { return p.Green() < 0xC0; };
    EXPECT_EQ(boundsWhere(ring, inked), wxRect(7, 7, 23, 23)) << "23 across: radius 11.5";
    EXPECT_EQ(pixelAt(ring, 18, 18), kWhite) << "a ring, not a disc";
    EXPECT_EQ(pixelAt(ring, 60, 18), kWhite);
    // One pixel wide: π(11.5² − 10.5²), a little less after the resampling's 99/200 and 36/74.
    EXPECT_NEAR(inkOf(ring, kWhite, kRed), 67, 4);

    const wxImage selected = radio->faces[kFaceOnNormal].ConvertToImage();
    EXPECT_EQ(pixelAt(selected, 18, 18), kMagenta) << "the dot";
    EXPECT_EQ(pixelAt(selected, 26, 18), kBlue) << "the circle around it";
    EXPECT_EQ(pixelAt(selected, 18, 26), kBlue);
    EXPECT_EQ(pixelAt(selected, 32, 18), kWhite);
    auto dot = [](const wxColour& p) { return p.Red() >= 0x60 && p.Green() < 0x60; };
    EXPECT_NEAR(spanThrough(selected, 18, 18, true, dot), 11, 1) << "radius 6";

    // The highlight disc of radius 17 reaches from x 1.5 to 34.5 on the centre row.
    const wxImage hovered = radio->faces[kFaceOffHovered].ConvertToImage();
    auto yellow = [](const wxColour& p) { return p.Red() >= 0xE0 - 0x20 && p.Blue() < 0x80; };
    EXPECT_NEAR(spanThrough(hovered, 18, 18, true, yellow), 33, 1);
    EXPECT_EQ(pixelAt(hovered, 18, 18), kWhite) << "the ring's inside is kept";
    EXPECT_EQ(ostra_test::countPixels(ring, wxRect(ring.GetSize()), kYellow), 0);

    const wxImage painted = drawn(*radio);
    const int top = (37 - labelHeight(*radio)) / 2;
    EXPECT_EQ(firstInk(painted, kWhite, 31), labelInkAt(*radio, kWhite, 39, top));
}

// The strongest red and green in the label's room: the colour the label was written in.
wxColour strongestText(const wxImage& image, int from) {
    unsigned char red = 0, green = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = from; x < image.GetWidth(); ++x) {
            red = std::max(red, image.GetRed(x, y));
            green = std::max(green, image.GetGreen(x, y));
        }
    }
    return wxColour(red, green, 0);
}

TEST_F(ToggleControlTest, DisabledControlsShowTheirShapeAndLabelFadedAndNeverTheHighlight) {
    const wxColour faded[] = {blendColours(kWhite, kPage, 0.2f), blendColours(kBlue, kPage, 0.2f),
                              blendColours(kRed, kPage, 0.2f), blendColours(kGreen, kPage, 0.2f)};
    const wxColour& fadedWhite = faded[0];
    const wxColour& fadedBlue = faded[1];
    wxSpecialCheckBox* box = makeCheckBox(page);
    wxSpecialRadioButton* radio = makeRadio(page);
    struct Kind {
        const char* name;
        wxCustomControl* control;
        wxSettableControl* value;
        const wxBitmap* faces;
        // A pixel inside the box or the circle, clear of the tick and the dot, and the label's room.
        wxPoint inside;
        int labelFrom;
        // The room beside the label: the page for the check box, the control's white for the radio.
        wxColour ground;
    } kinds[] = {
        {"check box", box, box, box->faces, wxPoint(9, 11), 32, kPage},
        {"radio button", radio, radio, radio->faces, wxPoint(18, 10), 37, kWhite},
    };
    for (const Kind& kind : kinds) {
        for (bool value : {false, true}) {
            for (bool enabled : {true, false}) {
                for (bool hovered : {false, true}) {
                    SCOPED_TRACE(std::string(kind.name) + (value ? " on" : " off") +
                                 (enabled ? " enabled" : " disabled") + (hovered ? " hovered" : ""));
                    kind.value->setValue(value);
                    kind.control->Enable(enabled);
                    kind.control->hovered = hovered;
                    const wxImage painted = drawn(*kind.control);
                    const int face = (value ? kFaceOnNormal : kFaceOffNormal) + (!enabled ? 2 : hovered ? 1 : 0);
                    const wxImage expected = kind.faces[face].ConvertToImage();
                    const wxRect faceRoom(0, 0, kind.labelFrom, kind.control->creationSize.GetHeight());
                    EXPECT_TRUE(samePixels(painted, expected, faceRoom)) << "face " << face;

                    const bool lit = enabled && hovered;
                    EXPECT_EQ(ostra_test::countPixels(painted, faceRoom, kYellow) > 0, lit);
                    const wxColour shape = value ? (enabled ? kBlue : fadedBlue) : (enabled ? kWhite : fadedWhite);
                    EXPECT_EQ(pixelAt(painted, kind.inside.x, kind.inside.y), shape);

                    // The label: red unticked, green ticked, at a fifth of its strength disabled.
                    const wxColour text = value ? kGreen : kRed;
                    const wxColour shown = enabled ? text : blendColours(text, kPage, 0.2f);
                    const wxColour strongest = strongestText(painted, kind.labelFrom + 4);
                    const unsigned char want = value ? shown.Green() : shown.Red();
                    const unsigned char got = value ? strongest.Green() : strongest.Red();
                    const unsigned char groundLevel = value ? kind.ground.Green() : kind.ground.Red();
                    if (groundLevel < want) {
                        EXPECT_LE(got, want);
                        EXPECT_GE(got, want - (want - groundLevel) / 3);
                    }
                }
            }
        }
    }
}

TEST_F(ToggleControlTest, AControlTooLargeForItsFacesPaintsNothing) {
    wxSpecialCheckBox* box = makeCheckBox(page, 100, wxSize(4000, 4000));
    wxSpecialRadioButton* radio = makeRadio(page, 200, wxSize(4000, 0));
    for (int face = 0; face < kToggleFaceCount; ++face) {
        EXPECT_FALSE(box->faces[face].IsOk());
        EXPECT_FALSE(radio->faces[face].IsOk());
    }
    const wxImage painted = drawnImage(wxSize(50, 50), [&](wxDC& dc) { box->draw(dc); }, *wxCYAN);
    EXPECT_EQ(ostra_test::countPixels(painted, wxRect(0, 0, 50, 50), *wxCYAN), 2500);
}

// A person with the pointer clicks both; with the keyboard, Tab leaves them and Enter reaches the
// window's default command.
TEST_F(ToggleControlTest, RealInputClicksAndTheKeyboardMovesOn) {
    wxSpecialCheckBox* box = makeCheckBox(page, 104);
    wxSpecialRadioButton* radio = makeRadio(page, 204);
    auto* next = new wxButton(page, 300, "Next", wxPoint(10, 120));
    Posted checks(*page, wxEVT_CHECKBOX);
    Posted radios(*page, wxEVT_RADIOBUTTON);
    int commands = 0;
    wxAcceleratorEntry enter(wxACCEL_NORMAL, WXK_RETURN, 5000);
    frame->SetAcceleratorTable(wxAcceleratorTable(1, &enter));
    frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++commands; }, 5000);
    ASSERT_TRUE(showFrame());

    ostra_test::realClick(*box);
    EXPECT_TRUE(settle(2000, [&] { return checks.ids.size() == 1; }));
    EXPECT_TRUE(box->getValue());
    ostra_test::realClick(*radio);
    EXPECT_TRUE(settle(2000, [&] { return radios.ids.size() == 1; }));
    EXPECT_EQ(radios.ids, std::vector<int>{204});
    radio->setValue(true);
    ostra_test::saveScreenshot(*frame, "toggle-controls");

    box->SetFocus();
    ASSERT_TRUE(settle(2000, [&] { return wxWindow::FindFocus() == box; }));
    ostra_test::realKey(WXK_RETURN);
    EXPECT_TRUE(settle(2000, [&] { return commands == 1; }));
    ostra_test::realKey(WXK_TAB);
    EXPECT_TRUE(settle(2000, [&] { return wxWindow::FindFocus() == radio; }));
    ostra_test::realKey(WXK_TAB);
    EXPECT_TRUE(settle(2000, [&] { return wxWindow::FindFocus() == next; }));
    ostra_test::realKey(WXK_SPACE, wxMOD_NONE);
    ostra_test::realKey(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(settle(2000, [&] { return wxWindow::FindFocus() == radio; }));
    ostra_test::realKey(WXK_SPACE);
    ostra_test::realKey(WXK_UP);
    settle(200);
    EXPECT_EQ(wxWindow::FindFocus(), radio) << "the arrows do not move on";
    EXPECT_EQ(checks.ids.size(), 1u);
    EXPECT_EQ(radios.ids.size(), 1u);
    EXPECT_TRUE(box->getValue());
}

}  // namespace

/*
 * Exercises an owner-drawn wxWidgets control through a minimal subclass whose public state the
 * tests read directly. Tests build controls on the harness's page, send them mouse, key or focus
 * events and compare the fields straight away. Clicks are queued rather than sent, so they are
 * collected at the owner and the test must settle before it reads them. The showMnemonics flag is
 * shared by the controls and cleared by each construction, so a test that needs it set must create
 * its controls first. Repaints, focus moves and real input are tested only after the frame is
 * shown.
 */
#include "gui/controls/CustomControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/event.h>

#include "gui/GuiHarness.h"
#include "model/Colour.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::sendFocus;
using ostra_test::sendKey;
using ostra_test::sendMouse;
using ostra_test::settle;

// The smallest owner-drawn control: its face in the normal background colour (or grey when
// the pair is invalid), counting its paints.
class Swatch : public wxCustomControl {
public:
    // The column follows from the id, so neighbouring ids do not overlap: 300 starts at x 10, 301
    // at 110 and 302 at 210, each 90 wide with a gap of 10. Ids that differ by a multiple of 3
    // share a place, which matters where real mouse input is aimed at a control.
    Swatch(wxWindow* parent, int id, const wxString& label, const uint32_t* normalPair = nullptr,
           const uint32_t* hoverPair = nullptr, const wxFont* font = nullptr)
        : wxCustomControl(parent, id, label, wxPoint(10 + 100 * (id % 3), 10), wxSize(90, 30), normalPair, hoverPair,
                          wxTAB_TRAVERSAL, 7, font) {}
    void draw(wxDC& dc) override {
        ++draws;
        // The colour stays invalid when no normal pair was given, hence the check before it goes
        // into a brush. Pressed overrides both choices below.
        wxColour face = normalColours[0].IsOk() ? normalColours[0] : *wxLIGHT_GREY;
        if (pressed) face = *wxBLUE;
        dc.SetBrush(wxBrush(face));
        // The pen takes the colour of the face unless the control is focused, so an outline is
        // visible only with the focus.
        dc.SetPen(focused ? *wxRED_PEN : wxPen(face));
        dc.DrawRectangle(wxPoint(0, 0), creationSize);
    }
    int draws = 0;
};

// The clicks that reach the owner, with the id and the event object of each.
struct Clicks {
    // The handler captures this, so the collector must stay where it was constructed and outlive
    // the delivery of clicks. It does not skip the event, which therefore ends at the owner.
    explicit Clicks(wxWindow& owner) {
        owner.Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
            ids.push_back(event.GetId());
            objects.push_back(event.GetEventObject());
        });
    }
    std::vector<int> ids;
    std::vector<wxObject*> objects;
};

class CustomControlTest : public GuiTest {};

// The character after the first ampersand becomes the mnemonic, whatever it is, and later
// ampersands stay as text. "A&b&c" gives "A", "b" and "&c" with the label "Ab&c"; in "Save &&
// Exit" the second ampersand is itself the mnemonic. A trailing one, as in "Next&", still counts
// as having a mnemonic although the character is empty. Without an ampersand the three pieces stay
// empty after construction.
TEST_F(CustomControlTest, ALabelIsSplitAtItsFirstAmpersand) {
    struct Case {
        const char* given;
        bool hasMnemonic;
        const char* label;
        const char* before;
        const char* mnemonic;
        const char* after;
    } cases[] = {
        {"Save && Exit", true, "Save & Exit", "Save ", "&", " Exit"},
        {"E&xit", true, "Exit", "E", "x", "it"},
        {"Next&", true, "Next", "Next", "", ""},
        {"&Back", true, "Back", "", "B", "ack"},
        {"A&b&c", true, "Ab&c", "A", "b", "&c"},
        {"Plain", false, "Plain", "", "", ""},
        {"", false, "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Swatch* control = new Swatch(page, 300, c.given);
        EXPECT_EQ(control->hasMnemonic, c.hasMnemonic);
        EXPECT_EQ(control->label, c.label);
        EXPECT_EQ(control->labelBefore, c.before);
        EXPECT_EQ(control->mnemonicChar, c.mnemonic);
        EXPECT_EQ(control->labelAfter, c.after);
        // Alt only decides whether mnemonics are shown; the label and its pieces stay.
        sendKey(*control, wxEVT_KEY_DOWN, WXK_ALT, wxMOD_ALT);
        EXPECT_TRUE(wxCustomControl::showMnemonics);
        EXPECT_EQ(control->hasMnemonic, c.hasMnemonic);
        EXPECT_EQ(control->label, c.label);
        EXPECT_EQ(control->mnemonicChar, c.mnemonic);
        // A child window is deleted at once by Destroy, so the next case can use the same id and
        // place on the page.
        control->Destroy();
    }
}

// SetLabel renews the label and its pieces but leaves hasMnemonic as the constructor set it, so
// the flag can disagree with the pieces in both directions. It also differs from construction for
// text without an ampersand: "Done" goes whole into labelBefore, where a constructed "Plain"
// leaves that empty.
TEST_F(CustomControlTest, SetLabelSplitsButKeepsWhetherConstructionHadAMnemonic) {
    Swatch* plain = new Swatch(page, 300, "Exit");
    plain->SetLabel("E&xit");
    EXPECT_EQ(plain->label, "Exit");
    EXPECT_EQ(plain->labelBefore, "E");
    EXPECT_EQ(plain->mnemonicChar, "x");
    EXPECT_EQ(plain->labelAfter, "it");
    EXPECT_FALSE(plain->hasMnemonic);

    Swatch* marked = new Swatch(page, 301, "&Next");
    marked->SetLabel("Done");
    EXPECT_EQ(marked->label, "Done");
    EXPECT_EQ(marked->labelBefore, "Done");
    EXPECT_EQ(marked->mnemonicChar, "");
    EXPECT_TRUE(marked->hasMnemonic);
}

TEST_F(CustomControlTest, ConstructionKeepsWhatItWasGiven) {
    // The page gets its font before the controls exist, because the one built without a font is
    // expected to have the owner's.
    page->SetFont(wxFontInfo(14).Family(wxFONTFAMILY_SWISS));
    wxFont given(wxFontInfo(9).Bold());
    Swatch* own = new Swatch(page, 301, "One", nullptr, nullptr, &given);
    Swatch* inherited = new Swatch(page, 302, "Two");

    EXPECT_EQ(own->GetName(), "panel");
    EXPECT_EQ(own->GetParent(), page);
    EXPECT_EQ(own->ownerWindow, page);
    EXPECT_EQ(own->controlId, 301);
    EXPECT_EQ(own->GetId(), 301);
    // 301 % 3 is 1, so x is 10 + 100 * 1 = 110.
    EXPECT_EQ(own->creationPos, wxPoint(110, 10));
    EXPECT_EQ(own->creationSize, wxSize(90, 30));
    EXPECT_EQ(own->GetPosition(), wxPoint(110, 10));
    EXPECT_EQ(own->extraFlags, 7);
    EXPECT_TRUE(own->enabled);
    EXPECT_FALSE(own->focused || own->hovered || own->pressed);
    EXPECT_EQ(own->font, given);
    EXPECT_EQ(inherited->font, page->GetFont());
}

// Each word is blended over the owner's background when the control is built, so the page must be
// white before that. Opacity 0xFF keeps the colour, opacity 0 gives the background, and 0x80 black
// over white gives 126. The two pairs are independent: leaving one out makes its own colours
// invalid and does not touch the other.
TEST_F(CustomControlTest, ColourPairsAreBlendedOverTheOwnersBackground) {
    page->SetBackgroundColour(wxColour(255, 255, 255));
    // Red in the low byte; opacity in the top byte.
    const uint32_t normal[2] = {0xFF0000FFu, 0x80000000u};
    const uint32_t hover[2] = {0x00123456u, 0xFF563412u};
    struct Case {
        const char* name;
        const uint32_t* normalPair;
        const uint32_t* hoverPair;
    } cases[] = {
        {"both pairs", normal, hover},
        {"the normal pair alone", normal, nullptr},
        {"the hover pair alone", nullptr, hover},
        {"no pair", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swatch* control = new Swatch(page, 300, "Go", c.normalPair, c.hoverPair);
        if (c.normalPair != nullptr) {
            EXPECT_EQ(control->normalColours[0], wxColour(255, 0, 0));
            // Exact arithmetic, 255 * (255 - 128) / 255, would give 127; the expected 126 pins the
            // control's own rounding.
            EXPECT_EQ(control->normalColours[1], wxColour(126, 126, 126));
        } else {
            EXPECT_FALSE(control->normalColours[0].IsOk());
            EXPECT_FALSE(control->normalColours[1].IsOk());
        }
        if (c.hoverPair != nullptr) {
            EXPECT_EQ(control->hoverColours[0], wxColour(255, 255, 255));
            // The low byte is red, so 0xFF563412 reads as red 0x12, green 0x34 and blue 0x56.
            EXPECT_EQ(control->hoverColours[1], wxColour(0x12, 0x34, 0x56));
        } else {
            EXPECT_FALSE(control->hoverColours[0].IsOk());
            EXPECT_FALSE(control->hoverColours[1].IsOk());
        }
        // A control without colours still paints and takes events.
        wxImage face = ostra_test::drawnImage(control->creationSize, [control](wxDC& dc) { control->draw(dc); });
        // The point is the centre of the 90 by 30 face, well away from the outline, so the brush
        // alone decides the colour.
        EXPECT_EQ(ostra_test::pixelAt(face, 45, 15), c.normalPair != nullptr ? wxColour(255, 0, 0) : *wxLIGHT_GREY);
        sendMouse(*control, wxEVT_ENTER_WINDOW, wxPoint(5, 5));
        sendMouse(*control, wxEVT_LEAVE_WINDOW, wxPoint(-5, 5));
        control->Destroy();
    }
}

// The unset word alone, not every transparent one, makes the highlighted face the normal face:
// a theme without active colours leaves the button as it is. Its text and a face without a
// normal one to take stay the owner's background, as blended.
TEST_F(CustomControlTest, AnUnsetHighlightedFaceIsTheNormalFace) {
    page->SetBackgroundColour(wxColour(255, 255, 255));
    const uint32_t normal[2] = {0xFF0000FFu, 0xFF00FF00u};
    struct Case {
        const char* name;
        const uint32_t* normalPair;
        uint32_t hoverPair[2];
        wxColour face, text;
    } cases[] = {
        {"unset", normal, {kUnsetColour, kUnsetColour}, wxColour(255, 0, 0), wxColour(255, 255, 255)},
        {"transparent but set", normal, {0x00123456u, 0xFF563412u}, wxColour(255, 255, 255),
         wxColour(0x12, 0x34, 0x56)},
        {"unset without a normal pair", nullptr, {kUnsetColour, kUnsetColour}, wxColour(255, 255, 255),
         wxColour(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Swatch* control = new Swatch(page, 300, "Go", c.normalPair, c.hoverPair);
        EXPECT_EQ(control->hoverColours[0], c.face);
        EXPECT_EQ(control->hoverColours[1], c.text);
        control->Destroy();
    }
}

TEST_F(CustomControlTest, ThePointerSetsHoveredAndPressed) {
    Swatch* control = new Swatch(page, 300, "Go");
    sendMouse(*control, wxEVT_ENTER_WINDOW, wxPoint(1, 1));
    EXPECT_TRUE(control->hovered);
    EXPECT_FALSE(control->pressed);
    sendMouse(*control, wxEVT_LEAVE_WINDOW, wxPoint(-1, 1));

    // The last argument reports the left button as held. Entering in that state counts as pressed
    // without a new button press, and leaving clears both flags even while the button stays down.
    sendMouse(*control, wxEVT_ENTER_WINDOW, wxPoint(1, 1), true);
    EXPECT_TRUE(control->hovered);
    EXPECT_TRUE(control->pressed) << "entered with the left button held";
    sendMouse(*control, wxEVT_LEAVE_WINDOW, wxPoint(-1, 1), true);
    EXPECT_FALSE(control->hovered);
    EXPECT_FALSE(control->pressed);

    sendMouse(*control, wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
    EXPECT_TRUE(control->pressed);
    sendFocus(*control, wxEVT_SET_FOCUS);
    EXPECT_TRUE(control->focused);
    sendFocus(*control, wxEVT_KILL_FOCUS);
    EXPECT_FALSE(control->focused);
}

TEST_F(CustomControlTest, AReleaseInsideClicksOnceAfterTheReleaseWasHandled) {
    Swatch* control = new Swatch(page, 305, "Go");
    Clicks clicks(*page);
    // Starts at a count that cannot occur, so the check below fails if the handler never ran.
    size_t seenDuringRelease = 99;
    control->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        // Skip lets the release go on to the control's own handling; without it there would be no
        // click to wait for.
        event.Skip();
        seenDuringRelease = clicks.ids.size();
    });
    sendMouse(*control, wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
    sendMouse(*control, wxEVT_LEFT_UP, wxPoint(6, 5));
    EXPECT_FALSE(control->pressed);
    EXPECT_TRUE(clicks.ids.empty()) << "queued, not sent";
    ASSERT_TRUE(settle(5000, [&] { return !clicks.ids.empty(); }));
    // Gives a second click time to arrive, so that the comparison below proves there was exactly
    // one.
    settle(50);
    EXPECT_EQ(seenDuringRelease, 0u);
    EXPECT_EQ(clicks.ids, std::vector<int>{305});
    // The click carries no event object, so an owner has to tell its controls apart by id.
    EXPECT_EQ(clicks.objects, std::vector<wxObject*>{nullptr});
}

// The place of the release decides. The control is 90 by 30, so x runs from 0 to 89 and y from 0
// to 29: x 90 and y -1 are the first positions outside, and (89, 29) is the last one inside.
TEST_F(CustomControlTest, AReleaseOutsideDoesNotClick) {
    struct Case {
        const char* name;
        bool leave;
        wxPoint release;
    } cases[] = {
        {"dragged out, left and released", true, wxPoint(120, 5)},
        {"released right of the control", false, wxPoint(90, 5)},
        {"released above it", false, wxPoint(5, -1)},
    };
    Swatch* control = new Swatch(page, 306, "Go");
    Clicks clicks(*page);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendMouse(*control, wxEVT_LEFT_DOWN, wxPoint(5, 5), true);
        if (c.leave) sendMouse(*control, wxEVT_LEAVE_WINDOW, wxPoint(95, 5), true);
        sendMouse(*control, wxEVT_LEFT_UP, c.release);
        EXPECT_FALSE(control->pressed);
    }
    // One click inside afterwards shows that nothing before it was queued.
    sendMouse(*control, wxEVT_LEFT_UP, wxPoint(89, 29));
    ASSERT_TRUE(settle(5000, [&] { return !clicks.ids.empty(); }));
    EXPECT_EQ(clicks.ids, std::vector<int>{306});
}

// Enable returns the new stored state, unlike wxWindow::Enable, which returns whether anything
// changed. Callers must not read false as "nothing to do".
TEST_F(CustomControlTest, EnableStoresTheStateAndPassesItToTheChildren) {
    Swatch* control = new Swatch(page, 300, "Go");
    wxWindow* child = new wxWindow(control, wxID_ANY);
    EXPECT_FALSE(control->Enable(false));
    EXPECT_FALSE(control->enabled);
    EXPECT_FALSE(control->IsEnabled());
    EXPECT_FALSE(child->IsEnabled());
    EXPECT_FALSE(control->Enable(false)) << "the stored value, also when nothing changed";
    EXPECT_TRUE(control->Enable(true));
    EXPECT_TRUE(control->IsEnabled());
    EXPECT_TRUE(child->IsEnabled());
}

// wxWidgets does not propagate key events to parents by itself, so the control has to hand them
// on. The page's handler does not skip, which ends the key there; the frame's list stays empty for
// that reason.
TEST_F(CustomControlTest, SpaceClicksAndTheOtherKeysGoToTheParents) {
    Swatch* control = new Swatch(page, 307, "Go");
    Clicks clicks(*page);
    std::vector<int> parentKeys;
    page->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { parentKeys.push_back(event.GetKeyCode()); });
    std::vector<int> frameKeys;
    frame->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        frameKeys.push_back(event.GetKeyCode());
        event.Skip();
    });

    EXPECT_TRUE(sendKey(*control, wxEVT_KEY_DOWN, WXK_SPACE));
    EXPECT_TRUE(clicks.ids.empty()) << "queued, not sent";
    ASSERT_TRUE(settle(5000, [&] { return !clicks.ids.empty(); }));
    EXPECT_EQ(clicks.ids, std::vector<int>{307});

    EXPECT_TRUE(sendKey(*control, wxEVT_KEY_DOWN, WXK_RETURN));
    EXPECT_TRUE(sendKey(*control, wxEVT_KEY_DOWN, WXK_ESCAPE));
    EXPECT_EQ(parentKeys, (std::vector<int>{WXK_RETURN, WXK_ESCAPE}));
    EXPECT_TRUE(frameKeys.empty()) << "the page took them";

    // Key-up codes are stored negated, so one that reached the page could not be mistaken for a
    // key down.
    page->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& event) { parentKeys.push_back(-event.GetKeyCode()); });
    EXPECT_TRUE(sendKey(*control, wxEVT_KEY_UP, WXK_RETURN)) << "key up is taken";
    EXPECT_TRUE(sendKey(*control, wxEVT_KEY_UP, WXK_SPACE));
    EXPECT_EQ(parentKeys.size(), 2u) << "and goes no further";
    settle(50);
    EXPECT_EQ(clicks.ids, std::vector<int>{307}) << "only Space clicks";
}

TEST_F(CustomControlTest, AltShowsTheMnemonicsAndRepaintsTheOwnersControls) {
    Swatch* first = new Swatch(page, 300, "&One");
    Swatch* second = new Swatch(page, 301, "&Two");
    ASSERT_TRUE(showFrame());
    // Cleared after the controls are built and shown, so that the change seen next comes from the
    // key alone.
    wxCustomControl::showMnemonics = false;
    int secondDraws = second->draws;

    // A key with the Alt modifier is enough, it need not be Alt itself, and the next key without
    // it hides the mnemonics again. The second control's count is watched because the first might
    // repaint for its own sake.
    sendKey(*first, wxEVT_KEY_DOWN, 'O', wxMOD_ALT);
    EXPECT_TRUE(wxCustomControl::showMnemonics);
    EXPECT_TRUE(settle(5000, [&] { return second->draws > secondDraws; })) << "the owner was refreshed";
    sendKey(*first, wxEVT_KEY_DOWN, 'O');
    EXPECT_FALSE(wxCustomControl::showMnemonics);

    sendKey(*first, wxEVT_KEY_DOWN, WXK_ALT, wxMOD_ALT);
    EXPECT_TRUE(wxCustomControl::showMnemonics);
    new Swatch(page, 302, "Three");
    EXPECT_FALSE(wxCustomControl::showMnemonics) << "every construction hides them again";
}

// No settle stands between a step and its check, so a repaint that was merely queued would fail.
// The steps run in order on one control: the button goes down after the pointer entered, and the
// new label must paint even though the control is disabled by then.
TEST_F(CustomControlTest, EveryStateChangePaintsAtOnce) {
    Swatch* control = new Swatch(page, 300, "Go");
    ASSERT_TRUE(showFrame());
    struct Step {
        const char* name;
        std::function<void()> send;
    } steps[] = {
        {"focus gained", [&] { sendFocus(*control, wxEVT_SET_FOCUS); }},
        {"focus lost", [&] { sendFocus(*control, wxEVT_KILL_FOCUS); }},
        {"enter", [&] { sendMouse(*control, wxEVT_ENTER_WINDOW, wxPoint(1, 1)); }},
        {"left down", [&] { sendMouse(*control, wxEVT_LEFT_DOWN, wxPoint(1, 1), true); }},
        {"left up", [&] { sendMouse(*control, wxEVT_LEFT_UP, wxPoint(1, 1)); }},
        {"leave", [&] { sendMouse(*control, wxEVT_LEAVE_WINDOW, wxPoint(-1, 1)); }},
        {"disabled", [&] { control->Enable(false); }},
        {"new label", [&] { control->SetLabel("Went"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        int before = control->draws;
        step.send();
        EXPECT_GT(control->draws, before) << "painted before the next event";
    }
}

// Focus and the arrows need a shown frame, as a person's keyboard does.
TEST_F(CustomControlTest, TheArrowsMoveTheFocusAmongTheParentsChildren) {
    Swatch* controls[3] = {new Swatch(page, 300, "One"), new Swatch(page, 301, "Two"), new Swatch(page, 302, "Three")};
    ASSERT_TRUE(showFrame());
    struct Case {
        // The expected value is an index into controls. Starting from the middle one leaves a
        // neighbour on both sides.
        int key;
        int expected;
    } cases[] = {{WXK_LEFT, 0}, {WXK_UP, 0}, {WXK_RIGHT, 2}, {WXK_DOWN, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        controls[1]->SetFocus();
        // The focus can arrive later than the call, and the key must not be sent before it has.
        ASSERT_TRUE(settle(5000, [&] { return controls[1]->focused; }));
        EXPECT_TRUE(sendKey(*controls[1], wxEVT_KEY_DOWN, c.key));
        EXPECT_TRUE(settle(5000, [&] { return controls[c.expected]->focused; }));
        EXPECT_EQ(wxWindow::FindFocus(), controls[c.expected]);
        EXPECT_FALSE(controls[1]->focused);
    }
}

// Real input through the X server: what the toolkit makes of a person's mouse and keyboard.
TEST_F(CustomControlTest, RealInputClicksOnlyWhereAPersonWouldExpect) {
    Swatch* control = new Swatch(page, 308, "Go");
    Swatch* other = new Swatch(page, 310, "Other");
    Clicks clicks(*page);
    ASSERT_TRUE(showFrame());

    ostra_test::realClick(*control);
    ASSERT_TRUE(settle(5000, [&] { return !clicks.ids.empty(); })) << "a click";
    EXPECT_EQ(clicks.ids, std::vector<int>{308});

    // Id 308 lies at x 210 and 310 at x 110, so the drag ends at the centre of the control to its
    // left, given in screen coordinates.
    ostra_test::realDrag(*control, other->ClientToScreen(wxPoint(45, 15)));
    ASSERT_TRUE(settle(5000, [&] { return !control->pressed && !control->hovered; }));
    // Waits for a click that must not come, since an empty queue cannot be awaited directly.
    settle(200);
    EXPECT_EQ(clicks.ids, std::vector<int>{308}) << "pressed inside, dragged out, released outside";

    control->SetFocus();
    ASSERT_TRUE(settle(5000, [&] { return control->focused; }));
    ostra_test::realKey(WXK_SPACE);
    ASSERT_TRUE(settle(5000, [&] { return clicks.ids.size() == 2; })) << "Space";
    EXPECT_EQ(clicks.ids, (std::vector<int>{308, 308}));

    // Bound only after Space was handled, so the list holds what follows. Right moves the focus
    // and does not reach the page, which leaves Return alone in it.
    std::vector<int> pageKeys;
    page->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { pageKeys.push_back(event.GetKeyCode()); });
    ostra_test::realKey(WXK_RETURN);
    EXPECT_TRUE(settle(5000, [&] { return !pageKeys.empty(); })) << "Enter reaches the page";
    ostra_test::realKey(WXK_RIGHT);
    EXPECT_TRUE(settle(5000, [&] { return other->focused; })) << "Right moves the focus on";
    EXPECT_EQ(pageKeys, std::vector<int>{WXK_RETURN});
    ostra_test::saveScreenshot(*frame, "custom-control-real-input");
}

}  // namespace

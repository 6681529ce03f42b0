// The native check box and radio buttons behind the fields' interface, and the native radio
// button with its coloured label: how it is made and sized, clicks on the label, and the label
// following the button through moves, sizes, visibility, state, tooltips and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/stattext.h>
#include <wx/tooltip.h>

#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/controls/CustomRadioButton.h"
#include "gui/controls/NativeCheckBox.h"
#include "gui/controls/NativeRadioButton.h"
#include "gui/controls/StaticText.h"

namespace {

using ostra_test::GuiTest;
using ostra_test::sendMouse;
using ostra_test::settle;

const wxColour kLabelColour(200, 30, 40);
// Red in the low byte.
const uint32_t kDisabledWord = 0x00405060u;
// The word is read from its low byte up: 0x60 is red, 0x50 green and 0x40 blue, so 0x00405060
// becomes wxColour(0x60, 0x50, 0x40). The three bytes differ so that a swapped order would show.
const wxColour kDisabledColour(0x60, 0x50, 0x40);

// The radio-button events that reach the window, with their ids.
struct RadioEvents {
    // The handler holds this object's address and is never unbound, so the object must outlive
    // every radio event the window can still receive. It does not call Skip, so an event recorded
    // here goes no further up the parents.
    explicit RadioEvents(wxWindow& target) {
        target.Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) { ids.push_back(event.GetId()); });
    }
    std::vector<int> ids;
};

class SettableControlTest : public GuiTest {
protected:
    // A window that is no parent of the buttons, so that only what is sent to it arrives.
    wxWindow* target() {
        // Made on first use, so a test that gives its buttons another target has no such panel.
        // Its parent is the frame, which owns it, so it doesn't count among the page's children.
        if (target_ == nullptr) target_ = new wxPanel(frame, wxID_ANY, wxPoint(700, 500), wxSize(10, 10));
        return target_;
    }
    // The button is a child of the page, which owns it, while its event target is the separate
    // panel. Passing wxRB_GROUP starts a group, and the buttons made after it without that style
    // join it.
    wxCustomRadioButton* customRadio(int id, const wxString& label, wxPoint pos, long style = 0,
                                     wxSize size = wxDefaultSize, const wxColour& colour = kLabelColour) {
        return new wxCustomRadioButton(target(), page, id, label, pos, size, style, colour, kDisabledWord);
    }
    // In the label's own coordinates, as the mouse events sent to it need.
    static wxPoint labelCentre(const wxStaticText& label) {
        return wxPoint(label.GetSize().x / 2, label.GetSize().y / 2);
    }

private:
    wxWindow* target_ = nullptr;
};

TEST_F(SettableControlTest, EveryNativeKindSetsAndReadsItsNativeValue) {
    struct Kind {
        const char* name;
        // Building is put off until the loop calls it, so a failure in it is reported under the
        // kind's name.
        std::function<wxSettableControl*()> make;
        // Reads through the toolkit's own class and not the interface, so a setValue that only
        // stored a flag would be caught.
        std::function<bool(wxWindow*)> nativeValue;
        // GTK keeps one radio button of a group selected: clearing it alone changes nothing.
        bool clears;
    } kinds[] = {
        {"check box",
         [&] {
             return new wxNativeCheckBox(page, 10, "Agree", wxPoint(10, 10), wxDefaultSize, 0, wxDefaultValidator,
                                         "check");
         },
         [](wxWindow* w) { return static_cast<wxCheckBox*>(w)->IsChecked(); }, true},
        {"radio button",
         [&] {
             // The first button opens the group and takes its initial selection, so the second,
             // which is the one returned, starts unselected as the loop expects.
             new wxNativeRadioButton(page, 11, "First", wxPoint(10, 40), wxDefaultSize, wxRB_GROUP);
             return new wxNativeRadioButton(page, 12, "Second", wxPoint(10, 70), wxDefaultSize, 0,
                                            wxDefaultValidator, "radioButton");
         },
         [](wxWindow* w) { return static_cast<wxRadioButton*>(w)->GetValue(); }, false},
        {"custom radio button",
         [&] {
             customRadio(13, "First", wxPoint(10, 100), wxRB_GROUP);
             return customRadio(14, "Second", wxPoint(10, 130));
         },
         [](wxWindow* w) { return static_cast<wxRadioButton*>(w)->GetValue(); }, false},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        wxSettableControl* control = kind.make();
        wxWindow* window = control->getWindow();
        ASSERT_NE(window, nullptr);
        // The interface's window must be the very object that implements it, so a cast back from
        // the window gives the same pointer.
        EXPECT_EQ(dynamic_cast<wxSettableControl*>(window), control);
        EXPECT_FALSE(control->getValue());
        control->setValue(true);
        EXPECT_TRUE(kind.nativeValue(window));
        EXPECT_TRUE(control->getValue());
        control->setValue(false);
        // The check box has clears true, so false is expected after setValue(false). The radio
        // buttons have it false, so they are expected to stay selected.
        EXPECT_EQ(control->getValue(), !kind.clears);
        EXPECT_EQ(kind.nativeValue(window), !kind.clears);
    }
    auto* first = static_cast<wxRadioButton*>(page->FindWindow(11));
    EXPECT_FALSE(first->GetValue()) << "selecting the second cleared the first";
    EXPECT_EQ(page->FindWindow(10)->GetName(), "check");
    EXPECT_EQ(page->FindWindow(12)->GetName(), "radioButton");
}

TEST_F(SettableControlTest, TheCustomRadioButtonIsSizedForItsLabelBesideIt) {
    // A native button without text gives the size of the bare button, from which the expected
    // sizes are built. The theme decides it, so it is measured and not written as a number.
    const wxSize native = (new wxRadioButton(page, wxID_ANY, "", wxPoint(0, 400)))->GetSize();
    const int textWidth = page->GetTextExtent("A choice").GetWidth();
    struct Case {
        double scale;
        wxSize given;
        wxColour colour;
        wxSize expected;
        // The space between button and text. A default width adds it twice: 3 at scale 1.0 gives
        // text + 6, and 6 at scale 2.0 gives text + 12. A side given as -1 is computed, and a
        // given side is kept.
        int gap;
    } cases[] = {
        {1.0, wxDefaultSize, kLabelColour, wxSize(native.x + textWidth + 6, native.y), 3},
        {1.0, wxSize(250, -1), wxNullColour, wxSize(250, native.y), 3},
        {1.0, wxSize(-1, 40), kLabelColour, wxSize(native.x + textWidth + 6, 40), 3},
        {2.0, wxDefaultSize, kLabelColour, wxSize(native.x + textWidth + 12, native.y), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.x);
        // Set before the button is made, because its size and label offset are checked straight
        // after construction.
        guiScale = c.scale;
        wxCustomRadioButton* radio = customRadio(21, "A choice", wxPoint(30, 20), 0, c.given, c.colour);
        EXPECT_EQ(radio->GetName(), "radioButton");
        // The native button has no text of its own, as the companion label carries it; otherwise
        // the text would appear twice.
        EXPECT_EQ(radio->GetLabel(), "");
        EXPECT_EQ(radio->GetId(), 21);
        EXPECT_EQ(radio->eventTarget, target());
        EXPECT_EQ(radio->GetPosition(), wxPoint(30, 20));
        EXPECT_EQ(radio->GetSize(), c.expected);
        EXPECT_EQ(radio->labelOffset, wxPoint(native.x + c.gap, 0));

        wxStaticText* label = radio->companionLabel.get();
        ASSERT_NE(label, nullptr);
        EXPECT_NE(dynamic_cast<wxCustomStaticText*>(label), nullptr);
        EXPECT_EQ(label->GetParent(), page);
        EXPECT_EQ(label->GetName(), "staticText");
        EXPECT_EQ(label->GetLabel(), "A choice");
        EXPECT_EQ(label->GetPosition(), wxPoint(30, 20) + radio->labelOffset);
        EXPECT_EQ(static_cast<wxCustomStaticText*>(label)->disabledColour, kDisabledColour);
        if (c.colour.IsOk()) {
            EXPECT_EQ(label->GetForegroundColour(), kLabelColour);
        } else {
            EXPECT_NE(label->GetForegroundColour(), kLabelColour);
        }
        // The next case makes its button with the same id at the same place, so this one goes
        // first.
        radio->Destroy();
    }
}

TEST_F(SettableControlTest, AClickOnTheLabelSelectsTheButtonOnlyWhileItIsEnabled) {
    wxCustomRadioButton* first = customRadio(31, "First", wxPoint(10, 10), wxRB_GROUP);
    wxCustomRadioButton* second = customRadio(32, "Second", wxPoint(10, 40));
    RadioEvents atTarget(*target());
    RadioEvents atPage(*page);
    wxStaticText& label = *second->companionLabel;

    second->Enable(false);
    sendMouse(label, wxEVT_LEFT_UP, labelCentre(label));
    // The event is queued, so the loop must run for a while before an empty list proves that
    // nothing was sent.
    settle(100);
    EXPECT_FALSE(second->getValue());
    EXPECT_TRUE(atTarget.ids.empty());

    second->Enable(true);
    // A press taken off the label before its release is no click.
    sendMouse(label, wxEVT_LEFT_UP, wxPoint(-5, label.GetSize().y / 2));
    settle(100);
    EXPECT_FALSE(second->getValue());

    sendMouse(label, wxEVT_LEFT_UP, labelCentre(label));
    EXPECT_TRUE(second->getValue());
    EXPECT_FALSE(first->getValue()) << "the group's other button is cleared";
    EXPECT_TRUE(atTarget.ids.empty()) << "queued, not sent during the release";
    // Waits up to 500 ms for the first event, then 50 ms more, so that a second one would also be
    // in the list compared below.
    settle(500, [&] { return !atTarget.ids.empty(); });
    settle(50);
    EXPECT_EQ(atTarget.ids, std::vector<int>{32});
    EXPECT_TRUE(atPage.ids.empty()) << "only the target hears of it";
}

// On GTK the button's own input window spans its whole size, the label's room included, so a
// person's click on the label reaches the button: it selects it, and the button's own event goes
// up through its parents to the main window, the target the fields give.
TEST_F(SettableControlTest, APersonsClickOnTheLabelSelectsTheButtonOnce) {
    // The frame is both the given target and an ancestor of the button, so an event sent to the
    // target on top of the button's own would be recorded as a second 42.
    auto* first = new wxCustomRadioButton(frame, page, 41, "First", wxPoint(10, 10), wxDefaultSize, wxRB_GROUP,
                                          kLabelColour, kDisabledWord);
    auto* second = new wxCustomRadioButton(frame, page, 42, "Second choice", wxPoint(10, 40), wxDefaultSize, 0,
                                           kLabelColour, kDisabledWord);
    auto* third = new wxCustomRadioButton(frame, page, 43, "Third choice", wxPoint(10, 70), wxDefaultSize, 0,
                                          kLabelColour, kDisabledWord);
    RadioEvents atFrame(*frame);
    third->Enable(false);
    ASSERT_TRUE(showFrame());
    ostra_test::saveScreenshot(*frame, "custom-radio-buttons");

    ostra_test::realClick(*second->companionLabel);
    EXPECT_TRUE(settle(2000, [&] { return second->getValue(); }));
    // Time for a duplicate event to arrive before the list is compared.
    settle(200);
    EXPECT_FALSE(first->getValue());
    EXPECT_EQ(atFrame.ids, std::vector<int>{42});

    ostra_test::realClick(*third->companionLabel);
    settle(300);
    EXPECT_FALSE(third->getValue());
    EXPECT_TRUE(second->getValue());
    // Still the one event from the second button: the click on the disabled third added none.
    EXPECT_EQ(atFrame.ids.size(), 1u);
}

TEST_F(SettableControlTest, TheLabelFollowsTheButton) {
    wxCustomRadioButton* radio = customRadio(51, "Follow", wxPoint(10, 10));
    wxStaticText* label = radio->companionLabel.get();
    const wxSize labelSize = label->GetSize();
    const wxPoint offset = radio->labelOffset;

    radio->Move(100, 200);
    EXPECT_EQ(label->GetPosition(), wxPoint(100, 200) + offset);
    // Moves and resizes in one call: the label must take the new position but not the new size.
    radio->SetSize(wxRect(40, 60, 300, 30));
    EXPECT_EQ(radio->GetSize(), wxSize(300, 30));
    EXPECT_EQ(label->GetPosition(), wxPoint(40, 60) + offset);
    EXPECT_EQ(label->GetSize(), labelSize) << "the label keeps its own size";

    radio->Hide();
    EXPECT_FALSE(label->IsShown());
    radio->Show();
    EXPECT_TRUE(label->IsShown());

    radio->Enable(false);
    EXPECT_FALSE(label->IsEnabled());
    EXPECT_EQ(label->GetForegroundColour(), kDisabledColour);
    radio->Enable(true);
    EXPECT_TRUE(label->IsEnabled());
    EXPECT_EQ(label->GetForegroundColour(), kLabelColour);

    radio->setToolTip("t");
    ASSERT_NE(label->GetToolTip(), nullptr);
    EXPECT_EQ(label->GetToolTipText(), "t");
    EXPECT_EQ(radio->GetToolTipText(), "t");

    radio->Raise();
    // Button and label are both children of the page, so destroying the button must lower the
    // count by two. Child windows are deleted within Destroy, so no event loop is needed before
    // counting.
    const size_t before = page->GetChildren().size();
    radio->Destroy();
    EXPECT_EQ(page->GetChildren().size(), before - 2) << "the label went with the button";
    EXPECT_EQ(page->FindWindow("staticText"), nullptr);

    // A label that went first leaves the button nothing to carry; the page takes the rest.
    wxCustomRadioButton* other = customRadio(52, "Other", wxPoint(10, 10));
    // The button's reference to its label must turn false here, since the calls below would
    // otherwise reach a deleted window.
    other->companionLabel->Destroy();
    EXPECT_FALSE(other->companionLabel);
    other->Move(20, 20);
    other->Enable(false);
    other->setToolTip("u");
    EXPECT_EQ(other->GetToolTipText(), "u");
    // Still alive when the page goes, so the page deletes both button and label as its children,
    // and neither may be deleted twice.
    customRadio(53, "Left to the page", wxPoint(10, 50));
    page->Destroy();
    // The window is gone, so the fixture must not keep its address.
    page = nullptr;
}

}  // namespace

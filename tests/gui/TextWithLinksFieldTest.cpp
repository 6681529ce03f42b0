// The text-with-links field on pages read by the engine: how Content is cut into texts and links
// and how the links take their actions from Description, the row and its height, a link's click
// running its action as the engine's button actions do, the colour a link shows in, the layout by
// the show condition, and the controls' end.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiScale.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/ReadableColour.h"
#include "gui/fields/EditBoxField.h"
#include "gui/fields/TextWithLinksField.h"

namespace {

using ostra_test::Answer;
using ostra_test::GuiTest;
using Lines = std::vector<std::string>;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

std::string pageWith(const std::string& fields, const std::string& head = "") {
    return ostra_test::describedPages("<Page w='500' h='400'>" + fields +
                                          "<Button x='400' y='360' Name='Next'>&amp;Next</Button></Page>"
                                          "<Done Special='Finish'/>",
                                      head);
}

// The field's pieces from left to right: "text:<label>" or "link:<label>:<action>", each at the x
// where the one before it ends.
Lines piecesOf(const TextWithLinksField& field) {
    struct Piece {
        wxRect box;
        std::string line;
    };
    std::vector<Piece> pieces;
    for (wxWindow* text : field.texts)
        pieces.push_back({text->GetRect(), "text:" + std::string(text->GetLabel().ToUTF8().data())});
    for (const ButtonEntry& link : field.links) {
        auto* button = dynamic_cast<wxSpecialLinkButton*>(link.window);
        EXPECT_NE(button, nullptr);
        if (button == nullptr) continue;
        pieces.push_back({button->GetRect(),
                          "link:" + std::string(button->label.ToUTF8().data()) + ":" + link.action});
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.box.x < b.box.x; });
    Lines lines;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(pieces[i].box.x, pieces[i - 1].box.GetRight() + 1) << pieces[i].line;
        }
        EXPECT_EQ(pieces[i].box.y, pieces[0].box.y) << pieces[i].line << ": one row";
        lines.push_back(pieces[i].line);
    }
    return lines;
}

class TextWithLinksFieldTest : public GuiTest {
protected:
    Wizard& open(
        const std::string& fields, const std::function<void(Wizard&)>& prepare = [](Wizard&) {},
        const std::string& head = "") {
        guiScale = 1.0;
        wizard_ = std::make_unique<Wizard>(pageWith(fields, head));
        prepare(*wizard_);
        EXPECT_NE(wizard_->open(), nullptr);
        return *wizard_;
    }
    TextWithLinksField& field(int32_t index) {
        auto* found = dynamic_cast<TextWithLinksField*>(wizard_->frame().dialogFields[index]);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    std::vector<int32_t> routedIds() {
        std::vector<int32_t> ids;
        for (const FieldControlEntry& entry : wizard_->frame().fieldControlTable) ids.push_back(entry.controlId);
        return ids;
    }
    void TearDown() override {
        wizard_.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<Wizard> wizard_;
};

// Plain pieces and braced ones alternate, the first being plain; an empty piece makes nothing
// and an empty pair of braces uses no action. Each link takes the next action, trimmed; an
// action that is empty or blank leaves its link inactive but in its place; actions beyond the
// links are ignored. Only links with an action are routed to the field.
TEST_F(TextWithLinksFieldTest, ContentIsCutIntoTextsAndLinksThatTakeTheActionsInOrder) {
    struct Case {
        const char* content;
        const char* description;
        Lines pieces;
        int32_t routed;
    } cases[] = {
        {"Just a line", "A=1", {"text:Just a line"}, 0},
        {"{a} b", "A=1", {"link:a:A=1", "text: b"}, 1},
        {"x{}y{z}", "A=1", {"text:x", "text:y", "link:z:A=1"}, 1},
        {"{a} and {b}", " A=1 ; B=2 ;C=3", {"link:a:A=1", "text: and ", "link:b:B=2"}, 2},
        {"{a}{b}{c}{d}", "A=1;;C=3;   ", {"link:a:A=1", "link:b:", "link:c:C=3", "link:d:"}, 2},
        {"{a} b {c}", "", {"link:a:", "text: b ", "link:c:"}, 0},
        {"{unclosed", "A=1", {"link:unclosed:A=1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        open(std::string("<Field Type='TextWithLinks' Content='") + c.content + "' Description='" + c.description +
             "'/>");
        TextWithLinksField& made = field(0);
        EXPECT_EQ(piecesOf(made), c.pieces);
        EXPECT_EQ(static_cast<int32_t>(routedIds().size()), c.routed);
        for (int32_t id : routedIds()) {
            const auto link = std::find_if(made.links.begin(), made.links.end(),
                                           [id](const ButtonEntry& entry) { return entry.id == id; });
            ASSERT_NE(link, made.links.end());
            EXPECT_NE(link->action[0], '\0') << "only a link with an action is routed";
        }
        // Every piece took one id from 200 on, in order; the field is always valid and shows
        // no variable.
        std::vector<int32_t> ids;
        for (wxWindow* text : made.texts) ids.push_back(text->GetId());
        for (const ButtonEntry& link : made.links) ids.push_back(link.id);
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], 200 + static_cast<int32_t>(i));
        EXPECT_TRUE(made.validate());
    }
}

// The row is as high as its tallest piece, and the field's height is that, with no spacing below:
// the next field starts right under it. (Both fonts are 15 pixels high, so the pieces of one
// line measure alike.)
TEST_F(TextWithLinksFieldTest, TheRowIsAsHighAsItsTallestPieceWithNothingBelow) {
    open("<Field Type='TextWithLinks' Content='plain {link} plain' Description='A=1'/>"
         "<Field Type='TextWithLinks' Content='{next}'/>");
    TextWithLinksField& first = field(0);
    TextWithLinksField& second = field(1);
    ASSERT_EQ(first.texts.count(), 2);
    ASSERT_EQ(first.links.count(), 1);
    int tallest = 0;
    for (wxWindow* text : first.texts) tallest = std::max(tallest, text->GetSize().GetHeight());
    tallest = std::max(tallest, first.links[0].window->GetSize().GetHeight());
    EXPECT_GE(tallest, 15);
    EXPECT_EQ(first.height, tallest);
    EXPECT_EQ(first.texts[0]->GetPosition().y, 65);
    EXPECT_EQ(second.links[0].window->GetPosition().y, 65 + tallest);

    // The layout keeps that pitch from its own first row.
    int32_t y = 60;
    first.layout(y);
    EXPECT_EQ(y, 60 + tallest);
    second.layout(y);
    EXPECT_EQ(second.links[0].window->GetPosition().y, 60 + tallest);
    EXPECT_EQ(y, 60 + tallest + second.height);
}

// A link's text is drawn on the page: in the theme's button text while that stands out from the
// page, else in the system's colour of links, so that it shows without a theme too.
TEST_F(TextWithLinksFieldTest, ALinkIsDrawnInAColourThatShowsOnThePage) {
    const wxColour systemLink = wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT);
    struct Case {
        const char* name;
        const char* theme;
        // The colour expected; invalid: the system's colour of links.
        wxColour text;
    } cases[] = {
        {"no theme", "", wxColour()},
        {"the theme's button text reads on the page",
         "<ColourTheme><DialogBackground>F3F0E8</DialogBackground><ButtonsText>2B5DAF</ButtonsText></ColourTheme>",
         wxColour(0x2B, 0x5D, 0xAF)},
        {"the theme's white button text on a light page",
         "<ColourTheme><DialogBackground>F3F0E8</DialogBackground><ButtonsText>FFFFFF</ButtonsText></ColourTheme>",
         wxColour()},
        {"a theme without a button text",
         "<ColourTheme><DialogBackground>F3F0E8</DialogBackground></ColourTheme>", wxColour()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("<Field Type='TextWithLinks' Content='Read the {notes} first.' Description='A=1'/>", [](Wizard&) {},
             c.theme);
        TextWithLinksField& made = field(0);
        ASSERT_EQ(made.links.count(), 1);
        auto* link = dynamic_cast<wxSpecialLinkButton*>(made.links[0].window);
        ASSERT_NE(link, nullptr);
        const wxColour ground = wizard_->frame().contentPanel->GetBackgroundColour();
        const wxColour expected = c.text.IsOk() ? c.text : systemLink;
        EXPECT_EQ(link->normalColours[1], expected) << link->normalColours[1].GetAsString(wxC2S_HTML_SYNTAX);
        EXPECT_GE(contrastRatio(link->normalColours[1], ground), kLeastTextContrast);
        const wxImage painted = ostra_test::drawnImage(link->creationSize, [&](wxDC& dc) { link->draw(dc); });
        EXPECT_GT(ostra_test::countPixels(painted, wxRect(painted.GetSize()), expected), 10) << "the label shows";
    }
}

// A click queues the link's button event at the page, which routes it to the field: the action
// runs once, as a dialog button's would (here an assignment). A link without an action is routed
// nowhere and does nothing.
TEST_F(TextWithLinksFieldTest, AClickedLinkRunsItsActionOnce) {
    Wizard& wizard =
        open("<Field Type='TextWithLinks' Content='{set} or {nothing}' Description=\"[CHOSEN]='yes';\"/>");
    TextWithLinksField& made = field(0);
    ASSERT_EQ(made.links.count(), 2);
    auto* active = dynamic_cast<wxCustomControl*>(made.links[0].window);
    auto* inactive = dynamic_cast<wxCustomControl*>(made.links[1].window);
    ASSERT_NE(active, nullptr);
    ASSERT_NE(inactive, nullptr);
    wizard.engine.calls.clear();

    inactive->sendClickEvent(inactive->GetId());
    ostra_test::settle(50);
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{});

    active->sendClickEvent(active->GetId());
    EXPECT_TRUE(ostra_test::settle(2000, [&] { return !wizard.engine.calls.of("DoButtonAction").empty(); }));
    ostra_test::settle(50);
    EXPECT_EQ(wizard.engine.calls.of("DoButtonAction"), Lines{"DoButtonAction([CHOSEN]='yes')"});
    char value[16] = {};
    wizard.engine.GetVariable("CHOSEN", value, sizeof value);
    EXPECT_STREQ(value, "yes");
}

// As after a dialog button's action, the page shows at once what the link's action changed: a
// field of the variable it set reads it again, and the focus comes back to the link.
TEST_F(TextWithLinksFieldTest, AClickedLinkRefreshesThePage) {
    Wizard& wizard = open("<Field Type='TextWithLinks' Content='{set}' Description=\"[CHOSEN]='yes'\"/>"
                          "<Field Type='EditBox' Label='Chosen'>CHOSEN</Field>");
    TextWithLinksField& made = field(0);
    ASSERT_EQ(made.links.count(), 1);
    auto* link = dynamic_cast<wxCustomControl*>(made.links[0].window);
    ASSERT_NE(link, nullptr);
    auto* edit = dynamic_cast<EditBoxField*>(wizard.frame().dialogFields[1]);
    ASSERT_NE(edit, nullptr);
    wxTextCtrl* box = edit->text;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetValue(), "");

    link->sendClickEvent(link->GetId());
    EXPECT_TRUE(ostra_test::settle(2000, [&] { return box->GetValue() == "yes"; }));
    EXPECT_EQ(box->GetValue(), "yes");
    EXPECT_EQ(wizard.frame().rememberedFocus.get(), link);
}

// Made with a false show condition, the field is not visible but its controls are, and the
// running y moves below it all the same; the layout then hides it without moving y. A layout
// with the condition true puts every piece on the row, keeping its x, and shows it; show and
// enable reach every piece.
TEST_F(TextWithLinksFieldTest, TheLayoutFollowsTheShowConditionAndEveryPieceFollowsTheField) {
    Wizard& wizard = open(
        "<Field Type='TextWithLinks' Content='a {b} c' Description='X=1' Condition='SHOW'/>"
        "<Field Type='TextWithLinks' Content='{after}'/>",
        [](Wizard& w) { w.engine.answers.set("EvaluateCondition", "SHOW", Answer::of(0)); });
    TextWithLinksField& made = field(0);
    EXPECT_EQ(made.flags & DialogField::kVisible, 0);
    ASSERT_EQ(made.texts.count(), 2);
    ASSERT_EQ(made.links.count(), 1);
    std::vector<wxWindow*> windows{made.texts[0], made.texts[1], made.links[0].window};
    for (wxWindow* window : windows) EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(field(1).links[0].window->GetPosition().y, 65 + made.height);

    std::vector<int> xs;
    for (wxWindow* window : windows) xs.push_back(window->GetPosition().x);
    int32_t y = 100;
    made.layout(y);
    EXPECT_EQ(y, 100);
    for (wxWindow* window : windows) EXPECT_FALSE(window->IsShown());

    wizard.engine.answers.set("EvaluateCondition", "SHOW", Answer::of(1));
    made.layout(y);
    EXPECT_EQ(y, 100 + made.height);
    for (size_t i = 0; i < windows.size(); ++i) {
        EXPECT_TRUE(windows[i]->IsShown());
        EXPECT_EQ(windows[i]->GetPosition(), wxPoint(xs[i], 100));
    }

    made.setEnabled(false);
    for (wxWindow* window : windows) EXPECT_FALSE(window->IsEnabled());
    made.setEnabled(true);
    for (wxWindow* window : windows) EXPECT_TRUE(window->IsEnabled());
    made.show(false);
    for (wxWindow* window : windows) EXPECT_FALSE(window->IsShown());
    made.show(true);
    for (wxWindow* window : windows) EXPECT_TRUE(window->IsShown());
}

// The texts go at once; the links, which may be the source of the event being handled, are hidden
// and go when the toolkit is next idle. The entries stay, without windows.
TEST_F(TextWithLinksFieldTest, TheTextsGoAtOnceAndTheLinksWhenTheToolkitIsIdle) {
    open("<Field Type='TextWithLinks' Content='a {b}' Description='X=1'/>");
    TextWithLinksField& made = field(0);
    wxWeakRef<wxWindow> text = made.texts[0];
    wxWeakRef<wxWindow> link = made.links[0].window;
    made.destroyControls();
    EXPECT_EQ(text.get(), nullptr);
    ASSERT_NE(link.get(), nullptr);
    EXPECT_FALSE(link->IsShown());
    EXPECT_EQ(made.texts.count(), 1);
    EXPECT_EQ(made.texts[0], nullptr);
    ASSERT_EQ(made.links.count(), 1);
    EXPECT_EQ(made.links[0].window, nullptr);
    EXPECT_STREQ(made.links[0].action, "X=1");
    wxTheApp->ProcessIdle();
    EXPECT_EQ(link.get(), nullptr);
    // Nothing is left to show, enable or lay out.
    made.show(true);
    int32_t y = 0;
    made.layout(y);
    EXPECT_EQ(y, made.height);
}

}  // namespace

// The install-parameter field on described pages: each kind's reading of the variable, the
// choices' tooltips, the error text of an unknown kind, the cut of a long value, expanded
// tooltips, the two columns, and the invalid empty path.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/stattext.h>

#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/fields/InstallParameterField.h"
#include "model/Installer.h"

namespace {

using ostra_test::GuiTest;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

// Each call of open() replaces the wizard, so a field reference from an earlier call dangles after
// the next one; a test that opens several pages must finish with one field before it opens
// another.
class InstallParameterFieldTest : public GuiTest {
protected:
    // A page whose one field is an install parameter of the kind, on VALUE, which holds the text;
    // 400 pixels wide unless the attributes say otherwise.
    InstallParameterField& open(const char* kind, const char* stored, std::string attributes = "") {
        // The search needs the blank before w, so a caller's own width must not be the first
        // attribute: "Description='...' w='10'" is found and kept.
        if (attributes.find(" w='") == std::string::npos) attributes += " w='400'";
        // The new wizard is made before the assignment destroys the old one, so both exist for a
        // moment.
        wizard_ = std::make_unique<Wizard>(ostra_test::describedPages(
            "<Page w='500' h='400'><Field Type='InstallParameter' x='20' y='10' Label='Setting' Content='" +
                std::string(kind) + "' " + attributes + ">VALUE</Field></Page><Done Special='Finish'/>",
            ""));
        // Set before the page opens, because the tests check the field's first reading without
        // calling loadValue(); a later change of VALUE needs that call.
        wizard_->engine.SetVariable("VALUE", stored);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // reference, hence EXPECT here and below.
        EXPECT_NE(wizard_->open(), nullptr);
        auto* field = dynamic_cast<InstallParameterField*>(wizard_->frame().dialogFields[0]);
        EXPECT_NE(field, nullptr);
        return *field;
    }
    // Reads the control's label, not the field's value: the two differ once a long value has been
    // cut.
    static std::string shown(const InstallParameterField& field) { return field.valueText->GetLabel().ToStdString(); }
    static std::string tip(const wxWindow* window) { return window->GetToolTipText().ToStdString(); }

    void TearDown() override {
        // The page goes while the base fixture is still set up; left to the member's destructor,
        // it would outlive GuiTest::TearDown().
        wizard_.reset();
        GuiTest::TearDown();
    }
    std::unique_ptr<Wizard> wizard_;
};

TEST_F(InstallParameterFieldTest, EachKindReadsTheVariableItsWay) {
    // The choices count from 0, so "1" gives Medium, while "5" has no choice among three and shows
    // as stored. The directory gets backslashes, its doubled slash becomes one and its trailing
    // blank goes.
    const struct {
        const char* kind;
        const char* stored;
        const char* attributes;
        const char* expected;
    } cases[] = {
        {"CheckBox", "1", "", "Yes"},
        {"CheckBox", "0", "", "No"},
        {"CheckBox", "", "", "No"},
        {"CheckBox", "ab", "", "No"},
        {"CheckBox", "2", "", "Yes"},
        {"RadioButtons", "1", "Description='Small;Medium;Large'", "Medium"},
        {"RadioButtons", "5", "Description='Small;Medium;Large'", "5"},
        {"Info", "anything", "Description='About the product'", "About the product"},
        {"EditBox", "as it is", "", "as it is"},
        {"Directory", "C:/Program Files//App ", "", "C:\\Program Files\\App"},
        {"Unknown", "1", "", "Error reading parameter!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.stored);
        InstallParameterField& field = open(c.kind, c.stored, c.attributes);
        EXPECT_EQ(std::string(field.value), c.expected);
        EXPECT_EQ(shown(field), c.expected);
        EXPECT_FALSE(field.shortened);
        EXPECT_TRUE(field.validate());
    }
}

TEST_F(InstallParameterFieldTest, TheChoicesTooltipsGoToTheLabelAndTheValueByTheirCount) {
    // With three choices, four parts give the label the first and the choices the rest; three
    // parts leave the label without one; a single part is the label's. The stored "1" picks the
    // second choice's text.
    const struct {
        const char* tooltip;
        const char* label;
        const char* value;
    } cases[] = {
        {"About;Small one;Medium one;Large one", "About", "Medium one"},
        {"Small one;Medium one;Large one", "", "Medium one"},
        {"Only", "Only", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        InstallParameterField& field =
            open("RadioButtons", "1", std::string("Description='Small;Medium;Large' Tooltip='") + c.tooltip + "'");
        EXPECT_EQ(tip(field.label), c.label);
        EXPECT_EQ(tip(field.valueText), c.value);
    }
}

TEST_F(InstallParameterFieldTest, TheColumnsAndACutLongValue) {
    InstallParameterField& field = open("EditBox", "short");
    EXPECT_EQ(field.label->GetPosition(), wxPoint(20, 10));
    // The 400 pixels split 2 to 5 and 3 to 5, each column giving up 4 at the gap: 160 - 4 = 156
    // for the label, a start at 160 + 4 = 164 and 240 - 4 = 236 for the value.
    EXPECT_EQ(field.label->GetSize().GetWidth(), 156);
    EXPECT_EQ(field.valueText->GetPosition(), wxPoint(20 + 164, 10));
    EXPECT_EQ(field.valueText->GetSize().GetWidth(), 236);
    EXPECT_EQ(field.valueText->GetName(), "staticText");
    EXPECT_EQ(field.height, 8 + field.label->GetSize().GetHeight());

    // No blank: the whole value followed by the dots, the whole as tooltip.
    const std::string unbroken(300, 'x');
    wizard_->engine.SetVariable("VALUE", unbroken.c_str());
    field.loadValue();
    EXPECT_TRUE(field.shortened);
    EXPECT_EQ(shown(field), unbroken + "...");
    EXPECT_EQ(tip(field.valueText), unbroken);

    // Words: cut at a blank, narrower than the column.
    std::string words;
    // Gives 270 characters, the last one a blank, which the tooltip must keep.
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    wizard_->engine.SetVariable("VALUE", words.c_str());
    field.loadValue();
    ASSERT_TRUE(field.shortened);
    const std::string cut = shown(field);
    // The sizes are unsigned, so a shorter text would make the subtractions below wrap round.
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_EQ(words.compare(0, cut.size() - 3, cut.substr(0, cut.size() - 3)), 0) << cut;
    // Without its dots the cut text is as long as the part kept, so this index is the first
    // character dropped.
    EXPECT_EQ(words[cut.size() - 3], ' ') << "cut at a blank";
    // Measured in the parent's font with the dots included, against the value column's 236 pixels.
    wxClientDC dc(field.valueText->GetParent());
    dc.SetFont(field.valueText->GetParent()->GetFont());
    EXPECT_LE(dc.GetTextExtent(cut).GetWidth(), 400 * 3 / 5 - 4);
    EXPECT_EQ(tip(field.valueText), words);

    // A yes or no, the information and the error text are never cut.
    const struct {
        const char* kind;
        const char* expected;
    } whole[] = {{"CheckBox", "Yes"}, {"Info", "About the product"}, {"Unknown", "Error reading parameter!"}};
    for (const auto& c : whole) {
        // This destroys the page behind the field used above. At 10 pixels the same split leaves
        // the value 6 - 4 = 2, too narrow for any of these texts.
        InstallParameterField& narrow = open(c.kind, "1", "Description='About the product' w='10'");
        EXPECT_FALSE(narrow.shortened) << c.kind;
        EXPECT_EQ(shown(narrow), c.expected);
    }
}

TEST_F(InstallParameterFieldTest, ATooltipShowsVariablesAndBackslashes) {
    InstallParameterField& field = open("Directory", "C:\\App", "Tooltip='Goes to [TARGET]/data'");
    // TARGET is set only after the page was opened, so the tooltip is expanded again by hand. The
    // slashes from the variable and from the text both turn into backslashes.
    wizard_->engine.SetVariable("TARGET", "D:/Apps/Tool");
    field.setExpandedToolTip("Goes to [TARGET]/data", field.label);
    EXPECT_EQ(tip(field.label), "Goes to D:\\Apps\\Tool\\data");
}

TEST_F(InstallParameterFieldTest, AnEmptyPathIsInvalidWhileVisibleAndEnabled) {
    InstallParameterField& field = open("Directory", "", "ValidationVariable='PATH_OK'");
    EXPECT_FALSE(field.validate());
    // PATH_OK is read only after this refresh; validate() is called directly above for its result
    // alone.
    EXPECT_EQ(wizard_->ui.refreshDialog(0, -1, 0, false), 0);
    char flag[8] = {};
    ASSERT_GE(wizard_->engine.GetVariable("PATH_OK", flag, sizeof flag), 0);
    EXPECT_STREQ(flag, "0");
    field.setEnabled(false);
    EXPECT_TRUE(field.validate()) << "disabled";
    // Enabled again first, since a disabled field counts as valid and would hide what show(false)
    // does.
    field.setEnabled(true);
    field.show(false);
    EXPECT_FALSE(field.validate()) << "showing the controls leaves the field's visible flag";
}

}  // namespace

// The disk-space field on a described page with the installer's own evaluator: the two columns,
// one row per result (rows beyond the results hidden and taking no room), long volume paths
// shortened with the full path as tooltip, the figures following a destination to another drive,
// the show condition, and an evaluator error that leaves no row and no message.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <wx/stattext.h>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedVolumeHook.h"
#include "gui/GuiBackEnd.h"
#include "gui/GuiHarness.h"
#include "gui/GuiWizard.h"
#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/ColourBlend.h"
#include "gui/fields/DiskSpaceField.h"
#include "model/DiskSpaceEvaluator.h"
#include "model/Colour.h"
#include "model/Installer.h"
#include "model/InstallExchangeInfo.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

using ostra_test::Answer;
using ostra_test::GuiTest;
using Wizard = ostra_test::DescribedWizard<ostra_test::GuiBackEnd>;

// The drive letter's character code is the multiplier, so C: ('C' is 67) has 67000000 free bytes
// and D: has 68000000. Different totals let a test tell which drive a row reports.
constexpr uint64_t kBytesPerVolume = 1000000;
constexpr const char* kTheme = "<ColourTheme><DialogBackground>F0F0F0</DialogBackground></ColourTheme>";

// Every drive is a volume of its own, with a million free bytes times its letter's code.
host::Result volumeOf(std::string_view path, host::VolumeQuery, host::VolumeFacts& facts) {
    // The length check comes first because a view of one character or none has no path[1] to read.
    // Upper-casing gives c: and C: the same id, so they count as one volume. A path without a
    // drive letter gets id 0 and therefore no free space.
    facts.id = path.size() > 1 && path[1] == ':' ? static_cast<uint64_t>(std::toupper(path[0])) : 0;
    facts.space.freeBytes = facts.id * kBytesPerVolume;
    return host::Result::success();
}

// The expected text goes through the same formatSize as the installer's figures, so the tests pin
// the byte counts and the wording around them, not the rounding or units.
std::string figures(uint64_t freeBytes, uint64_t requiredBytes) {
    return std::string("Free space: ") + InstallerFileUtils::formatSize(static_cast<int64_t>(freeBytes)).text() +
           ", Required space: " + InstallerFileUtils::formatSize(static_cast<int64_t>(requiredBytes)).text();
}

// Each test calls open() to build the wizard page and feed the evaluator, changes variables
// through move(), then has the field laid out or refreshed and inspects its rows. The members'
// order matters: wizard_ is declared last, so even without TearDown it would be destroyed before
// the volume hook and the machine root.
class DiskSpaceFieldTest : public GuiTest {
protected:
    // A page with the field (Content and attributes as given) at x 20, y 10, and the evaluator
    // tracking INSTALL_DIR (a file of 100 bytes) and DATA_DIR (20 bytes), both files selected.
    DiskSpaceField& open(const std::string& attributes, const char* content, const char* installDir,
                         const char* dataDir, const std::string& head = "", int32_t selected = 1) {
        // The drives' roots exist; the destinations are measured at the nearest existing folder.
        for (const char* drive : {"drive_c", "drive_d"}) ostra_test::writeNativeFile(root_.path() + "/" + drive + "/keep", "");
        // Assigning here destroys the wizard of an earlier open() call, so a field reference from
        // that call must not be used afterwards. Content and the attributes are pasted into
        // single-quoted markup and must not contain a single quote themselves.
        wizard_ = std::make_unique<Wizard>(ostra_test::describedPages(
            "<Page w='500' h='400'><Field Type='DiskSpace' x='20' y='10' Content='" + std::string(content) + "' " +
                attributes + "/></Page><Done Special='Finish'/>",
            head));
        DiskSpaceEvaluator& evaluator = *wizard_->engine.GetDiskSpaceEvaluator();
        evaluator.addTrackedVariable("INSTALL_DIR");
        evaluator.addTrackedVariable("DATA_DIR");
        evaluator.addFileSet(FileSetDesc());
        InstallFileDesc program;
        program.dest = "[INSTALL_DIR]\\bin";
        program.size = 100;
        program.condition = "[APP]";
        EXPECT_EQ(evaluator.addFile(program, 0), 0);
        InstallFileDesc data;
        data.dest = "[DATA_DIR]";
        data.size = 20;
        data.condition = "[APP]";
        // Both files go into the same set and both calls return 0, so the result is a status and
        // not a running index.
        EXPECT_EQ(evaluator.addFile(data, 0), 0);
        // A file counts once a change of a variable that its condition names includes it.
        wizard_->engine.answers.set("EvaluateCondition", "[APP]", Answer::of(selected));
        // The canned answer, not the value "1", decides whether the files are selected. It has to
        // be in place before this change, which makes the evaluator ask for the condition.
        move("APP", "1");
        move("INSTALL_DIR", installDir);
        move("DATA_DIR", dataDir);
        // The page opens only after the variables have their values, so the field's first results
        // already reflect them.
        EXPECT_NE(wizard_->open(), nullptr);
        // EXPECT is used here because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns a reference.
        auto* field = dynamic_cast<DiskSpaceField*>(wizard_->frame().dialogFields[0]);
        EXPECT_NE(field, nullptr);
        return *field;
    }
    // Sets the variable and passes the change to the evaluator by hand. It makes no call on the
    // field, so a test follows it with layout() or refreshDialog() before looking at rows.
    void move(const char* name, const char* value) {
        wizard_->engine.SetVariable(name, value);
        wizard_->engine.GetDiskSpaceEvaluator()->onVariableChanged(nullptr, name, value);
    }
    void TearDown() override {
        // Releases the wizard before the base class tears down; left to the destructor, it would
        // outlive that step.
        wizard_.reset();
        GuiTest::TearDown();
    }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::ScopedVolumeHook hook_{volumeOf};
    std::unique_ptr<Wizard> wizard_;
};

TEST_F(DiskSpaceFieldTest, TheColumnsAndOneRowPerResult) {
    // Two destinations on one drive give one result: the second row stays hidden.
    DiskSpaceField& field = open("w='400'", "INSTALL_DIR;;DATA_DIR", "C:\\A", "C:\\B");
    ASSERT_EQ(field.rows.size(), 2u) << "empty names dropped";
    EXPECT_EQ(field.spacing, 8);
    // Of the width 400, the spacing takes 8 and the remaining 392 is split into 156 for the label
    // and 236 for the value. The value column thus starts at 20 + 156 + 8 = 184.
    EXPECT_EQ(field.labelWidth(), 156);
    EXPECT_EQ(field.valueWidth(), 236);
    const DiskSpaceField::DriveRow& first = field.rows[0];
    const DiskSpaceField::DriveRow& second = field.rows[1];
    EXPECT_EQ(first.labelText->GetPosition(), wxPoint(20, 10));
    EXPECT_EQ(first.valueText->GetPosition(), wxPoint(20 + 164, 10));
    EXPECT_EQ(first.labelText->GetSize().GetWidth(), 156);
    EXPECT_EQ(first.valueText->GetSize().GetWidth(), 236);
    EXPECT_EQ(first.labelText->GetName(), "staticText");
    // With two destinations merged into one result the label is just the drive, and the required
    // space is the sum 100 + 20 = 120.
    EXPECT_EQ(first.labelText->GetLabel().ToStdString(), "C:");
    EXPECT_EQ(first.valueText->GetLabel().ToStdString(), figures('C' * kBytesPerVolume, 120));
    EXPECT_TRUE(first.labelText->IsShown());
    EXPECT_FALSE(second.labelText->IsShown());
    EXPECT_FALSE(second.valueText->IsShown());
    EXPECT_EQ(field.height, 8 + first.labelText->GetSize().GetHeight());
    EXPECT_TRUE(field.validate());

    // layout() takes y by reference, places the rows from there and advances it past the visible
    // ones only.
    int32_t y = 50;
    field.layout(y);
    EXPECT_EQ(y, 50 + field.height) << "one row's room";
    EXPECT_EQ(first.labelText->GetPosition().y, 50);
    EXPECT_FALSE(second.labelText->IsShown());
}

TEST_F(DiskSpaceFieldTest, AMovedDestinationTakesItsFiguresToTheNewDrivesRow) {
    DiskSpaceField& field = open("w='400'", "INSTALL_DIR;DATA_DIR", "C:\\A", "C:\\B");
    move("DATA_DIR", "D:\\B");
    wizard_->ui.refreshDialog(0, -1, kUpdateFields, false);
    ASSERT_EQ(field.results.count(), 2);
    for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(field.rows[static_cast<size_t>(i)].labelText->IsShown()) << i;
    // Now that each drive holds a single destination, the labels are the full folders instead of
    // the bare drive, and the 120 bytes split into 100 and 20.
    EXPECT_EQ(field.rows[0].labelText->GetLabel().ToStdString(), "C:\\A");
    EXPECT_EQ(field.rows[0].valueText->GetLabel().ToStdString(), figures('C' * kBytesPerVolume, 100));
    EXPECT_EQ(field.rows[1].labelText->GetLabel().ToStdString(), "D:\\B");
    EXPECT_EQ(field.rows[1].valueText->GetLabel().ToStdString(), figures('D' * kBytesPerVolume, 20));
    // The distance between rows equals field.height, so height is the room of one row even while
    // two are shown.
    EXPECT_EQ(field.rows[1].labelText->GetPosition().y - field.rows[0].labelText->GetPosition().y, field.height);
}

TEST_F(DiskSpaceFieldTest, RowsThatOnlyALaterLayoutShowsTakeTheirRoom) {
    // Nothing selected at first: no row, no room.
    int32_t y = 10;
    DiskSpaceField& field = open("w='400'", "INSTALL_DIR;DATA_DIR", "C:\\A", "D:\\B", "", 0);
    EXPECT_EQ(field.results.count(), 0);
    // The answer changes first, then APP gets a new value so that the evaluator asks again and
    // includes both files.
    wizard_->engine.answers.set("EvaluateCondition", "[APP]", Answer::of(1));
    move("APP", "yes");
    field.layout(y);
    ASSERT_EQ(field.results.count(), 2);
    const int32_t pitch = 8 + field.rows[0].labelText->GetSize().GetHeight();
    // y must advance by both rows, though neither was visible when the page opened.
    EXPECT_EQ(y, 10 + 2 * pitch);
    EXPECT_EQ(field.rows[1].labelText->GetPosition().y, 10 + pitch) << "the rows do not overlap";
}

TEST_F(DiskSpaceFieldTest, ALongVolumePathKeepsItsEndsAndTheWholeAsTooltip) {
    const char* path = "C:\\Program Files\\A Rather Long Vendor Name\\Its Product\\Version Two\\bin";
    DiskSpaceField& field = open("w='200'", "INSTALL_DIR", path, "C:\\B");
    const DiskSpaceField::DriveRow& row = field.rows[0];
    // Width 200 leaves too little room for this path in the label column. The checks below want
    // the drive and the last folder kept, with an ellipsis between them.
    ASSERT_TRUE(row.shortened);
    const std::string shown = row.labelText->GetLabel().ToStdString();
    EXPECT_EQ(shown.rfind("C:\\", 0), 0u) << shown;
    EXPECT_NE(shown.find("\\...\\"), std::string::npos) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), "\\bin") << shown;
    EXPECT_EQ(row.labelText->GetToolTipText().ToStdString(), path);
}

TEST_F(DiskSpaceFieldTest, AFalseConditionHidesEveryRowAndTakesNoRoom) {
    DiskSpaceField& field = open("w='400' Condition='SHOWN'", "INSTALL_DIR;DATA_DIR", "C:\\A", "D:\\B");
    // The answer turns false after the page has opened, so layout() has to evaluate the condition
    // again. Two drives would otherwise give two visible rows.
    wizard_->engine.answers.set("EvaluateCondition", "SHOWN", Answer::of(0));
    int32_t y = 50;
    field.layout(y);
    EXPECT_EQ(y, 50);
    for (const DiskSpaceField::DriveRow& row : field.rows) {
        EXPECT_FALSE(row.labelText->IsShown());
        EXPECT_FALSE(row.valueText->IsShown());
    }
    EXPECT_TRUE(field.validate());
}

TEST_F(DiskSpaceFieldTest, AnEvaluatorErrorLeavesNoRowAndNoMessage) {
    DiskSpaceField& field = open("w='400'", "NOT_TRACKED", "C:\\A", "C:\\B");
    EXPECT_EQ(field.results.count(), 0);
    // Rows are created per name in Content, not per result, so the one name still has its row,
    // which stays hidden.
    ASSERT_EQ(field.rows.size(), 1u);
    EXPECT_FALSE(field.rows[0].labelText->IsShown());
    int32_t y = 50;
    field.layout(y);
    EXPECT_EQ(y, 50) << "no room";
    EXPECT_TRUE(field.validate());
    EXPECT_TRUE(wizard_->engine.calls.of("showMessage").empty());
}

// The invalid text colour acts only as a switch here: when it is set, the newly shown row gets the
// label colour, not the invalid colour itself.
TEST_F(DiskSpaceFieldTest, ARowShownOnlyByALaterLayoutTakesTheLabelColourOnlyWithTheInvalidTextColour) {
    constexpr uint32_t kLabel = 0x123456;
    const struct {
        uint32_t invalidText;
        bool labelColoured;
    } cases[] = {{kUnsetColour, false}, {0x00ff00, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.invalidText);
        DiskSpaceField& field = open("w='400'", "INSTALL_DIR;DATA_DIR", "C:\\A", "C:\\B", kTheme);
        ASSERT_FALSE(field.rows[1].labelText->IsShown());
        const wxColour before = field.rows[1].labelText->GetForegroundColour();
        // If the row already had the label colour, the comparisons below would prove nothing.
        ASSERT_NE(before, opaqueColour(kLabel));
        field.desc.style.colours[DialogFieldDesc::kLabelColour] = kLabel;
        field.desc.style.colours[DialogFieldDesc::kInvalidForegroundColour] = c.invalidText;
        // Moving DATA_DIR to another drive splits the single result into two, which is what makes
        // the hidden second row appear in the layout below.
        move("DATA_DIR", "D:\\B");
        int32_t y = 10;
        field.layout(y);
        ASSERT_TRUE(field.rows[1].labelText->IsShown());
        EXPECT_EQ(field.rows[1].labelText->GetForegroundColour() == opaqueColour(kLabel), c.labelColoured);
        EXPECT_EQ(field.rows[1].valueText->GetForegroundColour() == opaqueColour(kLabel), c.labelColoured);
    }
}

}  // namespace

// The names of the control variables as the engine reads them from the description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_common/DescribedBackEnd.h"

namespace {

using ostra_test::DescribedBackEnd;
using Lines = std::vector<std::string>;

// Builds the warning for a tag that is absent. A tag that is present without text gives another
// message, "Missing tag data for variable specifier", which the expectations spell out in full, so
// the two cases can't be mistaken for each other.
std::string missing(const char* tag) {
    return std::string("WARNING: Missing control variable specifier in the installation template. (tag ") + tag + ")";
}

TEST(ControlVariableReading, EveryTagNamesItsVariable) {
    DescribedBackEnd engine;
    // CleanupLogFile appears twice, first with 250 characters and then as SECOND. The expectation
    // holds the first value, so a later duplicate does not replace the one already read.
    ASSERT_TRUE(engine.describe(R"(<OstraGroupInstallation><InstallerControlVariables>
  <PreviousInstallation>PREV</PreviousInstallation><LegacyInstallation>LEGACY</LegacyInstallation>
  <ShouldUninstall>SHOULD</ShouldUninstall><CustomizeSettings>CUSTOM</CustomizeSettings>
  <ProgressDetails>DETAILS</ProgressDetails><InstallError>IERR</InstallError><UninstallError>UERR</UninstallError>
  <DlgCondition>DLG</DlgCondition><ExternalLegacyInstallation>EXT</ExternalLegacyInstallation>
  <InstallationsCount>COUNT</InstallationsCount><CleanupLogFile>)" +
                                std::string(250, 'L') + R"(</CleanupLogFile><CleanupLogFile>SECOND</CleanupLogFile>
</InstallerControlVariables></OstraGroupInstallation>)"));
    EXPECT_EQ(engine.readControlVariables(), 0);
    Lines names;
    for (int32_t i = 0; i < kControlVariableCount; ++i)
        names.push_back(engine.controlVariableName(static_cast<ControlVariable>(i)));
    // The names are read by index, so this list must follow the order of the ControlVariable
    // values. It also fixes their number at eleven. The last name is cut from 250 to 199
    // characters.
    EXPECT_EQ(names, Lines({"PREV", "LEGACY", "SHOULD", "CUSTOM", "DETAILS", "IERR", "UERR", "DLG", "EXT", "COUNT",
                            std::string(199, 'L')}));
    // Neither the shortened name nor the repeated tag gives a warning.
    EXPECT_TRUE(engine.log.lines().empty());
}

TEST(ControlVariableReading, MissingAndEmptyTagsAreReportedAsTheirRowSays) {
    // Leaves out LegacyInstallation, ExternalLegacyInstallation, InstallationsCount and
    // CleanupLogFile, and has ProgressDetails without text. The four absent tags are reported only
    // when the rest of the description needs them; the empty one is reported in each case below.
    const std::string allButTwo = R"(<InstallerControlVariables>
  <PreviousInstallation>PREV</PreviousInstallation><ShouldUninstall>SHOULD</ShouldUninstall>
  <CustomizeSettings>CUSTOM</CustomizeSettings><ProgressDetails></ProgressDetails><InstallError>IERR</InstallError>
  <UninstallError>UERR</UninstallError><DlgCondition>DLG</DlgCondition>
</InstallerControlVariables>)";
    struct Case {
        const char* name;
        // Description text placed after the control variables. It decides which of the absent tags
        // count as missing.
        std::string rest;
        Lines log;
    } cases[] = {
        {"nothing the optional rows need", "",
         {"WARNING: Missing tag data for variable specifier in the installation template. (tag ProgressDetails)"}},
        {"the legacy paths and a cleanup dialog",
         "<ProductDesc><LegacyApplication>Old</LegacyApplication>"
         "<ExternalLegacyApplication>Ext</ExternalLegacyApplication></ProductDesc>"
         "<Dialogs><InstallationCleanup/></Dialogs>",
         {missing("LegacyInstallation"),
          "WARNING: Missing tag data for variable specifier in the installation template. (tag ProgressDetails)",
          missing("ExternalLegacyInstallation"), missing("InstallationsCount"), missing("CleanupLogFile")}},
        {"only the external legacy path", "<ProductDesc><ExternalLegacyApplication/></ProductDesc>",
         {"WARNING: Missing tag data for variable specifier in the installation template. (tag ProgressDetails)",
          missing("ExternalLegacyInstallation")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DescribedBackEnd engine;
        ASSERT_TRUE(engine.describe("<OstraGroupInstallation>" + allButTwo + c.rest + "</OstraGroupInstallation>"));
        EXPECT_EQ(engine.readControlVariables(), 0);
        // The order matters here: warnings come in row order, so LegacyInstallation is reported
        // before ProgressDetails and ExternalLegacyInstallation after it. In the third case an
        // ExternalLegacyApplication element without text is enough to ask for its variable, while
        // the LegacyInstallation row stays silent.
        EXPECT_EQ(engine.log.lines(), c.log);
        EXPECT_STREQ(engine.controlVariableName(kControlProgressDetails), "") << "an empty tag clears the name";
        EXPECT_STREQ(engine.controlVariableName(kControlLegacyInstallation), "");
        EXPECT_STREQ(engine.controlVariableName(kControlDlgCondition), "DLG");
    }

    {
        // With the element present but empty, the seven required rows are reported and the four
        // optional ones are not. The result is still 0, because the element itself was found.
        SCOPED_TRACE("a missing row always reported");
        DescribedBackEnd engine;
        ASSERT_TRUE(engine.describe("<OstraGroupInstallation><InstallerControlVariables/></OstraGroupInstallation>"));
        EXPECT_EQ(engine.readControlVariables(), 0);
        EXPECT_EQ(engine.log.lines(),
                  Lines({missing("PreviousInstallation"), missing("ShouldUninstall"), missing("CustomizeSettings"),
                         missing("ProgressDetails"), missing("InstallError"), missing("UninstallError"),
                         missing("DlgCondition")}));
    }
}

TEST(ControlVariableReading, WithoutTheElementEveryNameIsEmpty) {
    DescribedBackEnd bare;
    ASSERT_TRUE(bare.describe("<OstraGroupInstallation><ProductDesc/></OstraGroupInstallation>"));
    // A result of 1 tells the caller that the whole element is absent. That case is told by the
    // result alone: no row is reported, unlike with an empty element.
    EXPECT_EQ(bare.readControlVariables(), 1);
    for (int32_t i = 0; i < kControlVariableCount; ++i)
        EXPECT_STREQ(bare.controlVariableName(static_cast<ControlVariable>(i)), "");
    EXPECT_TRUE(bare.log.lines().empty());
}

}  // namespace

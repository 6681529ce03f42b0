// An engine initialised from a packed payload, as the launcher initialises it, with its debug log
// in memory and the recording front end: for the tests of the start-up and what follows it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "model/Installer.h"
#include "support/errors/ErrorChain.h"

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "model_common/DescribedBackEnd.h"
#include "model_common/RecordingUI.h"

namespace startup_test {

class StartupBackEnd : public ostra_test::DescribedBackEnd {
public:
    StartupBackEnd() { answers.set("readFileSets", ostra_test::Answer::of(0)); }

    // An open action log makes the run an uninstallation; the test closes it.
    void openActionLog(FILE* file) { openActionLog_ = file; }
    FILE* actionLog() const { return openActionLog_; }
    int32_t variableCount() const { return variables_.count(); }
    std::string variable(const char* name) {
        char value[Installer::kPathSize] = {};
        return GetVariable(name, value, sizeof value) >= 0 ? value : "(unknown)";
    }
    using Installer::skin_;
};

// The control variables that every description of these tests names.
inline std::string controlVariables() {
    return "<InstallerControlVariables><PreviousInstallation>PREV</PreviousInstallation>"
           "<LegacyInstallation>LEGACY</LegacyInstallation><ShouldUninstall>SHOULD</ShouldUninstall>"
           "<CustomizeSettings>CUSTOM</CustomizeSettings><ProgressDetails>DETAILS</ProgressDetails>"
           "<InstallError>IERR</InstallError><UninstallError>UERR</UninstallError>"
           "<DlgCondition>DLG</DlgCondition><InstallationsCount>COUNT</InstallationsCount>"
           "<CleanupLogFile>CLEANUP</CleanupLogFile></InstallerControlVariables>";
}

inline std::string description(const std::string& inside) {
    return "<OstraGroupInstallation><ProductDesc><Fullname>Product</Fullname></ProductDesc>" + inside +
           "</OstraGroupInstallation>";
}

class StartupTest : public ::testing::Test {
protected:
    // Packs the description as the payload's install.xml and initialises the engine from it;
    // the loading's own lines are cleared from the log.
    void load(StartupBackEnd& engine, const std::string& xml) {
        workspace_.writeFile("install.xml", xml);
        const std::string json =
            "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}], \"product_files\": []}";
        std::string bytes, layout, message;
        ASSERT_TRUE(workspace_.pack(json, bytes, layout, message)) << message;
        workspace_.writeFile("setup.bin", bytes);
        ScopedErrorChain error;
        engine.init(error.out(), (workspace_.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
        ASSERT_FALSE(error) << ostra_test::shownChain(error.get());
        engine.log.clear();
    }

    ostra_test::PackerWorkspace workspace_;
    ostra_test::RecordingUI ui_;
};

}  // namespace startup_test

// The embedded installers of a real back end: each a back end of its own with the parent's
// settings, initialised from its overlay inside the parent's payload.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::shownChain;

// Derives from Wini to reach embeddedInstallers_, and inherits its constructors, so the tests
// drive a real back end and change nothing in it.
class Parent : public Wini {
public:
    using Wini::Wini;
    // Gives null both for an index past the end and for an entry that is not a Wini, so a null
    // check on the result also proves the type of the embedded back end.
    const Wini* embedded(int32_t index) const {
        return index < embeddedInstallers_.count() ? dynamic_cast<const Wini*>(embeddedInstallers_[index]) : nullptr;
    }
    int32_t embeddedCount() const { return embeddedInstallers_.count(); }
};

TEST(WiniEmbedded, AnEmbeddedInstallerIsABackEndWithTheParentsSettings) {
    ostra_test::PackerWorkspace workspace;
    workspace.writeFile("install.xml",
                        "<OstraGroupInstallation><ProductDesc><Fullname>Parent</Fullname></ProductDesc>"
                        "<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary></OstraGroupInstallation>");
    // The inner payload carries its own install.xml as inline text, under the same alias as the
    // parent's. The alias "sub" must match the Alias of the InstallationBinary element above,
    // which ties the description to the packed installation.
    const std::string json =
        "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}], \"product_files\": [], "
        "\"installations\": [{\"alias\": \"sub\", \"name\": \"sub.exe\", \"payload\": {\"installer_files\": "
        "[{\"alias\": \"install.xml\", \"text\": \"<OstraGroupInstallation><ProductDesc><Fullname>Sub</Fullname>"
        "</ProductDesc><DefValues><Value Name='SUBDIR' DataType='value'>sub</Value></DefValues>"
        "</OstraGroupInstallation>\"}], \"product_files\": []}}]}";
    std::string bytes, layout, message;
    ASSERT_TRUE(workspace.pack(json, bytes, layout, message)) << message;
    workspace.writeFile("setup.bin", bytes);

    struct Settings {
        int32_t debugLevel, gui, ignoreErrors;
    };
    // The two rows differ in all three settings, so a value that was fixed or left at a default
    // would fail in one of them. In the first row 2, 0 and 1 also differ from one another, which
    // would show two settings passed in the wrong order.
    for (const Settings& s : {Settings{2, 0, 1}, Settings{0, 1, 0}}) {
        SCOPED_TRACE(std::to_string(s.debugLevel) + " " + std::to_string(s.gui) + " " + std::to_string(s.ignoreErrors));
        ostra_test::CapturedLog log;
        // Declared after the log, so it is destroyed first and the log outlives the back end that
        // was given its address.
        Parent parent(s.debugLevel, s.gui, s.ignoreErrors);
        parent.setDebugLog(&log, 0);
        ScopedErrorChain error;
        parent.init(error.out(), (workspace.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
        ASSERT_FALSE(error) << shownChain(error.get());
        // The embedded back ends come from the loaded payload, so the order is init, loadPayload,
        // initEmbeddedInstallations. The error is checked after each step, because a later one has
        // nothing to work on if an earlier one failed.
        parent.loadPayload(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
        parent.initEmbeddedInstallations(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
        ASSERT_EQ(parent.embeddedCount(), 1);
        const Wini* sub = parent.embedded(0);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->debugLevelSetting(), s.debugLevel);
        EXPECT_EQ(sub->guiSetting(), s.gui);
        EXPECT_EQ(sub->ignoreErrorsSetting(), s.ignoreErrors);
    }
}

// An embedded installation is installed by its own back end: its files, its own action log.
TEST(WiniEmbedded, AnEmbeddedInstallationInstallsItsFilesThroughItsOwnBackEnd) {
    ostra_test::ScopedMachineRoot machine;
    std::filesystem::create_directories(machine.path() + "/drive_c");
    ostra_test::PackerWorkspace workspace;
    workspace.writeFile("install.xml",
                        "<OstraGroupInstallation><ProductDesc><Fullname>Parent</Fullname></ProductDesc>"
                        "<InstallationBinary Alias=\"sub\">sub.exe</InstallationBinary></OstraGroupInstallation>");
    // Backslashes are escaped twice, once for C++ and once for JSON: four in this source are two
    // in the JSON and one in the XML, giving C:\Sub. The file set's [SUBDIR] takes that value, and
    // its Alias 'tool' picks the product file of the inner payload, whose text is checked at the
    // end.
    const std::string json =
        "{\"installer_files\": [{\"alias\": \"install.xml\", \"file\": \"install.xml\"}], \"product_files\": [], "
        "\"installations\": [{\"alias\": \"sub\", \"name\": \"sub.exe\", \"payload\": {\"installer_files\": "
        "[{\"alias\": \"install.xml\", \"text\": \"<OstraGroupInstallation><ProductDesc><Fullname>Sub</Fullname>"
        "</ProductDesc><Installation><Uninstall><InstallLogFile>C:\\\\Sub\\\\install.log</InstallLogFile>"
        "</Uninstall></Installation><DefValues><Value Name='SUBDIR' DataType='value'>C:\\\\Sub</Value></DefValues>"
        "<FileSets><FileSet Name='sub'><FN Dest='[SUBDIR]' Alias='tool'>tool.txt</FN></FileSet></FileSets>"
        "</OstraGroupInstallation>\"}], \"product_files\": [{\"alias\": \"tool\", \"text\": \"the sub's tool\"}]}}]}";
    std::string bytes, layout, message;
    ASSERT_TRUE(workspace.pack(json, bytes, layout, message)) << message;
    workspace.writeFile("setup.bin", bytes);

    ostra_test::CapturedLog log;
    Parent parent(0, 0, 0);
    parent.setDebugLog(&log, 0);
    ScopedErrorChain error;
    parent.init(error.out(), (workspace.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
    // A step is skipped once an earlier one has failed, so the single assertion after them shows
    // the first error.
    if (!error) parent.loadPayload(error.out());
    if (!error) parent.initEmbeddedInstallations(error.out());
    ASSERT_FALSE(error) << shownChain(error.get());
    ostra_test::RecordingUI ui;
    parent.installEmbedded(error.out(), "sub", &ui);
    // The registration of the product is not in this build; the installation before it was made.
    ASSERT_TRUE(error);
    // The message names the installation by its alias, "sub", and not by the file name sub.exe or
    // the product name Sub.
    EXPECT_EQ(std::string(error.get()->message), "Could not register application \"sub\"");
    // The error does not take back what was installed before it: both the file and the action log
    // are still there.
    EXPECT_EQ(ostra_test::readNativeFile(machine.path() + "/drive_c/Sub/tool.txt"),
              std::optional<std::string>("the sub's tool"));
    // A missing log becomes an empty text, so the search below fails with a plain message where
    // reading the empty optional would throw.
    const std::string actionLog =
        ostra_test::readNativeFile(machine.path() + "/drive_c/Sub/install.log").value_or("");
    // Searched for anywhere in the log, since other records may stand around it. The path is the
    // Windows one from the description, not the native path under drive_c.
    EXPECT_NE(actionLog.find("FILE\tCREATE\tC:\\Sub\\tool.txt\r\n"), std::string::npos) << actionLog;
}

}  // namespace

// The embedded installers of a real back end: each a back end of its own with the parent's
// settings, initialised from its overlay inside the parent's payload.
#include <gtest/gtest.h>

#include <string>

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"

#include "model_common/CapturedLog.h"

namespace {

using ostra_test::shownChain;

class Parent : public Wini {
public:
    using Wini::Wini;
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
    for (const Settings& s : {Settings{2, 0, 1}, Settings{0, 1, 0}}) {
        SCOPED_TRACE(std::to_string(s.debugLevel) + " " + std::to_string(s.gui) + " " + std::to_string(s.ignoreErrors));
        ostra_test::CapturedLog log;
        Parent parent(s.debugLevel, s.gui, s.ignoreErrors);
        parent.setDebugLog(&log, 0);
        ScopedErrorChain error;
        parent.init(error.out(), (workspace.path() + "/setup.bin").c_str(), 0, Installer::kInitBackup);
        ASSERT_FALSE(error) << shownChain(error.get());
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

}  // namespace

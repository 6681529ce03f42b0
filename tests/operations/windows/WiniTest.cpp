#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "launcher/payload/OverlayFormat.h"
#include "model/ControlVariable.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/StringBuilder.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::shownChain;

class Inspected : public Wini {
public:
    using Wini::Wini;
    using Installer::description_;
    using Installer::controlVariableNames_;
    using Installer::embeddedInstallers_;
};

class WiniBackEnd : public ::testing::Test {
protected:
    void SetUp() override { wini_.setDebugLog(&log_, 1); }

    // Gives the back end the description, as an uninstallation reads it.
    void describe(const std::string& xml) {
        workspace_.writeFile("install.xml", xml);
        workspace_.writeFile("install.log", workspace_.path() + "/install.xml\r\n");
        ScopedErrorChain error;
        wini_.init(error.out(), (workspace_.path() + "/install.log").c_str(), 0, Installer::kInitUninstallation);
        ASSERT_FALSE(error) << shownChain(error.get());
        wini_.unpackAndParseXML(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
    }

    // The last entry of the message list.
    std::string lastMessage() const {
        const MessageList* list = wini_.messageList();
        return list->count() > 0 ? list->text(list->count() - 1) : "(no message)";
    }

    ostra_test::PackerWorkspace workspace_;
    ostra_test::CapturedLog log_;
    Inspected wini_{2, 1, 1};
    ostra_test::RecordingUI ui_;
};

std::string unavailable(const std::string& operation) {
    return "ERROR: " + operation + " is not available in this build";
}

// An error chain as the table shows it: its location, then the chain.
std::string shownReport(const ErrorChain* error) {
    if (error == nullptr) return "no error";
    return std::string(error->location != nullptr ? error->location : "(no location)") + ": " + shownChain(error);
}

TEST_F(WiniBackEnd, EveryOperationThisBuildLacksSaysSoAndFails) {
    struct Row {
        const char* operation;
        std::function<std::string(Wini&, InstallerUI&)> call;
        std::string expected;
    };
    char entry[64];
    const Row rows[] = {
        {"Wini::GetTempFileName", [&](Wini& w, InstallerUI&) { return std::to_string(w.GetTempFileName(entry, 64)); },
         "-1"},
        {"Wini::uninstallOtherApplication",
         [](Wini& w, InstallerUI& ui) {
             return std::to_string(w.uninstallOtherApplication(&ui, "Other", "C:\\other.log", false));
         },
         "-1"},
        {"Wini::runExternalUninstaller",
         [](Wini& w, InstallerUI& ui) { return std::to_string(w.runExternalUninstaller("Other", 2, &ui, "-q")); }, "0"},
        {"Wini::registerApplication",
         [](Wini& w, InstallerUI&) {
             ScopedErrorChain error;
             w.registerApplication(error.out());
             return shownReport(error.get());
         },
         "Wini::registerApplication: -1 " + unavailable("Wini::registerApplication")},
        {"Wini::unregisterApplication",
         [](Wini& w, InstallerUI&) { return std::to_string(w.unregisterApplication("Other")); }, "0"},
        {"Wini::stopApp", [](Wini& w, InstallerUI&) { return std::to_string(w.stopApp("app.exe", 1, nullptr)); }, "0"},
        {"Wini::setEnvironmentVariable",
         [](Wini& w, InstallerUI& ui) {
             StringBuilder logged(64, 0.0f);
             return std::to_string(w.setEnvironmentVariable("PATH", "C:\\P", 2, &logged, &ui, 0)) + " '" +
                    (logged.c_str() != nullptr ? logged.c_str() : "") + "'";
         },
         "0 ''"},
        {"Wini::undoEnvironmentVariable",
         [](Wini& w, InstallerUI& ui) { return std::to_string(w.undoEnvironmentVariable("ENV\tCREATE\tX", &ui)); },
         "0"},
        {"Wini::broadcastEnvironmentChange",
         [](Wini& w, InstallerUI&) { return std::to_string(w.broadcastEnvironmentChange()); }, "0"},
        {"Wini::writeIniFile",
         [](Wini& w, InstallerUI&) { return std::to_string(w.writeIniFile("C:\\a.ini", "S", "K", "V", 1, nullptr)); },
         "0"},
        {"Wini::setIniValue",
         [&](Wini& w, InstallerUI& ui) {
             entry[0] = '\0';
             return std::to_string(w.setIniValue("C:\\a.ini", "S", "K", "V", 1, entry, 64, &ui, false, nullptr)) +
                    " '" + entry + "'";
         },
         "0 ''"},
        {"Wini::undoIniValue",
         [](Wini& w, InstallerUI& ui) { return std::to_string(w.undoIniValue("INI\tNONE", &ui)); }, "0"},
        {"Installer::modifyFile",
         [&](Wini& w, InstallerUI& ui) {
             return std::to_string(w.modifyFile("C:\\t.txt", "C:\\s.txt", 1, entry, 64, &ui));
         },
         "0"},
        {"Installer::undoFileModification",
         [](Wini& w, InstallerUI& ui) {
             return std::to_string(w.undoFileModification("MODIFYFILE\tADDAFTER\tC:\\t\tC:\\s", &ui));
         },
         "0"},
        {"Wini::createShortcut",
         [&](Wini& w, InstallerUI& ui) {
             return std::to_string(w.createShortcut(2, "C:\\l.lnk", "C:\\t.exe", "", "", "", "", entry, 64, 0, &ui));
         },
         "0"},
        {"Wini::removeShortcut",
         [](Wini& w, InstallerUI& ui) { return std::to_string(w.removeShortcut("SHORTCUT\tCREATE\tC:\\l.lnk", &ui)); },
         "0"},
        {"Wini::runProgram",
         [](Wini& w, InstallerUI& ui) {
             ScopedErrorChain error;
             String output("kept");
             w.runProgram(error.out(), "C:\\p.exe", "-x", 1, nullptr, &ui, 100, &output, nullptr);
             return shownReport(error.get()) + " '" + output.c_str() + "'";
         },
         "Wini::runProgram: -1 " + unavailable("Wini::runProgram") + " 'kept'"},
        {"Wini::addFirewallApplication",
         [](Wini& w, InstallerUI&) { return std::to_string(w.addFirewallApplication("C:\\p.exe", "P")); }, "2"},
        {"Wini::removeFirewallApplication",
         [](Wini& w, InstallerUI&) { return std::to_string(w.removeFirewallApplication("FIREWALL\tAPP\tC:\\p.exe")); },
         "2"},
        {"Wini::addFirewallPort", [](Wini& w, InstallerUI&) { return std::to_string(w.addFirewallPort(nullptr)); },
         "2"},
        {"Wini::undoFirewallPort",
         [](Wini& w, InstallerUI&) { return std::to_string(w.undoFirewallPort("FIREWALL\tPORT\t80\tTCP\tWeb")); }, "2"},
        {"Wini::install", [](Wini& w, InstallerUI& ui) { return std::to_string(w.install(&ui)); }, "-1"},
    };
    int32_t messages = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        EXPECT_EQ(row.call(wini_, ui_), row.expected);
        EXPECT_EQ(log_.lastLine(), unavailable(row.operation));
        EXPECT_EQ(lastMessage(), unavailable(row.operation));
        EXPECT_EQ(wini_.messageList()->count(), ++messages);
    }
    // Nothing was shown: the front end hears of it through the message list.
    EXPECT_TRUE(ui_.calls.lines().empty());
}

TEST_F(WiniBackEnd, FileSetsAndActionListsFailOnlyWhenTheDescriptionHasThem) {
    struct Case {
        const char* description;
        int32_t fileSets;
        int32_t postInstall;
    } cases[] = {
        {"<OstraGroupInstallation><ProductDesc/></OstraGroupInstallation>", 0, 0},
        {"<OstraGroupInstallation><FileSets><FileSet Name=\"a\"/></FileSets></OstraGroupInstallation>", -1, 0},
        {"<OstraGroupInstallation><RunFiles><PostInstall><Run>x</Run></PostInstall></RunFiles>"
         "</OstraGroupInstallation>",
         0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        Inspected wini(0, 0, 0);
        ostra_test::CapturedLog log;
        wini.setDebugLog(&log, 0);
        workspace_.writeFile("case.xml", c.description);
        workspace_.writeFile("case.log", workspace_.path() + "/case.xml\r\n");
        ScopedErrorChain error;
        wini.init(error.out(), (workspace_.path() + "/case.log").c_str(), 0, Installer::kInitUninstallation);
        wini.unpackAndParseXML(error.out());
        ASSERT_FALSE(error) << shownChain(error.get());
        const size_t loadingLines = log.lines().size();

        EXPECT_EQ(wini.readFileSets(), c.fileSets);
        EXPECT_EQ(wini.RunFiles(&ui_, "PostInstall"), c.postInstall);
        EXPECT_EQ(wini.RunFiles(&ui_, "RunFiles"), c.postInstall);
        EXPECT_EQ(wini.RunFiles(&ui_, "Missing"), 0);
        EXPECT_EQ(wini.RunFiles(&ui_, nullptr), -1);
        std::vector<std::string> expected;
        if (c.fileSets != 0) expected.push_back(unavailable("Wini::readFileSets"));
        if (c.postInstall != 0) expected.insert(expected.end(), 2, unavailable("Wini::RunFiles"));
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(loadingLines), lines.end()),
                  expected);
        EXPECT_EQ(wini.messageList()->count(), static_cast<int32_t>(expected.size()));
    }
}

TEST_F(WiniBackEnd, AnInstallationThatCannotRunSetsTheInstallErrorVariable) {
    std::strcpy(wini_.controlVariableNames_[kControlInstallError], "INSTALL_FAILED");
    ASSERT_EQ(wini_.SetVariable("INSTALL_FAILED", "0"), 0);
    EXPECT_EQ(wini_.install(&ui_), -1);
    char value[16] = {};
    EXPECT_GE(wini_.GetVariable("INSTALL_FAILED", value, sizeof value), 0);
    EXPECT_STREQ(value, "1");
}

TEST_F(WiniBackEnd, AnEmbeddedInstallerThatCannotBeInitialisedIsDeletedAndItsErrorPassedOn) {
    InstallationEntry entry{};
    std::strcpy(entry.record.alias, "sub");
    ScopedErrorChain error;
    wini_.createEmbeddedInstaller(error.out(), entry);
    // This installer has no payload, so the embedded one cannot open its overlay.
    EXPECT_EQ(shownReport(error.get()).rfind("Installer::init: -1 Failed to initialize decompression.", 0), 0u)
        << shownReport(error.get());
    EXPECT_EQ(wini_.embeddedInstallers_.count(), 0);
    // The new back end did not outlive the call: a leak of it fails this test's program under
    // LeakSanitizer, which CTest runs for this test alone.
}

TEST_F(WiniBackEnd, TheAnswerFilePathIsKeptAndHandedOutBounded) {
    char buffer[2048];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(wini_.getConfigFilePath(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");

    const std::string path = "C:\\" + std::string(1997, 'c');
    wini_.setConfigFilePath(path.c_str());
    wini_.setConfigFilePath(nullptr);
    EXPECT_TRUE(wini_.getConfigFilePath(buffer, sizeof buffer));
    EXPECT_EQ(std::string(buffer), path.substr(0, 1559));
    EXPECT_TRUE(wini_.getConfigFilePath(buffer, 10));
    EXPECT_STREQ(buffer, "C:\\cccccc");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(wini_.getConfigFilePath(buffer, 0));
    EXPECT_EQ(buffer[0], '#');

    EXPECT_EQ(wini_.debugLevelSetting(), 2);
    EXPECT_EQ(wini_.guiSetting(), 1);
    EXPECT_EQ(wini_.ignoreErrorsSetting(), 1);
}

}  // namespace

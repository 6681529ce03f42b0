#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "common/ShownChain.h"
#include "host/TemporaryFiles.h"
#include "model/ControlVariable.h"
#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/MessageList.h"
#include "support/tutils/files/TempFiles.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

using ostra_test::shownChain;

class Inspected : public Wini {
public:
    using Wini::Wini;
    using Installer::backupCopies_;
    using Installer::cleanupLog_;
    using Installer::controlVariableNames_;
    using Installer::description_;
    using Installer::embeddedInstallers_;
    using Installer::legacyUninstalled_;
    using Installer::uninstallTempFiles_;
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

// An error chain as the table shows it: its location, then the chain.
std::string shownReport(const ErrorChain* error) {
    if (error == nullptr) return "no error";
    return std::string(error->location != nullptr ? error->location : "(no location)") + ": " + shownChain(error);
}

// Running files needs the tag whose list it runs.
TEST_F(WiniBackEnd, RunningFilesWithoutATagFails) {
    Inspected wini(0, 0, 0);
    EXPECT_EQ(wini.RunFiles(&ui_, nullptr), -1);
}

// The removal of earlier installations runs only when it is asked for (ShouldUninstall read as a
// number other than 0); every call sets the flag that keeps the installation run from asking
// again. Asked for, the removal needs the product's name, which this back end has not got.
TEST_F(WiniBackEnd, TheRemovalOfEarlierInstallationsRunsOnlyWhenItIsAskedFor) {
    struct Case {
        const char* name;
        const char* value;  // null: the variable is not set
        bool throws;
    } cases[] = {
        {"", "1", false},          {"SHOULD_UNINSTALL", nullptr, false}, {"SHOULD_UNINSTALL", "", false},
        {"SHOULD_UNINSTALL", "0", false}, {"SHOULD_UNINSTALL", " +0x7", false}, {"SHOULD_UNINSTALL", "1", true},
        {"SHOULD_UNINSTALL", " -2 apps", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.value != nullptr ? c.value : "(unset)"));
        Inspected wini(0, 0, 0);
        ostra_test::CapturedLog log;
        wini.setDebugLog(&log, 0);
        std::strcpy(wini.controlVariableNames_[kControlShouldUninstall], c.name);
        if (c.value != nullptr) {
            ASSERT_EQ(wini.SetVariable("SHOULD_UNINSTALL", c.value), 0);
        }
        if (c.throws) {
            try {
                (void)wini.uninstallLegacyApplications(&ui_);
                ADD_FAILURE() << "no exception";
            } catch (const InstallerError& failure) {
                EXPECT_STREQ(failure.getText(), "ERROR: Could not obtain Application name");
            }
        } else {
            EXPECT_EQ(wini.uninstallLegacyApplications(&ui_), 0);
        }
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(wini.legacyUninstalled_, 1);
    }
}

// The back end given to the replay of another application's log: a new one of its own, with
// this one's three settings and nothing else of it, gone when the call returns.
class Handing : public Wini {
public:
    using Wini::Wini;

    struct Seen {
        const Installer* uninstaller = nullptr;
        int32_t debugLevel = -1, gui = -1, ignoreErrors = -1;
        std::string configFile = "(not asked)";
        std::string name, logPath;
        bool backup = false;
        InstallerUI* ui = nullptr;
    };
    std::vector<Seen> seen;
    bool throws = false;

protected:
    int32_t uninstallApplication(Installer& uninstaller, InstallerUI* ui, const char* name, const char* logPath,
                                 bool backup) override {
        Seen s;
        s.uninstaller = &uninstaller;
        auto* back = dynamic_cast<Wini*>(&uninstaller);
        if (back != nullptr) {
            s.debugLevel = back->debugLevelSetting();
            s.gui = back->guiSetting();
            s.ignoreErrors = back->ignoreErrorsSetting();
            char path[64] = "unchanged";
            (void)back->getConfigFilePath(path, sizeof path);
            s.configFile = path;
        }
        s.name = name != nullptr ? name : "(null)";
        s.logPath = logPath != nullptr ? logPath : "(null)";
        s.backup = backup;
        s.ui = ui;
        seen.push_back(s);
        if (throws) throw InstallerError("ERROR: Obtaining actionlog filename for \"%s\"", name);
        return 5;
    }
};

TEST(WiniIntegratedUninstall, ATemporaryBackEndWithTheParentsSettingsReplaysTheLog) {
    Handing parent(3, 1, 1);
    parent.setConfigFilePath("C:\\answers.xml");
    ostra_test::RecordingUI ui;
    EXPECT_EQ(parent.uninstallOtherApplication(&ui, "Other", "C:\\other.log", true), 5);
    EXPECT_EQ(parent.uninstallOtherApplication(&ui, "Legacy", nullptr, false), 5);
    ASSERT_EQ(parent.seen.size(), 2u);
    for (const Handing::Seen& s : parent.seen) {
        EXPECT_NE(s.uninstaller, &parent);
        EXPECT_EQ(s.debugLevel, 3);
        EXPECT_EQ(s.gui, 1);
        EXPECT_EQ(s.ignoreErrors, 1);
        EXPECT_EQ(s.configFile, "") << "the answer file is this run's alone";
        EXPECT_EQ(s.ui, &ui);
    }
    EXPECT_EQ(parent.seen[0].name, "Other");
    EXPECT_EQ(parent.seen[0].logPath, "C:\\other.log");
    EXPECT_TRUE(parent.seen[0].backup);
    EXPECT_EQ(parent.seen[1].logPath, "(null)");
    EXPECT_FALSE(parent.seen[1].backup);

    // A replay that throws passes its error on; the temporary back end goes all the same (a
    // leak of it fails this test's program under LeakSanitizer, which CTest runs for this test
    // alone).
    parent.throws = true;
    EXPECT_THROW(parent.uninstallOtherApplication(&ui, "Other", nullptr, false), InstallerError);
}

// Each temporary name is a new file of its own, which nobody else may read; a name that does not
// fit the caller's buffer whole is given up with its file.
TEST_F(WiniBackEnd, TemporaryNamesAreNewPrivateFilesThatFitTheirBuffer) {
    const std::string prefix = std::string(getTempDirectory()) + "tninstall";
    char first[Installer::kPathSize] = {};
    char second[Installer::kPathSize] = {};
    ASSERT_EQ(wini_.GetTempFileName(first, sizeof first), 0);
    ASSERT_EQ(wini_.GetTempFileName(second, sizeof second), 0);
    EXPECT_STRNE(first, second);
    for (const char* name : {first, second}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(std::string(name).rfind(prefix, 0), 0u);
        EXPECT_EQ(std::strlen(name), prefix.size() + 7 + 4);
        EXPECT_TRUE(std::filesystem::is_regular_file(name));
        EXPECT_EQ(std::filesystem::file_size(name), 0u);
        EXPECT_EQ(std::filesystem::status(name).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms(0600));
    }
    // With a source of names that gives one name only, the name a refused call made is known.
    host::setTemporaryNameSource([](uint8_t* bytes, size_t count) {
        std::memset(bytes, 0x3c, count);
        return host::Result::success();
    });
    char known[Installer::kPathSize] = {};
    EXPECT_EQ(wini_.GetTempFileName(known, sizeof known), 0);
    std::filesystem::remove(known);
    char small[16] = "unchanged";
    EXPECT_EQ(wini_.GetTempFileName(small, sizeof small), -1);
    EXPECT_STREQ(small, "unchanged");
    char exact[Installer::kPathSize] = "unchanged";
    EXPECT_EQ(wini_.GetTempFileName(exact, static_cast<int32_t>(std::strlen(known))), -1) << "no room for the NUL";
    EXPECT_STREQ(exact, "unchanged");
    host::setTemporaryNameSource(nullptr);
    EXPECT_FALSE(std::filesystem::exists(known)) << "a refused name leaves no file";
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    EXPECT_TRUE(log_.lines().empty());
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

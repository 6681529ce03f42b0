#include "model/Installer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/errors/ErrorChain.h"

#include "CallLogUI.h"

namespace {

// A back end that supplies only the operations the engine has no body for, each failing.
class BareBackEnd : public Installer {
public:
    void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry&) override {
        makeError(error, "BareBackEnd", -1, "none");
    }
    int32_t countInstalledApplications() override { return -1; }
    bool isAppRunning(const char*, const char*) override { return false; }
    bool stopApp(const char*, int32_t, const char*) override { return false; }
    bool setEnvironmentVariable(const char*, const char*, int32_t, StringBuilder*, InstallerUI*, int32_t) override {
        return false;
    }
    bool undoEnvironmentVariable(const char*, InstallerUI*) override { return false; }
    bool broadcastEnvironmentChange() override { return false; }
    bool writeIniFile(const char*, const char*, const char*, const char*, int32_t, const char*) override {
        return false;
    }
    bool setIniValue(const char*, const char*, const char*, const char*, int32_t, char*, int32_t, InstallerUI*, bool,
                     const char*) override {
        return false;
    }
    bool undoIniValue(const char*, InstallerUI*) override { return false; }
    bool createShortcut(int32_t, const char*, const char*, const char*, const char*, const char*, const char*, char*,
                        int32_t, int32_t, InstallerUI*) override {
        return false;
    }
    bool removeShortcut(const char*, InstallerUI*) override { return false; }
    void runProgram(ErrorChain** error, const char*, const char*, int32_t, const char*, InstallerUI*, int32_t, String*,
                    RunProgramDesc*) override {
        makeError(error, "BareBackEnd", -1, "none");
    }
    void setConfigFilePath(const char*) override {}
    bool getConfigFilePath(char*, int32_t) override { return false; }
    int32_t addFirewallApplication(const char*, const char*) override { return 2; }
    int32_t removeFirewallApplication(const char*) override { return 2; }
    int32_t addFirewallPort(const FirewallPortDesc*) override { return 2; }
    int32_t undoFirewallPort(const char*) override { return 2; }
};

struct Row {
    const char* operation;
    std::string (*call)(Installer& engine, InstallerUI& ui, char* buffer);
    const char* expected;
};

std::string shown(bool value) { return value ? "true" : "false"; }

// The engine's own answers for the back-end operations that a back end need not supply.
TEST(Installer, BackEndOperationsWithAnEngineBodyGiveTheEnginesAnswer) {
    constexpr int32_t kSize = 16;
    const Row rows[] = {
        {"uninstallOtherApplication",
         [](Installer& e, InstallerUI& ui, char*) {
             return std::to_string(e.uninstallOtherApplication(&ui, "Other", "C:\\other.log", true));
         },
         "-1"},
        {"hasUninstallEntry", [](Installer& e, InstallerUI&, char*) { return shown(e.hasUninstallEntry("Other", 1)); },
         "false"},
        {"findApplicationsByPublisher",
         [](Installer& e, InstallerUI&, char*) {
             GrowableArray<String> found;
             int32_t count = e.findApplicationsByPublisher(&found, nullptr, "Ostra Software Ltd", 0);
             return std::to_string(count) + " in a list of " + std::to_string(found.count());
         },
         "0 in a list of 0"},
        {"runExternalUninstaller",
         [](Installer& e, InstallerUI& ui, char*) { return shown(e.runExternalUninstaller("Other", 0, &ui, "-q")); },
         "true"},
        {"registerApplication",
         [](Installer& e, InstallerUI&, char*) {
             ScopedErrorChain error;
             makeError(error.out(), "Caller", -2, "older");
             e.registerApplication(error.out());
             return std::string(error ? "an error" : "no error");
         },
         "no error"},
        {"unregisterApplication", [](Installer& e, InstallerUI&, char*) { return shown(e.unregisterApplication("X")); },
         "true"},
        {"getActionLogPath",
         [](Installer& e, InstallerUI&, char* b) { return std::to_string(e.getActionLogPath("Other", b, kSize)); },
         "0"},
        {"GetTempFileName", [](Installer& e, InstallerUI&, char* b) { return std::to_string(e.GetTempFileName(b, kSize)); },
         "-1"},
        {"OpenHelpURL", [](Installer& e, InstallerUI& ui, char*) { return std::to_string(e.OpenHelpURL(&ui)); }, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        BareBackEnd engine;
        CallLogUI ui;
        char buffer[kSize];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(row.call(engine, ui, buffer), row.expected);
        for (char c : buffer) ASSERT_EQ(c, '#');
        EXPECT_TRUE(ui.calls.empty());
    }
}

}  // namespace

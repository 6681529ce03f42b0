#include "model/Installer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/errors/ErrorChain.h"

#include "model_common/RecordingBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

struct Row {
    const char* operation;
    std::string (*call)(Installer& engine, InstallerUI& ui, char* buffer);
    const char* expected;
};

std::string shown(bool value) { return value ? "true" : "false"; }

// The engine's own answers for the back-end operations that a back end need not supply, called
// past the recording back end's overrides.
TEST(Installer, BackEndOperationsWithAnEngineBodyGiveTheEnginesAnswer) {
    constexpr int32_t kSize = 16;
    const Row rows[] = {
        {"uninstallOtherApplication",
         [](Installer& e, InstallerUI& ui, char*) {
             return std::to_string(e.Installer::uninstallOtherApplication(&ui, "Other", "C:\\other.log", true));
         },
         "-1"},
        {"hasUninstallEntry",
         [](Installer& e, InstallerUI&, char*) { return shown(e.Installer::hasUninstallEntry("Other", 1)); }, "false"},
        {"findApplicationsByPublisher",
         [](Installer& e, InstallerUI&, char*) {
             GrowableArray<String> found;
             int32_t count = e.Installer::findApplicationsByPublisher(&found, nullptr, "Ostra Software Ltd", 0);
             return std::to_string(count) + " in a list of " + std::to_string(found.count());
         },
         "0 in a list of 0"},
        {"runExternalUninstaller",
         [](Installer& e, InstallerUI& ui, char*) {
             return shown(e.Installer::runExternalUninstaller("Other", 0, &ui, "-q"));
         },
         "true"},
        {"registerApplication",
         [](Installer& e, InstallerUI&, char*) {
             ScopedErrorChain error;
             makeError(error.out(), "Caller", -2, "older");
             e.Installer::registerApplication(error.out());
             return std::string(error ? "an error" : "no error");
         },
         "no error"},
        {"unregisterApplication",
         [](Installer& e, InstallerUI&, char*) { return shown(e.Installer::unregisterApplication("X")); }, "true"},
        {"getActionLogPath",
         [](Installer& e, InstallerUI&, char* b) {
             return std::to_string(e.Installer::getActionLogPath("Other", b, kSize));
         },
         "0"},
        {"GetTempFileName",
         [](Installer& e, InstallerUI&, char* b) { return std::to_string(e.Installer::GetTempFileName(b, kSize)); },
         "-1"},
        {"OpenHelpURL",
         [](Installer& e, InstallerUI& ui, char*) { return std::to_string(e.Installer::OpenHelpURL(&ui)); }, "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        ostra_test::RecordingBackEnd engine;
        ostra_test::RecordingUI ui;
        char buffer[kSize];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(row.call(engine, ui, buffer), row.expected);
        for (char c : buffer) ASSERT_EQ(c, '#');
        EXPECT_TRUE(ui.calls.lines().empty());
        EXPECT_TRUE(engine.calls.lines().empty());
    }
}

}  // namespace

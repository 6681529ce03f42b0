#include "textui/GenericUI.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Packer.h"
#include "textui/Automated.h"
#include "textui/ConsoleUI.h"

namespace {

using ostra_test::PackerWorkspace;

constexpr const char* kInteractiveRefused =
    "The interactive console installer is not available in this build. Run with -auto or -configFile=<file>.\n";

TEST(GenericUI, SelectInputProviderByName) {
    struct Case {
        const char* name;      // a name of the workspace's files begins with "/"
        int32_t result;
        bool automated;          // an Automated provider is held afterwards
        bool uninstallMode;
        const char* answerFile;  // the provider's path, "/" names the workspace file
        const char* printed;     // the start of what is printed; "/" stands for the path
    } cases[] = {
        {"autoInstall", 0, true, false, "", ""},
        {"autoUninstall", 0, true, true, "", ""},
        {"AutoInstall", -1, false, false, nullptr, "The file \"AutoInstall\" does not exist!"},
        {"", -1, false, false, nullptr, kInteractiveRefused},
        {"uninstall", -1, false, false, nullptr, kInteractiveRefused},
        {"/missing.xml", -1, false, false, nullptr, "The file \"/\" does not exist!"},
        {"/broken.xml", -1, false, false, nullptr, "Error parsing /: "},
        {"/other.xml", -1, false, false, nullptr, "The file \"/\" is not a propper XML installation config file."},
        {"/config.xml", 0, true, false, "/", ""},
    };
    PackerWorkspace workspace;
    workspace.writeFile("broken.xml", "<DefValues>");
    workspace.writeFile("other.xml", "<Other/>");
    workspace.writeFile("config.xml", "<DefValues/>");
    // The text with each "/" standing for the path.
    auto withPath = [](const std::string& text, const std::string& path) {
        std::string result = text;
        for (size_t at = result.find('/'); at != std::string::npos; at = result.find('/', at + path.size()))
            result.replace(at, 1, path);
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name[0] == '/' ? workspace.path() + c.name : c.name;
        ConsoleUI ui(0, 0, 1);
        // The new provider replaces an earlier one, also when none is made.
        ASSERT_EQ(ui.selectInputProvider("autoInstall"), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.selectInputProvider(name.c_str()), c.result);
        std::string printed = testing::internal::GetCapturedStdout();
        const std::string expected = c.name[0] == '/' ? withPath(c.printed, name) : c.printed;
        EXPECT_EQ(printed.compare(0, expected.size(), expected), 0) << printed;
        if (expected.empty()) {
            EXPECT_EQ(printed, "");
        }
        auto* automated = dynamic_cast<Automated*>(ui.inputProvider());
        ASSERT_EQ(automated != nullptr, c.automated);
        if (automated == nullptr) continue;
        EXPECT_EQ(automated->uninstallMode(), c.uninstallMode);
        EXPECT_EQ(std::string(automated->answerFile()), c.answerFile[0] == '/' ? name : "");
    }
}

int32_t lastProcedureSeen = 0;
int32_t procedureResult = 0;

int32_t recordedProcedure(InstallerRunContext* context) {
    ++lastProcedureSeen;
    EXPECT_EQ(context, reinterpret_cast<InstallerRunContext*>(&lastProcedureSeen));
    return procedureResult;
}

TEST(GenericUI, RunGivesTheStoredExitCodeElseTheProcedureResult) {
    auto* context = reinterpret_cast<InstallerRunContext*>(&lastProcedureSeen);
    struct Case {
        int32_t result;
        bool store;
        int32_t stored;
        int32_t expected;
    } cases[] = {{0, false, 0, 0}, {-3, false, 0, -3}, {1, false, 0, 1}, {-3, true, 7, 7}, {0, true, -1, -1}};
    for (const Case& c : cases) {
        ConsoleUI ui(0, 0, 1);
        procedureResult = c.result;
        lastProcedureSeen = 0;
        if (c.store) {
            ui.setExitCode(c.stored + 100);
            ui.setExitCode(c.stored);  // the last code wins
        }
        EXPECT_EQ(ui.run(recordedProcedure, context), c.expected);
        EXPECT_EQ(lastProcedureSeen, 1) << "the procedure runs once";
        EXPECT_EQ(ui.exitCodeSet(), c.store);
    }
}

TEST(GenericUI, KeepsItsFlagsAndTheInstaller) {
    ConsoleUI ui(1, 1, 0);
    EXPECT_EQ(ui.getIgnoreErrors(), 1);
    EXPECT_TRUE(ui.uninstallMode());
    EXPECT_EQ(ui.getInstaller(), nullptr);
    EXPECT_EQ(ui.inputProvider(), nullptr);
    EXPECT_FALSE(ui.exitCodeSet());
    EXPECT_EQ(ui.exitCode(), 0);
    ui.startInitialization(nullptr, nullptr);
    EXPECT_EQ(ConsoleUI(0, 0, 0).getIgnoreErrors(), 0);
}

}  // namespace

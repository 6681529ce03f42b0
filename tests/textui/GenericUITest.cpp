/*
 * Checks how the console front end picks the provider that answers its questions, which exit code
 * a run returns, and what state a new front end starts in. The provider test walks a table of
 * names, replacing a scripted provider each time and examining the new one's type, its mode and
 * the text printed. Printed text is watched in two places, since the selection's messages go to
 * standard output while the provider's own prompts go to the fake console. The run test shares two
 * globals with its procedure and resets them for each case.
 */
#include "textui/GenericUI.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Packer.h"
#include "textui/Automated.h"
#include "textui/ConsoleUI.h"
#include "textui/User.h"

#include "textui/FakeConsole.h"
#include "textui/ScriptedProvider.h"

namespace {

using ostra_test::FakeConsole;
using ostra_test::PackerWorkspace;
using ostra_test::ScriptedConsole;

TEST(GenericUI, SelectInputProviderByName) {
    enum Provider { kAutomated, kUser };
    struct Case {
        const char* name;        // a name of the workspace's files begins with "/"
        Provider provider;
        bool uninstallMode;
        const char* answerFile;  // the Automated provider's path, "/" names the workspace file
        const char* printed;     // the start of what is printed; "/" stands for the path
    } cases[] = {
        {"autoInstall", kAutomated, false, "", ""},
        {"autoUninstall", kAutomated, true, "", ""},
        {"", kUser, false, nullptr, ""},
        {"uninstall", kUser, true, nullptr, ""},
        // Not a name with case, so the path of an answer file; the user answers instead.
        {"AutoInstall", kUser, false, nullptr, "The file \"AutoInstall\" does not exist!"},
        {"/missing.xml", kUser, false, nullptr, "The file \"/\" does not exist!"},
        {"/broken.xml", kUser, false, nullptr, "Error parsing /: "},
        {"/other.xml", kUser, false, nullptr, "The file \"/\" is not a propper XML installation config file."},
        {"/config.xml", kAutomated, false, "/", ""},
    };
    PackerWorkspace workspace;
    // An unclosed element fails to parse, while a well-formed file with another root parses but is
    // refused. missing.xml is deliberately never written.
    workspace.writeFile("broken.xml", "<DefValues>");
    workspace.writeFile("other.xml", "<Other/>");
    workspace.writeFile("config.xml", "<DefValues/>");
    // The text with each "/" standing for the path.
    auto withPath = [](const std::string& text, const std::string& path) {
        std::string result = text;
        // The search resumes behind the inserted path, which has slashes of its own; resuming at
        // the same place would never end. With the path "/tmp/w/broken.xml" (17 characters), the
        // slash at 14 in "Error parsing /: " is replaced and the search goes on from 31.
        for (size_t at = result.find('/'); at != std::string::npos; at = result.find('/', at + path.size()))
            result.replace(at, 1, path);
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name[0] == '/' ? workspace.path() + c.name : c.name;
        FakeConsole console;
        ScriptedConsole ui(0, 1);
        ui.setConsoleIO(console);
        // The new provider replaces the one held before, which is deleted.
        bool deleted = false;
        ui.script().onDestroy = [&deleted] { deleted = true; };
        testing::internal::CaptureStdout();
        EXPECT_EQ(ui.selectInputProvider(name.c_str()), 0);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(deleted);
        const std::string expected = c.name[0] == '/' ? withPath(c.printed, name) : c.printed;
        // Only the start is compared, so the parser's own wording after the path stays free. An
        // empty expectation would match any text this way, hence the exact check below.
        EXPECT_EQ(printed.compare(0, expected.size(), expected), 0) << printed;
        if (expected.empty()) {
            EXPECT_EQ(printed, "");
        }
        EXPECT_EQ(console.output(), "") << "the provider asks nothing yet";
        auto* automated = dynamic_cast<Automated*>(ui.inputProvider());
        auto* user = dynamic_cast<User*>(ui.inputProvider());
        // Fatal checks, because the pointers are dereferenced below and a provider of the wrong
        // type leaves them null.
        ASSERT_EQ(automated != nullptr, c.provider == kAutomated);
        ASSERT_EQ(user != nullptr, c.provider == kUser);
        if (user != nullptr) {
            EXPECT_EQ(user->uninstallMode(), c.uninstallMode);
            // Over the front end's console.
            ui.inputProvider()->showMessage("Note");
            EXPECT_EQ(console.output(), "Note\nPress Enter to continue...\n");
            continue;
        }
        EXPECT_EQ(automated->uninstallMode(), c.uninstallMode);
        // The user rows, whose answerFile is null, have already left through the continue above.
        EXPECT_EQ(std::string(automated->answerFile()), c.answerFile[0] == '/' ? name : "");
    }
}

// Counts the calls, and its address doubles as the context, which is only compared and never read
// through.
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
            // A different code goes in first: for the stored 7 that is 107, so keeping the first
            // one would show.
            ui.setExitCode(c.stored + 100);
            ui.setExitCode(c.stored);  // the last code wins
        }
        EXPECT_EQ(ui.run(recordedProcedure, context), c.expected);
        // Holds for the stored codes too: they replace the procedure's result, not its call.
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
    // Nothing is expected afterwards; the call just has to return when given nulls.
    ui.startInitialization(nullptr, nullptr);
    EXPECT_EQ(ConsoleUI(0, 0, 0).getIgnoreErrors(), 0);
}

}  // namespace

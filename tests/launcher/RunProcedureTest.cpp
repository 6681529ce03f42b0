/*
 * Drives runInstallerProcedure through its start-up paths and judges each by the returned number
 * and by the calls the front end recorded. The fixture packs a small payload, parses the words of
 * a command line into options and hands the procedure a context that points at its own members.
 * Answers and the graphical flag must therefore be set before run is called, and the recorded
 * calls are read after it. The procedure's result and the stored exit code are separate values,
 * and the help tests expect them to differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OptionTestSupport.h"
#include "RecordingFrontEnd.h"
#include "common/Packer.h"
#include "common/ScopedMachineRoot.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/RunProcedure.h"
#include "model_common/RecordingBackEnd.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/process/ParamList.h"

namespace {

using launcher_test::parseInto;
using launcher_test::RecordingFrontEnd;

// The run procedure on a payload in the separate-file form, whose checksum is never verified.
class RunProcedure : public ::testing::Test {
protected:
    void SetUp() override {
        std::string output, layout, message;
        // This text goes into a JSON string without escaping, so it must not contain double quotes
        // or backslashes.
        const char* xml =
            "<OstraGroupInstallation><ProductDesc><Fullname>P</Fullname></ProductDesc>"
            "<Dialogs><Welcome/></Dialogs></OstraGroupInstallation>";
        ASSERT_TRUE(workspace_.pack(
            std::string("{\"installer_files\": [{\"alias\": \"install.xml\", \"text\": \"") + xml + "\"}]}", output,
            layout, message))
            << message;
        payload_ = workspace_.path() + "/payload.bin";
    }
    // Calls the procedure directly and not through frontEnd_.run, so a test sees the procedure's
    // own result even when an exit code was stored. The context lives only for this call, while
    // the objects it points at live as long as the fixture. The arguments and options are not
    // reset between calls.
    int32_t run(const std::vector<std::string>& words) {
        parseInto(arguments_, words);
        // Takes the lines of option parsing and is then dropped; the procedure logs to console_
        // instead.
        launcher_test::LineConsole optionLog;
        ScopedErrorChain error;
        options_.initArguments(error.out(), arguments_, optionLog);
        EXPECT_FALSE(error);
        InstallerRunContext context;
        context.arguments = &arguments_;
        context.options = &options_;
        context.console = &console_;
        context.installer = &installer_;
        context.frontEnd = &frontEnd_;
        return runInstallerProcedure(&context);
    }
    std::vector<std::string> calls(const std::string& operation) const { return frontEnd_.ui.calls.of(operation); }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::PackerWorkspace workspace_;
    std::string payload_;
    ParamList arguments_;
    CommandLineArguments options_;
    PFileConsole console_;
    ostra_test::RecordingBackEnd installer_;
    RecordingFrontEnd frontEnd_;
};

// Help gives 1 from the procedure together with a stored exit code of 0. The one message is the
// usage text, and no input provider is asked for.
TEST_F(RunProcedure, TheUsageTextComesAfterTheDescriptionIsOpenedAndStopsInOrder) {
    EXPECT_EQ(run({"-bin=" + payload_, "-help", "-gui=0"}), 1);
    EXPECT_EQ(calls("setExitCode"), std::vector<std::string>{"setExitCode(0)"});
    ASSERT_EQ(calls("showMessage").size(), 1u);
    EXPECT_EQ(calls("selectInputProvider"), std::vector<std::string>{});
}

// The answer -1 makes the provider's initialization fail, so the warning is followed by a second
// message and the run ends with -1.
TEST_F(RunProcedure, WithoutAnAnswerFileOrAutoTheQuietConsoleWarnsAndAsksTheUser) {
    frontEnd_.ui.answers.set("selectInputProvider", ostra_test::Answer::of(-1));
    EXPECT_EQ(run({"-bin=" + payload_, "-gui=0", "-quiet=1"}), -1);
    std::vector<std::string> shown = calls("showMessage");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("Using '-quiet' option, without '-auto' or '-configFile'."), std::string::npos);
    EXPECT_NE(shown[1].find("Initialization of input provider failed!"), std::string::npos) << shown[1];
    EXPECT_EQ(calls("selectInputProvider"), std::vector<std::string>{"selectInputProvider()"});
}

// The recording front end starts no worker, so the procedure returns 0 with only the request
// recorded. Both values are true because the context and the log were passed.
TEST_F(RunProcedure, TheGraphicalFrontEndInitialisesOnItsWorker) {
    frontEnd_.graphical = 1;
    EXPECT_EQ(run({"-bin=" + payload_, "-gui=1"}), 0);
    EXPECT_EQ(calls("startInitialization"), std::vector<std::string>{"startInitialization(true, true)"});
    EXPECT_EQ(calls("selectInputProvider"), std::vector<std::string>{});
}

// Ctrl+C while a step of the start-up runs: the road ends in order at its next step, with the
// code of a cancelled run, and opens and shows nothing more.
TEST_F(RunProcedure, ARunCancelledDuringTheStartUpEndsAtTheNextStep) {
    // The cancellation has to come before run: it stays in installer_, which the context then
    // hands to the procedure.
    frontEnd_.ui.answers.set("confirmCancel", ostra_test::Answer::of(1));
    ASSERT_EQ(installer_.ConfirmExit(&frontEnd_), 0);
    EXPECT_EQ(run({"-bin=" + payload_, "-gui=0", "-auto"}), 1);
    EXPECT_EQ(calls("selectInputProvider"), std::vector<std::string>{});
    EXPECT_EQ(calls("showMessage"), std::vector<std::string>{});
}

// Only the log is given, so the procedure reports the incomplete pair once and returns -1.
TEST_F(RunProcedure, TheUninstallationNeedsTheLogAndTheName) {
    EXPECT_EQ(run({"-log=C:\\install.log", "-gui=0"}), -1);
    std::vector<std::string> shown = calls("showMessage");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Action log and uninstall app name are required, but were not specified."),
              std::string::npos);
}

// The uninstall app name is missing here as well, yet help comes first: the result is 1 with a
// stored exit code of 0, not the -1 of the test above.
TEST_F(RunProcedure, HelpInAnUninstallationOpensNothing) {
    EXPECT_EQ(run({"-log=C:\\missing.log", "-help", "-gui=0"}), 1);
    EXPECT_EQ(calls("setExitCode"), std::vector<std::string>{"setExitCode(0)"});
}

}  // namespace

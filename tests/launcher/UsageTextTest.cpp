/*
 * Checks which usage text reaches the front end for a given level. The expected texts are written
 * out in full here, so a change of wording in the launcher has to be repeated in this test. A
 * recording front end catches the message, which is compared as a single call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/CommandLineArguments.h"
#include "model_common/RecordingUI.h"

namespace {

// Seven options. Continuation lines are indented by nine blanks, so optionLines does not take them
// for options.
const char kPublicText[] =
    "Usage:\r\n    <installation_file> {<option>}\r\nwhere option (case-insensitive) is one of the following:\r\n\r\n"
    "    -help - prints this help and exit.\r\n\r\n"
    "    -configFile - specifies path to a installation configuration file.\r\n\r\n"
    "    -gui=0/1 - specifies if a Graphic User Interface will be used or a command\r\n"
    "         line one. (default is 1 - use GUI)\r\n\r\n"
    "    -debug=<level> - specifies level of debug logging by installer. (defaults\r\n"
    "         to 0, and assumes value of 1 if argument is provided with no value\r\n\r\n"
    "    -auto - specifies if the installation will be automatic and forces -quiet\r\n\r\n"
    "    -quiet=0/1 - specifies whether the automatic installation will be quiet.\r\n"
    "         (defaults to 1, when -auto is present, 0 otherwise)\r\n\r\n"
    "    -backup=0/1 - specifies whether the installer will perform backup on\r\n"
    "         previous installations (defaults to 1)\r\n\r\n";

// Five options: -log and -uninstall share a line and count once.
const char kExtendedText[] =
    "    -bin=<filename> - binary image containing compressed installation data\r\n"
    "         to be used for the current installation run.\r\n\r\n"
    "    -binaryOffset=<offset> - offset in bytes of the binary image - to be\r\n"
    "         used with packed installation executables.\r\n\r\n"
    "    -log=<filename> or -uninstall=<filename> - filename of an install log\r\n"
    "         to be used for performing uninstallation - no uninstallApp required\r\n\r\n"
    "    -uninstallApp=<name_of_application> - name of an application to be\r\n"
    "         uninstalled by the installer\r\n\r\n"
    "    -ignoreErrors=0/1 - the installation process will ignore errors during\r\n"
    "         installation and behave as if the process completed successfully\r\n\r\n";

// The option lines of a usage text: those that begin with four blanks and a dash.
int optionLines(const std::string& text) {
    int n = 0;
    // A match needs a line feed in front. The extended text opens with an option, which is counted
    // only because the public text before it ends in one.
    for (size_t at = text.find("\n    -"); at != std::string::npos; at = text.find("\n    -", at + 1)) ++n;
    return n;
}

TEST(UsageText, TheLevelChoosesThePublicOrAlsoTheExtendedOptions) {
    struct Case {
        int32_t level;
        std::string text;
        int lines;
    } cases[] = {
        {1, kPublicText, 7},
        {2, std::string(kPublicText) + kExtendedText, 12},
        {3, std::string(kPublicText) + kExtendedText, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ostra_test::RecordingUI ui;
        // Level 3 has to print the same as level 2, as there is no third text.
        CommandLineArguments::printUsage(ui, c.level);
        // Information, with no title of its own and no flags.
        EXPECT_EQ(ui.calls.lines(), std::vector<std::string>{"showMessage(" + c.text + ", null, 0, 0)"});
        // Counts the expected text, not the printed one, so an option lost from the constants
        // above is noticed.
        EXPECT_EQ(optionLines(c.text), c.lines);
    }
}

}  // namespace

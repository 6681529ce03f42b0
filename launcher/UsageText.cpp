// The usage text of -help: the public options, and from help level 2 the extended ones.
#include "launcher/CommandLineArguments.h"
#include "model/InstallerUI.h"
#include "support/strings/StringBuilder.h"

namespace {

constexpr int32_t kExtendedLevel = 2;

// Carries no line break at its end, because printUsage puts kBlankLine after it as it does after
// every option.
const char kHeading[] =
    "Usage:\r\n    <installation_file> {<option>}\r\nwhere option (case-insensitive) is one of the following:";

// Each element is one option's whole entry. A long entry is two adjacent literals that the
// language joins, with its own line break and indent inside, so a comma left out between two
// entries would merge them without any compile error. The entries are printed in the order they
// stand here.
const char* const kPublicOptions[] = {
    "    -help - prints this help and exit.",
    "    -configFile - specifies path to a installation configuration file.",
    "    -gui=0/1 - specifies if a Graphic User Interface will be used or a command\r\n"
    "         line one. (default is 1 - use GUI)",
    "    -debug=<level> - specifies level of debug logging by installer. (defaults\r\n"
    "         to 0, and assumes value of 1 if argument is provided with no value",
    "    -auto - specifies if the installation will be automatic and forces -quiet",
    "    -quiet=0/1 - specifies whether the automatic installation will be quiet.\r\n"
    "         (defaults to 1, when -auto is present, 0 otherwise)",
    "    -backup=0/1 - specifies whether the installer will perform backup on\r\n"
    "         previous installations (defaults to 1)",
};

const char* const kExtendedOptions[] = {
    "    -bin=<filename> - binary image containing compressed installation data\r\n"
    "         to be used for the current installation run.",
    "    -binaryOffset=<offset> - offset in bytes of the binary image - to be\r\n"
    "         used with packed installation executables.",
    "    -log=<filename> or -uninstall=<filename> - filename of an install log\r\n"
    "         to be used for performing uninstallation - no uninstallApp required",
    "    -uninstallApp=<name_of_application> - name of an application to be\r\n"
    "         uninstalled by the installer",
    "    -ignoreErrors=0/1 - the installation process will ignore errors during\r\n"
    "         installation and behave as if the process completed successfully",
};

const char kBlankLine[] = "\r\n\r\n";

}  // namespace

// Collects the whole text first, so that the front end gets it as one message. A level of 1, 0 or
// below gives the public options alone.
void CommandLineArguments::printUsage(InstallerUI& frontEnd, int32_t level) {
    StringBuilder text(256, 0.0f);
    text.append(kHeading).append(kBlankLine);
    for (const char* line : kPublicOptions) text.append(line).append(kBlankLine);
    if (level >= kExtendedLevel) {
        for (const char* line : kExtendedOptions) text.append(line).append(kBlankLine);
    }
    // A null c_str() is turned into an empty string, so showMessage gets a real string in either
    // case.
    frontEnd.showMessage(text.c_str() != nullptr ? text.c_str() : "", nullptr, InstallerUI::kMessageInformation, 0);
}

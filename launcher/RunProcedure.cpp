/*
 * Prepares the installer and sends the run down one of two roads. Without administrator rights it
 * stops before the installer is touched. Otherwise it hands over the log, the options and the
 * arguments, calls uninstallationMain or installationMain, and turns the error chain that comes
 * back into a return code.
 */
#include "launcher/RunProcedure.h"

#include "host/Security.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/MainProcedures.h"
#include "model/Installer.h"
#include "model/InstallerFrontEnd.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

int32_t runInstallerProcedure(InstallerRunContext* context) {
    CommandLineArguments& options = *context->options;
    InstallerFrontEnd& frontEnd = *context->frontEnd;
    Installer& installer = *context->installer;

    if (!host::isAdministrator()) {
        frontEnd.showMessage(options.child != 0
                                 ? "Could not start with administrator access.\n Please restart with elevated rights."
                                 : "This program requires administrator access.\nPlease restart with elevated rights.",
                             nullptr, InstallerUI::kMessageError, 0);
        frontEnd.setExitCode(-1);
        return -1;
    }

    installer.setDebugLog(context->console, options.debug);
    // Every failure the run collects for the user is in the debug log as well, when it happens.
    if (MessageList* failures = installer.messageList(); failures != nullptr) {
        // The lambda captures nothing, so the console travels as the untyped pointer beside it.
        // The text is passed through "%s", so a percent sign in a message is printed and not read
        // as a format.
        failures->setEcho([](void* log, const char* text) { static_cast<PFileConsole*>(log)->Printf("%s", text); },
                          context->console);
    }
    if (options.configFileGiven) installer.setConfigFilePath(options.configFile);
    installer.setCommandLineArguments(context->arguments);

    ScopedErrorChain outcome;
    // An action log among the options is what selects the uninstallation.
    if (options.logGiven) {
        // Help is answered here for this road only; installationMain answers it after the
        // description's overrides.
        if (options.help > 0) {
            CommandLineArguments::printUsage(frontEnd, options.help);
            frontEnd.setExitCode(0);
            return 1;
        }
        uninstallationMain(outcome.out(), *context);
    } else {
        installationMain(outcome.out(), *context);
    }

    int32_t code = outcome.code();
    if (code < 0) {
        context->console->Printf("ERROR: %s", errorChainToText(outcome.get()).c_str());
        frontEnd.showMessage(errorChainForUser(outcome.get(), options.debug).c_str(), nullptr,
                             InstallerUI::kMessageError, 0);
    }
    return code;
}

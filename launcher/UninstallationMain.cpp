#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/MainProcedures.h"
#include "launcher/UninstallerEvents.h"
#include "launcher/UninstallerHandOver.h"
#include "model/Installer.h"
#include "model/InstallerFrontEnd.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"

void uninstallationMain(ErrorChain** error, InstallerRunContext& context) {
    ErrorChain::release(error);
    CommandLineArguments& options = *context.options;
    InstallerFrontEnd& frontEnd = *context.frontEnd;
    Installer& installer = *context.installer;

    if (!options.logGiven || !options.uninstallAppGiven)
        return makeError(error, kUninstallationLocation, -1,
                         "Action log and uninstall app name are required, but were not specified.");
    context.console->Printf("Uninstalling. Uninstall file: %s", options.log);

    if (options.child == 0) {
        return handOverToChildUninstaller(error, options, *context.console, installer, frontEnd,
                                          context.childUninstallerStarted);
    }

    // Before the log is opened, so that a waiting installer learns of the start also when that
    // fails.
    signalUninstallerStart();
    installer.init(error, options.log, 0, Installer::kInitUninstallation);
    // The description the log names is read here, not first by the start-up, so that its failure
    // reaches the user with its reason.
    if (*error == nullptr) installer.unpackAndParseXML(error);
    if (*error != nullptr) {
        return pushError(error, kUninstallationLocation, -1, "Uninstallation initialization failed.");
    }
    if (stopIfCancelled(error, installer)) return;
    // The interrupted run's journal first: its own log, named by hand, can be cut anywhere before
    // its first record, and then the undo is all there is to do.
    installer.beginProductRun(error, &frontEnd, options.log);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;
    if (installer.interruptedRunWasTheRun()) return;
    installer.checkActionLog(error, options.log);
    if (*error != nullptr) {
        return pushError(error, kUninstallationLocation, -1, "Uninstallation initialization failed.");
    }
    if (options.gui == 0) {
        if (options.quiet != 0 && options.autoMode == 0) {
            frontEnd.showMessage("Using '-quiet' option, without '-auto'. Uninstallation may block for input.", nullptr,
                                 InstallerUI::kMessageWarning, 0);
        }
        if (int32_t c = frontEnd.selectInputProvider(options.autoMode != 0 ? "autoUninstall" : "uninstall"); c != 0)
            return makeError(error, kUninstallationLocation, c, "Initialization of input provider failed.");
    }
    context.console->Printf("Running uninstallation UI.");
    if (int32_t r = installer.initializeAndStartUI(&frontEnd); r != 0)
        makeError(error, kUninstallationLocation, r, "Uninstallation UI run failed.");
}

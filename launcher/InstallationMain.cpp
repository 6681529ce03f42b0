/*
 * Takes an installation from finding its payload to starting its user interface. installationMain
 * settles which file and offset to read, opens them, applies the overrides, checks the executable
 * and claims the product run. fullInstallerInitialization then loads the payload and runs the
 * dialogs, called directly or left to the graphical front end. Both pass failures through the
 * error chain and return at the first one, and stopIfCancelled between the steps turns a confirmed
 * exit into such an error.
 */
#include <cstdio>

#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/MainProcedures.h"
#include "launcher/PayloadOffset.h"
#include "model/Installer.h"
#include "model/InstallerFrontEnd.h"
#include "payload/InstallerChecksum.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/process/ModulePath.h"

namespace {

constexpr char kInstallationLocation[] = "installationMain";

// The usage text in place of the run: exit code 0 and the orderly stop.
void stopWithUsage(ErrorChain** error, InstallerRunContext& context) {
    // The exit code is stored in the front end because the chain can't carry a success: its code 1
    // only makes the callers stop, and being positive it is neither logged nor shown by
    // runInstallerProcedure.
    CommandLineArguments::printUsage(*context.frontEnd, context.options->help);
    context.frontEnd->setExitCode(0);
    makeError(error, nullptr, 1, nullptr);
}

}  // namespace

// Leaves the chain alone when it returns false. Callers test *error first, so a step's own failure
// is kept and not replaced by the cancellation.
bool stopIfCancelled(ErrorChain** error, Installer& installer) {
    if (installer.IsExitConfirmed() == 0) return false;
    makeError(error, nullptr, InstallExchangeInfo::kCancelledRun, "Cancelled");
    return true;
}

void installationMain(ErrorChain** error, InstallerRunContext& context) {
    ErrorChain::release(error);
    CommandLineArguments& options = *context.options;
    InstallerFrontEnd& frontEnd = *context.frontEnd;
    Installer& installer = *context.installer;

    char path[Installer::kPathSize] = "";
    int64_t offset = 0;
    bool hasPayload = true;
    bool ownFile = false;
    // A file given on the command line wins over the executable's own payload, even when the
    // executable carries one.
    if (options.binGiven) {
        std::snprintf(path, sizeof path, "%s", options.bin);
        offset = options.binaryOffset;
    } else if (!hasPatchedPayloadOffset()) {
        hasPayload = false;
    } else {
        if (!getModuleFileName(path, Installer::kPathSize, 0)) {
            return makeError(error, kInstallationLocation, -1,
                             "Fatal installer error - obtaining installation file name.");
        }
        offset = patchedPayloadOffset();
        // Remembered for the checksum test below, which is made on the running executable only and
        // not on a file named in the options.
        ownFile = true;
    }
    // An empty path counts as no payload, also when it was given as an option. Help is answered
    // here too, since without a payload there is no description whose overrides could be waited
    // for.
    if (!hasPayload || path[0] == '\0') {
        if (options.help > 0) return stopWithUsage(error, context);
        return makeError(error, kInstallationLocation, -2,
                         "The installer is missing the installer binary and has none specified on the command line.");
    }
    context.console->Printf("Early initialization installation with file: %s and offset: %lld", path,
                            static_cast<long long>(offset));

    uint8_t mode = options.backup != 0 ? Installer::kInitBackup : 0;
    // init, the overrides and the splash screen come in this order because the overrides are the
    // description's, and help can be decided only once they are applied.
    installer.init(error, path, offset, mode);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;
    installer.executeCommandLineOverrides(error, &frontEnd);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;
    // After the description's overrides, which may add to or refuse the arguments.
    if (options.help > 0) return stopWithUsage(error, context);
    installer.readSplashScreen(&frontEnd);

    if (ownFile) {
        if (!verifyInstallerChecksum(path)) {
            return makeError(error, kInstallationLocation, -3,
                             "The checksum of the installation does not match. This could indicate a broken download.");
        }
        context.console->Printf("Checksum successfully verified.");
        if (stopIfCancelled(error, installer)) return;
    }

    // Console runs only. A configuration file goes before automatic mode, and automatic mode
    // before quiet: with both a configuration file and automatic mode set, the provider is the
    // file's path. With none of them the name stays empty, and quiet alone just adds a warning.
    if (options.gui == 0) {
        const char* provider = "";
        if (options.configFileGiven) {
            provider = options.configFile;
        } else if (options.autoMode != 0) {
            provider = "autoInstall";
        } else if (options.quiet != 0) {
            frontEnd.showMessage(
                "Using '-quiet' option, without '-auto' or '-configFile'. Installation may block for input.", nullptr,
                InstallerUI::kMessageWarning, 0);
        }
        if (int32_t c = frontEnd.selectInputProvider(provider); c != 0)
            return makeError(error, kInstallationLocation, c, "Initialization of input provider failed!");
        if (stopIfCancelled(error, installer)) return;
    }

    // Before the first change of the machine: one run of the product at a time, and what an
    // interrupted run of it left undone first.
    installer.beginProductRun(error, &frontEnd, nullptr);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;

    // Returns with an empty chain while the initialisation is still to finish, so the 0 that
    // reaches the caller here says only that it was started. The worker uses the same context,
    // which must therefore outlive it.
    if (frontEnd.isGraphical() != 0) {
        frontEnd.startInitialization(&context, context.console);
        return;
    }
    fullInstallerInitialization(error, context);
}

// Clears the chain first, as it may be entered from the worker with a chain of its own.
void fullInstallerInitialization(ErrorChain** error, InstallerRunContext& context) {
    ErrorChain::release(error);
    Installer& installer = *context.installer;
    installer.loadPayload(error);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;
    installer.initEmbeddedInstallations(error);
    if (*error != nullptr || stopIfCancelled(error, installer)) return;
    context.console->Printf("Running installer UI");
    // Any nonzero result becomes the error's code unchanged, so its sign decides whether
    // runInstallerProcedure shows it or returns it silently.
    if (int32_t r = installer.initializeAndStartUI(context.frontEnd); r != 0)
        makeError(error, "fullInstallerInitialization", r, "Installation UI run failed.");
}

#include "launcher/CommonMain.h"

#include <string>

#include "host/Console.h"
#include "host/MessageBox.h"
#include "host/PathMapping.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/ConsoleControl.h"
#include "launcher/DescriptionCheck.h"
#include "launcher/InstallerRunContext.h"
#include "launcher/RunProcedure.h"
#include "launcher/UninstallerEvents.h"
#include "launcher/UninstallerHandOver.h"
#include "model/Installer.h"
#include "model/InstallerFrontEnd.h"
#include "support/console/PFileConsole.h"
#include "support/containers/CountedPtr.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/tutils/process/ParamList.h"

#ifndef OSTRA_BUILD_REVISION
#define OSTRA_BUILD_REVISION "unknown"
#endif

namespace {

void writeStandardError(const char* text) {
    std::string line = text != nullptr ? text : "";
    line += '\n';
    host::consoleWrite(host::ConsoleStream::Error, line);
}

// The files the command line names for the run itself (its payload, its answer file, the action
// log to undo) are the host's, as the shell that started it gives them, unless they are a drive's
// paths: each is taken as one of the host's places, a relative one made absolute.
void acceptCommandLineFiles(CommandLineArguments& options) {
    char* const files[] = {options.bin, options.configFile, options.log};
    for (char* file : files) {
        if (file[0] == '\0') continue;
        const std::string accepted = host::acceptHostFile(file);
        if (accepted.size() < static_cast<size_t>(CommandLineArguments::kTextSize))
            copyBounded(file, accepted.c_str(), CommandLineArguments::kTextSize);
    }
}

// A front end's ownership for the run: destroyed through its virtual destructor.
struct FrontEndHolder {
    InstallerFrontEnd* frontEnd = nullptr;
    ~FrontEndHolder() { delete frontEnd; }
};

}  // namespace

void showFatalError(const char* text, int32_t flags) {
    if ((flags & kFatalErrorBox) == 0) return writeStandardError(text);
    host::messageBox(kFatalErrorCaption, text != nullptr ? text : "");
}

int32_t commonMain(ParamList& arguments, const RunFactories& factories) {
    if (arguments.find("testRun", -1) >= 0) return 0;
    // The packer's check of a description, which changes nothing and needs no machine.
    if (wantsDescriptionCheck(arguments)) return checkDescriptionMain(arguments);
    // Every step of the run works on the machine: one that cannot be there ends it at once.
    if (host::Result root = host::checkMachineRoot(); !root.ok()) {
        if (root.code == host::kErrorBadEnvironment) {
            writeStandardError("ERROR: No machine to work on: set OSTRA_HOST_ROOT to the folder of the machine "
                               "(neither it nor HOME is set).");
            return -1;
        }
        ScopedErrorChain rootError;
        makeHostError(rootError.out(), "commonMain", root);
        pushError(rootError.out(), "commonMain", -1, "The machine root (%s) is not a directory: %s",
                  host::kMachineRootVariable, root.detail.c_str());
        writeStandardError(errorChainForUser(rootError.get(), 0).text());
        return -1;
    }

    PFileConsole console;
    CommandLineArguments options;
    ScopedErrorChain debugError;
    options.initDebug(debugError.out(), arguments, console);
    console.Printf("Running commonMain()");
    if (debugError) {
        // An invalid -debug ends the run like any other invalid option: with the parameter's
        // position, never with the 0 of success.
        String text;
        formatErrorChain(text, debugError.get(), false);
        writeStandardError(text.c_str());
        return debugError.code();
    }
    console.Printf("Installer build: %s from " __DATE__ ", " __TIME__, OSTRA_BUILD_REVISION);

    ScopedErrorChain optionError;
    options.initArguments(optionError.out(), arguments, console);
    if (optionError) {
        // The GUI setting is still unset (-1) unless -gui was given: a box unless -gui=0.
        showFatalError(errorChainForUser(optionError.get(), options.debug).c_str(),
                       options.gui != 0 ? kFatalErrorBox : 0);
        return optionError.code();
    }
    acceptCommandLineFiles(options);

    if (options.configFileGiven || options.autoMode != 0) {
        options.gui = 0;
        if (options.quiet == -1) options.quiet = 1;
    } else {
        if (options.quiet == -1) options.quiet = 0;
        if (options.gui == -1) options.gui = 1;
    }

    CountedPtr<Installer> installer(factories.installer(options.debug, options.gui, options.ignoreErrors));
    if (installer.get() == nullptr) {
        writeStandardError("ERROR: The installer could not be created.");
        return -1;
    }
    setControlledInstaller(installer.get());
    FrontEndHolder holder;
    int32_t uninstallMode = options.uninstallAppGiven ? 1 : 0;
    holder.frontEnd = options.gui != 0 ? factories.graphical(uninstallMode)
                                       : factories.console(uninstallMode, options.ignoreErrors, options.quiet);
    if (holder.frontEnd == nullptr) {
        clearControlledObjects();
        writeStandardError("ERROR: The installer's front end could not be created.");
        return -1;
    }
    holder.frontEnd->setInstaller(installer.get());
    setControlledFrontEnd(holder.frontEnd);

    InstallerRunContext context;
    context.arguments = &arguments;
    context.options = &options;
    context.console = &console;
    context.installer = installer.get();
    context.frontEnd = holder.frontEnd;
    int32_t result = holder.frontEnd->run(runInstallerProcedure, &context);

    console.Printf("(Un)Installation finished (res=%d)", result);
    installer->endProductRun(result == 0);
    installer->cleanupTempFiles();
    if (options.uninstallAppGiven) {
        // The child's copies go before the end event, so that an installer waiting for it finds
        // them gone.
        if (options.child != 0) removeChildUninstallerCopies(options.log);
        // A parent whose child runs leaves the event to the child.
        if (!context.childUninstallerStarted) signalUninstallerEnd();
    }

    clearControlledObjects();
    delete holder.frontEnd;
    holder.frontEnd = nullptr;
    installer.release();
    return result;
}

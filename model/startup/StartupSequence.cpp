// The start-up: the loaded description turned into the working model in a fixed order, the
// checks for earlier installations, every variable's start value, and on the console (or in an
// uninstallation) the dialogs themselves.
#include <cstdio>

#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/tutils/files/Paths.h"

// The text is passed as an argument and not as the format, so a percent sign in it, for example in
// an error text, is written as it stands.
void Installer::logLine(const char* text) {
    if (debugLog_ != nullptr) debugLog_->Printf("%s", text);
}

// Hands the evaluator the names in the Track children of the first DiskSpaceInfo element. A
// description without that element tracks nothing extra, and a Track without text is skipped.
void Installer::readDiskSpaceTracking() {
    const int32_t info = description_.FindTag("DiskSpaceInfo", -1);
    if (info < 0) return;
    for (int32_t track = description_.FindChild(info, "Track", -1); track >= 0;
         track = description_.FindChild(info, "Track", track)) {
        const char* name = description_.GetTag(track)->text;
        if (name != nullptr) diskSpaceEvaluator_.addTrackedVariable(name);
    }
}

// Needs the dialogs and the theme already read, since it walks dialogs_ and fills from theme_. The
// exit confirmation is held apart from dialogs_ and therefore has to be coloured separately.
void Installer::initializeColourTheme() {
    if (skin_ != 0) {
        for (DialogDesc& dialog : dialogs_) applyColourTheme(dialog);
        applyColourTheme(exitConfirmationDialog_);
        return;
    }
    // Without a theme of its own, a description that colours any dialog still counts as skinned.
    for (const DialogDesc& dialog : dialogs_) {
        // One colour on one dialog is enough, so the search stops at the first. Sub-dialogs and
        // the colours of single elements are not looked at.
        if (dialog.backgroundColour != kUnsetColour || dialog.foregroundColour != kUnsetColour) {
            skin_ = 1;
            return;
        }
    }
}

// The half of the checks that comes before the variables get their start values: it counts the
// installations, searches the uninstall entries and, when the product itself is found, loads the
// values from its earlier log. The other half, recordPreviousInstallations, follows after
// initVariables.
void Installer::runInstallationChecks(InstallerUI* ui, bool uninstallation) {
    // The longest 32-bit number, -2147483648, takes 11 characters and a terminator, so 16 are
    // enough.
    char number[16];
    const int32_t installed = countInstalledApplications();
    if (debugLog_ != nullptr) debugLog_->Printf("OstraGroup installations found: %d", installed);
    std::snprintf(number, sizeof number, "%d", installed);
    setControlVariable(kControlInstallationsCount, number);
    if (installed > 0 && controlVariableName(kControlCleanupLogFile)[0] != '\0') {
        const String cleanupLog = getCleanupLogPath();
        // The variable is given the path only when the file exists, so a missing log leaves it as
        // it was.
        if (cleanupLog.c_str() != nullptr && pathExists(cleanupLog.c_str())) {
            setControlVariable(kControlCleanupLogFile, cleanupLog.c_str());
        }
    }
    logLine("Checking for previous and legacy installations for this product");
    (void)findLegacyApplications(ui, uninstallation);
    if (previousInstallationState_ != 0 || legacyApplications_ > 0) setControlVariable(kControlShouldUninstall, "1");
    if (previousInstallationState_ != 0) {
        logLine("Initializing previous install's variable values from log");
        // The old values are a convenience: when the log cannot be read, the reason is logged and
        // the start-up goes on with the ordinary start values.
        try {
            loadPreviousInstallationVariables(nullptr);
        } catch (const GenericError& failure) {
            logLine(failure.getText());
        }
    }
}

// Runs after initVariables and completes the picture with the action logs. The variables are set
// again here because this search can raise the state from 0 to 2 and find legacy logs that the
// first half knew nothing of.
void Installer::recordPreviousInstallations(bool uninstallation) {
    (void)findPreviousInstallations(uninstallation);
    if (legacyApplications_ > 0 || legacyActionLogs_ > 0) setControlVariable(kControlLegacyInstallation, "1");
    if (previousInstallationState_ != 0) {
        // Unlike findLegacyApplications, which writes "1", this hands on the state itself: an
        // installation known only by its log gives "2".
        char digit[2] = {static_cast<char>('0' + previousInstallationState_ % 10), '\0'};
        setControlVariable(kControlPreviousInstallation, digit);
        setControlVariable(kControlShouldUninstall, "1");
    }
    (void)findExternalLegacyApplications();
}

// Runs the whole start-up in an order in which each step uses what the earlier ones left behind.
// Zero means that the model is ready and, where this method runs the dialogs, that they started
// without error; anything else ends the run. A graphical installation returns before the dialogs.
int32_t Installer::initializeAndStartUI(InstallerUI* ui) {
    graphical_ = ui != nullptr && ui->isGraphical() != 0 ? 1 : 0;
    // An action log opened before this call is what marks the run as an uninstallation.
    const bool uninstallation = openActionLog_ != nullptr;

    ScopedErrorChain parse;
    unpackAndParseXML(parse.out());
    // A negative code is passed on and any other becomes -1: a code of -5 stays -5, while 2 is
    // returned as -1.
    if (parse) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: Failed parsing the XML installation file: %s",
                              errorChainToText(parse.get()).c_str());
        }
        // A host's error number (2, a file not found) would read as an orderly stop.
        return parse.code() < 0 ? parse.code() : -1;
    }
    if (uninstallation) {
        logLine("Reading previous installation variables");
        const int32_t result = loadActionLogVariables();
        if (result != 0) return result;
    }
    logLine("Getting product description");
    if (readProductDesc() != 0) return -1;
    logLine("Getting information about the disk space evaluation");
    readDiskSpaceTracking();
    logLine("Getting file sets");
    if (readFileSets() != 0) return -1;
    if (graphical_ != 0) {
        logLine("Getting GUI colour theme info");
        readColourTheme();
    }
    (void)readUIConfiguration();
    logLine("Getting UI dialogs");
    // The dialogs are read before the colour theme is applied further down, because applying it
    // fills the colours in the finished dialog list.
    if (readDialogs(uninstallation) != 0) {
        logLine("ERROR: Getting dialogs info. Aborting!");
        return -1;
    }
    logLine("Getting control variables names");
    // Missing names are only a warning. They have to be read before the installation checks, which
    // report their findings through these control variables.
    if (readControlVariables() != 0) {
        logLine("WARNING: There are no control variable names provided in the installation xml!");
    }
    readExcludeVariables();
    if (graphical_ != 0) {
        logLine("Initializing GUI colour theme");
        initializeColourTheme();
    }
    // The setting is read once, so both halves of the checks, before and after initVariables,
    // follow the same answer.
    const bool checks = globalSettingHolds("PreviousInstallationCheck");
    if (checks) runInstallationChecks(ui, uninstallation);
    logLine("Initializing default values");
    const int32_t defaults = initVariables(ui);
    if (defaults != 0) {
        logLine("ERROR: Parsing XML Default values (This may indicate wrong configuration file format)");
        return defaults;
    }
    if (checks) recordPreviousInstallations(uninstallation);

    // The graphical front end starts the dialogs itself, on its main thread.
    if (graphical_ != 0 && !uninstallation) return 0;
    // Without a front end there are no dialogs to run, and the prepared model alone counts as
    // success.
    if (ui == nullptr) return 0;
    // Entering the first dialog may already change the machine: a run cancelled during the
    // start-up ends before it.
    if (exitConfirmed_ != 0) {
        logLine("The installation was cancelled before its dialogs");
        return kCancelledRun;
    }
    logLine("Starting installation Console UI");
    const int32_t started = ui->startDialogs();
    // Called whatever startDialogs returned, so the front end can close its dialogs after a
    // failure or a cancelled run too.
    ui->endDialogs();
    if (started != 0) {
        // A cancelled run is logged as such and not as an error, but its code is still returned to
        // the caller.
        if (exitConfirmed_ != 0) {
            logLine("The installation was cancelled");
        } else if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: There were errors during the installation UI startup %d", started);
        }
        return started;
    }
    return 0;
}

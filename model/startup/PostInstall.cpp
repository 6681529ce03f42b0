// The step after a successful installation: the PostInstall actions, the action log's variables
// brought up to date, and on the console the answer file with which the same installation can be
// repeated unattended.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/PathMapping.h"
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/Exceptions.h"
#include "support/strings/CString.h"

namespace {

constexpr const char* kAnswerFileName = "config.xml";
// A line of the front end's log that names the answer file's path.
constexpr int32_t kLineSize = Installer::kPathSize + 64;

}  // namespace

int32_t Installer::postInstall(InstallerUI* ui) {
    if (postInstallDone_ != 0) return 0;
    postInstallDone_ = 1;
    (void)RunFiles(ui, "PostInstall");
    try {
        rewriteActionLogVariables();
    } catch (const GenericError& failure) {
        logLine(failure.getText());
    }
    // An embedded installer has no -configFile of its own and its parent's output path: its
    // answer file would replace the parent's, even the very file a -configFile run was given.
    if (embeddedAlias_.length() > 0) return 0;
    const bool graphical = ui != nullptr ? ui->isGraphical() != 0 : graphical_ != 0;
    if (graphical) return 0;
    char configFile[kPathSize] = {};
    if (getConfigFilePath(configFile, sizeof configFile) && configFile[0] != '\0') return 0;
    if (!globalSettingHolds("CreateConfigFile")) return 0;

    char path[kPathSize] = {};
    (void)GetPath(path, sizeof path);
    // A path cut to fit would put the file somewhere nobody asked for: a path that does not fit
    // whole is a failure.
    bool written = std::strlen(path) + std::strlen(kAnswerFileName) < sizeof path;
    if (written) {
        std::strcat(path, kAnswerFileName);
        // Beside the program, where the person who runs it finds it: a file of the host's.
        const std::string accepted = host::acceptHostFile(path);
        if (accepted.size() < sizeof path) copyBounded(path, accepted.c_str(), sizeof path);
        written = writeConfigFile(path) == 0;
    }
    if (ui == nullptr) return 0;
    if (!written) {
        ui->appendLog("The installer could not create configuration file!", true);
        return 0;
    }
    char line[kLineSize];
    (void)formatToBuffer(line, sizeof line, "Successfully created configuration file:\n\t\"%s\"", path);
    ui->appendLog(line, false);
    ui->appendLog("You can use the file to automatically install the same product on different machine with the "
                  "same settings, by running the installer with the following arguments:",
                  false);
    (void)formatToBuffer(line, sizeof line, " -configFile=\"%s\" {-ignoreErrors=1}", path);
    ui->appendLog(line, true);
    return 0;
}

// The small setters through which the launcher and the front ends hand the engine its context,
// and the output path.
#include "model/Installer.h"

#include "support/strings/CString.h"
#include "support/tutils/process/ModulePath.h"

void Installer::setCommandLineArguments(ParamList* arguments) { arguments_ = arguments; }

int32_t Installer::GetPreviousInstallationState() { return previousInstallationState_; }
bool Installer::IsUninstallation() { return (initFlags_ & kInitUninstallation) != 0; }

int32_t Installer::SetPath(const char* path) {
    if (path == nullptr) return 1;
    copyBounded(outputPath_, path, kPathSize);
    return 0;
}

int32_t Installer::GetPath(char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return 1;
    if (outputPath_[0] != '\0') {
        copyBounded(buffer, outputPath_, size);
        return 0;
    }
    // The program's directory with its separator, so that a file name can follow.
    char directory[kPathSize];
    if (!getModuleDirectory(directory, kPathSize)) directory[0] = '\0';
    copyBounded(buffer, directory, size);
    return 0;
}

// The paths and the command that the installation records for its uninstallation, expanded
// with the variables as they are when asked for.
#include "model/Installer.h"
#include "model/product/DescriptionPaths.h"

using namespace description_paths;

namespace {

// 0 with the expanded text; 1 when the expansion gives nothing; -1 without the element or its
// text, and for an expansion that does not fit the buffer: the action log, the backup and the
// uninstall command are written to and run from these paths, so a cut one is never handed out.
int32_t expandProductPath(InstallExchangeInfo& engine, const PXML& description, const char* path, char* buffer,
                          int32_t size) {
    if (buffer == nullptr || size < 1) return -1;
    buffer[0] = '\0';
    const char* text = textAt(description, path);
    if (text == nullptr) return -1;
    int32_t needed = engine.ExpandString(text, buffer, size, 0);
    if (needed == 0) return 1;
    if (needed > size) {
        buffer[0] = '\0';
        return -1;
    }
    return 0;
}

}  // namespace

int32_t Installer::GetInstallLogFile(char* buffer, int32_t size) {
    return expandProductPath(*this, description_, kInstallLogFile, buffer, size);
}

int32_t Installer::GetInstallBackupFile(char* buffer, int32_t size) {
    return expandProductPath(*this, description_, kInstallBackupFile, buffer, size);
}

int32_t Installer::GetUninstallCmd(char* buffer, int32_t size) {
    return expandProductPath(*this, description_, kUninstallCmd, buffer, size);
}

int32_t Installer::GetUninstallXmlFile(char* buffer, int32_t size) {
    return expandProductPath(*this, description_, kUninstallXmlFile, buffer, size);
}

#include "model/Installer.h"

#include "support/errors/ErrorChain.h"

Installer::~Installer() = default;

int32_t Installer::uninstallOtherApplication(InstallerUI*, const char*, const char*, bool) { return -1; }
bool Installer::hasUninstallEntry(const char*, int32_t) { return false; }
int32_t Installer::findApplicationsByPublisher(GrowableArray<String>*, const char*, const char*, int32_t) { return 0; }
bool Installer::runExternalUninstaller(const char*, int32_t, InstallerUI*, const char*) { return true; }
void Installer::registerApplication(ErrorChain** error) { ErrorChain::release(error); }
bool Installer::unregisterApplication(const char*) { return true; }
void Installer::afterFileInstalled(const char*, const InstallFileDesc&) {}
int32_t Installer::getActionLogPath(const char*, char*, int32_t) { return 0; }

// Until the code they stand on exists, these engine bodies fail without touching anything:
// the variables (AssignVariable, ResetVariable) and the file operations (modifyFile,
// undoFileModification, copyFile).
int32_t Installer::AssignVariable(const char*) { return -1; }
int32_t Installer::ResetVariable(const char*, int32_t) { return -1; }
bool Installer::modifyFile(const char*, const char*, int32_t, char*, int32_t, InstallerUI*) { return false; }
bool Installer::undoFileModification(const char*, InstallerUI*) { return false; }
bool Installer::copyFile(const char*, const char*) { return false; }

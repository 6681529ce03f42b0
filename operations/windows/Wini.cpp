/*
 * Sets up and tears down the platform back end, makes further back ends for embedded and other
 * installations, and hands out the answer-file path and temporary file names. A back end made here
 * copies its maker's three settings and belongs to a local smart pointer until it is handed on or
 * deleted. Running out of memory for one becomes an error or a result of -1, not an exception.
 */
#include "operations/windows/Wini.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "host/File.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"
#include "support/tutils/files/TempFiles.h"
#include "support/tutils/threads/ThreadManager.h"

Wini::Wini(int32_t debugLevel, int32_t gui, int32_t ignoreErrors)
    : debugLevelSetting_(debugLevel), guiSetting_(gui), ignoreErrorsSetting_(ignoreErrors) {}

Wini::~Wini() {
    actionLog_.close();
    if (threadManager_ == nullptr) return;
    // The workers stop here, while the members and the engine part still exist; both are destroyed
    // only after this body ends.
    threadManager_->terminateAll(true);
    TUtils::destroyThreadManager(threadManager_);
    threadManager_ = nullptr;
}

void Wini::createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    std::unique_ptr<Installer> holder;
    try {
        holder.reset(new Wini(debugLevelSetting_, guiSetting_, ignoreErrorsSetting_));
    } catch (const std::bad_alloc&) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    // The holder goes in by reference, so ownership can be moved out of it; a back end still in it
    // is deleted on return.
    commonInitEmbeddedInstaller(error, holder, entry);
}

int32_t Wini::uninstallOtherApplication(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                        bool backup) {
    // Deleted on every way out; its destructor stops the workers of a thread manager it made.
    std::unique_ptr<Wini> uninstaller;
    try {
        uninstaller.reset(new Wini(debugLevelSetting_, guiSetting_, ignoreErrorsSetting_));
    } catch (const std::bad_alloc&) {
        debugLine("ERROR: No memory for the uninstaller of %s", applicationName != nullptr ? applicationName : "");
        return -1;
    }
    return uninstallApplication(*uninstaller, ui, applicationName, actionLogPath, backup);
}

void Wini::setConfigFilePath(const char* path) {
    if (path == nullptr) return;
    // One byte stays free for the terminator.
    const size_t length = std::min(std::strlen(path), static_cast<size_t>(kConfigFileSize - 1));
    std::memcpy(configFile_, path, length);
    configFile_[length] = '\0';
}

bool Wini::getConfigFilePath(char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return true;
    // With size 5, "setup.ini" gives "setu" and the terminator; with size 1, just the terminator.
    const size_t length = std::min(std::strlen(configFile_), static_cast<size_t>(size - 1));
    std::memcpy(buffer, configFile_, length);
    buffer[length] = '\0';
    return true;
}

int32_t Wini::GetTempFileName(char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return -1;
    const String prefix = concatStrings(getTempDirectory(), kTempFilePrefix);
    String name;
    ScopedErrorChain error;
    createTempFile(error.out(), name, prefix.c_str(), kTempFileSuffix);
    // The callers say what the name was for.
    if (error) return -1;
    // A name cut to fit would be another file's: this one is given up instead.
    if (name.length() >= size) {
        (void)host::deleteFile(name.c_str());
        return -1;
    }
    std::memcpy(buffer, name.c_str(), static_cast<size_t>(name.length()) + 1);
    return 0;
}

#include "operations/windows/Wini.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "support/errors/ErrorChain.h"
#include "support/tutils/threads/ThreadManager.h"

Wini::Wini(int32_t debugLevel, int32_t gui, int32_t ignoreErrors)
    : debugLevelSetting_(debugLevel), guiSetting_(gui), ignoreErrorsSetting_(ignoreErrors) {}

Wini::~Wini() {
    actionLog_.close();
    if (threadManager_ == nullptr) return;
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
    commonInitEmbeddedInstaller(error, holder, entry);
}

void Wini::setConfigFilePath(const char* path) {
    if (path == nullptr) return;
    const size_t length = std::min(std::strlen(path), static_cast<size_t>(kConfigFileSize - 1));
    std::memcpy(configFile_, path, length);
    configFile_[length] = '\0';
}

bool Wini::getConfigFilePath(char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return true;
    const size_t length = std::min(std::strlen(configFile_), static_cast<size_t>(size - 1));
    std::memcpy(buffer, configFile_, length);
    buffer[length] = '\0';
    return true;
}

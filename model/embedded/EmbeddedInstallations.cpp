// The installations packed inside the parent's payload: one installer each, initialised from its
// own overlay in the parent's installations blob.
#include "model/Installer.h"

#include <cstring>

#include "launcher/payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"

namespace {

constexpr const char* kInitEmbeddedInstallations = "Installer::initEmbeddedInstallations";
constexpr const char* kCommonInit = "Installer::commonInitEmbeddedInstaller";

}  // namespace

void Installer::initEmbeddedInstallations(ErrorChain** error) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    for (int32_t tag = description_.FindTag("InstallationBinary", -1); tag >= 0;
         tag = description_.FindTag("InstallationBinary", tag)) {
        const char* fileName = description_.GetTag(tag)->text;
        if (fileName == nullptr || *fileName == '\0') {
            makeError(error, kInitEmbeddedInstallations, -1,
                      "A tag \"InstallationBinary\" has unspecified file name of the installation binary");
            return;
        }
        const char* alias = description_.GetAttribute(tag, "Alias");
        if (alias == nullptr || *alias == '\0') {
            makeError(error, kInitEmbeddedInstallations, -1,
                      "A tag \"InstallationBinary\" has unspecified alias of installation");
            return;
        }
        if (!payload_.hasInstallation(alias)) {
            makeError(error, kInitEmbeddedInstallations, -1,
                      "Embedded installation with alias \"%s\" does not exist in the provided binary image file",
                      alias);
            return;
        }
        const uint8_t* overlay = nullptr;
        int64_t overlaySize = 0;
        InstallationEntry entry{};
        payload_.extractInstallationFile(error, alias, &overlay, &overlaySize, &entry);
        if (*error != nullptr) {
            pushError(error, kInitEmbeddedInstallations, -1,
                      "Error occurred during extraction of information about embedded installation");
            return;
        }
        createEmbeddedInstaller(error, entry);
        if (*error != nullptr) {
            pushError(error, kInitEmbeddedInstallations, -1,
                      "Error occurred during initialization of embedded installation \"%s\"", alias);
            return;
        }
    }
}

void Installer::commonInitEmbeddedInstaller(ErrorChain** error, std::unique_ptr<Installer>& holder,
                                            const InstallationEntry& entry) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (holder == nullptr) {
        makeError(error, kCommonInit, -1, "No embedded installer to initialize");
        return;
    }
    Installer& embedded = *holder;
    const char* alias = entry.record.alias;
    embedded.embeddedAlias_.assign(alias);
    embedded.debugLog_ = debugLog_;
    embedded.graphical_ = graphical_;

    // The embedded overlay lies inside this installer's installations blob, behind its header.
    const int64_t offset = payloadOffset_ + payload_.getHeader().installationsOffset +
                           OverlayFormat::kInstallationsHeaderSize + entry.position;
    embedded.init(error, payloadPath_, offset, 0);
    if (*error != nullptr) return;
    // The reader keeps the path and offset that init stored.
    embedded.payload_.init(error, nullptr, 0,
                           DecompressManager::kRequestProductFiles | DecompressManager::kRequestInstallations);
    if (*error != nullptr) return;

    if (debugLog_ != nullptr) {
        debugLog_->Printf("%s: Start initializing installer", alias);
        debugLog_->Printf("%s: Getting product description", alias);
    }
    if (embedded.readProductDesc() != 0) {
        makeError(error, kCommonInit, -1, "Problem with getting product description");
        return;
    }
    if (debugLog_ != nullptr) debugLog_->Printf("%s: Getting file sets", alias);
    if (embedded.readFileSets() != 0) {
        makeError(error, kCommonInit, -1, "Problem with getting file infos");
        return;
    }
    if (debugLog_ != nullptr) debugLog_->Printf("%s: End initializing embedded installer", alias);
    if (!embeddedInstallers_.append(holder.get())) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    (void)holder.release();
}

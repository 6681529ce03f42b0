// The installations packed inside the parent's payload: one installer each, initialised from its
// own overlay in the parent's installations blob.
#include "model/Installer.h"

#include <cstring>

#include "payload/OverlayFormat.h"
#include "support/errors/ErrorChain.h"

namespace {

constexpr const char* kInitEmbeddedInstallations = "Installer::initEmbeddedInstallations";
constexpr const char* kCommonInit = "Installer::commonInitEmbeddedInstaller";
constexpr const char* kInstallEmbedded = "Installer::installEmbedded";

}  // namespace

// Builds one installer for each InstallationBinary tag of the description. The tag's alias finds
// the entry in the payload, and createEmbeddedInstaller turns the entry into an installer. The
// first tag that fails ends the walk with its error set; installers built for earlier tags are not
// taken back here.
void Installer::initEmbeddedInstallations(ErrorChain** error) {
    ScopedErrorChain unwanted;
    // The steps below read *error after their calls, so from here on error has to point at a
    // usable slot.
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    // Each search starts from the tag found last, and -1 starts the first one. A negative result
    // ends the loop, so a description without such tags succeeds with nothing built.
    for (int32_t tag = description_.FindTag("InstallationBinary", -1); tag >= 0;
         tag = description_.FindTag("InstallationBinary", tag)) {
        // The file name only has to be present; the lookup below goes by the alias alone.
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
        // Asked before the extraction so that an unknown alias gets a message naming it, not the
        // general extraction error.
        if (!payload_.hasInstallation(alias)) {
            makeError(error, kInitEmbeddedInstallations, -1,
                      "Embedded installation with alias \"%s\" does not exist in the provided binary image file",
                      alias);
            return;
        }
        InstallationEntry entry{};
        // Only the entry is wanted from this call: its position and alias are what the
        // initialisation works from.
        payload_.extractInstallationFile(error, alias, nullptr, nullptr, &entry);
        if (*error != nullptr) {
            pushError(error, kInitEmbeddedInstallations, -1,
                      "Error occurred during extraction of information about embedded installation");
            return;
        }
        createEmbeddedInstaller(error, entry);
        if (*error != nullptr) {
            // The callee has already set an error, so this one is pushed onto its chain to add the
            // alias. makeError is used where the failure is first noticed here.
            pushError(error, kInitEmbeddedInstallations, -1,
                      "Error occurred during initialization of embedded installation \"%s\"", alias);
            return;
        }
    }
}

// Takes a newly made installer through its whole initialisation and adds it to
// embeddedInstallers_. Ownership moves only at the very end: on every earlier return the holder
// still owns the installer, so a half-initialised one never gets into the list.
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
    // The embedded installer writes to the same log as its parent and runs in the same mode,
    // graphical or not.
    embedded.debugLog_ = debugLog_;
    embedded.graphical_ = graphical_;

    // The embedded overlay lies inside this installer's installations blob, behind its header.
    const int64_t offset = payloadOffset_ + payload_.getHeader().installationsOffset +
                           OverlayFormat::kInstallationsHeaderSize + entry.position;
    // Parent and embedded installer read the same file, only at different offsets. With a parent
    // payload at 1000, an installationsOffset of 500 and an entry position of 40, the overlay
    // begins at 1540 plus the size of the installations header.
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
    // The read steps report by a nonzero return value and not through error, so each failure is
    // turned into an error of its own here.
    if (embedded.readProductDesc() != 0) {
        makeError(error, kCommonInit, -1, "Problem with getting product description");
        return;
    }
    if (debugLog_ != nullptr) debugLog_->Printf("%s: Getting file sets", alias);
    if (embedded.readFileSets() != 0) {
        makeError(error, kCommonInit, -1, "Problem with getting file infos");
        return;
    }
    if (debugLog_ != nullptr) debugLog_->Printf("%s: Getting control variables names", alias);
    // Unlike the steps before, a nonzero result only gives a warning and the initialisation goes
    // on. The call stands first in the condition so that it runs even when there is no log.
    if (embedded.readControlVariables() != 0 && debugLog_ != nullptr) {
        debugLog_->Printf("WARNING: %s: There are no control variable names provided in the installation xml!", alias);
    }
    embedded.readExcludeVariables();
    if (debugLog_ != nullptr) debugLog_->Printf("%s: Initializing default values", alias);
    // The new back end has no -configFile path: no answer file is read.
    if (embedded.initVariables(nullptr) != 0) {
        makeError(error, kCommonInit, -1,
                  "Problem with parsing XML Default values (This may indicate wrong configuration file format)");
        return;
    }
    if (debugLog_ != nullptr) debugLog_->Printf("%s: End initializing embedded installer", alias);
    // Appended before the holder lets go: if the append fails, the holder still owns the installer
    // and frees it. Releasing first would leak it on that path.
    if (!embeddedInstallers_.append(holder.get())) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    (void)holder.release();
}

// Installs, registers, runs the post-install step and cleans up, in that order, each step only
// after the one before succeeded. A failure returns at once, and nothing done by the earlier steps
// is rolled back here.
void Installer::installEmbedded(ErrorChain** error, const char* alias, InstallerUI* ui) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    // A null alias must not reach a %s, so messages show an empty name for it. It also skips the
    // search and ends as an installer that was not found.
    const char* shown = alias != nullptr ? alias : "";
    const int32_t index = alias != nullptr ? findEmbeddedInstaller(alias) : -1;
    if (index < 0) {
        makeError(error, kInstallEmbedded, -1, "Could not find embedded installer with alias \"%s\"", shown);
        return;
    }
    Installer& embedded = *embeddedInstallers_[index];
    (void)embedded.SetState(kStateOperation);
    // A failed installation leaves the state at 1: nothing may move on from it.
    if (embedded.install(ui) != 0) {
        makeError(error, kInstallEmbedded, -1, "Problem with installing \"%s\"", shown);
        return;
    }
    (void)embedded.SetState(kStateReady);
    // Registration is the one step here that reports through the error chain, so its failure is
    // pushed onto that chain; the others return a code and start a new error.
    embedded.registerApplication(error);
    if (*error != nullptr) {
        pushError(error, kInstallEmbedded, -1, "Could not register application \"%s\"", shown);
        return;
    }
    if (embedded.postInstall(ui) != 0) {
        makeError(error, kInstallEmbedded, -1, "Problem with post install step of installation \"%s\"", shown);
        return;
    }
    // By now the application is installed and registered; a failed cleanup is still reported to
    // the caller as an error.
    if (embedded.cleanupTempFiles() != 0) {
        makeError(error, kInstallEmbedded, -1, "Problem with finishing installation \"%s\"", shown);
    }
}

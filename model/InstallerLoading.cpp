// Loading the install description: from the payload in an installation, from the file that the
// action log names in an uninstallation; and the payload's product files and embedded
// installations, loaded later and dropped at the end of the run.
#include "model/Installer.h"

#include <cerrno>
#include <cstring>

#include "host/File.h"
#include "model/ActionLogFirstLine.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/ErrorText.h"
#include "support/errors/HostError.h"
#include "support/streams/PBufStream.h"
#include "support/tutils/files/InstallerFileUtils.h"

namespace {

constexpr const char* kInit = "Installer::init";
constexpr const char* kUnpack = "Installer::unpackAndParseXML";

Installer::DescriptionSizeSeam descriptionSizeSeam = nullptr;

// False, with the reason in the error, for a file of an installation that the uninstallation
// cannot trust: it would delete and run what another user wrote into it.
bool refuseUntrusted(ErrorChain** error, const char* location, const char* path) {
    const host::Result checked = host::checkOwnFile(path);
    if (checked.ok()) return true;
    makeHostError(error, location, checked);
    pushError(error, location, -1, "The uninstallation refuses %s, which it cannot trust; nothing was changed.", path);
    return false;
}

}  // namespace

void Installer::setDescriptionSizeSeam(DescriptionSizeSeam seam) { descriptionSizeSeam = seam; }

int64_t Installer::descriptionSizeForLimit(int64_t size) {
    return descriptionSizeSeam != nullptr ? descriptionSizeSeam(size) : size;
}

void Installer::init(ErrorChain** error, const char* path, int64_t offset, uint8_t mode) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (path == nullptr) path = "";
    const bool uninstallation = (mode & kInitUninstallation) != 0;
    // The stored path is what the embedded installations are read from later: a cut one would
    // name another file.
    if (!uninstallation && std::strlen(path) > static_cast<size_t>(InstallerFileUtils::kMaxPathCharacters)) {
        makeError(error, kInit, -1, "Installer file path too long: %s", path);
        return;
    }
    initFlags_ = mode;
    if (!uninstallation) {
        std::strcpy(payloadPath_, path);
        payloadOffset_ = offset;
    }
    if (openActionLog_ != nullptr) std::fclose(openActionLog_);
    openActionLog_ = nullptr;

    if (uninstallation) {
        if (!refuseUntrusted(error, kInit, path)) return;
        openActionLog_ = InstallerFileUtils::openFile(path, "rb");
        if (openActionLog_ == nullptr) {
            const int32_t number = errno;
            makeError(error, kInit, -1, "Failed to open the uninstallation log file: %s (error: %s)", path,
                      crtErrorText(number).text());
        }
        return;
    }
    uint32_t request = DecompressManager::kRequestInstallerFiles;
    if ((mode & kInitProductFiles) != 0) request |= DecompressManager::kRequestProductFiles;
    payload_.init(error, path, offset, request);
    if (*error != nullptr) {
        pushError(error, kInit, -1, "Failed to initialize decompression.");
        return;
    }
    unpackAndParseXML(error);
    // The payload's reader reports some of its failures with positive codes (an empty file is 2),
    // which the run would take for an orderly stop and end in silence.
    if (*error != nullptr && (*error)->code >= 0) pushError(error, kInit, -1, "Failed to read the installation file.");
}

void Installer::loadPayload(ErrorChain** error) {
    payload_.init(error, nullptr, 0, DecompressManager::kRequestProductFiles | DecompressManager::kRequestInstallations);
    if (*error != nullptr && (*error)->code >= 0)
        pushError(error, "Installer::loadPayload", -1, "Failed to read the product files.");
}

void Installer::unpackAndParseXML(ErrorChain** error) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    ErrorChain::release(error);
    if (description_.GetTagCount() > 0) return;

    PayloadData bytes;
    int32_t parseFlags = 0;
    if (openActionLog_ != nullptr) {
        if (debugLog_ != nullptr) debugLog_->PrintLine("Reading installation file name from action log");
        if (std::fseek(openActionLog_, 0, SEEK_SET) != 0) {
            const int32_t number = errno;
            makeError(error, kUnpack, number, "Failed to seek 0 offset from action file: %s",
                      crtErrorText(number).text());
            return;
        }
        char path[InstallerFileUtils::kPathBufferSize];
        switch (readFirstLinePath(openActionLog_, path)) {
            case FirstLineRead::kRead:
                break;
            case FirstLineRead::kFailed: {
                // An empty log sets no error number; its report must still read as a failure.
                const int32_t number = errno;
                makeError(error, kUnpack, number != 0 ? number : -1, "Could not obtain XML file name from action log: %s",
                          crtErrorText(number).text());
                return;
            }
            case FirstLineRead::kTooLong:
                makeError(error, kUnpack, -1, "The installation file name in the action log is longer than %d characters",
                          InstallerFileUtils::kMaxPathCharacters);
                return;
        }
        // The backup's path follows on the next line: both say what the uninstallation restores,
        // deletes and runs, so neither may be a file that someone else could have written.
        char backup[InstallerFileUtils::kPathBufferSize];
        if (readFirstLinePath(openActionLog_, backup) == FirstLineRead::kRead && backup[0] != '\0' &&
            !refuseUntrusted(error, kUnpack, backup))
            return;
        if (!refuseUntrusted(error, kUnpack, path)) return;
        if (debugLog_ != nullptr) debugLog_->PrintLine("Reading installation file");
        char* read = nullptr;
        InstallerFileUtils::readFileBuf(error, path, &bytes.size, &read);
        if (*error != nullptr) return;
        bytes.buffer = reinterpret_cast<uint8_t*>(read);
    } else {
        if (debugLog_ != nullptr) debugLog_->PrintLine("Decompressing installation file");
        decompressAlias(error, kDescriptionAlias, &bytes, nullptr);
        if (*error != nullptr) return;
        parseFlags = PXML::kStrict;
    }
    HeapBlock<uint8_t> owned(bytes.buffer);

    if (debugLog_ != nullptr) debugLog_->PrintLine("Parsing installation file");
    const int64_t size = descriptionSizeForLimit(bytes.size);
    if (size > kMaxDescriptionSize) {
        makeError(error, kUnpack, -1, "Installation file too big for parsing. (size: %lld)", static_cast<long long>(size));
        return;
    }
    PBufStream stream;
    stream.Attach(owned.get(), static_cast<int32_t>(bytes.size));
    ScopedErrorChain parse;
    description_.ParseAndInsertStreamStrict(parse.out(), &stream, -1, parseFlags);
    if (parse) wrapError(error, parse.out(), kUnpack, -1, "Failed parsing the installation file!");
}

void Installer::releasePayloadState() {
    payload_.reset();
    fileSets_.clear();
    files_.clear();
}

void Installer::decompressAlias(ErrorChain** error, const char* alias, PayloadData* data, uint8_t* digest) {
    if (data == nullptr) {
        makeError(error, "Installer::decompressAlias", -1, "No record for the data of %s", alias != nullptr ? alias : "");
        return;
    }
    payload_.decompressFileWithDigest(error, alias, &data->size, &data->buffer, digest);
}

int32_t Installer::cleanupTempFiles() {
    releasePayloadState();
    if (openActionLog_ != nullptr) std::fclose(openActionLog_);
    openActionLog_ = nullptr;
    // The backups of the earlier installations removed in this run and the copies set aside:
    // once the run is over nothing can be reverted any more.
    for (const UninstallTempFiles& removed : uninstallTempFiles_) {
        (void)InstallerFileUtils::removeFile(removed.backupPath.c_str());
        (void)InstallerFileUtils::removeFile(removed.directoriesPath.c_str());
    }
    uninstallTempFiles_.clear();
    for (const BackupCopy& aside : backupCopies_) (void)InstallerFileUtils::removeFile(aside.copy.c_str());
    backupCopies_.clear();
    return 0;
}

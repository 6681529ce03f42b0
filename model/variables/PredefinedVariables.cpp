// Installer::getPredefinedVariable: the names whose values the installer and the machine give.
#include <cstring>

#include "model/Installer.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/process/ModulePath.h"
#include "support/tutils/registry/ProxySettings.h"

namespace {

enum class Predefined {
    GuiInstall,
    InstallerDir,
    InstallerFileName,
    InstallerBinaryName,
    TempDir,
    WxPort,
    OperatingSystem,
    HttpProxy,
    HttpsProxy,
};

// The lookup first turns a spelling into its kind and then switches on the kind, so a new name
// needs both an entry in kNames and a case in getPredefinedVariable.
struct PredefinedName {
    const char* name;
    Predefined kind;
};

// Compared without regard to case.
constexpr PredefinedName kNames[] = {
    {"GUI_INSTALL", Predefined::GuiInstall},
    {"INSTALLER_DIR", Predefined::InstallerDir},
    {"INSTALLER_FILE_NAME", Predefined::InstallerFileName},
    {"INSTALLER_BINARY_NAME", Predefined::InstallerBinaryName},
    {"TEMP_DIR", Predefined::TempDir},
    {"WX_PORT", Predefined::WxPort},
    {"OPERATING_SYSTEM", Predefined::OperatingSystem},
    {"OS_HTTP_PROXY", Predefined::HttpProxy},
    {"OS_HTTPS_PROXY", Predefined::HttpsProxy},
};

// The descriptions were written for Windows and test these values.
constexpr const char* kPlatformName = "win";

// The rest after "XML" or "SHELL" (without regard to case) and one separator; null when the
// name is not of that form.
const char* afterPrefix(const char* name, const char* prefix) {
    // Once the prefix has matched, name[length] is at worst the terminator, so reading it is in
    // bounds. "XML/a/b" gives "a/b", while "XML" alone and "XMLFILE" give null and remain ordinary
    // names.
    if (!startsWithIgnoringCase(name, prefix)) return nullptr;
    const size_t length = std::strlen(prefix);
    const char separator = name[length];
    return separator == '/' || separator == '\\' ? name + length + 1 : nullptr;
}

}  // namespace

// Answers -2 when the name is predefined and -1 when it is not or its value cannot be had; after
// -1, lookUpVariable goes on to embedded and table variables. Without a buffer, a name from kNames
// is confirmed without its value being computed, which is how setVariable and variableExists ask.
int32_t Installer::getPredefinedVariable(const char* name, char* buffer, int32_t size) {
    if (name == nullptr) return -1;
    const bool write = buffer != nullptr && size > 0;

    // The run state alone must be spelled exactly, so installer_state stays free for the table.
    if (std::strcmp(name, "INSTALLER_STATE") == 0) {
        if (!write) return -2;
        // Sixteen bytes hold any 32-bit number: the longest, -2147483648, takes 11 characters and
        // a terminator.
        char number[16];
        copyBounded(buffer, intToString(GetState(), number, 10, sizeof number), size);
        return -2;
    }
    // These two forms do their full lookup even without a buffer, because only the lookup can tell
    // whether the element or folder exists.
    if (const char* path = afterPrefix(name, "XML")) return getDescriptionText(path, buffer, size);
    if (const char* folder = afterPrefix(name, "SHELL")) return getShellFolder(folder, buffer, size);

    const PredefinedName* found = nullptr;
    for (const PredefinedName& entry : kNames) {
        if (equalsIgnoringCase(name, entry.name)) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) return -1;
    if (!write) return -2;

    char path[kPathSize];
    String part;
    switch (found->kind) {
        case Predefined::GuiInstall:
            copyBounded(buffer, graphical_ != 0 ? "1" : "0", size);
            return -2;
        case Predefined::InstallerDir:
            // A path too long for the room would be cut and name another place: it gives nothing.
            if (!getModuleDirectory(path, kPathSize)) break;
            copyBounded(buffer, path, size);
            return -2;
        case Predefined::InstallerFileName:
            if (!getModuleFileName(path, kPathSize, 0)) break;
            copyBounded(buffer, getFileNamePart(part, path).text(), size);
            return -2;
        case Predefined::InstallerBinaryName:
            // This is the name of the payload file, whereas INSTALLER_FILE_NAME comes from the
            // running module; the two paths are obtained separately.
            copyBounded(buffer, getFileNamePart(part, payloadPath_).text(), size);
            return -2;
        case Predefined::TempDir:
            if (InstallerFileUtils::getTempDir(path, kPathSize) != 0) {
                if (debugLog_ != nullptr)
                    debugLog_->Printf("WARNING: Failed to obtain temp directory for variable usage!");
                break;
            }
            copyBounded(buffer, path, size);
            return -2;
        case Predefined::WxPort:
        case Predefined::OperatingSystem:
            copyBounded(buffer, kPlatformName, size);
            return -2;
        case Predefined::HttpProxy:
        case Predefined::HttpsProxy:
            // The returned text may lie in part, which therefore has to live until the copy is
            // done. Having no proxy is not a failure: the name is still known and its value is
            // empty.
            copyBounded(buffer, proxyFor(found->kind == Predefined::HttpsProxy, part), size);
            return -2;
    }
    // Reached when a case broke off because its value could not be obtained. The buffer is emptied
    // so that the caller does not read old contents.
    buffer[0] = '\0';
    return -1;
}

// The result points into holder or at a constant empty text, so it is valid only while holder
// lives and stays unchanged. The settings are local, which is why the address is copied out of
// them.
const char* Installer::proxyFor(bool https, String& holder) {
    ProxySettings settings;
    ScopedErrorChain error;
    readSystemProxySettings(error.out(), settings, false);
    if (error) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("WARNING: Failed to obtain system proxy settings: ErrorCode(%d): %s", error.code(),
                              errorChainToText(error.get()).text());
        }
        return "";
    }
    // An address may be stored while the proxy is switched off; it is then not reported.
    if (settings.enabled == 0) return "";
    holder = https ? settings.httpsProxy : settings.httpProxy;
    return holder.text();
}

int32_t Installer::getDescriptionText(const char* path, char* buffer, int32_t size) {
    // From the top level, so the path begins with the root element's name.
    const PXMLTag* tag = description_.GetTag(description_.FindPath(path, -1, nullptr));
    // A missing element makes the name unknown, but an element without text is known and has the
    // empty value.
    if (tag == nullptr) return -1;
    copyBounded(buffer, tag->text != nullptr ? tag->text : "", size);
    return -2;
}

int32_t Installer::getShellFolder(const char* folder, char* buffer, int32_t size) {
    String path;
    ScopedErrorChain error;
    getSystemDirectory(error.out(), folder, &path);
    // An empty path counts as a failure even without an error. The name then goes on through the
    // lookup, where "SHELL" before a "/" is tried as an alias.
    if (error || path.length() == 0) {
        // The chain is looked into only when there is an error; without one, or with an empty
        // message, the log shows "<Unknown>".
        const char* reason = error && error.get()->message[0] != '\0' ? error.get()->message : "<Unknown>";
        if (debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Could not obtain system directory %s : %s", folder, reason);
        return -1;
    }
    copyBounded(buffer, path.c_str(), size);
    return -2;
}

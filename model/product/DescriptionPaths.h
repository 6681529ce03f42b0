// Where the product's texts and settings stand in the install description. Every path starts at
// the root element and is followed with PXML::FindPath, which passes over a component that is
// missing: a path through Desc also finds a ProductDesc that stands directly under the root.
#pragma once

#include <cstdint>

#include "support/xml/PXML.h"

namespace description_paths {

constexpr const char* kFullName = "OstraGroupInstallation/Desc/ProductDesc/Fullname";
constexpr const char* kTitle = "OstraGroupInstallation/Desc/ProductDesc/Title";
constexpr const char* kMajorVersion = "OstraGroupInstallation/Desc/ProductDesc/MajorVersion";
constexpr const char* kMinorVersion = "OstraGroupInstallation/Desc/ProductDesc/MinorVersion";
constexpr const char* kMinestVersion = "OstraGroupInstallation/Desc/ProductDesc/MinestVersion";
constexpr const char* kWebsite = "OstraGroupInstallation/Desc/ProductDesc/Website";
constexpr const char* kSupportEmail = "OstraGroupInstallation/Desc/ProductDesc/Supportemail";
constexpr const char* kInstallHelpUrl = "OstraGroupInstallation/Desc/ProductDesc/InstallHelpURL";
constexpr const char* kProductDesc = "OstraGroupInstallation/Desc/ProductDesc";
constexpr const char* kAbortMessages = "OstraGroupInstallation/Desc/ProductDesc/AbortMessages";
constexpr const char* kInstallation = "OstraGroupInstallation/Installation";
constexpr const char* kUninstall = "OstraGroupInstallation/Installation/Uninstall";
constexpr const char* kInstallLogFile = "OstraGroupInstallation/Installation/Uninstall/InstallLogFile";
constexpr const char* kInstallBackupFile = "OstraGroupInstallation/Installation/Uninstall/InstallBackupFile";
constexpr const char* kUninstallCmd = "OstraGroupInstallation/Installation/Uninstall/UninstallCmd";
constexpr const char* kUninstallXmlFile = "OstraGroupInstallation/Installation/Uninstall/UninstallXmlFile";
// A setting's name follows.
constexpr const char* kGlobalSettings = "OstraGroupInstallation/Installation/GlobalSettings/";
constexpr const char* kSplashScreen = "OstraGroupInstallation/Installation/SplashScreen";

// The element at the path, or -1.
inline int32_t findElement(const PXML& description, const char* path) { return description.FindPath(path, -1, nullptr); }

// The element's text; null when there is no such element or its text is empty.
inline const char* elementText(const PXML& description, int32_t tag) {
    const PXMLTag* found = description.GetTag(tag);
    if (found == nullptr || found->text == nullptr || found->text[0] == '\0') return nullptr;
    return found->text;
}

inline const char* textAt(const PXML& description, const char* path) {
    return elementText(description, findElement(description, path));
}

}  // namespace description_paths

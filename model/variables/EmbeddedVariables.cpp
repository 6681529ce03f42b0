// Variables of embedded installers, named Alias/name from the installer that embeds them.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"

// Aliases are compared with case, and the first match wins. A null alias asks for an embedded
// installer that has no alias.
int32_t Installer::findEmbeddedInstaller(const char* alias) const {
    for (int32_t i = 0; i < embeddedInstallers_.count(); ++i) {
        const Installer* embedded = embeddedInstallers_[i];
        if (embedded == nullptr) continue;
        const char* own = embedded->embeddedAlias_.c_str();
        if (own == nullptr) own = "";
        if (alias == nullptr ? *own == '\0' : std::strcmp(own, alias) == 0) return i;
    }
    return -1;
}

// The split leaves any further "/" in the name, so "A/B/x" asks installer A for "B/x". An index
// returned here counts in the embedded installer's table, not in this one. The owner is set as
// soon as the alias is found, even when the variable itself is unknown there.
int32_t Installer::getEmbeddedVariable(const char* text, char* buffer, int32_t length, Installer** owner) {
    if (owner != nullptr) *owner = nullptr;
    StringPair parts;
    splitKeyValue(parts, text, '/');
    const char* alias = parts.first.c_str();
    const char* name = parts.second.c_str();
    if (alias == nullptr || *alias == '\0' || name == nullptr || *name == '\0') return -1;
    const int32_t index = findEmbeddedInstaller(alias);
    if (index < 0) return -1;
    Installer* embedded = embeddedInstallers_[index];
    if (owner != nullptr) *owner = embedded;
    return embedded->GetVariable(name, buffer, length);
}

// Callers must use the index together with owner. When the embedded lookup gives -1, the whole
// text, slash included, is tried as a name of this installer.
int32_t Installer::resolveAliasVariable(const char* text, char* buffer, int32_t length, Installer** owner) {
    const int32_t result = getEmbeddedVariable(text, buffer, length, owner);
    if (result != -1) return result;
    if (owner != nullptr) *owner = this;
    return GetVariable(text, buffer, length);
}

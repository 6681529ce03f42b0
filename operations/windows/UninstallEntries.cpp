/*
 * Looks up one application's uninstall command in two steps, first the list's key under the local
 * machine root and then the entry's key below it, and hands the text over only when it is whole.
 * Errors on the way stay in a local chain, so the caller learns just true or false.
 */
#include "operations/windows/UninstallEntries.h"

#include <cstring>

#include "host/Registry.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

using TUtils::RegistryKey;

constexpr const char* kUninstallStringValue = "UninstallString";

}  // namespace

bool readUninstallString(const char* name, char* buffer, int32_t size, int32_t flags) {
    if (name == nullptr || buffer == nullptr || size <= 0) return false;
    // Nothing of an earlier text survives a failure.
    buffer[0] = '\0';
    // Both keys are opened with these same flags, so the list and the entry come from one view.
    const int32_t openFlags =
        RegistryKey::kOpenRead | ((flags & kUninstallEntry32BitView) != 0 ? RegistryKey::kOpen32BitView : 0);
    ScopedErrorChain error;
    RegistryKey uninstall;
    uninstall.open(error.out(), RegistryKey(host::RegRoot::LocalMachine), kUninstallKeyPath, openFlags);
    if (error) return false;
    RegistryKey entry;
    entry.open(error.out(), uninstall, name, openFlags);
    if (error) return false;
    TUtils::RegistryValue value;
    TUtils::readRegistryValue(error.out(), entry, kUninstallStringValue, value);
    // The registry's byte count does not bound the UTF-8 length: 2047 characters and a terminator
    // are 4096 bytes and pass for a 4096-byte buffer, yet at three UTF-8 bytes each they need
    // 6141. The length of the converted text is therefore checked again below.
    if (error || value.type() != host::kRegSz || value.size() > static_cast<uint32_t>(size)) return false;
    String text;
    if (value.getString(text) != 0) return false;
    const char* chars = text.c_str() != nullptr ? text.c_str() : "";
    if (std::strlen(chars) >= static_cast<size_t>(size)) return false;
    copyBounded(buffer, chars, size);
    return true;
}

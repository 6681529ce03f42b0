// The entries of the system's list of installed programs: a key per application, named by its
// full name, below one key of HKEY_LOCAL_MACHINE, in the native or the 32-bit registry view.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* kUninstallKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The longest application name an entry is made or looked for under: the rooms of the product's
// full name hold no more, so a longer name would be cut to another entry's.
constexpr size_t kLongestUninstallEntryName = 511;
// The flag bit that asks for the 32-bit view's entries.
constexpr int32_t kUninstallEntry32BitView = 1;
// The room of an entry's uninstall command, which is also what getActionLogPath asks its callers
// for.
constexpr int32_t kUninstallStringSize = 4096;
// The Publisher of the entries the maker's installations make, by which they are found again.
constexpr const char* kMakerPublisher = "Ostra Software Ltd";

// The UninstallString of the application's entry, as UTF-8 into buffer (size bytes with the
// terminator). False when the entry or the value is missing, the value is not a plain string
// (REG_SZ), it holds more than size bytes of data as the registry counts them (UTF-16 with its
// terminator), or its text does not fit whole: a cut command would run something else. The
// buffer holds the empty text after any failure but a null argument.
bool readUninstallString(const char* name, char* buffer, int32_t size, int32_t flags);

// The names by which the install description and the action log name the registry's root keys.
#pragma once

#include <cstdint>

// getWinRegRoot's answer for a name that is none of the four roots.
constexpr int64_t kUnknownRegistryPlace = -2;

// The root key named "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE" or
// "HKEY_USERS" (without regard to case), as its handle value (a host::RegRoot); the short forms
// such as "HKLM", the empty text and null are kUnknownRegistryPlace.
int64_t getWinRegRoot(const char* place);

// The machine's environment variables, as the installation changes them: one registry value per
// variable under HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Session Manager\Environment,
// in the native view (the user's environment is never touched). String data are UTF-8 with one
// terminating zero. And the test whether a ';' list of directories already names a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct ErrorChain;

constexpr const char* kSystemEnvironmentKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Whether the variable exists: its value can be read, has data and is a string (REG_SZ or
// REG_EXPAND_SZ); anything else counts as absent, a key that cannot be opened too. Then its
// text (up to a zero byte) is appended to text and its type given. A null or empty name is no
// variable.
bool readSystemEnvironmentValue(const char* name, std::string& text, uint32_t* type);
// Writes the text and a terminating zero as the variable's value of that type. False, with the
// host's error, when the key cannot be opened for writing or the write fails; a null or empty
// name is refused.
bool writeSystemEnvironmentValue(const char* name, std::string_view text, uint32_t type, ErrorChain** error = nullptr);
// True when the value was deleted or was not there.
bool deleteSystemEnvironmentValue(const char* name, ErrorChain** error = nullptr);
// The type a new variable is written with: REG_EXPAND_SZ when it is to be expandable or its text
// holds a '%', else REG_SZ; REG_NONE for an empty text that is not to be expandable.
uint32_t newEnvironmentValueType(std::string_view text, bool expandable);

// Whether both paths name one existing directory, however spelled (in other case, through a
// link, with a closing separator): the same device and the same node. Nothing is written.
bool isSameDirectory(const char* a, const char* b);
// Whether an item of the ';' list names the same directory as the path. A path that begins with
// a double quote loses its first and last characters; double quotes inside an item are dropped;
// empty items are passed over; an item of any length is compared whole.
bool listContainsPath(const char* path, std::string_view list);

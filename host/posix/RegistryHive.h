// One hive in memory and its text form. Used only by the registry store.
//
// The text form is meant to be read and diffed by a person:
//
//     ostra-host-registry 1 HKEY_LOCAL_MACHINE
//
//     [SOFTWARE\Vendor\Product]
//     "" = sz:the default value
//     "InstallDir" = sz:C:\Program Files\Product
//     "Path" = expand_sz:%SystemRoot%\system32
//     "Count" = dword:0x000000ff
//     "Size" = qword:0x0000000000010000
//     "Key" = binary:0aff10
//     "Names" = multi_sz:"one","two"
//     "Odd" = hex(sz):4142
//
//     ostra-host-registry end
//
// After the header line come the keys, each as a line "[path]" followed by its value lines;
// every key has a line of its own, "[]" is the root, and keys come in order without regard to
// case, parents before children. A value line is the quoted name, " = ", a type and ':' and
// the data. A string (sz, expand_sz) is the text up to the end of the line, its terminating
// zero byte left out; multi_sz lists its strings quoted. Data that does not have its type's
// usual shape (a string without its zero byte, a dword of 3 bytes, a type the format has no
// name for) is written as hex(type) with the bytes. Inside names and texts, "\x{HH}" stands for
// one byte: control characters, bytes that are not UTF-8, a quotation mark in a quoted name,
// a space that would end a line, and a backslash followed by "x{" are written that way, so
// every byte survives and a line never breaks. Lines may end with LF or CR LF. The end line
// is the last line of every hive: a hive without it has been cut short and is damaged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host::registry {

struct Value {
    std::string name;
    uint32_t type = 0;
    std::string data;
};

struct Key {
    std::string name;
    std::vector<Value> values;  // in the order they were created
    std::vector<std::unique_ptr<Key>> subKeys;  // ordered without regard to case

    Key* findSubKey(std::string_view subName) const;
    // The subkey of that name, made when missing; created tells which.
    Key* addSubKey(std::string_view subName, bool* created = nullptr);
    bool removeSubKey(std::string_view subName);
    Value* findValue(std::string_view valueName);
    const Value* findValue(std::string_view valueName) const;
};

// Orders two names without regard to ASCII case (negative, zero or positive).
int compareNoCase(std::string_view a, std::string_view b);

// Characters in a UTF-8 name, as the registry's limits count them.
size_t characterCount(std::string_view name);

// Replaces root with the hive that text holds. A damaged text gives kErrorRegistryCorrupt with
// "<fileName>:<line> (<what is wrong>)" and leaves root empty.
Result parseHive(std::string_view text, std::string_view rootName, std::string_view fileName, Key& root);
// The text of the hive; sizeHint is the room it is built in (the size of the hive's file before
// this change is a good one), so that a large hive is not copied again each time it outgrows it.
std::string formatHive(const Key& root, std::string_view rootName, size_t sizeHint = 0);

}  // namespace host::registry

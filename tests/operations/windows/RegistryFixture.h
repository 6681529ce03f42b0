// Keys and values set up for the tests of the registry readers, straight through the host's
// store, so that what the readers find does not depend on the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/Registry.h"

namespace ostra_test {

// Creates the key (and every missing key above it) in the view given (host::kKeyWow64_32Key
// or 0), failing the test on error.
inline host::RegKey makeRegistryKey(host::RegRoot root, const std::string& path, uint32_t view = 0) {
    host::RegKey key;
    const host::Result r = key.create(host::RegKey(root), path, host::kKeyAllAccess | view);
    EXPECT_TRUE(r.ok()) << path << ": " << r.message;
    return key;
}

inline void putRegistryValue(host::RegRoot root, const std::string& path, const std::string& name, uint32_t type,
                             const std::string& data, uint32_t view = 0) {
    host::RegKey key = makeRegistryKey(root, path, view);
    const host::Result r = key.setValue(name, type, data);
    EXPECT_TRUE(r.ok()) << path << "\\" << name << ": " << r.message;
}

inline void putRegistryString(host::RegRoot root, const std::string& path, const std::string& name,
                              const std::string& text, uint32_t view = 0) {
    putRegistryValue(root, path, name, host::kRegSz, host::regStringData(text), view);
}

inline bool registryKeyExists(host::RegRoot root, const std::string& path) {
    host::RegKey key;
    return key.open(host::RegKey(root), path, host::kKeyRead).ok();
}

// The value's type number, a colon and its data, or "<missing>" when the key or the value is.
inline std::string registryValueOf(host::RegRoot root, const std::string& path, const std::string& name) {
    host::RegKey key;
    host::RegValue value;
    if (!key.open(host::RegKey(root), path, host::kKeyRead).ok() || !key.readValue(name, value).ok()) {
        return "<missing>";
    }
    return std::to_string(value.type) + ":" + value.data;
}

}  // namespace ostra_test

// Reading the registry through error chains: a key handle that knows whether it is a root or
// was opened (and how), a holder of one value's type and data, and the read that fills it.
//
// The holder keeps text as the registry's UTF-16 (the size is what Windows reports for it);
// getString hands it back as UTF-8, so callers see the same text and sizes on every host.
#pragma once

#include <cstdint>

#include "host/Registry.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

namespace TUtils {

class RegistryKey {
public:
    // Flags of open; 0 means not opened.
    static constexpr int32_t kOpenRead = 1;
    static constexpr int32_t kOpenWrite = 2;
    static constexpr int32_t kOpen32BitView = 4;

    // No root and not opened: usable only as the key that open fills.
    RegistryKey() = default;
    // A predefined root: a valid base for open, but not opened itself, so values are not read
    // from it directly; closing it does nothing.
    explicit RegistryKey(host::RegRoot root);
    ~RegistryKey() { close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Back to no root, not opened.
    void reset();
    // Opens subKey (backslash-separated, UTF-8) below base with the rights of the flags.
    // Errors (location "TUtils::RegistryKey::open"): -1 for a null or empty path, -2 for a
    // base that is neither opened nor predefined, the Windows error number when the key cannot
    // be opened. A key opened before is closed first, also on failure; base may be this key.
    void open(ErrorChain** error, const RegistryKey& base, const char* subKey, int32_t flags);
    // Closes an opened key and clears its flags; a predefined root stays what it is.
    void close();

    bool isPredefined() const { return predefined_; }
    bool isOpened() const { return openFlags_ != 0; }
    int32_t openFlags() const { return openFlags_; }
    // The host handle, for enumerating subkeys and values of an opened key.
    const host::RegKey& handle() const { return handle_; }

private:
    bool predefined_ = false;
    int32_t openFlags_ = 0;
    host::RegKey handle_;
};

class RegistryValue {
public:
    RegistryValue() = default;
    ~RegistryValue() { clear(); }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;

    // The registry type code (host::RegType numbers; any other number is kept as it is).
    uint32_t type() const { return type_; }
    // Bytes, as the registry reports them: UTF-16 units times two for the string types.
    uint32_t size() const { return size_; }
    // The inline bytes of a 32-bit or 64-bit number; the heap block of any other type: UTF-16
    // text with one extra terminator for the string types, the raw bytes otherwise. Null when
    // a value of another type has no bytes.
    const void* data() const;

    // 0 with the text as UTF-8 in out (an expandable string with its %NAME% references
    // expanded); 1 when the type is neither string type, 2 when there is no data, 3 when the
    // expansion fails. out changes only on 0.
    int32_t getString(String& out) const;
    // 0 with the number; 1 when the type is not the 32-bit number type.
    int32_t getDword(uint32_t& out) const;

    // Type 0, size 0, no heap data.
    void clear();

private:
    friend void readRegistryValue(ErrorChain** error, const RegistryKey& key, const char* name, RegistryValue& value);

    uint32_t type_ = host::kRegNone;
    uint32_t size_ = 0;
    alignas(8) unsigned char inline_[8] = {};
    void* heap_ = nullptr;
};

// Reads the value name ("" or null: the key's default value) of an opened key into the holder,
// replacing what it held. Errors (location "TUtils::readRegistryValue"): -1 for a key not
// opened for reading; the Windows error number when the value cannot be queried (2 for a
// missing value) or read (234 for a number type of more than 8 bytes). A failure leaves the
// holder empty, so a caller that goes on without looking at the error never sees the value
// an earlier read left there.
void readRegistryValue(ErrorChain** error, const RegistryKey& key, const char* name, RegistryValue& value);

}  // namespace TUtils

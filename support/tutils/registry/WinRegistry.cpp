#include "support/tutils/registry/WinRegistry.h"

#include <cstring>
#include <string>

#include "host/Environment.h"
#include "support/Memory.h"
#include "support/errors/HostError.h"
#include "support/strings/Utf.h"

namespace TUtils {

namespace {

constexpr const char* kOpenLocation = "TUtils::RegistryKey::open";
constexpr const char* kReadLocation = "TUtils::readRegistryValue";
constexpr uint32_t kInlineSize = 8;

bool isStringType(uint32_t type) { return type == host::kRegSz || type == host::kRegExpandSz; }
bool isNumberType(uint32_t type) { return type == host::kRegDword || type == host::kRegQword; }

uint32_t accessOf(int32_t flags) {
    uint32_t access = 0;
    if (flags & RegistryKey::kOpenRead) access |= host::kKeyRead;
    if (flags & RegistryKey::kOpenWrite) access |= host::kKeyWrite;
    if (flags & RegistryKey::kOpen32BitView) access |= host::kKeyWow64_32Key;
    return access;
}

// The host keeps text as UTF-8; the value holds what the Windows registry would: the same text
// in UTF-16, where each zero byte (a terminator or a separator inside the data) is one zero
// unit. Returns the number of units; a buffer needs room for them and one more.
int64_t toRegistryUnits(const std::string& bytes, char16_t* buffer, int64_t capacity) {
    int64_t units = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        // std::string keeps a zero behind its last byte, so every piece is terminated.
        const char* piece = bytes.c_str() + at;
        if (buffer != nullptr) {
            int64_t room = capacity - units;
            units += utf8ToWide(piece, buffer + units, room < INT32_MAX ? static_cast<int32_t>(room) : INT32_MAX);
        } else {
            units += utf8ToWide(piece, nullptr, 0);
        }
        at += std::strlen(piece);
        if (at < bytes.size()) {
            if (buffer != nullptr) buffer[units] = 0;
            ++units;
            ++at;
        }
    }
    return units;
}

String utf16ToString(const char16_t* text) {
    String out;
    int32_t length = wideToUtf8(text, nullptr, 0);
    out.resize(length, '\0');
    char* buffer = out.writableBuffer();
    if (buffer == nullptr) return String("");
    wideToUtf8(text, buffer, length + 1);
    return out;
}

}  // namespace

RegistryKey::RegistryKey(host::RegRoot root) : predefined_(true), handle_(root) {}

void RegistryKey::reset() {
    close();
    predefined_ = false;
    handle_ = host::RegKey();
}

void RegistryKey::open(ErrorChain** error, const RegistryKey& base, const char* subKey, int32_t flags) {
    ErrorChain::release(error);
    if (subKey == nullptr || *subKey == '\0') {
        makeError(error, kOpenLocation, -1, "Can not key with empty sub key path");
        return;
    }
    if (!base.isOpened() && !base.isPredefined()) {
        makeError(error, kOpenLocation, -2,
                  "Can not open a key with invalid base key (not opened or is not predefined)");
        return;
    }
    // The base may be this very key, whose handle the close below gives up.
    host::RegKey baseHandle = base.handle_;
    close();
    predefined_ = false;
    host::Result r = handle_.open(baseHandle, subKey, accessOf(flags));
    if (!r.ok()) {
        makeHostError(error, kOpenLocation, r, "Failed to open registry sub key: %s", subKey);
        return;
    }
    openFlags_ = flags;
}

void RegistryKey::close() {
    // A root is never opened (open makes the key an ordinary one), so there is nothing to close.
    if (predefined_) return;
    handle_.close();
    openFlags_ = 0;
}

const void* RegistryValue::data() const {
    if (isNumberType(type_)) return inline_;
    return heap_;
}

void RegistryValue::clear() {
    heapFree(heap_);
    heap_ = nullptr;
    type_ = host::kRegNone;
    size_ = 0;
    std::memset(inline_, 0, sizeof inline_);
}

int32_t RegistryValue::getString(String& out) const {
    if (!isStringType(type_)) return 1;
    if (heap_ == nullptr) return 2;
    const char16_t* text = static_cast<const char16_t*>(heap_);
    if (type_ == host::kRegSz) {
        out = utf16ToString(text);
        return 0;
    }
    String raw = utf16ToString(text);
    const char* rawText = raw.c_str();
    std::string expanded = host::expandEnvironmentStrings(rawText != nullptr ? rawText : "");
    String result(expanded.c_str());
    if (!expanded.empty() && result.c_str() == nullptr) return 3;
    out = result;
    return 0;
}

int32_t RegistryValue::getDword(uint32_t& out) const {
    if (type_ != host::kRegDword) return 1;
    std::memcpy(&out, inline_, sizeof out);
    return 0;
}

void readRegistryValue(ErrorChain** error, const RegistryKey& key, const char* name, RegistryValue& value) {
    ErrorChain::release(error);
    value.clear();
    if (!(key.openFlags() & RegistryKey::kOpenRead)) {
        makeError(error, kReadLocation, -1, "Invalid registry key");
        return;
    }
    const char* valueName = name != nullptr ? name : "";
    // One step for type and data, so that a change by another process between asking for the
    // size and reading cannot mix two values.
    host::RegValue stored;
    host::Result r = key.handle().readValue(valueName, stored);
    if (!r.ok()) {
        makeHostError(error, kReadLocation, r, "Error in registry value query of %s (%s)", valueName,
                      HostErrorText(r).c_str());
        return;
    }

    auto readFailed = [&](uint32_t code) {
        host::Result failed = host::Result::error(code);
        makeHostError(error, kReadLocation, failed, "Error in registry value read of %s (%s)", valueName,
                      HostErrorText(failed).c_str());
    };
    uint32_t type = stored.type;
    int64_t size = static_cast<int64_t>(stored.data.size());
    if (isNumberType(type)) {
        if (size > kInlineSize) return readFailed(host::kErrorMoreData);
        std::memcpy(value.inline_, stored.data.data(), static_cast<size_t>(size));
    } else if (isStringType(type)) {
        int64_t units = toRegistryUnits(stored.data, nullptr, 0);
        // What the registry can report in its 32-bit size, with room for the extra terminator.
        if (units >= int64_t{INT32_MAX} / 2) return readFailed(host::kErrorNotEnoughMemory);
        auto* text = static_cast<char16_t*>(heapAllocate(static_cast<size_t>(units + 1) * sizeof(char16_t)));
        if (text == nullptr) return readFailed(host::kErrorNotEnoughMemory);
        toRegistryUnits(stored.data, text, units + 1);
        text[units] = 0;
        value.heap_ = text;
        size = units * static_cast<int64_t>(sizeof(char16_t));
    } else if (size > 0) {
        if (size > int64_t{UINT32_MAX}) return readFailed(host::kErrorNotEnoughMemory);
        void* bytes = heapAllocate(static_cast<size_t>(size));
        if (bytes == nullptr) return readFailed(host::kErrorNotEnoughMemory);
        std::memcpy(bytes, stored.data.data(), static_cast<size_t>(size));
        value.heap_ = bytes;
    }
    value.type_ = type;
    value.size_ = static_cast<uint32_t>(size);
}

}  // namespace TUtils

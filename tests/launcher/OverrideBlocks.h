// Override blocks as packaging writes them: the packer fills the block of a small stand-in for the
// installer's image, and the tests read the 4096 bytes back from where the packer says it put
// them.
//
// The marker texts are put together at run time from two halves, so that this test program
// carries each of them once only, in the block of the launcher's own data, as the installer does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/Packer.h"
#include "launcher/CommandLineOverride.h"

namespace launcher_test {

// The halves are read through volatile pointers, so the compiler cannot join them at build time.
inline std::string joined(const char* const volatile& first, const char* const volatile& second) {
    return std::string(first) + second;
}

inline const char* const volatile kBlockMarkerHead = "_INSTALL_STATIC";
inline const char* const volatile kBlockMarkerTail = "_CMD_OVERRIDE_";
inline const char* const volatile kEndMarkerHead = "_INSTALL_CMD_OVERRIDE";
inline const char* const volatile kEndMarkerTail = "_BUFFER_END_";
inline const char* const volatile kOffsetMarkerHead = "_BINARYIMAGE";
inline const char* const volatile kOffsetMarkerTail = "OFFSET_";

inline std::string blockMarker() { return joined(kBlockMarkerHead, kBlockMarkerTail); }
inline std::string endMarker() { return joined(kEndMarkerHead, kEndMarkerTail); }

// A filled block's bytes, put together field by field: counts as 32-bit little-endian numbers,
// texts with their NUL.
class RawBlock {
public:
    RawBlock& magic(const std::string& text = "ICO1") {
        bytes_ += text;
        return *this;
    }
    RawBlock& number(int32_t value) {
        for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
        return *this;
    }
    RawBlock& text(const std::string& value) {
        bytes_ += value;
        bytes_ += '\0';
        return *this;
    }
    // Bytes without a NUL of their own.
    RawBlock& bytes(const std::string& value) {
        bytes_ += value;
        return *this;
    }
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

class OverrideBlockPacker {
public:
    OverrideBlockPacker() { workspace_.writeFile("image.exe", image()); }

    // The block the packer writes for the description's "overrides" list (JSON).
    std::string fromRules(const std::string& rulesJson) const { return pack("\"overrides\": " + rulesJson); }
    // The block the packer writes for raw bytes (zeros fill it to its end).
    std::string fromBytes(const std::string& raw) const {
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : raw) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return pack("\"override_block\": {\"hex\": \"" + hex + "\"}");
    }

    // The block of the stand-in image, as built.
    static std::string unfilledBlock() {
        std::string marker = blockMarker();
        return marker + std::string(size_t(CommandLineOverride::kBlockSize) - marker.size(), '\0');
    }

private:
    static std::string image() {
        std::string offsetMarker = joined(kOffsetMarkerHead, kOffsetMarkerTail);
        return "image code" + offsetMarker + std::string(1, '\0') + "more code" + unfilledBlock() + endMarker() +
               "the rest of the image";
    }

    std::string pack(const std::string& overridePart) const {
        std::string output, layout, message;
        if (!workspace_.pack("{\"executable\": \"image.exe\", " + overridePart + "}", output, layout, message)) {
            ADD_FAILURE() << message;
            return std::string();
        }
        const std::string key = "\"override_block\": ";
        size_t at = layout.find(key);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the layout names no override block: " << layout;
            return std::string();
        }
        size_t offset = size_t(std::stoll(layout.substr(at + key.size())));
        if (offset + size_t(CommandLineOverride::kBlockSize) > output.size()) {
            ADD_FAILURE() << "the override block lies beyond the output";
            return std::string();
        }
        return output.substr(offset, size_t(CommandLineOverride::kBlockSize));
    }

    ostra_test::PackerWorkspace workspace_;
};

}  // namespace launcher_test

// The payload pieces that the payload benchmarks make for themselves: the chain of file records
// (a 616-byte header, then the file's stored bytes) that both the per-file blobs and the solid
// archives hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "payload/LittleEndian.h"
#include "payload/OverlayFormat.h"

namespace bench {

// Appends the header of a file record; its stored bytes are the caller's to append behind it.
inline void appendFileHeader(std::vector<uint8_t>& chain, const std::string& alias, uint64_t uncompressedSize,
                             uint64_t storedSize) {
    namespace Format = OverlayFormat;
    size_t at = chain.size();
    chain.resize(at + Format::kFileHeaderSize, 0);
    encodeU32(&chain[at + Format::kTagField], Format::kFileTag);
    encodeU64(&chain[at + Format::kUncompressedSizeField], uncompressedSize);
    encodeU64(&chain[at + Format::kStoredSizeField], storedSize);
    std::memcpy(&chain[at + Format::kSourceNameField], alias.data(), alias.size());
    std::memcpy(&chain[at + Format::kAliasField], alias.data(), alias.size());
}

// Appends the header that ends the chain.
inline void appendEndHeader(std::vector<uint8_t>& chain) {
    size_t at = chain.size();
    chain.resize(at + OverlayFormat::kFileHeaderSize, 0);
    encodeU32(&chain[at + OverlayFormat::kTagField], OverlayFormat::kEndTag);
}

}  // namespace bench

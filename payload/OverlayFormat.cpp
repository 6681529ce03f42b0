/*
 * Turns the raw bytes of the overlay's headers and records into structs, reading each field at its
 * fixed offset. The decoders neither receive a length nor judge the values: the caller must supply
 * the full record size, and counts, sizes and offsets come out as stored, possibly negative. The
 * termination checks work on the decoded copy, so they come after decode and before a text field
 * is used as a C string.
 */
#include "payload/OverlayFormat.h"

#include <cstring>

#include "payload/LittleEndian.h"

namespace Format = OverlayFormat;

OverlayHeader OverlayHeader::decode(const uint8_t* bytes) {
    OverlayHeader h;
    // The three words stand at bytes 0, 4 and 8; they are only copied here, not compared with
    // kControlValues.
    for (int i = 0; i < 3; ++i) h.controlValues[i] = decodeU32(bytes + Format::kControlField + 4 * i);
    h.expandedProductSize = decodeI64(bytes + Format::kExpandedProductSizeField);
    h.productSize = decodeI64(bytes + Format::kProductSizeField);
    h.productCount = decodeI32(bytes + Format::kProductCountField);
    h.flags = decodeU32(bytes + Format::kFlagsField);
    h.expandedInstallerSize = decodeI32(bytes + Format::kExpandedInstallerSizeField);
    h.installerSize = decodeI32(bytes + Format::kInstallerSizeField);
    h.installerCount = decodeI32(bytes + Format::kInstallerCountField);
    h.installationsOffset = decodeI64(bytes + Format::kInstallationsOffsetField);
    std::memcpy(h.reserved, bytes + Format::kHeaderReservedField, sizeof(h.reserved));
    return h;
}

CompressedFileHeader CompressedFileHeader::decode(const uint8_t* bytes) {
    CompressedFileHeader h;
    h.tag = decodeU32(bytes + Format::kTagField);
    h.uncompressedSize = decodeI64(bytes + Format::kUncompressedSizeField);
    h.storedSize = decodeI64(bytes + Format::kStoredSizeField);
    h.flags = decodeU32(bytes + Format::kFileFlagsField);
    std::memcpy(h.digest, bytes + Format::kDigestField, sizeof(h.digest));
    std::memcpy(h.sourceName, bytes + Format::kSourceNameField, sizeof(h.sourceName));
    std::memcpy(h.alias, bytes + Format::kAliasField, sizeof(h.alias));
    return h;
}

// Each search is bounded by its field, so text that fills all 300 or 276 bytes without a NUL gives
// false instead of running on.
bool CompressedFileHeader::textsTerminated() const {
    return std::memchr(sourceName, '\0', sizeof(sourceName)) != nullptr &&
           std::memchr(alias, '\0', sizeof(alias)) != nullptr;
}

InstallationsHeader InstallationsHeader::decode(const uint8_t* bytes) {
    InstallationsHeader h;
    h.count = decodeI32(bytes + Format::kInstallationCountField);
    h.blobSize = decodeI64(bytes + Format::kInstallationsSizeField);
    std::memcpy(h.reserved, bytes + Format::kInstallationsReservedField, sizeof(h.reserved));
    return h;
}

InstallationRecord InstallationRecord::decode(const uint8_t* bytes) {
    InstallationRecord r;
    std::memcpy(r.name, bytes + Format::kRecordNameField, sizeof(r.name));
    // Text that fills the field is cut to 299 characters. The alias gets no such terminator, so
    // aliasTerminated can still tell when the stored one lacked it.
    r.name[sizeof(r.name) - 1] = '\0';
    std::memcpy(r.alias, bytes + Format::kRecordAliasField, sizeof(r.alias));
    r.payloadSize = decodeI64(bytes + Format::kRecordPayloadSizeField);
    return r;
}

bool InstallationRecord::aliasTerminated() const {
    return std::memchr(alias, '\0', sizeof(alias)) != nullptr;
}

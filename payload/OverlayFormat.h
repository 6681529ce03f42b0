// The payload overlay behind the installer's image: a fixed header, a blob of installer files,
// a blob of product files and a blob of embedded installations, each embedded installation
// being a complete overlay of its own. Packaging writes it; the installer only reads it.
//
// Every number is little-endian and stands at any offset; the records below are the decoded
// form, filled field by field from the bytes (never by laying a struct over them).
#pragma once

#include <cstdint>

namespace OverlayFormat {

// The overlay header, 72 bytes at the overlay's first byte.
constexpr int64_t kHeaderSize = 72;
constexpr uint32_t kControlValues[3] = {0x321f72ab, 0x489eb1ad, 0x6bdaf312};
constexpr int64_t kControlField = 0;              // u32 x 3
constexpr int64_t kExpandedProductSizeField = 12;  // i64
constexpr int64_t kProductSizeField = 20;          // i64
constexpr int64_t kProductCountField = 28;         // i32
constexpr int64_t kFlagsField = 32;                // u32
constexpr int64_t kExpandedInstallerSizeField = 36;  // i32
constexpr int64_t kInstallerSizeField = 40;        // i32
constexpr int64_t kInstallerCountField = 44;       // i32
constexpr int64_t kInstallationsOffsetField = 48;  // i64, relative to the overlay
constexpr int64_t kHeaderReservedField = 56;       // 16 bytes
constexpr int64_t kHeaderReservedSize = 16;
// Header flag: the stored sizes of both file blobs are present.
constexpr uint32_t kSizesPresentFlag = 1;

// A file record's header, 616 bytes, followed at once by the file's stored bytes.
constexpr int64_t kFileHeaderSize = 616;
constexpr uint32_t kFileTag = 0x63280020;
constexpr uint32_t kEndTag = 0x63280013;
constexpr int64_t kTagField = 0;               // u32
constexpr int64_t kUncompressedSizeField = 4;  // i64
constexpr int64_t kStoredSizeField = 12;       // i64
constexpr int64_t kFileFlagsField = 20;        // u32
constexpr int64_t kDigestField = 24;           // 16 bytes
constexpr int64_t kSourceNameField = 40;       // char[300]
constexpr int64_t kSourceNameSize = 300;
constexpr int64_t kAliasField = 340;           // char[276]
constexpr int64_t kAliasSize = 276;
// File flag: the content is that of the entry whose alias the source-name field holds.
constexpr uint32_t kDuplicateFlag = 2;

// The installations header, 44 bytes, followed by the installations blob.
constexpr int64_t kInstallationsHeaderSize = 44;
constexpr int64_t kInstallationCountField = 0;     // i32
constexpr int64_t kInstallationsSizeField = 4;     // i64
constexpr int64_t kInstallationsReservedField = 12;  // 32 bytes
constexpr int64_t kInstallationsReservedSize = 32;

// One record of the installations blob, 568 bytes, followed at once by that installation's
// overlay.
constexpr int64_t kInstallationRecordSize = 568;
constexpr int64_t kRecordNameField = 0;    // char[300], the embedded installer's file name
constexpr int64_t kRecordNameSize = 300;
constexpr int64_t kRecordAliasField = 300;  // char[260]
constexpr int64_t kRecordAliasSize = 260;
constexpr int64_t kRecordPayloadSizeField = 560;  // i64

}  // namespace OverlayFormat

struct OverlayHeader {
    uint32_t controlValues[3];
    // The product-file blob once expanded; informative only.
    int64_t expandedProductSize;
    int64_t productSize;
    int32_t productCount;
    uint32_t flags;
    // The installer-file blob with every file at its uncompressed size; informative only.
    int32_t expandedInstallerSize;
    int32_t installerSize;
    int32_t installerCount;
    // Where the installations header lies, relative to the overlay; 0 when there is none.
    int64_t installationsOffset;
    uint8_t reserved[OverlayFormat::kHeaderReservedSize];

    // From the 72 header bytes.
    static OverlayHeader decode(const uint8_t* bytes);
};

struct CompressedFileHeader {
    uint32_t tag;
    int64_t uncompressedSize;
    // The bytes that follow the header: the zlib stream, or the plain bytes in a solid archive.
    int64_t storedSize;
    uint32_t flags;
    // MD5 of the uncompressed content.
    uint8_t digest[16];
    // NUL-terminated; for a duplicate, the alias of the entry that holds the content.
    char sourceName[OverlayFormat::kSourceNameSize];
    // NUL-terminated: the name by which the system asks for the file.
    char alias[OverlayFormat::kAliasSize];

    // From the 616 header bytes, the text fields copied as they are.
    static CompressedFileHeader decode(const uint8_t* bytes);
    // Whether both text fields hold their terminator.
    bool textsTerminated() const;
    bool isDuplicate() const { return (flags & OverlayFormat::kDuplicateFlag) != 0; }
};

// One file of a loaded blob: where its header lies in the blob, and the header.
struct FileEntry {
    int64_t position;
    CompressedFileHeader header;
};

struct InstallationsHeader {
    int32_t count;
    int64_t blobSize;
    uint8_t reserved[OverlayFormat::kInstallationsReservedSize];

    static InstallationsHeader decode(const uint8_t* bytes);
};

struct InstallationRecord {
    // Never read by the installer. Its last byte is always NUL in this copy, so a reader that
    // does use it cannot run past the field.
    char name[OverlayFormat::kRecordNameSize];
    char alias[OverlayFormat::kRecordAliasSize];
    int64_t payloadSize;

    static InstallationRecord decode(const uint8_t* bytes);
    bool aliasTerminated() const;
};

// One embedded installation: where its overlay starts in the installations blob (the record's
// position + 568), and the record.
struct InstallationEntry {
    int64_t position;
    InstallationRecord record;
};

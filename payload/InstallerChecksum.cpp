#include "payload/InstallerChecksum.h"

#include <cstdio>
#include <cstring>

#include "payload/Md5.h"
#include "support/Memory.h"
#include "support/tutils/files/Paths.h"

namespace {

namespace Sum = InstallerChecksumFormat;

// The digest range is read in pieces this large: few enough system calls that reading costs
// little beside the digest, small enough that a payload of any size is never held in memory.
constexpr size_t kPieceSize = size_t{1} << 20;

static_assert(sizeof(long) >= sizeof(int64_t), "file positions beyond 2 GiB need a 64-bit long");

// Packaging looks for this capability tag in the executable; nothing in the program reads the
// variable, whose store keeps the text from being dropped as unused.
const char* volatile g_signedInstallerCapability = nullptr;

struct Marker {
    const char* text;
    size_t length;
    int64_t digestStart;
};

const Marker kMarkers[] = {
    {Sum::kWholeFileMarker, sizeof(Sum::kWholeFileMarker) - 1, Sum::kWholeFileStart},
    {Sum::kHeaderlessMarker, sizeof(Sum::kHeaderlessMarker) - 1, Sum::kHeaderlessStart},
};

class ScopedFile {
public:
    explicit ScopedFile(std::FILE* file) : file_(file) {}
    ~ScopedFile() {
        if (file_ != nullptr) std::fclose(file_);
    }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

bool readAt(std::FILE* file, int64_t position, void* buffer, size_t size) {
    if (std::fseek(file, static_cast<long>(position), SEEK_SET) != 0) return false;
    return std::fread(buffer, 1, size, file) == size;
}

// The trailer nearest the end of the file: the window is searched from its last byte towards
// its first, each position tested for the whole-file marker first; a marker counts only when
// it lies in the window whole. Null when there is none.
const Marker* findTrailer(const uint8_t* window, int64_t windowSize, int64_t* at) {
    for (int64_t p = windowSize - 1; p >= 0; --p) {
        for (const Marker& marker : kMarkers) {
            if (p + static_cast<int64_t>(marker.length) > windowSize) continue;
            if (std::memcmp(window + p, marker.text, marker.length) == 0) {
                *at = p;
                return &marker;
            }
        }
    }
    return nullptr;
}

bool digestRange(std::FILE* file, int64_t start, int64_t end, uint8_t digest[kMd5DigestSize]) {
    HeapBlock<uint8_t> piece = allocateHeapBlock<uint8_t>(kPieceSize);
    if (piece.get() == nullptr) return false;
    if (std::fseek(file, static_cast<long>(start), SEEK_SET) != 0) return false;
    Md5 md5;
    for (int64_t left = end - start; left > 0;) {
        size_t size = left < static_cast<int64_t>(kPieceSize) ? static_cast<size_t>(left) : kPieceSize;
        if (std::fread(piece.get(), 1, size, file) != size) return false;
        md5.update(piece.get(), size);
        left -= static_cast<int64_t>(size);
    }
    md5.finish(digest);
    return true;
}

}  // namespace

bool verifyInstallerChecksum(const char* path) {
    g_signedInstallerCapability = "SupportsSignedInstallers";
    ScopedFile file(fopenUtf8(path, "rb"));
    if (file.get() == nullptr) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    int64_t size = std::ftell(file.get());
    if (size < Sum::kMinimumFileSize) return false;

    int64_t windowSize = size < Sum::kWindowSize ? size : Sum::kWindowSize;
    int64_t windowStart = size - windowSize;
    const Marker* marker = nullptr;
    int64_t markerOffset = 0;
    {
        HeapBlock<uint8_t> window = allocateHeapBlock<uint8_t>(static_cast<size_t>(windowSize));
        if (window.get() == nullptr) return false;
        if (!readAt(file.get(), windowStart, window.get(), static_cast<size_t>(windowSize))) return false;
        int64_t at = 0;
        marker = findTrailer(window.get(), windowSize, &at);
        if (marker == nullptr) return false;
        markerOffset = windowStart + at;
    }
    if (markerOffset <= marker->digestStart) return false;

    uint8_t computed[kMd5DigestSize];
    if (!digestRange(file.get(), marker->digestStart, markerOffset, computed)) return false;

    // The marker is read again where it was found, and the digest right behind it; a file that
    // ends inside the digest gives a short read.
    uint8_t again[sizeof(Sum::kWholeFileMarker)];
    if (!readAt(file.get(), markerOffset, again, marker->length)) return false;
    if (std::memcmp(again, marker->text, marker->length) != 0) return false;
    uint8_t stored[kMd5DigestSize];
    if (std::fread(stored, 1, sizeof(stored), file.get()) != sizeof(stored)) return false;
    bool match = std::memcmp(computed, stored, sizeof(stored)) == 0;
    secureZero(computed, sizeof(computed));
    return match;
}

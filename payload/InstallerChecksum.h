// The check of the installer's own file against the MD5 digest that packaging wrote near its
// end, to catch a damaged or incomplete download before any product file is read.
//
// The trailer is a marker followed at once by the 16 digest bytes, in binary, somewhere in the
// last 20000 bytes of the file; other data (a signature block) may follow it. "MD5SUM: "
// digests the file from its first byte up to the marker, "v2sum: " from byte 5000 up to the
// marker, leaving the executable's headers out.
#pragma once

#include <cstdint>

namespace InstallerChecksumFormat {

constexpr int64_t kWindowSize = 20000;
// Smaller files cannot hold a marker and a digest.
constexpr int64_t kMinimumFileSize = 24;
constexpr char kWholeFileMarker[] = "MD5SUM: ";
constexpr int64_t kWholeFileStart = 0;
constexpr char kHeaderlessMarker[] = "v2sum: ";
constexpr int64_t kHeaderlessStart = 5000;

}  // namespace InstallerChecksumFormat

// True when the file at the UTF-8 path has a trailer and the digest it holds matches; false in
// every other case (no file, a small file, no trailer, a short read, a range that ends before
// its start). It writes nothing and reports nothing: the caller makes the message.
bool verifyInstallerChecksum(const char* path);

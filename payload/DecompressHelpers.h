// The stateless steps of reading the payload overlay: loading a file blob (expanding it into
// memory when it is a solid archive, else leaving its files' bytes in the stream to be read
// when they are asked for), walking its chain of file headers, and inflating one file (by
// libdeflate when the caller lends its fast inflater, with zlib answering for every stream
// that libdeflate does not finish). DecompressManager strings them together.
//
// Every step that can fail hands its result back through its first parameter, released on
// entry: null on success, else the error chain. A null parameter drops the report, and the
// step fails just the same.
#pragma once

#include <cstdint>

#include "payload/OverlayFormat.h"
#include "support/containers/GrowableArray.h"

struct ErrorChain;
class FastInflater;
class PStream;

namespace DecompressHelpers {

// Loads the blob of storedSize bytes at the stream's position and appends the entries of its
// chain to entries, for which count is a capacity hint. Whether it is a solid archive is
// decided by its first bytes alone.
//
// A solid archive is expanded stripe by stripe from the stream into a new block: on success
// *blob (whose previous block is freed) holds the expanded chain, *blobSize its size and
// *solid 1. Any other blob stays in the stream: its headers are read from there, *blob is
// freed and set to null, *blobSize is the stored size and *solid 0; its files are read with
// readAt, the blob beginning where the stream stood on entry. On failure all three and the
// entries are left as they were.
//
// A stored size that runs past the end of the stream is refused before anything is allocated.
void decompressBlob(ErrorChain** error, PStream& stream, int64_t storedSize, int32_t count, uint8_t** blob,
                    int64_t* blobSize, int32_t* solid, GrowableArray<FileEntry>& entries);

// Reads size bytes (at least 1) at position of the stream into buffer, by the stream's ReadAt (a
// file's own positioned read, which several threads may make at once). Errors: the stream's
// seek and read errors, and InstallerFileUtils::readStream's when the stream ends first.
void readAt(ErrorChain** error, PStream& stream, int64_t position, int64_t size, uint8_t* buffer);

// Walks the chain of file records in data (size bytes) from its start up to the end header and
// appends an entry per file behind those already in entries. Every header must lie in the
// blob whole, carry the file tag, terminate both its texts and announce sizes that are not
// negative and whose stored bytes lie in the blob. On failure the entries are left as they
// were.
void readCompressHeaders(ErrorChain** error, const uint8_t* data, int64_t size, GrowableArray<FileEntry>& entries);

// Inflates the zlib stream of sourceLength bytes (1 to 0xFFFFFFFF) into destination, whose
// room *destinationLength gives; on success *destinationLength holds the bytes produced. A
// result of zlib other than success is the error's code (-5 when the data do not fit).
//
// With a fast inflater the stream goes to libdeflate first; when that does not succeed, zlib
// inflates it again and its answer is the one given, so the results are the same either way.
void zlibDecompress(ErrorChain** error, uint8_t* destination, int64_t* destinationLength, const uint8_t* source,
                    int64_t sourceLength, FastInflater* fast = nullptr);

// zlibDecompress for a stream of sourceLength bytes (at least 1) that lies at position of the
// stream, read a piece at a time into piece (room for pieceSize bytes, at least 1) and inflated
// by zlib as it comes: the same results and errors as zlibDecompress of the whole stream, with no
// more than a piece of it in memory. A read that fails ends the call with that failure in
// *readError (the stream's errors, and InstallerFileUtils::readStream's when it ends first) and
// nothing in *error.
void zlibDecompressFrom(ErrorChain** error, ErrorChain** readError, uint8_t* destination, int64_t* destinationLength,
                        PStream& stream, int64_t position, int64_t sourceLength, uint8_t* piece, int64_t pieceSize);

// The bytes between the stream's position and its end; -1 when the stream cannot tell.
int64_t bytesLeft(const PStream& stream);

}  // namespace DecompressHelpers

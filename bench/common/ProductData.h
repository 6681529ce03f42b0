// The bytes of a generated product: what an installer carries, in the mix that every benchmark
// of the payload and of the installation uses (documents and scripts, program code, already
// compressed media, sparse data files), repeatable from the caller's random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/common/BenchSupport.h"

namespace bench {

// Words of the installer's own vocabulary, with a line end now and then.
void appendText(std::vector<uint8_t>& out, size_t size, XorShift& random);
// Opcode-like bytes with small operands, as program code compresses.
void appendCode(std::vector<uint8_t>& out, size_t size, XorShift& random);
// Bytes that do not compress: media that is compressed already.
void appendNoise(std::vector<uint8_t>& out, size_t size, XorShift& random);
// Mostly zeros with a byte here and there.
void appendSparse(std::vector<uint8_t>& out, size_t size, XorShift& random);
// One of the four, drawn from the random source: text 4 in 10, code 3, media 2, sparse 1.
void appendMixed(std::vector<uint8_t>& out, size_t size, XorShift& random);

}  // namespace bench

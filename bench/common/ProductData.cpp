/*
 * Generates test bytes of four kinds, each behind what out already holds and exactly size bytes
 * long. All draw from the caller's XorShift, so the order of calls decides the bytes. Its state
 * must not start at 0, which the shifts would keep at 0 for good.
 */
#include "bench/common/ProductData.h"

#include <cstring>

namespace bench {

void appendText(std::vector<uint8_t>& out, size_t size, XorShift& random) {
    static const char* const kWords[] = {
        "install",       "the",  "file",    "of",     "directory", "value",   "registry",  "and",
        "product",       "a",    "version", "to",     "user",      "system",  "component", "is",
        "configuration", "path", "error",   "for",    "shortcut",  "service", "in",        "uninstall",
        "data",          "with", "license", "update", "option",    "window"};
    size_t end = out.size() + size;
    while (out.size() < end) {
        const char* word = kWords[random.below(sizeof(kWords) / sizeof(kWords[0]))];
        out.insert(out.end(), word, word + std::strlen(word));
        out.push_back(random.below(12) == 0 ? '\n' : ' ');
    }
    // The loop may run past end by part of a word or its separator; this cuts the excess.
    out.resize(end);
}

void appendCode(std::vector<uint8_t>& out, size_t size, XorShift& random) {
    static const uint8_t kOpcodes[] = {0x48, 0x89, 0x8b, 0xe8, 0x0f, 0x85, 0x74, 0xc3, 0x55, 0x5d, 0x31, 0x83};
    size_t end = out.size() + size;
    while (out.size() < end) {
        out.push_back(kOpcodes[random.below(sizeof(kOpcodes))]);
        // Zero to three operands, each a multiple of 8 from 0 to 120.
        int operands = static_cast<int>(random.below(4));
        for (int i = 0; i < operands; ++i) out.push_back(static_cast<uint8_t>(random.below(16) * 8));
    }
    out.resize(end);
}

void appendNoise(std::vector<uint8_t>& out, size_t size, XorShift& random) {
    size_t start = out.size();
    out.resize(start + size);
    for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>(random.next() >> 24);
}

void appendSparse(std::vector<uint8_t>& out, size_t size, XorShift& random) {
    size_t start = out.size();
    out.resize(start + size, 0);
    // Steps run from 1 to 512 and the first byte lands at start, so about one byte in 256 is
    // drawn.
    for (size_t i = start; i < out.size(); i += 1 + random.below(512)) out[i] = static_cast<uint8_t>(random.next());
}

void appendMixed(std::vector<uint8_t>& out, size_t size, XorShift& random) {
    // One draw settles the kind for the whole size; a blend takes several calls.
    uint32_t kind = random.below(10);
    if (kind < 4)
        appendText(out, size, random);
    else if (kind < 7)
        appendCode(out, size, random);
    else if (kind < 9)
        appendNoise(out, size, random);
    else
        appendSparse(out, size, random);
}

}  // namespace bench

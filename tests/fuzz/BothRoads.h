// Runs a payload reader down both inflation roads, libdeflate first with zlib for what it does
// not finish, and zlib alone, and stops the fuzzer when their answers differ: every error with
// its code, message and place, every size and every byte must be the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "launcher/payload/FastInflater.h"
#include "support/errors/ErrorChain.h"

namespace fuzz {

// What one run reported, in order. Bytes are kept as their length and a 64-bit FNV-1a hash, so
// that large outputs cost no copy.
class Transcript {
public:
    void error(const ErrorChain* error) {
        if (error == nullptr) text_ += "ok";
        for (; error != nullptr; error = error->cause) {
            text_ += std::string("[") + (error->location != nullptr ? error->location : "-") + " " +
                     std::to_string(error->code) + " " + error->message + "]";
        }
        text_ += '\n';
    }
    void bytes(const uint8_t* data, int64_t size) {
        uint64_t hash = 0xcbf29ce484222325ULL;
        for (int64_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ULL;
        text_ += "bytes " + std::to_string(size) + " " + std::to_string(hash) + '\n';
    }
    void number(int64_t value) { text_ += std::to_string(value) + '\n'; }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// run(Transcript&) once on each road; aborts with both transcripts when they differ.
template <typename Run>
void onBothRoads(Run run) {
    Transcript fast;
    Transcript zlib;
    FastInflater::setEnabled(true);
    run(fast);
    FastInflater::setEnabled(false);
    run(zlib);
    FastInflater::setEnabled(true);
    if (fast.text() == zlib.text()) return;
    std::fprintf(stderr, "the two inflation roads disagree\n--- libdeflate, then zlib:\n%s--- zlib alone:\n%s",
                 fast.text().c_str(), zlib.text().c_str());
    std::abort();
}

}  // namespace fuzz

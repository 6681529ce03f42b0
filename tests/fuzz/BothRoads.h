// Runs a payload reader down both inflation roads, libdeflate first with zlib for what it does
// not finish, and zlib alone, and stops the fuzzer when they disagree.
//
// Two checks. Every stream that libdeflate finishes is inflated by zlib as well, into the same
// room: zlib must finish it too, with the same length and bytes. And the reader's answers on the
// two roads (every error with its code, message and place, every size and every byte) must be
// the same. The one disagreement let through is the one the README names: libdeflate takes a
// stream that zlib refuses only for a reserved or oversized code (its output then passed the
// stream's Adler-32); the reader's answers may then differ, so they are not compared for that
// input.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "payload/FastInflater.h"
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

// Whether a stream that libdeflate took was refused by zlib for a reserved or oversized code in
// the input now being read.
inline bool& lenientStreamSeen() {
    static bool seen = false;
    return seen;
}

inline bool refusedForACode(const char* message) {
    static const char* const kMessages[] = {"invalid literal/length code", "invalid distance code",
                                            "too many length or distance symbols"};
    for (const char* m : kMessages) {
        if (message != nullptr && std::strcmp(message, m) == 0) return true;
    }
    return false;
}

// The FastInflater observer: zlib over the same stream and room.
inline void inflateWithZlibToo(const uint8_t* source, int64_t sourceLength, int64_t room, const uint8_t* result,
                               int64_t produced) {
    std::vector<uint8_t> out(static_cast<size_t>(room) + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) std::abort();
    z.next_in = const_cast<Bytef*>(source);
    z.avail_in = static_cast<uInt>(sourceLength);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(room);
    int status = inflate(&z, Z_FINISH);
    std::string message = z.msg != nullptr ? z.msg : "";
    bool same = status == Z_STREAM_END && static_cast<int64_t>(z.total_out) == produced &&
                std::memcmp(out.data(), result, static_cast<size_t>(produced)) == 0;
    inflateEnd(&z);
    if (same) return;
    if (status == Z_DATA_ERROR && refusedForACode(message.c_str())) {
        lenientStreamSeen() = true;
        return;
    }
    std::fprintf(stderr, "libdeflate finished a stream of %lld bytes into %lld of %lld bytes; zlib: %d %s\n",
                 static_cast<long long>(sourceLength), static_cast<long long>(produced), static_cast<long long>(room),
                 status, message.c_str());
    std::abort();
}

// run(Transcript&) once on each road; aborts when they disagree.
template <typename Run>
void onBothRoads(Run run) {
    Transcript fast;
    Transcript zlib;
    lenientStreamSeen() = false;
    FastInflater::setEnabled(true);
    FastInflater::setObserver(inflateWithZlibToo);
    run(fast);
    FastInflater::setObserver(nullptr);
    FastInflater::setEnabled(false);
    run(zlib);
    FastInflater::setEnabled(true);
    if (lenientStreamSeen() || fast.text() == zlib.text()) return;
    std::fprintf(stderr, "the two inflation roads disagree\n--- libdeflate, then zlib:\n%s--- zlib alone:\n%s",
                 fast.text().c_str(), zlib.text().c_str());
    std::abort();
}

}  // namespace fuzz

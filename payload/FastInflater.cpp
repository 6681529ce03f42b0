#include "payload/FastInflater.h"

#include <libdeflate.h>

#include <atomic>
#include <cstddef>
#include <limits>

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<FastInflater::Observer> g_observer{nullptr};

bool fitsSize(int64_t n) {
    return n >= 0 && static_cast<uint64_t>(n) <= std::numeric_limits<size_t>::max();
}

}  // namespace

FastInflater::~FastInflater() {
    libdeflate_free_decompressor(decompressor_);
}

bool FastInflater::inflate(uint8_t* destination, int64_t room, const uint8_t* source, int64_t sourceLength,
                           int64_t* produced) {
    if (!g_enabled.load(std::memory_order_relaxed)) return false;
    if (destination == nullptr || source == nullptr || !fitsSize(room) || !fitsSize(sourceLength)) return false;
    // Without a decompressor (exhausted memory) zlib does the work: slower, same result.
    if (decompressor_ == nullptr) decompressor_ = libdeflate_alloc_decompressor();
    if (decompressor_ == nullptr) return false;
    size_t written = 0;
    // Passing a place for the length lets the stream end anywhere within the room, as zlib's
    // uncompress does; a stream that needs more than the room is INSUFFICIENT_SPACE, a failure.
    if (libdeflate_zlib_decompress(decompressor_, source, static_cast<size_t>(sourceLength), destination,
                                   static_cast<size_t>(room), &written) != LIBDEFLATE_SUCCESS) {
        return false;
    }
    *produced = static_cast<int64_t>(written);
    if (Observer observer = g_observer.load(std::memory_order_relaxed)) {
        observer(source, sourceLength, room, destination, *produced);
    }
    return true;
}

void FastInflater::setEnabled(bool enabled) {
    g_enabled.store(enabled, std::memory_order_relaxed);
}

bool FastInflater::enabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

void FastInflater::setObserver(Observer observer) {
    g_observer.store(observer, std::memory_order_relaxed);
}

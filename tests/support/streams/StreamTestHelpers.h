// Streams that misbehave on purpose, and a check of an error record, for the tests of the streams
// and of the code that reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace stream_test {

// Expects the newest record of the chain to carry the location, code and message.
inline void expectError(const ErrorChain* chain, const char* location, int32_t code, const std::string& message) {
    ASSERT_NE(chain, nullptr) << "expected " << message;
    EXPECT_STREQ(chain->location, location);
    EXPECT_EQ(chain->code, code);
    EXPECT_EQ(std::string(chain->message), message);
}

// A memory stream whose writes move at most writeLimit bytes each without reporting an error,
// as a device that silently takes less would; reads can be made to fail.
class ShortWriteStream : public PBufStream {
public:
    ShortWriteStream(size_t capacity, int32_t writeLimit) : bytes_(capacity), writeLimit_(writeLimit) {
        Attach(bytes_.data(), int32_t(bytes_.size()));
    }
    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override {
        ++writes;
        PBufStream::Write(error, buffer, n < writeLimit_ ? n : writeLimit_, count);
    }
    std::string written() const { return std::string(bytes_.data(), size_t(Tell())); }

    int writes = 0;

private:
    std::vector<char> bytes_;
    int32_t writeLimit_;
};

// A source of count bytes (byte i is i * 7 mod 251) that records the size of every read and
// can fail the n-th read, for copies too large to keep in memory twice.
class PatternSource : public PBufStream {
public:
    explicit PatternSource(int64_t count) : count_(count) {}
    static char byteAt(int64_t i) { return char((i * 7) % 251); }

    void Read(ErrorChain** error, void* buffer, int32_t n, int32_t* count) override {
        ErrorChain::release(error);
        requests.push_back(n);
        if (int(requests.size()) == failRead) {
            *count = 0;
            makeError(error, "PatternSource::Read", 5, "read failed");
            return;
        }
        int64_t left = count_ - position_;
        int32_t moved = left < n ? int32_t(left) : n;
        char* out = static_cast<char*>(buffer);
        for (int32_t i = 0; i < moved; ++i) out[i] = byteAt(position_ + i);
        position_ += moved;
        *count = moved;
    }

    std::vector<int32_t> requests;
    int failRead = 0;  // 1-based; 0 never

private:
    int64_t count_;
    int64_t position_ = 0;
};

// A destination that checks every byte against the pattern and keeps only the count.
class PatternSink : public PBufStream {
public:
    void Write(ErrorChain** error, const void* buffer, int32_t n, int32_t* count) override {
        ErrorChain::release(error);
        const char* in = static_cast<const char*>(buffer);
        for (int32_t i = 0; i < n; ++i) {
            if (in[i] != PatternSource::byteAt(received + i)) ++mismatches;
        }
        received += n;
        *count = n;
    }

    int64_t received = 0;
    int64_t mismatches = 0;
};

}  // namespace stream_test

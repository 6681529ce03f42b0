// A solid archive expanded on several threads: the same bytes as one stripe after the other, and
// for a damaged archive the same error, that of the first stripe in their order that fails,
// whichever thread came to it first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "common/Packer.h"
#include "payload/LittleEndian.h"
#include "payload/SolidDecompressor.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

// The product blob of an overlay of a few files cut into 16 stripes, with the damages given: the
// only blob, behind the 72-byte header, its stored size at +20.
std::string packedArchive(const std::string& damages) {
    // The packer generates the content from size, kind and seed, so equal damages start from equal
    // files. The six sizes run from 150000 to 189595 bytes, about 1 MB in all or some 64 KB per
    // stripe, half of the files text and half random.
    ostra_test::PackerWorkspace workspace;
    std::string description = "{\"product_files\": [";
    for (int i = 0; i < 6; ++i) {
        if (i > 0) description += ", ";
        description += "{\"alias\": \"f" + std::to_string(i) + "\", \"generate\": {\"size\": " +
                       std::to_string(150000 + 7919 * i) + ", \"kind\": \"" + (i % 2 == 0 ? "text" : "random") +
                       "\", \"seed\": " + std::to_string(i) + "}}";
    }
    description += "], \"product_solid\": {\"stripes\": 16}";
    if (!damages.empty()) description += ", \"damage\": [" + damages + "]";
    description += "}";
    std::string bytes;
    std::string layout;
    std::string message;
    if (!workspace.pack(description, bytes, layout, message)) {
        ADD_FAILURE() << message;
        // An empty string stands for failure; the tests check for it before they expand.
        return std::string();
    }
    const int64_t size = decodeI64(reinterpret_cast<const uint8_t*>(bytes.data()) + 20);
    return bytes.substr(72, static_cast<size_t>(size));
}

// An archive in memory whose reads of one stream come up short, from any thread.
class FailingReader : public ArchiveReader {
public:
    // Keeps a reference to the archive, which must therefore outlive the reader.
    FailingReader(const std::string& archive, int64_t failingOffset) : archive_(archive), failing_(failingOffset) {}
    const uint8_t* read(int64_t offset, int64_t size, uint8_t* scratch, int64_t* got) override {
        ++reads;
        // At the failing offset half of the request is reported, 2500 of 5000 bytes; elsewhere a
        // read is cut to what the archive still holds.
        const int64_t available = static_cast<int64_t>(archive_.size()) - offset;
        *got = offset == failing_ ? size / 2 : size < available ? size : available;
        std::memcpy(scratch, archive_.data() + offset, static_cast<size_t>(*got));
        return scratch;
    }
    bool needsScratch() const override { return true; }
    // True because read() changes nothing shared except the atomic counter and writes to the
    // scratch memory it is given.
    bool readsConcurrently() const override { return true; }
    std::atomic<int32_t> reads{0};

private:
    const std::string& archive_;
    int64_t failing_;
};

// Only one of the two is filled: the bytes on success, the code and message on failure.
struct Result {
    std::string bytes;
    std::string error;
};

// Without a reader the archive is expanded straight from memory. The factory gets the bytes in
// both cases, so a reader affects the expansion alone.
Result expand(const std::string& archive, int32_t threads, ArchiveReader* reader = nullptr) {
    const auto* data = reinterpret_cast<const uint8_t*>(archive.data());
    std::unique_ptr<SolidDecompressor> decompressor(createSolidDecompressor(data, static_cast<int64_t>(archive.size())));
    EXPECT_NE(decompressor, nullptr);
    Result result;
    if (decompressor == nullptr) return result;
    decompressor->setExpansionThreads(threads);
    ScopedErrorChain error;
    uint8_t* buffer = nullptr;
    int64_t size = 0;
    if (reader != nullptr) {
        decompressor->decompressFrom(error.out(), *reader, static_cast<int64_t>(archive.size()), &buffer, &size);
    } else {
        decompressor->decompressData(error.out(), data, static_cast<int64_t>(archive.size()), &buffer, &size);
    }
    if (error) {
        result.error = std::to_string(error.code()) + ": " + error.get()->message;
        // The caller's pointer must be left null on failure, so there is nothing to free on this
        // path.
        EXPECT_EQ(buffer, nullptr);
        return result;
    }
    result.bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    heapFree(buffer);
    return result;
}

TEST(SolidExpansionThreads, ExpandsToWhatOneStripeAfterTheOtherGives) {
    struct Case {
        const char* what;
        std::string damages;
    } cases[] = {
        {"whole", ""},
        {"two stripes corrupted: the first in order is reported",
         "{\"kind\": \"corrupt-stripe\", \"stripe\": 9}, {\"kind\": \"corrupt-stripe\", \"stripe\": 3}"},
        {"a stripe that inflates to less", "{\"kind\": \"short-stripe\", \"stripe\": 11, \"bytes\": 5}"},
        {"a stripe that inflates to more", "{\"kind\": \"short-stripe\", \"stripe\": 0, \"bytes\": -1}"},
        {"the archive cut", "{\"kind\": \"cut-archive\", \"bytes\": 100}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string archive = packedArchive(c.damages);
        ASSERT_FALSE(archive.empty());
        const Result alone = expand(archive, 1);
        // Checks the single-threaded reference first: it must fail exactly when damage was asked
        // for, or the comparisons below would prove nothing.
        EXPECT_EQ(alone.error.empty(), c.damages.empty()) << alone.error;
        // 16 threads match the number of stripes, and 64 leave more threads than work.
        for (int32_t threads : {2, 4, 16, 64}) {
            const Result spread = expand(archive, threads);
            EXPECT_EQ(spread.error, alone.error) << threads;
            EXPECT_TRUE(spread.bytes == alone.bytes) << threads;
        }
    }
}

TEST(SolidExpansionThreads, AShortReadOfAnyStreamIsReportedAsOneAfterTheOther) {
    const std::string archive = packedArchive("");
    ASSERT_FALSE(archive.empty());
    const auto* data = reinterpret_cast<const uint8_t*>(archive.data());
    for (int32_t stripe : {0, 7, 15}) {
        SCOPED_TRACE(stripe);
        // The stripe's stream starts at the descriptor's compressed offset (+16 of its 32 bytes).
        const int64_t offset = decodeI64(data + 20 + 32 * stripe + 16);
        // Each run gets its own reader, so that the read counts can be compared.
        FailingReader one(archive, offset);
        FailingReader four(archive, offset);
        const Result alone = expand(archive, 1, &one);
        const Result spread = expand(archive, 4, &four);
        // Ties the error to the chosen stripe; two equal but wrong errors would pass the next
        // check.
        EXPECT_NE(alone.error.find("(chunk " + std::to_string(stripe) + ")"), std::string::npos) << alone.error;
        EXPECT_EQ(spread.error, alone.error);
        // Only a lower bound, because other threads may already have read later streams when the
        // failure is noticed.
        EXPECT_GE(four.reads.load(), one.reads.load());
    }
}

}  // namespace

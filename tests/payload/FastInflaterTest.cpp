/*
 * Tests FastInflater against zlib streams compressed in the test itself, so the expected content
 * is known. One group of tests calls inflate directly: it must give the exact bytes within the
 * room, or return false and leave the produced length alone. The last test goes through
 * DecompressHelpers::zlibDecompress, once with a FastInflater and once with a null pointer, and
 * compares the two answers as strings. The on/off switch is static and so shared by all the tests,
 * which is why it is turned off only inside a scope that turns it on again.
 */
#include "payload/FastInflater.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/PseudoRandom.h"
#include "payload/DecompressHelpers.h"
#include "support/errors/ErrorChain.h"

namespace {

using ostra_test::pseudoRandom;

// Appends whole lines until there are at least n bytes, then cuts to exactly n, so the last line
// may be partial: text(40) is one line of 37 bytes and 3 bytes of the next. The numbers start over
// after 37 lines, which gives deflate long repeats to refer back to.
std::string text(size_t n) {
    std::string t;
    for (int i = 0; t.size() < n; ++i) t += "<File Name=\"file" + std::to_string(i % 37) + ".dat\" Size=\"4096\"/>\n";
    return t.substr(0, n);
}

// A zlib stream of the data; Z_FIXED gives fixed-code blocks, level 0 stored blocks.
std::string deflated(const std::string& data, int level, int strategy = Z_DEFAULT_STRATEGY) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    // The bound depends on the settings of the initialised stream, so it is asked for after
    // deflateInit2. With that much room, a single deflate call with Z_FINISH reaches the end.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Sample {
    const char* what;
    std::string data;
    std::string stream;
};

// Each kind of block and a stream of many blocks.
const std::vector<Sample>& samples() {
    // Built on the first call and kept, so the tests can hold references into it.
    static const std::vector<Sample> all = [] {
        // Three parts that compress very differently, 350000 bytes together.
        std::string mixed = text(150000) + pseudoRandom(100000, 7) + std::string(100000, '\0');
        return std::vector<Sample>{
            {"empty", "", deflated("", 6)},
            {"dynamic codes", text(5000), deflated(text(5000), 9)},
            {"fixed codes", text(3000), deflated(text(3000), 6, Z_FIXED)},
            {"stored", pseudoRandom(3000, 3), deflated(pseudoRandom(3000, 3), 0)},
            {"incompressible at level 6", pseudoRandom(70000, 5), deflated(pseudoRandom(70000, 5), 6)},
            {"many blocks", mixed, deflated(mixed, 1)},
        };
    }();
    return all;
}

const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Every fast inflation in the scope declines, as for a reader that has only zlib.
class ZlibOnly {
public:
    ZlibOnly() { FastInflater::setEnabled(false); }
    // Sets true, not the earlier value, so these scopes must not be nested: the end of the inner
    // one would switch the fast road on for the rest of the outer one.
    ~ZlibOnly() { FastInflater::setEnabled(true); }
};

TEST(FastInflater, InflatesWholeStreamsWithinTheRoom) {
    FastInflater fast;
    for (const Sample& s : samples()) {
        const int64_t size = static_cast<int64_t>(s.data.size());
        for (int64_t room : {size, size + 1024}) {
            // One byte more than the inflater is told of. It must still be 0xA5 afterwards, and it
            // keeps the pointer non-null when the room is 0.
            std::vector<uint8_t> out(static_cast<size_t>(room) + 1, 0xA5);
            int64_t produced = -1;
            ASSERT_TRUE(fast.inflate(out.data(), room, bytesOf(s.stream), static_cast<int64_t>(s.stream.size()),
                                     &produced))
                << s.what << ", room " << room;
            EXPECT_EQ(produced, size) << s.what;
            EXPECT_EQ(std::memcmp(out.data(), s.data.data(), s.data.size()), 0) << s.what;
            EXPECT_EQ(out[static_cast<size_t>(room)], 0xA5) << s.what << ": written past the room";
        }
        // Empty content has no smaller room to try: size - 1 would be negative.
        if (size == 0) continue;
        std::vector<uint8_t> out(static_cast<size_t>(size));
        int64_t produced = -1;
        EXPECT_FALSE(fast.inflate(out.data(), size - 1, bytesOf(s.stream), static_cast<int64_t>(s.stream.size()),
                                  &produced))
            << s.what;
        EXPECT_EQ(produced, -1) << s.what;
    }
}

TEST(FastInflater, DeclinesWhatItCannotFinish) {
    const std::string stream = deflated("content", 6);
    uint8_t out[64];
    // Each case spoils one argument and keeps the others valid, so a refusal can be put down to
    // that argument.
    struct Case {
        const char* what;
        uint8_t* destination;
        int64_t room;
        const uint8_t* source;
        int64_t sourceLength;
    } cases[] = {
        {"no destination", nullptr, 64, bytesOf(stream), static_cast<int64_t>(stream.size())},
        {"no source", out, 64, nullptr, static_cast<int64_t>(stream.size())},
        {"negative room", out, -1, bytesOf(stream), static_cast<int64_t>(stream.size())},
        {"negative source length", out, 64, bytesOf(stream), -1},
        {"empty source", out, 64, bytesOf(stream), 0},
        {"cut by one byte", out, 64, bytesOf(stream), static_cast<int64_t>(stream.size()) - 1},
    };
    FastInflater fast;
    for (const Case& c : cases) {
        int64_t produced = -1;
        EXPECT_FALSE(fast.inflate(c.destination, c.room, c.source, c.sourceLength, &produced)) << c.what;
        EXPECT_EQ(produced, -1) << c.what;
    }
    int64_t produced = -1;
    {
        // The inflater was created before the switch is turned off, so this also checks that the
        // switch counts at the time of the call.
        ZlibOnly zlibOnly;
        EXPECT_FALSE(FastInflater::enabled());
        EXPECT_FALSE(fast.inflate(out, 64, bytesOf(stream), static_cast<int64_t>(stream.size()), &produced));
    }
    EXPECT_TRUE(FastInflater::enabled());
    // The same object succeeds after all the refusals above, so a declined call must leave nothing
    // behind that disturbs the next.
    EXPECT_TRUE(fast.inflate(out, 64, bytesOf(stream), static_cast<int64_t>(stream.size()), &produced));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(produced)), "content");
}

// The whole answer of the inflation helper: the error chain, the length and the bytes.
std::string answer(const std::string& stream, int64_t room, FastInflater* fast) {
    std::vector<uint8_t> out(static_cast<size_t>(room) + 1, 0);
    // Goes in as the room and comes back as the length that the answer reports.
    int64_t length = room;
    ScopedErrorChain error;
    DecompressHelpers::zlibDecompress(error.out(), out.data(), &length, bytesOf(stream),
                                      static_cast<int64_t>(stream.size()), fast);
    std::string text;
    // Walks from the outermost error down through its causes. Location, code and message all enter
    // the text, so both roads must fail in the same words.
    for (const ErrorChain* e = error.get(); e != nullptr; e = e->cause) {
        text += std::string(e->location) + " " + std::to_string(e->code) + " " + e->message + "; ";
    }
    if (error) return text + "length " + std::to_string(length);
    return "ok, " + std::to_string(length) + " bytes: " +
           std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(length));
}

// Every cut and every flipped bit of small streams of each block kind, into rooms below, at and
// above the content: the helper answers the same with the fast road as with zlib alone.
TEST(FastInflater, AgreesWithZlibOnEveryCutAndEveryFlippedBit) {
    const std::string body = text(700);
    const std::string streams[] = {deflated(body, 9), deflated(body, 6, Z_FIXED), deflated(body.substr(0, 120), 0)};
    FastInflater fast;
    int fastSuccesses = 0;
    for (const std::string& stream : streams) {
        // The index in a failure message tells the variant: 0 is the unchanged stream, below
        // stream.size() it is the length of the cut, and from there on index minus size is the
        // flipped bit. With a stream of 100 bytes, variant 40 is its first 40 bytes and variant
        // 109 flips bit 9, which is bit 1 of byte 1.
        std::vector<std::string> variants{stream};
        for (size_t cut = 1; cut < stream.size(); ++cut) variants.push_back(stream.substr(0, cut));
        for (size_t bit = 0; bit < 8 * stream.size(); ++bit) {
            std::string flipped = stream;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            variants.push_back(flipped);
        }
        // The stored stream holds only the first 120 bytes of the body, so its rooms are 119, 120
        // and 1144.
        const int64_t size = static_cast<int64_t>(stream == streams[2] ? 120 : body.size());
        for (size_t v = 0; v < variants.size(); ++v) {
            for (int64_t room : {size - 1, size, size + 1024}) {
                std::string withFast = answer(variants[v], room, &fast);
                EXPECT_EQ(withFast, answer(variants[v], room, nullptr)) << "variant " << v << ", room " << room;
                if (withFast.rfind("ok", 0) == 0) ++fastSuccesses;
            }
        }
    }
    // Not every answer an error: the unchanged streams at least, into the two rooms that hold them.
    EXPECT_GE(fastSuccesses, 6);
}

}  // namespace

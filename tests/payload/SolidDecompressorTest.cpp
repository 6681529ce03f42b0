/*
 * Packs a small fixed set of files into a solid archive with the test packer, expands it again and
 * checks the bytes, or the exact error when the archive was damaged. pack() turns a JSON
 * description into a blob and its layout map; expand() runs the decompressor on the blob and
 * gathers bytes, error, zlib calls and allocations in an Expansion. Expected bytes are rebuilt
 * from productFiles() and the digests in the layout, and expected error texts from the descriptors
 * in the blob as damaged. Callers of pack() must check for an empty blob before they use it, since
 * a packer failure does not end the test.
 */
#include "payload/SolidDecompressor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/Packer.h"
#include "payload/FastInflater.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"

namespace {

// The numbers are decoded here on their own, so that a fault in the reader's decoding cannot
// hide behind the same fault in the test.
uint64_t littleEndian(const std::string& bytes, size_t at, int width) {
    // Works down from the highest byte, so the bytes 20 01 (hex) give 0x01, then 0x0120. The cast
    // to uint8_t keeps bytes from 0x80 up from being sign-extended over the value, and at() throws
    // on a read past the end.
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// Overwrites in place and never grows the string, so at + width must lie within it. Negative
// numbers pass through as their two's complement bits.
void putLittleEndian(std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// One 32-byte descriptor. The fields are signed because the damage cases store negative values and
// the error texts print them with their sign.
struct Stripe {
    int64_t uncompressedOffset;
    int64_t uncompressedSize;
    int64_t compressedOffset;
    int64_t compressedSize;
};

Stripe stripeOf(const std::string& archive, int k) {
    // The descriptor table follows the 20-byte header, with 32 bytes for each stripe: stripe 3
    // starts at 20 + 96 = 116.
    size_t at = 20 + 32 * static_cast<size_t>(k);
    return {static_cast<int64_t>(littleEndian(archive, at, 8)), static_cast<int64_t>(littleEndian(archive, at + 8, 8)),
            static_cast<int64_t>(littleEndian(archive, at + 16, 8)),
            static_cast<int64_t>(littleEndian(archive, at + 24, 8))};
}

struct ProductFile {
    std::string alias;
    std::string content;
};

// Text, structured binary mixed with noise, zeros and an empty file: enough for 256 stripes of
// about 120 bytes, some of which end inside a header and some inside file data.
const std::vector<ProductFile>& productFiles() {
    // Built once and shared, so that the packer's input, chainSize() and expectedChain() describe
    // the same bytes.
    static const std::vector<ProductFile> files = [] {
        std::string xml = "<?xml version=\"1.0\"?>\n<OstraGroupInstallation>\n";
        for (int i = 0; i < 40; ++i) xml += "  <File Name=\"file" + std::to_string(i) + ".dat\" Size=\"4096\"/>\n";
        xml += "</OstraGroupInstallation>\n";
        std::string binary(20000, '\0');
        // The state of this xorshift generator must not be zero, or it would yield nothing but
        // zeros. A fixed seed gives the same noise in each run.
        uint32_t state = 0x9e3779b9;
        for (size_t i = 0; i < binary.size(); ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Runs of 64 bytes alternate between noise and a slow ramp. Bytes 0 to 63 are noise;
            // bytes 64 to 127 hold 16 to 31, each value four times, which compresses well. The
            // generator also advances through the ramps.
            binary[i] = (i / 64) % 2 == 0 ? static_cast<char>(state) : static_cast<char>(i / 4);
        }
        return std::vector<ProductFile>{
            {"install.xml", xml}, {"app.dat", binary}, {"zeros.bin", std::string(6000, '\0')}, {"empty.txt", ""}};
    }();
    return files;
}

constexpr size_t kFileHeaderSize = 616;

size_t chainSize() {
    // Starts with one header for the end of the chain, which has no content; an empty file still
    // adds its own header. Four files thus make 5 * 616 = 3080 bytes of headers.
    size_t size = kFileHeaderSize;
    for (const ProductFile& f : productFiles()) size += kFileHeaderSize + f.content.size();
    return size;
}

// The digests the packer recorded, in chain order, from its layout map.
std::vector<std::string> layoutDigests(const std::string& layout) {
    std::vector<std::string> digests;
    const std::string key = "\"md5\": \"";
    // Relies on the layout listing the files in the order of productFiles(), because
    // expectedChain() pairs digests and files by index.
    for (size_t at = layout.find(key); at != std::string::npos; at = layout.find(key, at + 1)) {
        std::string digest;
        // Turns 32 hex digits into 16 raw bytes, two digits at a time: "9f" becomes 159, stored as
        // the byte 0x9f.
        for (size_t i = 0; i < 16; ++i)
            digest += static_cast<char>(std::stoi(layout.substr(at + key.size() + 2 * i, 2), nullptr, 16));
        digests.push_back(digest);
    }
    return digests;
}

// The chain the archive must expand to: each file's 616-byte header (tag, sizes, no flags,
// digest, source name, alias) followed by its plain bytes, and the end header.
std::string expectedChain(const std::vector<std::string>& digests) {
    std::string chain;
    for (size_t i = 0; i < productFiles().size(); ++i) {
        const ProductFile& f = productFiles()[i];
        // Zero filling supplies what is not written below: the flags at +20 to +23 and the padding
        // behind both names.
        std::string header(kFileHeaderSize, '\0');
        putLittleEndian(header, 0, 0x63280020, 4);
        // The two sizes are equal because the expanded chain holds the content in plain form.
        putLittleEndian(header, 4, f.content.size(), 8);
        putLittleEndian(header, 12, f.content.size(), 8);
        // Throws if the layout gave fewer digests than there are files. Like the replacements
        // below, it swaps equal lengths, so the header stays at 616 bytes and the later offsets
        // hold.
        header.replace(24, 16, digests.at(i));
        // The same text goes into both name fields because pack() uses the alias as the file's
        // source name too.
        header.replace(40, f.alias.size(), f.alias);
        header.replace(340, f.alias.size(), f.alias);
        chain += header + f.content;
    }
    std::string end(kFileHeaderSize, '\0');
    putLittleEndian(end, 0, 0x63280013, 4);
    return chain + end;
}

// The layout travels with the blob because the digests needed for the expected chain are taken
// from it.
struct Packed {
    std::string blob;
    std::string layout;
};

// The product-file blob of a packed overlay: the only blob, right behind the 72-byte header,
// its stored size at +20.
Packed pack(const char* solid, const char* damage) {
    // Both arguments are raw JSON: solid becomes the value of "product_solid", and null leaves
    // that key out; damage is the inside of the "damage" array, so it may hold one object or
    // several separated by commas.
    ostra_test::PackerWorkspace workspace;
    std::string description = "{\"product_files\": [";
    for (const ProductFile& f : productFiles()) {
        workspace.writeFile(f.alias, f.content);
        // Before the first file the description ends in '[', afterwards in the '}' of the previous
        // entry, so a comma goes only between entries.
        if (description.back() == '}') description += ", ";
        description += "{\"alias\": \"" + f.alias + "\", \"file\": \"" + f.alias + "\", \"name\": \"" + f.alias + "\"}";
    }
    description += "]";
    if (solid != nullptr) description += std::string(", \"product_solid\": ") + solid;
    if (damage != nullptr) description += std::string(", \"damage\": [") + damage + "]";
    description += "}";
    Packed packed;
    std::string overlay;
    std::string message;
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and an empty blob tells the caller to stop.
    if (!workspace.pack(description, overlay, packed.layout, message)) {
        ADD_FAILURE() << "packer failed on " << description << ": " << message;
        return packed;
    }
    EXPECT_EQ(littleEndian(overlay, 40, 4), 0u) << "no installer files were packed";
    // substr() shortens a stored size that reaches past the overlay's end to the bytes that are
    // there.
    packed.blob = overlay.substr(72, littleEndian(overlay, 20, 8));
    return packed;
}

// Counts what reaches zlib.
class CountingDecompressor : public ZlibSolidDecompressor {
public:
    // Counts before it forwards, so a call that fails is counted as well. Tests compare the count
    // with the number of stripes, or with 0 when a fault must be found earlier.
    int32_t uncompress(uint8_t* destination, uint32_t* destinationLength, const uint8_t* source,
                       uint32_t sourceLength) override {
        ++calls;
        return ZlibSolidDecompressor::uncompress(destination, destinationLength, source, sourceLength);
    }
    int calls = 0;
};

// Its address marks an output pointer that was never written. A null start value could not tell a
// buffer left alone from one set to null.
uint8_t g_untouched = 0;

// The defaults are the state of a call that did nothing: size -1 cannot be mistaken for an empty
// result.
struct Expansion {
    ScopedErrorChain error;
    std::string bytes;
    int64_t size = -1;
    int inflated = 0;     // stripes handed to zlib
    int allocations = 0;  // heap allocations made, an error record's among them
    bool bufferUntouched = true;
};

// Creates the decompressor directly and not through the factory, so that headers the factory
// refuses can be tried too.
void expand(const std::string& archive, Expansion& out) {
    CountingDecompressor decompressor;
    uint8_t* buffer = &g_untouched;
    {
        // Used as a counter, not to provoke a failure: the limit is far too high to be reached,
        // and the drop in the countdown is the number of allocations. From 1073741824 to
        // 1073741823 means one. Both readings must be taken while this object is alive.
        ScopedAllocationFailure counter(1 << 30);
        int32_t before = allocationsUntilFailure();
        decompressor.decompressData(out.error.out(), reinterpret_cast<const uint8_t*>(archive.data()),
                                    static_cast<int64_t>(archive.size()), &buffer, &out.size);
        out.allocations = before - allocationsUntilFailure();
    }
    out.inflated = decompressor.calls;
    out.bufferUntouched = buffer == &g_untouched;
    // A changed pointer is taken as success. The buffer then belongs to the caller, so its bytes
    // are copied before heapFree() releases it.
    if (!out.bufferUntouched) {
        out.bytes.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(out.size));
        heapFree(buffer);
    }
}

// The unique_ptr takes ownership of the created object; a null result means that the header was
// not taken for solid.
std::unique_ptr<SolidDecompressor> factory(const std::string& archive) {
    return std::unique_ptr<SolidDecompressor>(createSolidDecompressor(reinterpret_cast<const uint8_t*>(archive.data()),
                                                                      static_cast<int64_t>(archive.size())));
}

// Accepts null, so that a missing error shows up as a differing text and does not crash the test.
std::string message(const ErrorChain* error) {
    return error != nullptr ? error->message : "(no error)";
}

// Valid archives: every layout expands to exactly the chain that was cut into stripes.
class SolidExpansionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(SolidExpansionTest, ExpandsToTheChainThatWasCut) {
    Packed packed = pack(GetParam(), nullptr);
    ASSERT_FALSE(packed.blob.empty());
    // The factory's answer is checked on its own because expand() does not go through it.
    std::unique_ptr<SolidDecompressor> decompressor = factory(packed.blob);
    ASSERT_NE(decompressor, nullptr);

    Expansion result;
    expand(packed.blob, result);
    ASSERT_EQ(result.error.get(), nullptr) << message(result.error.get());
    std::string expected = expectedChain(layoutDigests(packed.layout));
    // Also checks chainSize() itself, which the gap and memory tests use to build their expected
    // messages.
    ASSERT_EQ(expected.size(), chainSize());
    EXPECT_EQ(result.size, static_cast<int64_t>(expected.size()));
    EXPECT_TRUE(result.bytes == expected) << "the expanded chain differs from the packed one";
    // The stripe count stands at +16 of the header; each stripe must be inflated by exactly one
    // call.
    EXPECT_EQ(result.inflated, static_cast<int>(littleEndian(packed.blob, 16, 4)));
    EXPECT_EQ(result.allocations, 1) << "one buffer of the final size, nothing else";
}

// 1 and 256 are the two ends of the accepted stripe count; NotSolidTest shows 0 and 257 refused.
// The last layout gives the size of a stripe instead of their number.
INSTANTIATE_TEST_SUITE_P(Layouts, SolidExpansionTest,
                         ::testing::Values("{\"stripes\": 1}", "{\"stripes\": 256}",
                                           // Streams laid out in another order than the stripes.
                                           "{\"stripes\": 8, \"order\": [5, 2, 7, 0, 3, 6, 1, 4]}",
                                           "{\"stripe_size\": 4096}"));

TEST(SolidDecompressorTest, TwoHundredFiftySixStripesAreCountedAndTileTheChain) {
    Packed packed = pack("{\"stripes\": 256}", nullptr);
    ASSERT_EQ(littleEndian(packed.blob, 16, 4), 256u);
    int64_t next = 0;
    // Each stripe must start where the previous one ended, which rules out gaps and overlaps; the
    // last end must then be the length of the chain.
    for (int k = 0; k < 256; ++k) {
        EXPECT_EQ(stripeOf(packed.blob, k).uncompressedOffset, next);
        next += stripeOf(packed.blob, k).uncompressedSize;
    }
    EXPECT_EQ(next, static_cast<int64_t>(chainSize()));
}

// Headers the factory does not take for solid: the blob is then a plain chain. The name and
// the version are the factory's checks only, so the decompressor itself still expands those.
struct NotSolidCase {
    const char* name;
    // Null packs a plain chain without a solid header; for that case only the factory is tested.
    const char* solid;
    const char* damage;
    int32_t directCode;  // of decompressData on the same bytes; 0: it expands them
    const char* directMessage;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in place
// of its raw bytes.
void PrintTo(const NotSolidCase& c, std::ostream* os) {
    *os << c.name;
}

class NotSolidTest : public ::testing::TestWithParam<NotSolidCase> {};

TEST_P(NotSolidTest, FactoryRefusesTheHeader) {
    const NotSolidCase& c = GetParam();
    Packed packed = pack(c.solid, c.damage);
    ASSERT_FALSE(packed.blob.empty());
    EXPECT_EQ(factory(packed.blob), nullptr);
    // A plain chain has no solid header to damage, so there is nothing to compare with a direct
    // call.
    if (c.solid == nullptr) return;

    Expansion result;
    expand(packed.blob, result);
    // Code 0 marks a fault that the factory alone looks at, so the direct call must still give the
    // complete chain.
    if (c.directCode == 0) {
        ASSERT_EQ(result.error.get(), nullptr) << message(result.error.get());
        EXPECT_TRUE(result.bytes == expectedChain(layoutDigests(packed.layout)));
        return;
    }
    ASSERT_NE(result.error.get(), nullptr);
    EXPECT_EQ(result.error.code(), c.directCode);
    EXPECT_STREQ(result.error.get()->message, c.directMessage);
    // Header faults are reported from this method, while descriptor and stream faults in
    // DamagedArchiveTest carry the location of the striped base class.
    EXPECT_STREQ(result.error.get()->location, "ZlibSolidDecompressor::decompressData");
    EXPECT_EQ(result.error.get()->cause, nullptr);
    EXPECT_EQ(result.inflated, 0);
    EXPECT_TRUE(result.bufferUntouched);
}

// The cases fall into two groups: a wrong name or version expects code 0, a wrong magic or stripe
// count expects -21. The counts 0, 257 and -1 lie just outside the range or below zero and share
// one message.
INSTANTIATE_TEST_SUITE_P(
    Headers, NotSolidTest,
    ::testing::Values(
        NotSolidCase{"PlainChain", nullptr, nullptr, 0, nullptr},
        NotSolidCase{"Name", "{\"stripes\": 4}", "{\"kind\": \"solid-name\"}", 0, nullptr},
        NotSolidCase{"NameWithoutNul", "{\"stripes\": 4}", "{\"kind\": \"solid-name\", \"value\": \"SolidHDX\"}", 0,
                     nullptr},
        NotSolidCase{"Version99", "{\"stripes\": 4}", "{\"kind\": \"solid-version\", \"value\": 99}", 0, nullptr},
        NotSolidCase{"Magic", "{\"stripes\": 4}", "{\"kind\": \"solid-magic\"}", -21,
                     "Invalid zlib compression header!"},
        NotSolidCase{"ZeroStripes", "{\"stripes\": 4}", "{\"kind\": \"solid-stripes\", \"count\": 0}", -21,
                     "Invalid zlib compression header!"},
        NotSolidCase{"TwoHundredFiftySevenStripes", "{\"stripes\": 4}", "{\"kind\": \"solid-stripes\", \"count\": 257}",
                     -21, "Invalid zlib compression header!"},
        NotSolidCase{"NegativeCount", "{\"stripes\": 4}",
                     "{\"kind\": \"field\", \"field\": \"solid.count\", \"value\": -1}", -21,
                     "Invalid zlib compression header!"}),
    [](const ::testing::TestParamInfo<NotSolidCase>& info) { return std::string(info.param.name); });

TEST(SolidDecompressorTest, ShortArchivesAreRefusedBeforeTheirEnd) {
    Packed packed = pack("{\"stripes\": 256}", nullptr);
    // Makes sure that the cuts below really remove something: header and table take 20 + 8192 =
    // 8212 bytes, and the second cut keeps 8211 of them.
    ASSERT_GT(packed.blob.size(), 20u + 32u * 256u);

    // Fewer bytes than the header: not solid to the factory, unreadable to the decompressor.
    std::string head = packed.blob.substr(0, 19);
    EXPECT_EQ(factory(head), nullptr);
    Expansion shortHeader;
    expand(head, shortHeader);
    EXPECT_EQ(shortHeader.error.code(), -11);
    EXPECT_STREQ(message(shortHeader.error.get()).c_str(), "Could not read the zlib compression header!");

    // The header is whole, the descriptor table is not.
    std::string table = packed.blob.substr(0, 20 + 32 * 256 - 1);
    // The factory needs no more than the header, so it accepts an archive whose table is one byte
    // short; the fault appears on expansion.
    EXPECT_NE(factory(table), nullptr);
    Expansion shortTable;
    expand(table, shortTable);
    EXPECT_EQ(shortTable.error.code(), -11);
    EXPECT_STREQ(message(shortTable.error.get()).c_str(), "Could not read the thread number info!");
    EXPECT_STREQ(shortTable.error.get()->location, "ZlibSolidDecompressor::decompressData");
    EXPECT_TRUE(shortTable.bufferUntouched);

    // A null archive with a length that would cover the header: the pointer alone must cause the
    // refusal, with the same code as a header that is too short.
    ScopedErrorChain none;
    uint8_t* buffer = &g_untouched;
    int64_t size = -1;
    ZlibSolidDecompressor().decompressData(none.out(), nullptr, 100, &buffer, &size);
    EXPECT_EQ(none.code(), -11);
    EXPECT_EQ(createSolidDecompressor(nullptr, 100), nullptr);
}

// Damaged archives that the factory takes for solid: each fails with its code and message, and
// every fault of the descriptors or of the archive's length is found before an allocation or a
// call of zlib.
struct DamageCase {
    const char* name;
    const char* damage;
    int32_t code;
    // A function and not a text, because many messages quote offsets and sizes that are known only
    // after packing.
    std::function<std::string(const Packed&)> message;
    bool inflates;  // the fault shows only while inflating
};

// Reads the descriptor from the damaged blob, so the text shows the bad value itself: a size of -1
// appears as "+ -1".
std::string rangeMessage(const Packed& p, int k) {
    Stripe s = stripeOf(p.blob, k);
    return "Stripe offset/size out of range (corrupted header - " + std::to_string(k) + ": uncompressed " +
           std::to_string(s.uncompressedOffset) + " + " + std::to_string(s.uncompressedSize) + ", compressed " +
           std::to_string(s.compressedOffset) + " + " + std::to_string(s.compressedSize) + ")";
}

// Shared by the cases with code -29. The size is the compressed one from the descriptor, and the
// tail holds the result code and its text.
std::string inflateMessage(const Packed& p, int k, const std::string& tail) {
    return "Decompressor (chunk " + std::to_string(k) +
           ") : Uncompressing data failed (size: " + std::to_string(stripeOf(p.blob, k).compressedSize) + " B; " +
           tail + ")";
}

std::string readMessage(const Packed& p, int k) {
    Stripe s = stripeOf(p.blob, k);
    // The expected read count is what the archive still holds from the stream's start. With 1000
    // bytes in all, offset 900 and size 250, the message must say that 100 were read.
    int64_t available = static_cast<int64_t>(p.blob.size()) - s.compressedOffset;
    return "Decompressor (chunk " + std::to_string(k) +
           "): Reading compressed data failed (Error: -11) : (off: " + std::to_string(s.compressedOffset) +
           ", size: " + std::to_string(s.compressedSize) +
           ", read: " + std::to_string(std::min(available, s.compressedSize)) + ")";
}

std::function<std::string(const Packed&)> fixed(const char* text) {
    // Captures only the pointer, so the text must outlive the case; the table passes string
    // literals.
    return [text](const Packed&) { return std::string(text); };
}

std::function<std::string(const Packed&)> outOfRange(int k) {
    return [k](const Packed& p) { return rangeMessage(p, k); };
}

// These run on archives of 8 stripes, so stripe 7 is the last. The largest 32-bit size,
// 0xFFFFFFFF, passes the range check and fails on reading with -28, while 0x100000000, one more,
// is already out of range with -30.
const DamageCase kDamageCases[] = {
    {"OverlapUncompressed", "{\"kind\": \"stripes-overlap\"}", -24,
     fixed("Overlapping offset/size ranges (corrupted header - 0 1)"), false},
    {"OverlapCompressed", "{\"kind\": \"stripes-overlap\", \"range\": \"compressed\", \"bytes\": 3}", -24,
     fixed("Overlapping offset/size ranges (corrupted header - 0 1)"), false},
    // Stripe 2 moved into stripe 5: the pair is named in stripe order.
    {"OverlapNamedInStripeOrder", "{\"kind\": \"stripes-overlap\", \"stripes\": [5, 2]}", -24,
     fixed("Overlapping offset/size ranges (corrupted header - 2 5)"), false},
    {"Gap", "{\"kind\": \"stripes-gap\"}", -25,
     [](const Packed&) {
         // The stripes' sizes still add up to the chain, while the reported size is one byte
         // larger. The message is compared character by character, spelling included.
         return "Accounted size (" + std::to_string(chainSize()) + ") differs from uncompressed size (" +
                std::to_string(chainSize() + 1) + ") as reporterd (corrupted header)";
     },
     false},
    {"GapInTheMiddle", "{\"kind\": \"stripes-gap\", \"stripe\": 3, \"bytes\": 100}", -25,
     [](const Packed&) {
         // The difference follows the damage's "bytes" value, also when the gap does not lie at
         // the default place.
         return "Accounted size (" + std::to_string(chainSize()) + ") differs from uncompressed size (" +
                std::to_string(chainSize() + 100) + ") as reporterd (corrupted header)";
     },
     false},
    {"CompressedOffsetInHeader",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_offset\", \"stripe\": 0, \"value\": 19}", -22,
     fixed("Compressed offset is less than total header size (corrupted header - 0)"), false},
    {"CompressedOffsetZero",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_offset\", \"stripe\": 0, \"value\": 0}", -22,
     fixed("Compressed offset is less than total header size (corrupted header - 0)"), false},
    {"NegativeUncompressedOffset",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_offset\", \"stripe\": 0, \"value\": -1}", -23,
     fixed("Uncompressed offset is negative (corrupted header - 0)"), false},
    {"LowestUncompressedOffset",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_offset\", \"stripe\": 2, \"value\": \"min\"}", -23,
     fixed("Uncompressed offset is negative (corrupted header - 2)"), false},
    {"CompressedOffsetPastTheArchive",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_offset\", \"stripe\": 1, \"value\": \"0x10000000000\"}", -27,
     [](const Packed& p) {
         // The value is 2^40, but the message gives the distance from the end of stripe 0's
         // stream. If that stream took 500 bytes from offset 276, the text would say 1099511627776
         // - 776 = 1099511627000.
         Stripe first = stripeOf(p.blob, 0);
         return "Decompressor (chunk 1): Seeking compressed offset failed (Error: -12) : (off: " +
                std::to_string((int64_t{1} << 40) - first.compressedOffset - first.compressedSize) + ")";
     },
     false},
    {"CutArchive", "{\"kind\": \"cut-archive\"}", -28, [](const Packed& p) { return readMessage(p, 7); }, false},
    // Below 2^32, so in range, but far past the archive's end: refused before the buffer is made.
    {"CompressedSizePastTheArchive",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_size\", \"stripe\": 7, \"value\": \"0xFFFFFFFF\"}", -28,
     [](const Packed& p) { return readMessage(p, 7); }, false},
    {"NegativeUncompressedSize",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_size\", \"stripe\": 1, \"value\": -1}", -30, outOfRange(1),
     false},
    {"LowestUncompressedSize",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_size\", \"stripe\": 1, \"value\": \"min\"}", -30,
     outOfRange(1), false},
    {"UncompressedSizeOf4GiB",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_size\", \"stripe\": 7, \"value\": \"0x100000000\"}", -30,
     outOfRange(7), false},
    {"HighestUncompressedSize",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_size\", \"stripe\": 3, \"value\": \"max\"}", -30,
     outOfRange(3), false},
    {"NegativeCompressedSize",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_size\", \"stripe\": 2, \"value\": -1}", -30, outOfRange(2),
     false},
    {"CompressedSizeOf4GiB",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_size\", \"stripe\": 7, \"value\": \"0x100000000\"}", -30,
     outOfRange(7), false},
    {"HighestCompressedSize",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_size\", \"stripe\": 0, \"value\": \"max\"}", -30,
     outOfRange(0), false},
    // Offset + size past 2^63: the sum must not wrap into a small, plausible end.
    {"UncompressedEndOverflows",
     "{\"kind\": \"field\", \"field\": \"stripe.uncompressed_offset\", \"stripe\": 6, \"value\": \"max\"}", -30,
     outOfRange(6), false},
    {"CompressedEndOverflows",
     "{\"kind\": \"field\", \"field\": \"stripe.compressed_offset\", \"stripe\": 5, \"value\": \"max\"}", -30,
     outOfRange(5), false},
    {"ShortStripe", "{\"kind\": \"short-stripe\"}", -29,
     [](const Packed& p) { return inflateMessage(p, 0, "err: 0, msg: unknown error"); }, true},
    {"LongStripe", "{\"kind\": \"short-stripe\", \"stripe\": 3, \"bytes\": -1}", -29,
     [](const Packed& p) { return inflateMessage(p, 3, "err: -5, msg: output buffer is not big enough"); }, true},
    {"CorruptStripe", "{\"kind\": \"corrupt-stripe\", \"stripe\": 2}", -29,
     [](const Packed& p) { return inflateMessage(p, 2, "err: -3, msg: corrupted compressed data"); }, true},
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedArchiveTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedArchiveTest, FailsWithItsError) {
    const DamageCase& c = GetParam();
    Packed packed = pack("{\"stripes\": 8}", c.damage);
    ASSERT_FALSE(packed.blob.empty());
    // The damage lies behind what the factory examines, so it must still accept the archive.
    ASSERT_NE(factory(packed.blob), nullptr);

    Expansion result;
    expand(packed.blob, result);
    ASSERT_NE(result.error.get(), nullptr) << "the damaged archive expanded";
    EXPECT_EQ(result.error.code(), c.code);
    EXPECT_EQ(message(result.error.get()), c.message(packed));
    EXPECT_STREQ(result.error.get()->location, "StripedSolidDecompressor::stripedDecompressData");
    EXPECT_EQ(result.error.get()->cause, nullptr);
    EXPECT_TRUE(result.bufferUntouched);
    // A fault in a stream shows only after at least one zlib call. How many depends on the stripe,
    // so just a lower bound is checked.
    if (c.inflates) {
        EXPECT_GT(result.inflated, 0);
    } else {
        EXPECT_EQ(result.inflated, 0) << "a header fault reached zlib";
        // On this path the error record is the one allocation expected, so a result buffer made
        // too early would raise the count to 2.
        EXPECT_EQ(result.allocations, 1) << "a header fault reached an allocation (beyond its error record)";
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedArchiveTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Damaged stripe streams: every answer is zlib's although the stripes go to libdeflate first,
// down to zlib's own reading of a stream cut inside its checksum (the output is full, so -5).
struct StreamCase {
    const char* name;
    const char* damage;                         // a packer damage, or null
    std::function<void(std::string&)> edit;     // an edit of stripe 1's stream or descriptor, or null
    const char* tail;                           // the message's end
    bool zlibAnswers;                           // libdeflate does not finish the stream
};

// A negative position counts from the end of the stream: in a stream of 500 bytes, -1 is byte 499,
// the last of the zlib checksum. Position 2 is the first byte behind the two-byte zlib header.
void flipInStripe(std::string& blob, int64_t at, char bits) {
    Stripe s = stripeOf(blob, 1);
    size_t where = static_cast<size_t>(s.compressedOffset + (at >= 0 ? at : s.compressedSize + at));
    blob[where] = static_cast<char>(blob[where] ^ bits);
}

// Changes only the compressed size in stripe 1's descriptor, at 20 + 32 + 24 = 76. The stream's
// bytes and the other stripes stay in place, and the bytes left over between streams are no error,
// unlike a gap in the uncompressed ranges.
void cutStripe(std::string& blob, int64_t size) {
    putLittleEndian(blob, 20 + 32 + 24, static_cast<uint64_t>(size), 8);
}

// Taking 2 bytes off the end leaves half of the 4-byte checksum, behind complete data. A stream
// that yields less than its descriptor says ends with zlib's success code 0, hence the odd pair of
// "err: 0" and a failure.
const StreamCase kStreamCases[] = {
    {"BadHeader", nullptr, [](std::string& b) { flipInStripe(b, 0, 0x01); }, "err: -3, msg: corrupted compressed data",
     true},
    {"ReservedBlockType", nullptr, [](std::string& b) { flipInStripe(b, 2, 0x06); },
     "err: -3, msg: corrupted compressed data", true},
    {"Adler32Wrong", nullptr, [](std::string& b) { flipInStripe(b, -1, 0x10); },
     "err: -3, msg: corrupted compressed data", true},
    {"CutInItsMiddle", nullptr, [](std::string& b) { cutStripe(b, stripeOf(b, 1).compressedSize / 2); },
     "err: -3, msg: corrupted compressed data", true},
    {"CutInItsChecksum", nullptr, [](std::string& b) { cutStripe(b, stripeOf(b, 1).compressedSize - 2); },
     "err: -5, msg: output buffer is not big enough", true},
    {"Longer", "{\"kind\": \"short-stripe\", \"stripe\": 1, \"bytes\": -2}", nullptr,
     "err: -5, msg: output buffer is not big enough", true},
    {"Shorter", "{\"kind\": \"short-stripe\", \"stripe\": 1, \"bytes\": 2}", nullptr, "err: 0, msg: unknown error",
     false},
};

void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

class StripeStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StripeStreamTest, AnswersAsZlibDoes) {
    const StreamCase& c = GetParam();
    Packed packed = pack("{\"stripes\": 4}", c.damage);
    ASSERT_FALSE(packed.blob.empty());
    // Edits the blob itself, so the messages expected below quote the edited size.
    if (c.edit) c.edit(packed.blob);

    Expansion withFast;
    expand(packed.blob, withFast);
    Expansion zlibAlone;
    // The switch is global: it must be turned on again before the test can leave, or later tests
    // would run without the fast path.
    FastInflater::setEnabled(false);
    expand(packed.blob, zlibAlone);
    FastInflater::setEnabled(true);
    for (const Expansion* result : {&withFast, &zlibAlone}) {
        EXPECT_EQ(result->error.code(), -29);
        EXPECT_EQ(message(result->error.get()), inflateMessage(packed, 1, c.tail));
        EXPECT_TRUE(result->bufferUntouched);
    }

    // Gives the same stream straight to the fast inflater, to prove which library answered above.
    // The output has exactly the size in the descriptor, as in a real expansion.
    Stripe s = stripeOf(packed.blob, 1);
    std::vector<uint8_t> out(static_cast<size_t>(s.uncompressedSize));
    int64_t produced = -1;
    FastInflater fast;
    bool finished = fast.inflate(out.data(), s.uncompressedSize,
                                 reinterpret_cast<const uint8_t*>(packed.blob.data()) + s.compressedOffset,
                                 s.compressedSize, &produced);
    EXPECT_EQ(finished, !c.zlibAnswers);
    if (finished) {
        // A stream the fast inflater completes is still an error here, because it yields fewer
        // bytes than the descriptor promises.
        EXPECT_LT(produced, s.uncompressedSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StripeStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(SolidDecompressorTest, ExhaustedMemoryIsReportedWithTheSize) {
    Packed packed = pack("{\"stripes\": 8}", nullptr);
    ZlibSolidDecompressor decompressor;
    ScopedErrorChain error;
    uint8_t* buffer = &g_untouched;
    int64_t size = -1;
    {
        // Fails the first allocation, which for a valid archive is the result buffer, as
        // SolidExpansionTest counts no other. The scope ends before the test builds its own texts.
        ScopedAllocationFailure fail(1);
        decompressor.decompressData(error.out(), reinterpret_cast<const uint8_t*>(packed.blob.data()),
                                    static_cast<int64_t>(packed.blob.size()), &buffer, &size);
    }
    EXPECT_EQ(error.code(), -26);
    // Takes the system's text from strerror() at run time, since its wording differs between
    // platforms.
    EXPECT_EQ(message(error.get()), "Failed to allocate memory for the uncompressed cabinet (size: " +
                                        std::to_string(chainSize()) + ", message: " + std::strerror(ENOMEM) + ")");
    EXPECT_EQ(buffer, &g_untouched);
}

// A method without texts of its own: the message says so.
class TextlessDecompressor : public ZlibSolidDecompressor {
public:
    // Fails for each stripe without writing output, which leads straight to the error text.
    int32_t uncompress(uint8_t*, uint32_t*, const uint8_t*, uint32_t) override { return -2; }
    // Skips the zlib texts and goes to the base class, whose answer is "<unknown>".
    const char* errorText(int32_t code) override { return StripedSolidDecompressor::errorText(code); }
};

TEST(SolidDecompressorTest, ResultTexts) {
    ZlibSolidDecompressor zlib;
    EXPECT_STREQ(zlib.errorText(-5), "output buffer is not big enough");
    EXPECT_STREQ(zlib.errorText(-4), "insufficient memory");
    EXPECT_STREQ(zlib.errorText(-3), "corrupted compressed data");
    // -2 and 0 have no text of their own and share the fallback; this is where the "unknown error"
    // of the streams that end too short comes from.
    EXPECT_STREQ(zlib.errorText(-2), "unknown error");
    EXPECT_STREQ(zlib.errorText(0), "unknown error");

    Packed packed = pack("{\"stripes\": 2}", nullptr);
    TextlessDecompressor textless;
    ScopedErrorChain error;
    uint8_t* buffer = &g_untouched;
    int64_t size = -1;
    textless.decompressData(error.out(), reinterpret_cast<const uint8_t*>(packed.blob.data()),
                            static_cast<int64_t>(packed.blob.size()), &buffer, &size);
    EXPECT_EQ(error.code(), -29);
    // Both stripes would fail, and the first is the one reported.
    EXPECT_EQ(message(error.get()), inflateMessage(packed, 0, "err: -2, msg: <unknown>"));
    EXPECT_EQ(buffer, &g_untouched);
}

}  // namespace

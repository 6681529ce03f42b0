// The pixel buffer, the PNG and JPEG loaders and the decoding of pictures held in memory. The
// pictures are made by the tests with libpng and libjpeg (ImageFixtures.h).
#include "gui/images/ImageLoader.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/ImageFixtures.h"
#include "gui/images/DecodeImage.h"
#include "gui/images/ImageBuffer.h"
#include "support/Memory.h"
#include "support/errors/ImageError.h"

namespace {

using ostra_test::Bytes;
using ostra_test::makeJpeg;
using ostra_test::makePng;
using ostra_test::repeated;

// The pixel as 0xAARRGGBB (alpha 0xFF without an alpha plane).
uint32_t argbAt(const wxImage& image, int x, int y) {
    // wxImage's GetAlpha may be asked only when there is an alpha plane, so HasAlpha comes first.
    // Holding alpha in a uint32_t keeps the shift by 24 clear of a sign bit.
    uint32_t alpha = image.HasAlpha() ? image.GetAlpha(x, y) : 0xFF;
    return alpha << 24 | uint32_t(image.GetRed(x, y)) << 16 | uint32_t(image.GetGreen(x, y)) << 8 | image.GetBlue(x, y);
}

// One row of words, left to right, that a test can compare with a literal list in a single check;
// the default row 0 is the whole picture where it is one pixel high.
std::vector<uint32_t> argbRow(const wxImage& image, int y = 0) {
    std::vector<uint32_t> row;
    for (int x = 0; x < image.GetWidth(); ++x) row.push_back(argbAt(image, x, y));
    return row;
}

// Whether two words differ by at most the tolerance in each channel (JPEG is lossy).
bool nearArgb(uint32_t a, uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Both channels become int before the subtraction, since unsigned words would wrap: 0x10
        // against 0x12 must give -2, not a number near 2^32.
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// The low byte goes first, so 0x80112233 is appended as 33 22 11 80.
void appendLittleEndian(Bytes& out, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(word >> shift));
}

// A raw picture's header and the words given.
Bytes rawPicture(uint32_t width, uint32_t height, const std::vector<uint32_t>& words) {
    // The result is 8 bytes of header and 4 for each word. Nothing ties the number of words to
    // width times height, which lets the tests claim sizes that the data does not hold.
    Bytes out;
    appendLittleEndian(out, width);
    appendLittleEndian(out, height);
    for (uint32_t word : words) appendLittleEndian(out, word);
    return out;
}

// What a loader left: its code, message and location, and the buffer.
struct Loaded {
    // 0 stands for no error; the tests of good pictures compare with it.
    int32_t code = 0;
    std::string message;
    std::string location;
    int32_t width = 0;
    int32_t height = 0;
    bool colour = false;
    bool alpha = false;
};

using Loader = void (*)(ErrorChain**, const uint8_t*, int64_t, wxImageBuffer*);

// Runs one loader on a fresh buffer and copies out what the checks need. The buffer and the error
// chain end with this call, so the texts are copied into strings and the planes are reported only
// as present or absent.
Loaded load(Loader loader, const uint8_t* data, int64_t size) {
    wxImageBuffer buffer;
    ScopedErrorChain error;
    loader(error.out(), data, size, &buffer);
    Loaded loaded;
    loaded.code = error.code();
    // The message and the location are read only when the chain holds an error. The location may
    // be null, and a std::string must not be made from a null pointer.
    if (error) {
        loaded.message = error.get()->message;
        loaded.location = error.get()->location != nullptr ? error.get()->location : "";
    }
    loaded.width = buffer.width;
    loaded.height = buffer.height;
    loaded.colour = buffer.colour != nullptr;
    loaded.alpha = buffer.alpha != nullptr;
    return loaded;
}
Loaded load(Loader loader, const Bytes& bytes) { return load(loader, bytes.data(), int64_t(bytes.size())); }

wxImage decoded(const Bytes& bytes) { return decodeImage(bytes.data(), int64_t(bytes.size())); }

// A valid picture cut after its first half.
Bytes firstHalf(const Bytes& bytes) { return Bytes(bytes.begin(), bytes.begin() + long(bytes.size() / 2)); }

// A picture a loader must refuse: its code and, when given, its message.
struct Refusal {
    const char* name;
    Bytes bytes;
    int32_t code;
    // Null where only the code matters, as for texts that come from the library; the message must
    // still not be empty.
    const char* message;
};

// Each refused with its code, the loader's name and a reason, leaving no planes and a size of 0 × 0;
// decodeImage makes nothing of it.
void expectRefused(Loader loader, const char* location, const std::vector<Refusal>& refusals) {
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        // The loader is called directly first, as decodeImage gives back only an image and none of
        // the code, location or message behind a refusal.
        Loaded loaded = load(loader, c.bytes);
        EXPECT_EQ(loaded.code, c.code) << loaded.message;
        EXPECT_EQ(loaded.location, location);
        EXPECT_FALSE(loaded.message.empty());
        if (c.message != nullptr) {
            EXPECT_EQ(loaded.message, c.message);
        }
        EXPECT_FALSE(loaded.colour);
        EXPECT_FALSE(loaded.alpha);
        EXPECT_EQ(wxSize(loaded.width, loaded.height), wxSize(0, 0));
        // The same bytes go in once more without naming a loader, so decodeImage has to reach the
        // refusal by itself.
        EXPECT_FALSE(decoded(c.bytes).IsOk());
    }
}

// Follows the planes from the buffer to an image: no planes without a size, writes kept within it,
// one hand-over, and a buffer that can be used again without touching the image it gave away.
TEST(ImageBufferTest, ThePlanesHoldThePixelsUntilOneImageTakesThem) {
    wxImageBuffer buffer;
    // No size has been set yet, and below a single side of 0 is enough for allocate to refuse.
    EXPECT_FALSE(buffer.allocate(false));
    buffer.setSize(3, 0);
    EXPECT_FALSE(buffer.allocate(true));
    EXPECT_EQ(buffer.colour, nullptr);

    buffer.setSize(3, 1);
    ASSERT_TRUE(buffer.allocate(true));
    buffer.setPixel(0, 0, 0x80112233u);
    // The floats are red, green, blue and alpha, and each is brought into range by itself: blue of
    // -1 ends at 0 and alpha of 2 at 255.
    buffer.setPixelFloat(1, 0, 0.5f, 1.0f, -1.0f, 2.0f);
    // These values tell a scale of 256 with truncation from one of 255: 0.998 * 256 = 255.488
    // gives 255, while 0.998 * 255 = 254.49 would give 254.
    buffer.setPixelFloat(2, 0, 0.1f, 0.25f, 0.998f, NAN);
    // Outside the size: nothing is written (the sanitizer sees any stray write).
    buffer.setPixel(3, 0, 0xFFFFFFFFu);
    buffer.setPixel(0, 1, 0xFFFFFFFFu);
    buffer.setPixel(-1, 0, 0xFFFFFFFFu);

    wxImage image = buffer.toImage();
    EXPECT_TRUE(buffer.handedOver);
    EXPECT_EQ(buffer.colour, nullptr);
    ASSERT_TRUE(image.IsOk());
    ASSERT_TRUE(image.HasAlpha());
    // 0.5 → 128, 1 → 255 (256 kept within a byte), below 0 → 0, 0.1 → 25, 0.25 → 64,
    // 0.998 → 255, not a number → 0.
    EXPECT_EQ(argbRow(image), (std::vector<uint32_t>{0x80112233u, 0xFF80FF00u, 0x001940FFu}));
    // The first call took the planes, so a second has nothing to make an image from. Two images
    // owning the same planes would both free them.
    EXPECT_FALSE(buffer.toImage().IsOk());
    // After the hand-over this must leave the image's planes alone; the last check of the test
    // still reads them.
    buffer.free();

    // New planes after the hand-over belong to the buffer again and are freed with it.
    ASSERT_TRUE(buffer.allocate(false));
    EXPECT_FALSE(buffer.handedOver);
    EXPECT_EQ(buffer.alpha, nullptr);
    buffer.setPixel(0, 0, 0x00445566u);
    // The write just made went to the new plane, so the image still shows its old first pixel.
    EXPECT_EQ(argbRow(image)[0], 0x80112233u);
}

// allocate(true) asks for the colour plane first and the alpha plane second. When the second is
// refused, the first must go as well, so that a buffer never has colour without the alpha it was
// asked for.
TEST(ImageBufferTest, ARefusedPlaneLeavesNone) {
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "colour plane" : "alpha plane");
        wxImageBuffer buffer;
        buffer.setSize(4, 4);
        ScopedAllocationFailure failure(failing);
        EXPECT_FALSE(buffer.allocate(true));
        // At 0 the chosen allocation was really reached and refused; without this check, allocate
        // could fail for another reason and the test would still pass.
        EXPECT_EQ(allocationsUntilFailure(), 0);
        EXPECT_EQ(buffer.colour, nullptr);
        EXPECT_EQ(buffer.alpha, nullptr);
        EXPECT_FALSE(buffer.toImage().IsOk());
    }
}

// The words setPixel gets for 8-bit samples of 1, 3 or 4 channels.
uint32_t wordOf(const uint8_t* p, int channels) {
    // Multiplying by 0x010101 repeats the grey byte in all three colours: 10 becomes 0x0A0A0A, and
    // with the opaque alpha 0xFF0A0A0A.
    if (channels == 1) return 0xFF000000u | uint32_t(p[0]) * 0x010101u;
    const uint32_t alpha = channels == 4 ? p[3] : 0xFF;
    return alpha << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

// setPixel serves as the measure for setRow: both buffers start alike, one is written by the row
// and the other pixel by pixel, and their planes must end up equal byte for byte.
TEST(ImageBufferTest, ARowOfSamplesSetsWhatItsPixelsWould) {
    // Twelve samples are enough for three pixels of four channels; with fewer channels the tail
    // goes unused.
    const Bytes samples = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    for (int channels : {1, 3, 4}) {
        // Four channels without an alpha plane are covered too: the fourth sample has nowhere to
        // go, and the colours must still come from the right places.
        for (bool withAlpha : {false, true}) {
            SCOPED_TRACE(std::to_string(channels) + (withAlpha ? " channels, alpha plane" : " channels"));
            wxImageBuffer byRow, byPixel;
            for (wxImageBuffer* buffer : {&byRow, &byPixel}) {
                buffer->setSize(3, 2);
                ASSERT_TRUE(buffer->allocate(withAlpha));
                // The sizes are 3 * 2 pixels of 3 bytes, 18, and of one alpha byte, 6. The same
                // fill in both buffers makes row 0 comparable, though no valid call writes to it.
                std::memset(buffer->colour, 0x5A, 18);
                if (withAlpha) std::memset(buffer->alpha, 0x5A, 6);
            }
            byRow.setRow(1, samples.data(), channels);
            // Pixel x starts at sample x * channels, so with 3 channels the last pixel is made of
            // samples 6, 7 and 8: 70, 80 and 90.
            for (int x = 0; x < 3; ++x) byPixel.setPixel(x, 1, wordOf(samples.data() + x * channels, channels));
            // Rows outside and other channel counts change nothing.
            byRow.setRow(2, samples.data(), channels);
            byRow.setRow(-1, samples.data(), channels);
            byRow.setRow(0, samples.data(), 2);
            // The whole plane is compared and not just row 1, so a refused call that wrote into
            // row 0 after all would show here.
            EXPECT_EQ(std::memcmp(byRow.colour, byPixel.colour, 18), 0);
            if (withAlpha) {
                EXPECT_EQ(std::memcmp(byRow.alpha, byPixel.alpha, 6), 0);
            }
        }
    }
}

// Four bytes decide for PNG and two for JPEG, and the size given counts, not what may follow it:
// three bytes of the PNG start are unknown, and so is a lone 0xFF.
TEST(ImageLoaderTest, TheTypeComesFromTheFirstBytesWithinTheData) {
    struct Case {
        const char* bytes;
        int64_t size;
        int32_t type;
    } cases[] = {
        {nullptr, 4, kImageTypeNoData},       {"\x89PNG", 0, kImageTypeNoData},
        {"\x89PNG", 4, kImageTypePng},        {"\x89PNG\r\n", 6, kImageTypePng},
        {"\x89PN", 3, kImageTypeUnknown},     {"\xFF\xD8", 2, kImageTypeJpeg},
        {"\xFF\xD8\xFF", 3, kImageTypeJpeg},  {"\xFF", 1, kImageTypeUnknown},
        {"GIF89a", 6, kImageTypeUnknown},     {"\x89png", 4, kImageTypeUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes != nullptr ? c.bytes : "(null)")) + " size " +
                     std::to_string(c.size));
        // The bytes sit at the end of a block of their size, so a read beyond it is seen.
        Bytes block;
        if (c.bytes != nullptr) block.assign(c.bytes, c.bytes + c.size);
        // An empty vector may return a null data pointer, which would turn the case of size 0 into
        // the null case. That case therefore passes the literal itself, a valid pointer with no
        // bytes to read.
        const uint8_t* data = c.bytes == nullptr ? nullptr
                              : c.size == 0      ? reinterpret_cast<const uint8_t*>(c.bytes)
                                                 : block.data();
        EXPECT_EQ(ImageLoader::DetectImageType(data, c.size), c.type);
    }
}

TEST(ImageLoaderTest, ARawPictureIsTakenOnlyWhenItsSizeIsBoundedAndItsWordsAreThere) {
    const std::vector<uint32_t> four = {0xFF102030u, 0x80405060u, 0x00708090u, 0x12A0B0C0u};
    Bytes whole = rawPicture(2, 2, four);
    // Two sides of 4 bytes and four words of 4 bytes: 8 + 16 = 24. The cases that cut the data
    // short depend on this length.
    ASSERT_EQ(whole.size(), 24u);
    wxImage image = decoded(whole);
    ASSERT_TRUE(image.IsOk());
    EXPECT_EQ(image.GetSize(), wxSize(2, 2));
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(argbRow(image, 0), (std::vector<uint32_t>{four[0], four[1]}));
    // The third word has alpha 0 and must still keep its colours 0x708090; a fully transparent
    // pixel is not cleared.
    EXPECT_EQ(argbRow(image, 1), (std::vector<uint32_t>{four[2], four[3]}));

    // A picture at the limit of 6399 is taken; its data is large, so it is made once.
    Bytes widest = rawPicture(6399, 1, std::vector<uint32_t>(6399, 0xFF0000FFu));
    EXPECT_EQ(decoded(widest).GetSize(), wxSize(6399, 1));

    struct Refused {
        const char* name;
        Bytes bytes;
    } refused[] = {
        {"a word short", Bytes(whole.begin(), whole.end() - 1)},
        {"a header cut short", Bytes(whole.begin(), whole.begin() + 7)},
        {"6400 wide", rawPicture(6400, 1, std::vector<uint32_t>(6400, 0xFF0000FFu))},
        {"6400 high", rawPicture(1, 6400, std::vector<uint32_t>(6400, 0xFF0000FFu))},
        // 65536 × 65536 is 0 in 32 bits, and the negative sides multiply to a small number.
        {"65536 x 65536", rawPicture(65536, 65536, four)},
        {"negative sides", rawPicture(0xFFFFFFFEu, 0xFFFFFFFDu, four)},
        {"no width", rawPicture(0, 2, four)},
        {"no height", rawPicture(2, 0, four)},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(decoded(c.bytes).IsOk());
    }
    // Missing data can show in the pointer or in the size, so null comes with a plausible size and
    // the valid pointer with 0 and -1.
    EXPECT_FALSE(decodeImage(nullptr, 24).IsOk());
    EXPECT_FALSE(decodeImage(whole.data(), 0).IsOk());
    EXPECT_FALSE(decodeImage(whole.data(), -1).IsOk());

    // The same bytes were decoded at the start of this test, so only the refused allocation can
    // explain that no image comes out now.
    ScopedAllocationFailure failure(1);
    EXPECT_FALSE(decoded(whole).IsOk());
    EXPECT_EQ(allocationsUntilFailure(), 0);
}

// Each PNG goes through the loader itself, for its code and its planes, and then through
// decodeImage, for the pixels.
TEST(ImageLoaderTest, APngOfEveryColourTypeBecomesGreyRgbOrRgba) {
    struct Case {
        const char* name;
        wxSize size;
        Bytes png;
        bool alpha;
        // The expected words, left to right. The packed cases read from the high bits down: 2-bit
        // grey 0x1B is 0, 1, 2, 3 and widens to 0, 85, 170, 255, and 1-bit 0x40 picks palette
        // entries 0, 1, 0. For 16 bits, 0x4000 gives 0x40 and 0x00FF gives 0.
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"RGB", {2, 1}, makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 250, 251, 252}), false,
         {0xFF010203u, 0xFFFAFBFCu}},
        {"RGBA", {2, 1}, makePng(2, 1, PNG_COLOR_TYPE_RGBA, 8, {1, 2, 3, 0, 4, 5, 6, 200}), true,
         {0x00010203u, 0xC8040506u}},
        {"grey", {2, 1}, makePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 77}), false, {0xFF000000u, 0xFF4D4D4Du}},
        {"palette", {3, 1}, makePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 0, 1}, {10, 20, 30, 40, 50, 60, 70, 80, 90}),
         false, {0xFF46505Au, 0xFF0A141Eu, 0xFF28323Cu}},
        // Entries past the transparency's end are opaque.
        {"palette with transparency", {3, 1},
         makePng(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128}), true,
         {0x000A141Eu, 0x8028323Cu, 0xFF46505Au}},
        {"2-bit grey", {4, 1}, makePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, {0x1B}), false,
         {0xFF000000u, 0xFF555555u, 0xFFAAAAAAu, 0xFFFFFFFFu}},
        {"1-bit palette", {3, 1}, makePng(3, 1, PNG_COLOR_TYPE_PALETTE, 1, {0x40}, {1, 2, 3, 4, 5, 6}), false,
         {0xFF010203u, 0xFF040506u, 0xFF010203u}},
        // Big-endian samples divided by 65535: 0x8000 gives 128, 0xFFFF 255.
        {"16-bit RGB", {2, 1},
         makePng(2, 1, PNG_COLOR_TYPE_RGB, 16,
                 {0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x40, 0x00, 0x01, 0x00}),
         false, {0xFF80FF00u, 0xFF004001u}},
        {"16-bit grey", {1, 1}, makePng(1, 1, PNG_COLOR_TYPE_GRAY, 16, {0x80, 0x00}), false, {0xFF808080u}},
        {"16-bit RGBA", {1, 1}, makePng(1, 1, PNG_COLOR_TYPE_RGBA, 16, {0xFF, 0xFF, 0, 0, 0, 0, 0x80, 0x00}), true,
         {0x80FF0000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(ImageLoader::LoadPNGArray, c.png);
        EXPECT_EQ(loaded.code, 0) << loaded.message;
        EXPECT_EQ(loaded.alpha, c.alpha);
        wxImage image = decoded(c.png);
        // The checks that follow read the size and the pixels, which an image that is not Ok does
        // not have.
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), c.size);
        EXPECT_EQ(image.HasAlpha(), c.alpha);
        EXPECT_EQ(argbRow(image), c.pixels);
    }

    // An interlaced picture comes out in the same rows.
    Bytes rows;
    // 27 samples are 3 x 3 pixels of 3 bytes. The largest is 26 * 9 = 234, so none wraps and all
    // differ, and a row or pixel in the wrong place cannot go unnoticed.
    for (int i = 0; i < 27; ++i) rows.push_back(uint8_t(i * 9));
    wxImage plain = decoded(makePng(3, 3, PNG_COLOR_TYPE_RGB, 8, rows));
    wxImage interlaced = decoded(makePng(3, 3, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}, true));
    ASSERT_TRUE(interlaced.IsOk());
    EXPECT_EQ(std::memcmp(plain.GetData(), interlaced.GetData(), 27), 0);
    // Comparing the two pictures would miss a mistake they share, so one sample is checked against
    // the input: pixel (2, 2) starts at sample (2 * 3 + 2) * 3 = 24.
    EXPECT_EQ(interlaced.GetRed(2, 2), 24 * 9);
}

// Sets the big-endian word at the offset.
void putBigEndian(Bytes& bytes, size_t at, uint32_t word) {
    // The high byte comes first, as PNG stores its numbers: 5000 is 0x1388 and becomes 00 00 13
    // 88. Four bytes must exist from the offset on.
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(word >> (24 - 8 * i));
}

// Most of the bad pictures are one valid PNG with a single thing damaged, so each refusal can be
// traced to that change.
TEST(ImageLoaderTest, APngThatCannotBeDecodedLeavesAnEmptyBufferAndItsCode) {
    const Bytes good = makePng(4, 4, PNG_COLOR_TYPE_RGB, 8, repeated({9, 8, 7}, 16));
    Bytes badChecksum = good;
    // A PNG ends with the 12 bytes of its IEND chunk, and before them stand the 4 bytes of the
    // data chunk's checksum. Position size - 20 is therefore the fourth byte from the end of the
    // data, and the XOR is certain to change it.
    badChecksum[good.size() - 20] ^= 0x55;  // inside the data chunk
    Bytes huge = good;
    // 5000 × 5000 claimed: refused from the header, before the library allocates the rows.
    putBigEndian(huge, 16, 5000);
    // The width lies at 16 and the height at 20, after the 8-byte signature and the length and
    // type of the first chunk. The header's checksum stays that of 4 x 4, so the size has to be
    // refused before a bad checksum is reported.
    putBigEndian(huge, 20, 5000);
    Bytes largest = good;
    putBigEndian(largest, 16, 0xFFFFFFFFu);
    putBigEndian(largest, 20, 0xFFFFFFFFu);
    Bytes wrongFirstChunk = good;
    // Offset 12 is the type of the first chunk, after 8 bytes of signature and 4 of length. PNG
    // requires IHDR there.
    std::memcpy(wrongFirstChunk.data() + 12, "tEXt", 4);
    Bytes badSignature = good;
    // The first four bytes stay intact, so the type is still taken for PNG and the loader has to
    // find the damage itself.
    badSignature[5] = 'x';
    expectRefused(ImageLoader::LoadPNGArray, "ImageLoader::LoadPNGArray", {
        {"grey with alpha", makePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4}), kImageErrorUnsupported, nullptr},
        {"grey with transparency", makePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {1, 2}, {}, {0, 1}), kImageErrorUnsupported,
         nullptr},
        {"cut in the middle", firstHalf(good), kImageErrorFormat, nullptr},
        {"the signature alone", Bytes(good.begin(), good.begin() + 8), kImageErrorFormat, nullptr},
        {"a damaged checksum", badChecksum, kImageErrorFormat, nullptr},
        {"a wrong signature", badSignature, kImageErrorFormat, nullptr},
        {"another chunk first", wrongFirstChunk, kImageErrorFormat, nullptr},
        {"too many pixels", huge, kImageErrorUnsupported, "A PNG picture of 5000 x 5000 pixels is too large"},
        // Their product does not fit a signed 64-bit number.
        {"the largest sides", largest, kImageErrorUnsupported,
         "A PNG picture of 4294967295 x 4294967295 pixels is too large"},
    });

    for (int64_t size : {int64_t{0}, int64_t{-1}}) {
        Loaded loaded = load(ImageLoader::LoadPNGArray, good.data(), size);
        // Missing data has the same code as a refused plane, so only the message tells the two
        // apart.
        EXPECT_EQ(loaded.code, kImageErrorMemory);
        EXPECT_EQ(loaded.message, "Can't read NULL PNG data");
    }
    Loaded none = load(ImageLoader::LoadPNGArray, nullptr, 10);
    EXPECT_EQ(none.code, kImageErrorMemory);
    EXPECT_EQ(none.message, "Can't read NULL PNG data");
    EXPECT_EQ(none.location, "ImageLoader::LoadPNGArray");

    // The planes are the loader's only allocations from the heap.
    const Bytes rgba = makePng(2, 2, PNG_COLOR_TYPE_RGBA, 8, repeated({1, 2, 3, 4}, 4));
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing == 1 ? "colour plane" : "alpha plane");
        // An RGBA picture needs both planes, so the two rounds refuse the first and then the
        // second. In the second round the colour plane already exists and must be gone again
        // afterwards.
        ScopedAllocationFailure failure(failing);
        Loaded loaded = load(ImageLoader::LoadPNGArray, rgba);
        EXPECT_EQ(allocationsUntilFailure(), 0);
        EXPECT_EQ(loaded.code, kImageErrorMemory);
        EXPECT_FALSE(loaded.colour);
    }
}

// Where the frame header's height and width lie in a JPEG written by libjpeg: after the
// marker FF C0 (or C2), its length and the sample precision.
size_t frameHeaderAt(const Bytes& jpeg) {
    // The search starts behind the two bytes of the start marker. The bound i + 9 keeps the height
    // at i + 5 and i + 6 and the width at i + 7 and i + 8 inside the data.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) return i;
    }
    // 0 can mean not found because no match can lie before position 2.
    return 0;
}

// Each picture has a single colour, so one expected word serves for all its pixels, and every
// pixel is checked because a row lost at the end would not show in the first ones.
TEST(ImageLoaderTest, AJpegOfOneThreeOrFourComponentsIsDecodedWhole) {
    struct Case {
        const char* name;
        wxSize size;
        Bytes jpeg;
        bool alpha;
        uint32_t pixel;
    } cases[] = {
        {"RGB", {16, 8}, makeJpeg(16, 8, 3, repeated({200, 100, 50}, 128)), false, 0xFFC86432u},
        {"grey", {8, 8}, makeJpeg(8, 8, 1, repeated({77}, 64)), false, 0xFF4D4D4Du},
        // Four components are taken as red, green, blue and alpha, in that order.
        {"four components", {8, 8}, makeJpeg(8, 8, 4, repeated({10, 20, 30, 200}, 64)), true, 0xC80A141Eu},
        {"progressive", {16, 16}, makeJpeg(16, 16, 3, repeated({30, 60, 90}, 256), 95, true), false, 0xFF1E3C5Au},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = load(ImageLoader::LoadJPGArray, c.jpeg);
        EXPECT_EQ(loaded.code, 0) << loaded.message;
        wxImage image = decoded(c.jpeg);
        ASSERT_TRUE(image.IsOk());
        EXPECT_EQ(image.GetSize(), c.size);
        EXPECT_EQ(image.HasAlpha(), c.alpha);
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                // JPEG loses a little even at quality 100, hence the tolerance of 2 per channel.
                // The assertion ends the test at the first wrong pixel, where an expectation would
                // report hundreds.
                ASSERT_TRUE(nearArgb(argbAt(image, x, y), c.pixel, 2)) << std::hex << argbAt(image, x, y) << " at "
                                                                       << std::dec << x << ", " << y;
            }
        }
    }
}

TEST(ImageLoaderTest, AJpegThatCannotBeDecodedLeavesNoPartialPicture) {
    // Noise, so that the first half of the data holds whole rows of the picture.
    Bytes noise;
    // 7919 leaves 138 when divided by 251, so the samples run 0, 138, 25, 163 and so on. Such
    // jumps compress badly, and the product stays far within an int: 12287 * 7919 is about 97
    // million.
    for (int i = 0; i < 64 * 64 * 3; ++i) noise.push_back(uint8_t(i * 7919 % 251));
    const Bytes good = makeJpeg(64, 64, 3, noise);
    const Bytes progressive = makeJpeg(64, 64, 3, noise, 90, true);
    Bytes huge = good;
    const size_t frame = frameHeaderAt(huge);
    // With 0 for not found, the writes below would land in the bytes at the start of the file
    // instead of in the frame header.
    ASSERT_NE(frame, 0u);
    // The height comes before the width, each as two bytes with the high one first: 5000 is
    // 0x1388, so 0x13 and 0x88.
    huge[frame + 5] = 5000 >> 8;
    huge[frame + 6] = 5000 & 0xFF;
    huge[frame + 7] = 5000 >> 8;
    huge[frame + 8] = 5000 & 0xFF;
    // The start marker makes decodeImage take the bytes for a JPEG. The next byte is 0, where a
    // real file has the 0xFF of another marker.
    Bytes garbage = {0xFF, 0xD8};
    for (int i = 0; i < 200; ++i) garbage.push_back(uint8_t(i * 37));
    // Running out of data has to be an error. The memory source that comes with libjpeg supplies
    // an end marker there with only a warning, and the decoder then fills in the rest of the
    // picture.
    expectRefused(ImageLoader::LoadJPGArray, "ImageLoader::LoadJPGArray", {
        {"cut in the middle", firstHalf(good), kImageErrorFormat, "Empty input file"},
        {"progressive, cut in the middle", firstHalf(progressive), kImageErrorFormat, "Empty input file"},
        {"the start marker alone", Bytes(good.begin(), good.begin() + 2), kImageErrorFormat, "Empty input file"},
        {"garbage", garbage, kImageErrorFormat, nullptr},
        {"too many pixels", huge, kImageErrorUnsupported, "A JPEG picture of 5000 x 5000 pixels is too large"},
    });

    Loaded none = load(ImageLoader::LoadJPGArray, nullptr, 10);
    EXPECT_EQ(none.code, kImageErrorMemory);
    EXPECT_EQ(none.message, "Can't read NULL JPEG data");
    EXPECT_EQ(none.location, "ImageLoader::LoadJPGArray");
    EXPECT_EQ(load(ImageLoader::LoadJPGArray, good.data(), 0).message, "Can't read NULL JPEG data");

    // An RGB picture gets no alpha plane, so a single refusal is tried here where the PNG test has
    // two.
    ScopedAllocationFailure failure(1);
    Loaded refused = load(ImageLoader::LoadJPGArray, good);
    EXPECT_EQ(allocationsUntilFailure(), 0);
    EXPECT_EQ(refused.code, kImageErrorMemory);
    EXPECT_FALSE(refused.colour);
}

}  // namespace

namespace {

// Not a test: writes the seeds of the image fuzz target (tests/fuzz/seeds/image) into the folder
// that OSTRA_IMAGE_SEEDS names, from the same fixtures as the tests above:
//     OSTRA_IMAGE_SEEDS=$PWD/tests/fuzz/seeds/image tests/gui/on-display.sh
//         build/asan/tests/ostra_gui_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteTheFuzzSeeds'
// (one command line).
TEST(ImageLoaderTest, DISABLED_WriteTheFuzzSeeds) {
    const char* folder = std::getenv("OSTRA_IMAGE_SEEDS");
    // Without the folder the run counts as skipped, not failed, so running all disabled tests does
    // no harm.
    if (folder == nullptr) GTEST_SKIP() << "OSTRA_IMAGE_SEEDS names no folder";
    Bytes ramp;
    // 192 samples for 8 x 8 RGB; i * 5 passes 255 and wraps within the byte, which gives a
    // repeating ramp. The grey JPEG uses its first 64 bytes.
    for (int i = 0; i < 8 * 8 * 3; ++i) ramp.push_back(uint8_t(i * 5));
    Bytes ramp16;
    // 24 samples for 4 x 2 RGB, each pushed as a high and a low byte that differ, so both halves
    // of the 16 bits carry something.
    for (int i = 0; i < 4 * 2 * 3; ++i) {
        ramp16.push_back(uint8_t(i * 11));
        ramp16.push_back(uint8_t(i * 7));
    }
    // Grey with alpha is among them although the PNG loader refuses it, so the fuzzer also starts
    // from a well-formed picture that ends in a refusal.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"rgb.png", makePng(8, 8, PNG_COLOR_TYPE_RGB, 8, ramp)},
        {"rgba.png", makePng(4, 2, PNG_COLOR_TYPE_RGBA, 8, repeated({10, 20, 30, 128}, 8))},
        {"grey-2bit.png", makePng(8, 2, PNG_COLOR_TYPE_GRAY, 2, {0x1B, 0xE4, 0x1B, 0xE4})},
        {"palette-transparency.png",
         makePng(3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {0, 128})},
        {"rgb16.png", makePng(4, 2, PNG_COLOR_TYPE_RGB, 16, ramp16)},
        {"interlaced.png", makePng(8, 8, PNG_COLOR_TYPE_RGB, 8, ramp, {}, {}, true)},
        {"grey-alpha.png", makePng(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {1, 2, 3, 4})},
        {"rgb.jpg", makeJpeg(8, 8, 3, ramp, 90)},
        {"grey.jpg", makeJpeg(8, 8, 1, Bytes(ramp.begin(), ramp.begin() + 64), 90)},
        {"cmyk.jpg", makeJpeg(4, 4, 4, repeated({10, 20, 30, 200}, 16), 90)},
        {"progressive.jpg", makeJpeg(8, 8, 3, ramp, 90, true)},
        {"raw-2x2", rawPicture(2, 2, {0xFF102030u, 0x80405060u, 0x00708090u, 0x12A0B0C0u})},
    };
    for (const auto& seed : seeds) {
        const std::string path = std::string(folder) + "/" + seed.name;
        // Opening for writing replaces a seed of the same name, but fopen makes no folder, so the
        // one named must exist. Binary mode keeps the bytes as they are on every platform.
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        // An expectation and not an assertion: after a short write the test goes on, so the file
        // is still closed.
        EXPECT_EQ(std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file), seed.bytes.size());
        std::fclose(file);
    }
}

}  // namespace

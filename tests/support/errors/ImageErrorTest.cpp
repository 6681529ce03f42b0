/*
 * Checks the fixed texts of the image error codes and the two ways of making a record from one.
 * makeImageError takes a location and a formatted message, while makeImageErrorFromCode uses the
 * code's own text and leaves the location null. Both replace what the handle held and add no
 * cause.
 */
#include "support/errors/ImageError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ImageError, CodesHaveTheirTexts) {
    const char* texts[] = {
        "no error",
        "cannot open file",
        "error reading file",
        "error in file format",
        "cannot allocate memory",
        "format is not supported",
        "internal error",
        "error writing file",
    };
    // The codes 0 to 7 index the table directly, so its order is part of the check.
    for (int32_t code = 0; code < 8; ++code) EXPECT_STREQ(imageErrorText(code), texts[code]) << code;
    // -1 and 8 lie just outside the known range on either side.
    for (int32_t code : {-1, 8, 9, 1000}) EXPECT_STREQ(imageErrorText(code), "unknown error") << code;
}

TEST(ImageError, RecordsHaveNoCause) {
    ScopedErrorChain error;
    // Left in the handle on purpose: the null cause below shows that it was dropped.
    makeError(error.out(), "earlier", -5, "an earlier error");
    makeImageError(error.out(), "PngReader::read", kImageErrorFormat, "bad chunk %s at %d", "IHDR", 8);
    ASSERT_TRUE(error);
    EXPECT_STREQ(error.get()->location, "PngReader::read");
    EXPECT_EQ(error.code(), kImageErrorFormat);
    EXPECT_STREQ(error.get()->message, "bad chunk IHDR at 8");
    EXPECT_EQ(error.get()->cause, nullptr);

    std::string longText(2000, 'z');
    makeImageError(error.out(), "JpegReader::read", kImageErrorRead, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(error.get()->message), size_t(ErrorChain::kMaxMessageLength));

    makeImageErrorFromCode(error.out(), kImageErrorMemory);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.get()->location, nullptr);
    EXPECT_EQ(error.code(), kImageErrorMemory);
    EXPECT_STREQ(error.get()->message, "cannot allocate memory");
    EXPECT_EQ(error.get()->cause, nullptr);

    // An unknown code still makes a record; of the codes tried here only 0 makes none.
    makeImageErrorFromCode(error.out(), 42);
    EXPECT_STREQ(error.get()->message, "unknown error");

    // Code 0 is no error: what the handle held is released.
    makeImageErrorFromCode(error.out(), kImageErrorNone);
    EXPECT_FALSE(error);
}

}  // namespace

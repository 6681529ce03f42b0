/*
 * Checks the texts built for C runtime and Windows error numbers: the number in parentheses, a
 * space, then the system's wording. C runtime expectations are put together from strerror at run
 * time, while the Windows ones are spelled out in full. The last test makes allocations fail and
 * accepts a whole text or a null one, but not a shortened one.
 */
#include "support/errors/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/ShownString.h"
#include "host/Result.h"
#include "support/Memory.h"

namespace {

using ostra_test::shown;

TEST(ErrorText, CrtErrorText) {
    EXPECT_EQ(shown(crtErrorText(0)), "(0) ");
    for (int error : {ENOENT, EACCES, ENOSPC, 123456}) {
        SCOPED_TRACE(error);
        std::string expected = "(" + std::to_string(error) + ") " + std::strerror(error);
        EXPECT_EQ(shown(crtErrorText(error)), expected);
    }
    // Only the prefix is compared, because the C library is free to word a number outside its
    // range as it likes.
    EXPECT_EQ(shown(crtErrorText(-7)).substr(0, 5), "(-7) ");
}

TEST(ErrorText, WindowsErrorTextUsesTheHostTable) {
    // Zero gives a null string here, where crtErrorText(0) still gives its prefix.
    EXPECT_EQ(windowsErrorText(0).c_str(), nullptr);
    EXPECT_EQ(formatWindowsError(0).c_str(), nullptr);
    // 2147942487 is 0x80070057: facility 7 with 0x57, that is 87, in the low 16 bits, so it gets
    // the text of error 87. 0x80040057 has the same low bits under facility 4 and gets the prefix
    // alone.
    struct Case {
        uint32_t error;
        const char* expected;
    } cases[] = {
        {host::kErrorAccessDenied, "(5) Access is denied.\r\n"},
        {host::kErrorAlreadyExists, "(183) Cannot create a file when that file already exists.\r\n"},
        {host::kErrorDiskFull, "(112) There is not enough space on the disk.\r\n"},
        // A result code of the shell has the text of its error number.
        {static_cast<uint32_t>(host::resultFromError(host::kErrorInvalidParameter)),
         "(2147942487) The parameter is incorrect.\r\n"},
        // No text: the prefix alone, and the number printed unsigned.
        {99999, "(99999) "},
        {0x80079999u, "(2147981721) "},
        {0x80040057u, "(2147745879) "},  // another facility's code is not the error's
        {4294967295u, "(4294967295) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(shown(windowsErrorText(c.error)), c.expected);
        EXPECT_EQ(shown(formatWindowsError(c.error)), c.expected);
    }
}

TEST(ErrorText, ExhaustedMemoryGivesNoTextRatherThanAPartOfOne) {
    // Built before any failure is in force, so the expected text is complete.
    const std::string crt = "(" + std::to_string(ENOENT) + ") " + std::strerror(ENOENT);
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        {
            // The inner scope ends this failure before the next one is set up for crtErrorText.
            ScopedAllocationFailure failure(n);
            String text = windowsErrorText(host::kErrorAccessDenied);
            if (text.c_str() != nullptr) {
                EXPECT_EQ(shown(text), "(5) Access is denied.\r\n");
            }
        }
        ScopedAllocationFailure failure(n);
        String text = crtErrorText(ENOENT);
        if (text.c_str() != nullptr) {
            EXPECT_EQ(shown(text), crt);
        }
    }
    // Here null is required, not merely allowed as in the loop.
    ScopedAllocationFailure failure(1);
    EXPECT_EQ(windowsErrorText(host::kErrorAccessDenied).c_str(), nullptr);
}

}  // namespace

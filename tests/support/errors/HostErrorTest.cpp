/*
 * Checks how a failed host::Result becomes an error record. Without a wording the message is the
 * detail, a colon and the host's text; with a format string the caller places the text itself
 * through HostErrorText. Either way the record keeps the host's code, which stays readable after a
 * caller pushes its own record on top.
 */
#include "support/errors/HostError.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Memory.h"

namespace {

TEST(HostError, ARecordCarriesTheHostsCodeTextAndDetail) {
    struct Case {
        host::Result result;
        const char* message;
    } cases[] = {
        {host::Result::error(host::kErrorPathNotFound, "C:\\a\\b.txt"),
         "C:\\a\\b.txt: (3) The system cannot find the path specified.\r\n"},
        {host::Result::error(host::kErrorInvalidHandle), "(6) The handle is invalid.\r\n"},
        // A number without text keeps its code, and the detail still names what failed.
        {host::Result::error(99999, "HKEY_CURRENT_USER\\Software"), "HKEY_CURRENT_USER\\Software: (99999) "},
    };
    for (const Case& c : cases) {
        ScopedErrorChain error;
        // This record must be gone after the next call: the null cause below shows that it was
        // replaced and not chained.
        makeError(error.out(), "earlier", -1, "dropped");
        makeHostError(error.out(), "Caller::step", c.result);
        ASSERT_TRUE(error);
        EXPECT_STREQ(error.get()->location, "Caller::step");
        EXPECT_EQ(error.code(), static_cast<int32_t>(c.result.code));
        EXPECT_STREQ(error.get()->message, c.message);
        EXPECT_EQ(error.get()->cause, nullptr);
    }
}

TEST(HostError, AFixedWordingKeepsTheHostsCodeAndPlacesTheText) {
    host::Result r = host::Result::error(host::kErrorFileNotFound, "ignored by the wording");
    ScopedErrorChain error;
    // The temporary HostErrorText lives until the end of this statement, so its pointer is still
    // valid while the message is formatted.
    makeHostError(error.out(), "TUtils::readRegistryValue", r, "Error in registry value query of %s (%s)", "Name",
                  HostErrorText(r).c_str());
    EXPECT_EQ(error.code(), 2);
    EXPECT_STREQ(error.get()->message, "Error in registry value query of Name ((2) The system cannot find the file specified.\r\n)");

    // A caller adds what it was doing on top; the host's record stays below it.
    pushError(error.out(), "Caller::load", -1, "Could not load %s", "Name");
    EXPECT_EQ(error.code(), -1);
    // Index 0 is the newest record, so the host's code 2 has moved down to index 1.
    EXPECT_EQ(getErrorCode(error.get(), 1), 2);
}

TEST(HostError, TheTextIsNeverNull) {
    // Success gives an empty string where windowsErrorText(0) gives null, so the result can be
    // passed to a %s directly.
    EXPECT_STREQ(HostErrorText(host::Result::success()).c_str(), "");
    ScopedAllocationFailure noMemory(1);
    EXPECT_STREQ(HostErrorText(host::Result::error(host::kErrorAccessDenied)).c_str(), "");
}

}  // namespace

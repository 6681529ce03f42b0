/*
 * Runs the real address call against a small shell script named as the opener, then against a path
 * where no opener exists.
 */
#include "gui/DesktopCalls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "gui/GuiHarness.h"
#include "host/OpenDocument.h"
#include "host/TemporaryFiles.h"

namespace {

// The real address call hands the address to the desktop's opener, which a test names.
TEST(DesktopCalls, TheRealAddressCallStartsTheOpener) {
    ostra_test::ScopedMachineRoot scratch;
    std::string opener = scratch.path() + "/opener.sh";
    std::string opened = scratch.path() + "/opened.txt";
    // The script writes to a side file and renames it, so the polling below never reads a
    // half-written address.
    ostra_test::writeNativeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".part' && mv '" + opened +
                                            ".part' '" + opened + "'\n");
    ASSERT_TRUE(host::makeOwnerExecutable(opener).ok());
    DesktopCalls real = DesktopCalls::real();
    {
        ostra_test::ScopedEnvironment variable(host::kOpenerVariable, opener);
        // The address holds an ampersand and a question mark, so it must arrive as one argument,
        // untouched by a shell.
        EXPECT_TRUE(real.openUrl("https://example.org/help?a=1&b=2"));
        ASSERT_TRUE(ostra_test::settle(10000, [&] { return ostra_test::readNativeFile(opened).has_value(); }));
        EXPECT_EQ(ostra_test::readNativeFile(opened), "https://example.org/help?a=1&b=2");
    }
    // An opener that cannot be started is reported as false.
    ostra_test::ScopedEnvironment missing(host::kOpenerVariable, scratch.path() + "/no-such-opener");
    EXPECT_FALSE(real.openUrl("https://example.org/help"));
}

}  // namespace

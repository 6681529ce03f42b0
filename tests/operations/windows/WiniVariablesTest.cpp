// The engine's variables over the real back end: a registry value of DefValues read from the
// machine's registry, and the control variable that the installation's placeholder writes.
#include <gtest/gtest.h>

#include <string>

#include "DescribedWini.h"
#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"

namespace {

using Described = ostra_test::DescribedWini;

TEST(WiniVariables, ARegistryValueComesFromTheMachinesRegistry) {
    ostra_test::ScopedMachineRoot root;
    // Writes InstallDir and nothing else under this key, so the lookup of Missing below reaches an
    // existing key without such a value.
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, "Software\\Ostra\\Tool", "InstallDir", "C:\\Tool");
    Described wini;
    wini.describe(R"(<OstraGroupInstallation><DefValues>
  <Value Name="FOUND" DataType="registry" RegPlace="HKEY_LOCAL_MACHINE" RegKey="Software\Ostra\Tool">InstallDir</Value>
  <Value Name="ABSENT" DataType="registry" RegPlace="HKEY_LOCAL_MACHINE" RegKey="Software\Ostra\Tool"
         Default="C:\Default">Missing</Value>
</DefValues></OstraGroupInstallation>)");
    // FOUND takes C:\Tool from the registry, while ABSENT falls back to its Default attribute.
    // Both count as success: the call returns 0 and the log stays empty.
    EXPECT_EQ(wini.readDefValues(wini.description_), 0);
    EXPECT_EQ(wini.value("FOUND"), "C:\\Tool");
    EXPECT_EQ(wini.value("ABSENT"), "C:\\Default");
    EXPECT_TRUE(wini.log.lines().empty());
}

TEST(WiniVariables, TheInstallationPlaceholderSetsInstallErrorOnceItsNameIsRead) {
    Described wini;
    wini.describe("<OstraGroupInstallation><InstallerControlVariables><InstallError>FAILED</InstallError>"
                  "</InstallerControlVariables></OstraGroupInstallation>");
    // Both calls of install fail with -1, so the difference lies in readControlVariables between
    // them. Before it runs the failing install has no variable to set; after it the same failure
    // leaves FAILED at 1.
    EXPECT_EQ(wini.install(nullptr), -1);
    EXPECT_EQ(wini.value("FAILED"), "<unknown>") << "no name is read yet";
    ASSERT_EQ(wini.readControlVariables(), 0);
    EXPECT_EQ(wini.install(nullptr), -1);
    EXPECT_EQ(wini.value("FAILED"), "1");
}

}  // namespace

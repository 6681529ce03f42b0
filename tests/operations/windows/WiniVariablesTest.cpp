// The engine's variables over the real back end: a registry value of DefValues read from the
// machine's registry, and the control variable that the installation's placeholder writes.
#include <gtest/gtest.h>

#include <string>

#include "RegistryFixture.h"
#include "common/ScopedMachineRoot.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

#include "model_common/CapturedLog.h"

namespace {

class Described : public Wini {
public:
    Described() : Wini(0, 0, 0) { setDebugLog(&log, 1); }

    void describe(std::string xml) {
        PBufStream stream;
        stream.Attach(xml.data(), static_cast<int32_t>(xml.size()));
        ScopedErrorChain error;
        description_.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
        ASSERT_FALSE(error) << error.get()->message;
    }
    std::string value(const char* name) {
        char buffer[kPathSize] = "<unknown>";
        GetVariable(name, buffer, sizeof buffer);
        return buffer;
    }

    ostra_test::CapturedLog log;
    using Installer::description_;
};

TEST(WiniVariables, ARegistryValueComesFromTheMachinesRegistry) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, "Software\\Ostra\\Tool", "InstallDir", "C:\\Tool");
    Described wini;
    wini.describe(R"(<OstraGroupInstallation><DefValues>
  <Value Name="FOUND" DataType="registry" RegPlace="HKEY_LOCAL_MACHINE" RegKey="Software\Ostra\Tool">InstallDir</Value>
  <Value Name="ABSENT" DataType="registry" RegPlace="HKEY_LOCAL_MACHINE" RegKey="Software\Ostra\Tool"
         Default="C:\Default">Missing</Value>
</DefValues></OstraGroupInstallation>)");
    EXPECT_EQ(wini.readDefValues(wini.description_), 0);
    EXPECT_EQ(wini.value("FOUND"), "C:\\Tool");
    EXPECT_EQ(wini.value("ABSENT"), "C:\\Default");
    EXPECT_TRUE(wini.log.lines().empty());
}

TEST(WiniVariables, TheInstallationPlaceholderSetsInstallErrorOnceItsNameIsRead) {
    Described wini;
    wini.describe("<OstraGroupInstallation><InstallerControlVariables><InstallError>FAILED</InstallError>"
                  "</InstallerControlVariables></OstraGroupInstallation>");
    EXPECT_EQ(wini.install(nullptr), -1);
    EXPECT_EQ(wini.value("FAILED"), "<unknown>") << "no name is read yet";
    ASSERT_EQ(wini.readControlVariables(), 0);
    EXPECT_EQ(wini.install(nullptr), -1);
    EXPECT_EQ(wini.value("FAILED"), "1");
}

}  // namespace

/*
 * Checks that firewall rules for programs and ports can be added, found and removed through the
 * host calls, and that they are kept as registry text that another process can see. The
 * HostFirewall tests open a ScopedMachineRoot before their first host call, and the helpers then
 * reach the registry directly to plant or read entries behind the firewall calls. One test runs
 * the child test as a separate process between its own adds and its final lookups, so the order
 * add, child, lookup matters there.
 */
#include "host/Firewall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Registry.h"

namespace {

using host::FirewallApplication;
using host::FirewallPort;
using host::kFirewallTcp;
using host::kFirewallUdp;
using host::RegKey;
using host::RegRoot;
using ostra_test::ScopedMachineRoot;

constexpr const char* kRoleVariable = "OSTRA_FIREWALL_TEST_ROLE";
// Ends in a backslash so that a list name can be appended as it is, as in kProfile +
// "GloballyOpenPorts\\List".
constexpr const char* kProfile =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\";
constexpr const char* kApp = "C:\\Program Files\\Ostra\\server.exe";

// Uses EXPECT because a gtest ASSERT cannot be used in a function that returns a value. A failure
// is therefore recorded, but the caller still runs on with the returned key.
RegKey createKey(const std::string& path) {
    RegKey key;
    host::Result r = key.create(RegKey(RegRoot::LocalMachine), path, host::kKeyAllAccess);
    EXPECT_TRUE(r.ok()) << r.message;
    return key;
}

// Returns the raw value data, including its terminating NUL, so expected strings must carry that
// NUL too. The bracketed texts stand in for errors, so a failed comparison shows whether the key
// or the value was absent.
std::string storedText(const std::string& list, const std::string& name) {
    RegKey key;
    host::RegValue value;
    if (!key.open(RegKey(RegRoot::LocalMachine), kProfile + list, host::kKeyRead).ok()) return "(no key)";
    if (!key.readValue(name, value).ok()) return "(no value)";
    return value.data;
}

// A failed ASSERT leaves only this helper, not the test that called it. The tests use 4 to make
// the firewall calls fail as disabled and 3 to make them work again.
void setServiceStart(uint32_t start) {
    RegKey service = createKey("SYSTEM\\CurrentControlSet\\Services\\SharedAccess");
    ASSERT_TRUE(service.setValue("Start", host::kRegDword, host::regDwordData(start)).ok());
}

// The uninstaller's side: sees what the installer's process added, and removes it.
TEST(HostFirewallChild, DISABLED_SeeAndRemove) {
    // The DISABLED_ prefix keeps this test out of ordinary runs. The role check also covers a run
    // that includes disabled tests, where no parent has added the rules it expects.
    if (host::getEnv(kRoleVariable) != "uninstaller") GTEST_SKIP() << "runs only when started by the test below";
    FirewallApplication app;
    ASSERT_TRUE(host::findFirewallApplication(kApp, app).ok());
    EXPECT_EQ(app.name, "Ostra Server");
    EXPECT_TRUE(app.enabled);
    FirewallPort port;
    // Only the TCP rule is looked up and removed here. The parent also added UDP on the same port
    // and later checks that it is still there.
    ASSERT_TRUE(host::findFirewallPort(8080, kFirewallTcp, port).ok());
    EXPECT_EQ(port.name, "Web TCP");
    EXPECT_TRUE(port.enabled);
    ASSERT_TRUE(host::removeFirewallApplication(kApp).ok());
    ASSERT_TRUE(host::removeFirewallPort(8080, kFirewallTcp).ok());
}

TEST(HostFirewall, RulesAddedInOneProcessAreSeenAndRemovedInAnother) {
    ScopedMachineRoot root;
    // Starts as true so that the expected false can only come from the call having written it.
    bool existed = true;
    ASSERT_TRUE(host::addFirewallApplication(kApp, "Ostra Server", &existed).ok());
    EXPECT_FALSE(existed);
    ASSERT_TRUE(host::addFirewallPort(8080, kFirewallTcp, "Web TCP", &existed).ok());
    EXPECT_FALSE(existed);
    ASSERT_TRUE(host::addFirewallPort(8080, kFirewallUdp, "Web UDP").ok());
    // Kept as the firewall keeps them, where other tools look.
    EXPECT_EQ(storedText("AuthorizedApplications\\List", kApp),
              std::string(kApp) + ":*:Enabled:Ostra Server" + std::string(1, '\0'));
    // The explicit length is needed because a plain C string would stop at the NUL:
    // "8080:TCP:*:Enabled:Web TCP" is 26 characters, and the terminator makes 27.
    EXPECT_EQ(storedText("GloballyOpenPorts\\List", "8080:TCP"), std::string("8080:TCP:*:Enabled:Web TCP\0", 27));

    // A skipped child would also exit with 0, so the exit status alone does not prove the removal.
    // The lookups below do, since they expect the TCP rule and the application to be gone.
    ASSERT_EQ(std::system(ostra_test::childTestCommand("HostFirewallChild.DISABLED_SeeAndRemove", kRoleVariable,
                                                       "uninstaller")
                              .c_str()),
              0);

    FirewallApplication app;
    EXPECT_EQ(host::findFirewallApplication(kApp, app).code, host::kErrorFileNotFound);
    FirewallPort port;
    EXPECT_EQ(host::findFirewallPort(8080, kFirewallTcp, port).code, host::kErrorFileNotFound);
    ASSERT_TRUE(host::findFirewallPort(8080, kFirewallUdp, port).ok());  // the other protocol's rule stays
    EXPECT_EQ(port.name, "Web UDP");
    // Removing a rule that is already gone is reported as not found rather than as success.
    EXPECT_EQ(host::removeFirewallApplication(kApp).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::removeFirewallPort(8080, kFirewallTcp).code, host::kErrorFileNotFound);
}

TEST(HostFirewall, AnEnabledRuleIsKeptAndReportedAsExisting) {
    ScopedMachineRoot root;
    ASSERT_TRUE(host::addFirewallApplication(kApp, "First").ok());
    bool existed = false;
    // The same path in other letter case must meet the first rule, so this adds nothing and leaves
    // the name "First" in place.
    ASSERT_TRUE(host::addFirewallApplication("c:\\program files\\ostra\\SERVER.EXE", "Second", &existed).ok());
    EXPECT_TRUE(existed);
    FirewallApplication app;
    ASSERT_TRUE(host::findFirewallApplication("C:\\PROGRAM FILES\\Ostra\\server.exe", app).ok());
    // The path comes back in the spelling it was first added with, not in that of the second add
    // or of the lookup.
    EXPECT_EQ(app.imagePath, kApp);
    EXPECT_EQ(app.name, "First");

    ASSERT_TRUE(host::addFirewallPort(443, kFirewallTcp, "Secure").ok());
    existed = false;
    ASSERT_TRUE(host::addFirewallPort(443, kFirewallTcp, "Other", &existed).ok());
    EXPECT_TRUE(existed);
    FirewallPort port;
    ASSERT_TRUE(host::findFirewallPort(443, kFirewallTcp, port).ok());
    EXPECT_EQ(port.name, "Secure");
}

TEST(HostFirewall, DisabledOrDamagedRulesAreReplacedAndCountAsMade) {
    ScopedMachineRoot root;
    RegKey apps = createKey(std::string(kProfile) + "AuthorizedApplications\\List");
    // Written straight to the registry, since the add calls take no argument for making a disabled
    // rule.
    ASSERT_TRUE(apps.setValue(kApp, host::kRegSz, host::regStringData(std::string(kApp) + ":*:Disabled:Old")).ok());
    RegKey ports = createKey(std::string(kProfile) + "GloballyOpenPorts\\List");
    // The key name is well formed but the text lacks the scope, state and name fields, so the
    // lookup must answer invalid data and not "not found".
    ASSERT_TRUE(ports.setValue("53:UDP", host::kRegSz, host::regStringData("53:UDP:garbage")).ok());

    FirewallApplication app;
    ASSERT_TRUE(host::findFirewallApplication(kApp, app).ok());
    // A disabled rule is still found, with its name and with enabled false; only adding treats it
    // as if it were not there.
    EXPECT_FALSE(app.enabled);
    EXPECT_EQ(app.name, "Old");
    FirewallPort port;
    EXPECT_EQ(host::findFirewallPort(53, kFirewallUdp, port).code, host::kErrorInvalidData);

    bool existed = true;
    ASSERT_TRUE(host::addFirewallApplication(kApp, "New", &existed).ok());
    EXPECT_FALSE(existed);
    ASSERT_TRUE(host::findFirewallApplication(kApp, app).ok());
    EXPECT_TRUE(app.enabled);
    EXPECT_EQ(app.name, "New");
    existed = true;
    // The name contains the field separator. In the layout port:protocol:scope:state:name the name
    // must be all that follows the fourth colon, so splitting at every colon would cut it down to
    // "DNS".
    ASSERT_TRUE(host::addFirewallPort(53, kFirewallUdp, "DNS: resolver", &existed).ok());
    EXPECT_FALSE(existed);
    ASSERT_TRUE(host::findFirewallPort(53, kFirewallUdp, port).ok());
    EXPECT_EQ(port.name, "DNS: resolver");  // a ':' in the name survives
}

TEST(HostFirewall, AStoppedServiceFailsEveryCallAndChangesNothing) {
    ScopedMachineRoot root;
    // Both rules are made while the service is reachable, so the later lookups can show that the
    // refused removals left them alone.
    ASSERT_TRUE(host::addFirewallApplication(kApp, "Server").ok());
    ASSERT_TRUE(host::addFirewallPort(21, kFirewallTcp, "Files").ok());
    setServiceStart(4);

    FirewallApplication app;
    FirewallPort port;
    // Set to true to show that a failing add also resets the flag to false.
    bool existed = true;
    EXPECT_EQ(host::addFirewallApplication("C:\\other.exe", "Other", &existed).code, host::kErrorServiceDisabled);
    EXPECT_FALSE(existed);
    EXPECT_EQ(host::findFirewallApplication(kApp, app).code, host::kErrorServiceDisabled);
    EXPECT_EQ(host::removeFirewallApplication(kApp).code, host::kErrorServiceDisabled);
    EXPECT_EQ(host::addFirewallPort(22, kFirewallTcp, "Shell").code, host::kErrorServiceDisabled);
    EXPECT_EQ(host::findFirewallPort(21, kFirewallTcp, port).code, host::kErrorServiceDisabled);
    EXPECT_EQ(host::removeFirewallPort(21, kFirewallTcp).code, host::kErrorServiceDisabled);
    // Before the arguments are looked at.
    EXPECT_EQ(host::addFirewallPort(0, 99, "Bad").code, host::kErrorServiceDisabled);

    setServiceStart(3);  // started on demand: reachable
    ASSERT_TRUE(host::findFirewallApplication(kApp, app).ok());
    ASSERT_TRUE(host::findFirewallPort(21, kFirewallTcp, port).ok());
    // The adds refused while the service was disabled must not turn up once it is reachable again.
    EXPECT_EQ(host::findFirewallApplication("C:\\other.exe", app).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::findFirewallPort(22, kFirewallTcp, port).code, host::kErrorFileNotFound);
}

TEST(HostFirewall, PortsAndProtocolsOutsideTheFirewallsRangeAreRefused) {
    ScopedMachineRoot root;
    struct Case {
        uint32_t port;
        uint32_t protocol;
    };
    // The values lie just outside the range and also where narrowing would hide the error:
    // 0xFFFFFFFF cut to 16 bits is 65535, a valid port, so the check must be made on the full 32
    // bits.
    const Case refused[] = {{0, kFirewallTcp}, {65536, kFirewallUdp}, {0xFFFFFFFFu, kFirewallTcp},
                            {80, 0},           {80, 1},               {80, 256}};
    for (const Case& c : refused) {
        SCOPED_TRACE(std::to_string(c.port) + "/" + std::to_string(c.protocol));
        FirewallPort port;
        EXPECT_EQ(host::addFirewallPort(c.port, c.protocol, "x").code, host::kErrorInvalidParameter);
        EXPECT_EQ(host::findFirewallPort(c.port, c.protocol, port).code, host::kErrorInvalidParameter);
        EXPECT_EQ(host::removeFirewallPort(c.port, c.protocol).code, host::kErrorInvalidParameter);
    }
    // The lowest and highest ports are accepted with both protocols, which makes four separate
    // rules under one root.
    for (uint32_t number : {1u, 65535u})
        for (uint32_t protocol : {kFirewallTcp, kFirewallUdp}) {
            ASSERT_TRUE(host::addFirewallPort(number, protocol, "edge").ok());
            FirewallPort port;
            ASSERT_TRUE(host::findFirewallPort(number, protocol, port).ok());
            EXPECT_EQ(port.port, number);
            EXPECT_EQ(port.protocol, protocol);
        }
    // The length argument keeps the embedded NUL in the string. Without it the name would be plain
    // "a" and the call would have nothing to refuse.
    EXPECT_EQ(host::addFirewallPort(80, kFirewallTcp, std::string("a\0b", 3)).code, host::kErrorInvalidParameter);

    FirewallApplication app;
    EXPECT_EQ(host::addFirewallApplication("", "x").code, host::kErrorInvalidParameter);
    // Six characters: the four of C:\a, the NUL and the b.
    EXPECT_EQ(host::addFirewallApplication(std::string("C:\\a\0b", 6), "x").code, host::kErrorInvalidParameter);
    EXPECT_EQ(host::addFirewallApplication(kApp, std::string("a\0b", 3)).code, host::kErrorInvalidParameter);
    EXPECT_EQ(host::findFirewallApplication("", app).code, host::kErrorInvalidParameter);
    EXPECT_EQ(host::removeFirewallApplication("").code, host::kErrorInvalidParameter);
}

}  // namespace

/*
 * Runs the Firewall section of an installation and its undoing against a machine store prepared
 * through the host calls. updateFirewall reads the described Port and Application elements, adds
 * their rules and writes a FIREWALL record for what this run added; removeFirewallExceptions takes
 * the text behind that kind word and deletes what it names. The tests compare records, shown
 * texts, listed messages and debug lines, then look into the store itself. The Start value of the
 * SharedAccess service decides whether the store can be reached, so the tests that stop the
 * service start it again before they look up rules.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "host/Firewall.h"
#include "host/Registry.h"
#include "model/InstallerRecords.h"
#include "operations/windows/SectionFixture.h"
#include "support/errors/MessageList.h"

namespace {

using host::kFirewallTcp;
using host::kFirewallUdp;

// Ends in a backslash because storeRule appends the name of the rule list directly.
constexpr const char* kProfile =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\";
// Shown once for each rule that could not be added because the service is off; the section still
// returns 0 then.
constexpr const char* kNotSwitchedOn = "Firewall: Service is NOT switched on and no exceptions can be added!";
// The tail of a debug line, without its "WARNING: (Firewall Port) " head. The number is 0x80070422
// as a signed 32-bit value: Windows error 1058, a disabled service.
constexpr const char* kStopped =
    "CoCreateInstance failed (Firewall service stopped/unaccessible)! Error(-2147023838)";

// Start 4 makes the firewall unreachable, 3 makes it usable again. A failing ASSERT leaves this
// helper alone: the failure is recorded, but the calling test goes on.
void setServiceStart(uint32_t start) {
    host::RegKey service;
    const host::RegKey machine(host::RegRoot::LocalMachine);
    ASSERT_TRUE(service.create(machine, "SYSTEM\\CurrentControlSet\\Services\\SharedAccess", host::kKeyAllAccess).ok());
    ASSERT_TRUE(service.setValue("Start", host::kRegDword, host::regDwordData(start)).ok());
}

// A rule as the store keeps it, written past the store's own calls (a disabled one).
void storeRule(const std::string& list, const std::string& key, const std::string& text) {
    // The value's name identifies the rule and its text repeats that name, followed by scope,
    // state and title: "8089:TCP" holds "8089:TCP:*:Disabled:Old".
    host::RegKey rules;
    ASSERT_TRUE(rules.create(host::RegKey(host::RegRoot::LocalMachine), kProfile + list, host::kKeyAllAccess).ok());
    ASSERT_TRUE(rules.setValue(key, host::kRegSz, host::regStringData(text)).ok());
}

// What the store holds for the port: "TCP <name>" and "UDP <name>" for its enabled rules,
// "(disabled)" after a disabled one's name.
std::string portRules(uint32_t port) {
    std::string held;
    // TCP is asked first, which fixes the order in the expected strings, as in "TCP Theirs, UDP
    // Web UDP".
    for (uint32_t protocol : {kFirewallTcp, kFirewallUdp}) {
        host::FirewallPort rule;
        // A lookup that fails for whatever reason is passed over like a missing rule, so an
        // unreachable store reads as an empty one.
        if (!host::findFirewallPort(port, protocol, rule).ok()) continue;
        if (!held.empty()) held += ", ";
        held += protocol == kFirewallTcp ? "TCP " : "UDP ";
        held += rule.name + (rule.enabled ? "" : " (disabled)");
    }
    return held;
}

// Same notation as portRules, without a protocol; an empty string stands for no rule or a failed
// lookup.
std::string applicationRule(const char* path) {
    host::FirewallApplication rule;
    if (!host::findFirewallApplication(path, rule).ok()) return "";
    return rule.name + (rule.enabled ? "" : " (disabled)");
}

// Compares whole lines, not parts of them.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What the uninstallation hands on from a FIREWALL record: the text after its kind word and TAB.
std::string restOf(const std::string& record) { return record.substr(record.find('\t') + 1); }

class WiniFirewall : public ostra_test::SectionFixture {};

// Each case is one installation's Firewall section on the same machine, its store prepared first.
TEST_F(WiniFirewall, EachRuleIsMadeAndRecordedUnlessTheStoreHeldItEnabled) {
    // One row is one run. Without a Protocol both are opened, and the rule names then get the
    // protocol behind them: "Web" on 8080 becomes "Web TCP" and "Web UDP", while the UDP-only
    // "Dns" keeps its plain name. The suffix follows what was asked for, not what was new: on
    // 8090, where TCP was already held, the added rule is still "Web UDP".
    struct Case {
        const char* what;
        std::string elements;
        // May be null; otherwise it runs after the service was set to 3, so it can stop it for its
        // case.
        std::function<void()> prepare;
        // A rule that fails gives -1; a stopped service or a rule passed over leaves 0.
        int32_t result;
        // Names just the protocols this run opened: with TCP held before, 8090 is recorded as UDP
        // alone. A rule found enabled gets no record although the UI reports it as added.
        std::vector<std::string> records;
        std::vector<std::string> shown;
        uint32_t port;          // the port whose rules are checked, 0: the application C:\App\a.exe
        std::string afterwards;  // what the store holds for it
        std::string debugLine;   // a line the debug log holds, when not empty
    } cases[] = {
        {"Web on 8080: two rules, one record", "<Firewall><Port Port='8080'>Web</Port></Firewall>", nullptr, 0,
         {"FIREWALL\tPORT\t8080\tTCP;UDP\tWeb"}, {"Firewall: Added port 8080"}, 8080, "TCP Web TCP, UDP Web UDP", ""},
        {"UDP alone", "<Firewall><Port Port='8081' Protocol='UDP'>Dns</Port></Firewall>", nullptr, 0,
         {"FIREWALL\tPORT\t8081\tUDP\tDns"}, {"Firewall: Added port 8081"}, 8081, "UDP Dns", ""},
        {"both, written the other way round", "<Firewall><Port Port='8082' Protocol='UDP;TCP'>Web</Port></Firewall>",
         nullptr, 0, {"FIREWALL\tPORT\t8082\tTCP;UDP\tWeb"}, {"Firewall: Added port 8082"}, 8082,
         "TCP Web TCP, UDP Web UDP", ""},
        {"a protocol in lower case", "<Firewall><Port Port='8083' Protocol='tcp'>Web</Port></Firewall>", nullptr, -1,
         {}, {"Firewall: FAILED to add port 8083"}, 8083, "",
         "WARNING: (Firewall): Unrecognized attribute token for protocol specification"},
        {"a child named port", "<Firewall><port Port='8084'>Web</port></Firewall>", nullptr, 0, {}, {}, 8084, "", ""},
        {"rules without a text, a Port, a Target or whose condition is false or malformed",
         "<Firewall><Port Port='8085' Condition='0'>Web</Port><Port Port='8085' Condition='('>Web</Port>"
         "<Port Port='8085'/><Port>Web</Port>"
         "<Application>App</Application><Application Target='C:\\App\\a.exe' Condition='0'>App</Application>"
         "</Firewall>",
         nullptr, 0, {}, {}, 8085, "", ""},
        {"a second Firewall element",
         "<Firewall/><Firewall><Port Port='8086'>Web</Port><Application Target='C:\\App\\a.exe'>A</Application>"
         "</Firewall>",
         nullptr, 0, {}, {}, 8086, "", ""},
        {"the firewall's service stopped",
         "<Firewall><Port Port='8087'>Web</Port><Application Target='C:\\App\\a.exe'>App</Application></Firewall>",
         [] { setServiceStart(4); }, 0, {}, {kNotSwitchedOn, kNotSwitchedOn}, 8087, "",
         std::string("WARNING: (Firewall Port) ") + kStopped},
        {"an application", "<Firewall><Application Target=' [APP]/a.exe'>App</Application></Firewall>", nullptr, 0,
         {"FIREWALL\tAPP\tC:\\App\\a.exe"}, {"Firewall: Added exception for application: C:\\App\\a.exe"}, 0, "App",
         ""},
        {"an enabled rule of someone else's",
         "<Firewall><Port Port='8088'>Web</Port><Application Target='C:\\App\\a.exe'>App</Application></Firewall>",
         [] {
             // Both protocols are held and enabled beforehand, so the names stay "Theirs" and
             // nothing is recorded; a record would let the uninstallation delete rules that the
             // installation did not make.
             ASSERT_TRUE(host::addFirewallPort(8088, kFirewallTcp, "Theirs").ok());
             ASSERT_TRUE(host::addFirewallPort(8088, kFirewallUdp, "Theirs").ok());
             ASSERT_TRUE(host::addFirewallApplication("C:\\App\\a.exe", "Theirs").ok());
         },
         0, {}, {"Firewall: Added port 8088", "Firewall: Added exception for application: C:\\App\\a.exe"}, 8088,
         "TCP Theirs, UDP Theirs", ""},
        {"a disabled rule", "<Firewall><Port Port='8089' Protocol='TCP'>Web</Port></Firewall>",
         [] { storeRule("GloballyOpenPorts\\List", "8089:TCP", "8089:TCP:*:Disabled:Old"); }, 0,
         {"FIREWALL\tPORT\t8089\tTCP\tWeb"}, {"Firewall: Added port 8089"}, 8089, "TCP Web", ""},
        {"TCP held, UDP new", "<Firewall><Port Port='8090'>Web</Port></Firewall>",
         [] { ASSERT_TRUE(host::addFirewallPort(8090, kFirewallTcp, "Theirs").ok()); }, 0,
         {"FIREWALL\tPORT\t8090\tUDP\tWeb"}, {"Firewall: Added port 8090"}, 8090, "TCP Theirs, UDP Web UDP", ""},
        // A cut path would name another program.
        {"a Target longer than 1559 characters",
         "<Firewall><Application Target='C:\\" + std::string(1600, 'a') + "'>App</Application></Firewall>", nullptr,
         -1, {},
         {"Firewall: FAILED to add exception for application: C:\\" + std::string(1556, 'a') +
          ": its Target is longer than 1559 characters"},
         0, "",
         "ERROR: Adding firewall app: C:\\" + std::string(1556, 'a') + " (App)"},
        // Refused before the store is asked, which could not be reached.
        {"ports 0, 70000 and abc",
         "<Firewall><Port Port='0'>A</Port><Port Port='70000'>B</Port><Port Port='abc'>C</Port></Firewall>",
         [] { setServiceStart(4); }, -1, {},
         {"Firewall: FAILED to add port 0: the port is not a number from 1 to 65535",
          "Firewall: FAILED to add port 70000: the port is not a number from 1 to 65535",
          "Firewall: FAILED to add port 0: the port is not a number from 1 to 65535"},
         0,
         "", "ERROR: Adding firewall port: 70000 (B)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules in the store outlast a case, which is why the port cases use different port
        // numbers.
        startOver();
        // Has to come before prepare, whose own Start value must have the last word.
        setServiceStart(3);
        // Each case begins without the application's rule.
        (void)host::removeFirewallApplication("C:\\App\\a.exe");
        // Calling an empty std::function would throw.
        if (c.prepare) c.prepare();
        // Needed by the Target " [APP]/a.exe", which has to arrive as C:\App\a.exe: variable
        // replaced, leading blank dropped, slash turned.
        ASSERT_EQ(wini_->SetVariable("APP", "C:\\App"), 0);
        describe(c.elements);
        EXPECT_EQ(wini_->updateFirewall(log_, &ui_), c.result);
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(shownTexts(), c.shown);
        // What was shown without being a success must also be in the message list, including the
        // notice of a stopped service, which does not change the result.
        std::vector<std::string> failures;
        for (const std::string& text : c.shown) {
            // The search minds case: the failure texts say "add" or "added" in lower case, so a
            // capital "Added" marks a success.
            if (text.find("Added") != std::string::npos) continue;
            // The list holds a text up to this length while the UI gets it whole; a shorter text
            // passes unchanged.
            failures.push_back(text.substr(0, MessageList::kMaxTextLength));
        }
        EXPECT_EQ(messages(), failures);
        // A run that showed something ends its output with a null text; back() needs at least one
        // call to look at.
        if (!c.shown.empty()) {
            EXPECT_EQ(ui_.calls.of("appendLog").back(), "appendLog(null, true)");
        }
        // The stopped cases must be reachable again here: portRules takes a failed lookup for no
        // rule, so their expected empty string would prove nothing.
        setServiceStart(3);
        EXPECT_EQ(c.port == 0 ? applicationRule("C:\\App\\a.exe") : portRules(c.port), c.afterwards);
        if (!c.debugLine.empty()) {
            // Other debug lines may stand beside this one, so it is searched for instead of
            // comparing the whole log.
            EXPECT_TRUE(contains(wini_->log.lines(), c.debugLine)) << wini_->log.lines().back();
        }
    }
}

// The back end that opens the TCP rule and then fails, as a failure of the UDP rule would.
class UdpFailingWini : public ostra_test::DescribedWini {
public:
    // Opens TCP for whichever port is described and never tries UDP. The caller gets no word of
    // how far this came, so the part that was made has to be found by comparing the store before
    // and after.
    int32_t addFirewallPort(const FirewallPortDesc* desc) override {
        EXPECT_TRUE(host::addFirewallPort(static_cast<uint32_t>(desc->port), kFirewallTcp, "Web TCP").ok());
        // Nonzero means failure; updateFirewall reports it as -1.
        return 2;
    }
};

// A rule that fails after part of it was made keeps the record of that part alone.
TEST_F(WiniFirewall, APortWhoseSecondProtocolFailsIsRecordedWithTheFirstAlone) {
    // Replaces the fixture's wini_, but the fixture's log_ and ui_ are passed to it, so records()
    // and shownTexts() still see its output.
    UdpFailingWini wini;
    wini.describe("<OstraGroupInstallation><Firewall><Port Port='8100'>Web</Port><Port Port='8101'>Other</Port>"
                  "</Firewall></OstraGroupInstallation>");
    ASSERT_TRUE(host::addFirewallPort(8101, kFirewallTcp, "Theirs").ok());
    // The failure of 8100 does not end the section: 8101 is tried as well.
    EXPECT_EQ(wini.updateFirewall(log_, &ui_), -1);
    // 8101's TCP rule was there before: nothing of it is this run's.
    EXPECT_EQ(records(), std::vector<std::string>{"FIREWALL\tPORT\t8100\tTCP\tWeb"});
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"Firewall: FAILED to add port 8100", "Firewall: FAILED to add port 8101"}));
    EXPECT_EQ(wini.log.lines(), (std::vector<std::string>{"ERROR: Adding firewall port: 8100 (Web)",
                                                          "ERROR: Adding firewall port: 8101 (Other)"}));
}

// The uninstallation's side: each record's text after its kind word.
TEST_F(WiniFirewall, EachRecordIsUndoneAndARuleGoneAlreadyCountsAsRemoved) {
    // The first two rows below remove these three rules; the two after them repeat the removal on
    // a store that no longer has them, so the order of the rows matters.
    ASSERT_TRUE(host::addFirewallPort(8080, kFirewallTcp, "Web TCP").ok());
    ASSERT_TRUE(host::addFirewallPort(8080, kFirewallUdp, "Web UDP").ok());
    ASSERT_TRUE(host::addFirewallApplication("C:\\App\\a.exe", "App").ok());
    // The first field of an entry selects the kind, and another kind such as SHORTCUT is refused
    // without a text. Empty fields between tabs are skipped, as in "APP\t\tC:\App\a.exe", but a
    // port entry needs port, protocols and name. Port 0 fails with -2147024809, which is
    // 0x80070057, an invalid argument.
    struct Case {
        const char* entry;
        // Also true when the service is stopped: nothing was removed, but that does not count as a
        // failure.
        bool undone;
        const char* shown;      // null: none
        const char* debugLine;  // null: none
        bool stopped;
    } cases[] = {
        {"PORT\t8080\tTCP;UDP\tWeb", true, "Removed port from firewall: 8080\tTCP;UDP\tWeb", nullptr, false},
        {"APP\tC:\\App\\a.exe", true, "Removed application from firewall: C:\\App\\a.exe", nullptr, false},
        // Removed by hand before the uninstallation.
        {"PORT\t8080\tTCP;UDP\tWeb", true, "Removed port from firewall: 8080\tTCP;UDP\tWeb", nullptr, false},
        {"APP\t\tC:\\App\\a.exe", true, "Removed application from firewall: C:\\App\\a.exe", nullptr, false},
        {"PORT\t8080", false, "FAILED to remove port from firewall: 8080: Invalid firewall port action log entry: \"8080\"",
         "ERROR: (Firewall Port) Invalid firewall port action log entry: \"8080\"", false},
        {"PORT\t8080\tTCP\t", false,
         "FAILED to remove port from firewall: 8080\tTCP\t: Invalid firewall port action log entry: \"8080\tTCP\t\"",
         "ERROR: (Firewall Port) Invalid firewall port action log entry: \"8080\tTCP\t\"", false},
        {"PORT\t8080\tSCTP\tWeb", false,
         "FAILED to remove port from firewall: 8080\tSCTP\tWeb: its record names no protocol that a rule can have",
         "WARNING: Malformed action log entry for firewall port: \"SCTP\"", false},
        {"PORT\t0\tTCP\tWeb", false, "FAILED to remove port from firewall: 0\tTCP\tWeb: Removing port 0! Error (-2147024809)",
         "ERROR: (Firewall Port) Removing port 0! Error (-2147024809)", false},
        {"PORT\t8080\tTCP\tWeb", true, "Firewall: Service is NOT switched on and no exceptions can be removed!",
         "WARNING: (Firewall Port) CoCreateInstance failed (Firewall service stopped/unaccessible)! Error(-2147023838)",
         true},
        {"APP\tC:\\App\\a.exe", true, "Firewall: Service is NOT switched on and no exceptions can be removed!",
         "WARNING: (Firewall App) CoCreateInstance failed (Firewall service stopped/unaccessible)! Error(-2147023838)",
         true},
        {"SHORTCUT\tC:\\x.lnk", false, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The texts, messages and debug lines below are compared whole, so those of the previous
        // row must be gone.
        forgetWhatWasShown();
        setServiceStart(c.stopped ? 4 : 3);
        EXPECT_EQ(wini_->removeFirewallExceptions(c.entry, &ui_), c.undone);
        EXPECT_EQ(shownTexts(), c.shown != nullptr ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        // Rows without a debug line leave the log unchecked.
        if (c.debugLine != nullptr) {
            EXPECT_EQ(wini_->log.lines(), std::vector<std::string>{c.debugLine});
        }
        // A failure is listed, with its reason.
        EXPECT_EQ(messages(), !c.undone && c.shown != nullptr ? std::vector<std::string>{c.shown}
                                                              : std::vector<std::string>{});
    }
    setServiceStart(3);
    EXPECT_EQ(portRules(8080), "");
    EXPECT_EQ(applicationRule("C:\\App\\a.exe"), "");
    // A null entry is answered with false.
    EXPECT_FALSE(wini_->removeFirewallExceptions(nullptr, &ui_));
}

// A store that answers with an error of its own fails the rule, with the error's result code.
TEST_F(WiniFirewall, AStoreErrorFailsTheRuleWithItsSignedResultCode) {
    // Overwrites the file behind HKEY_LOCAL_MACHINE, so reading the rules fails with a registry
    // error instead of finding none.
    ostra_test::writeNativeFile(root_.path() + "/registry/HKLM.txt", "this is no hive\n");
    describe("<Firewall><Port Port='8080' Protocol='TCP'>Web</Port></Firewall>");
    // Unlike a stopped service, which gives 0, this error makes the section fail.
    EXPECT_EQ(wini_->updateFirewall(log_, &ui_), -1);
    EXPECT_TRUE(records().empty());
    const std::vector<std::string> lines = wini_->log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // The registry's 1015 (damaged) as 0x800703F7.
    EXPECT_EQ(lines[0], "ERROR: (Firewall Port) Retrieving enabled status for port failed! Error(-2147023881)");
    EXPECT_EQ(lines[1], "ERROR: Adding firewall port: 8080 (Web)");
}

// The rules of an installation, undone from their records as the uninstallation replays them:
// the machine's firewall is as it was, someone else's enabled rule included.
TEST_F(WiniFirewall, AnInstallationsRulesAreRemovedByTheReplayOfItsRecords) {
    // These two enabled rules belong to others and must outlive both the installation and its
    // undoing.
    ASSERT_TRUE(host::addFirewallApplication("C:\\Other\\o.exe", "Other").ok());
    ASSERT_TRUE(host::addFirewallPort(9000, kFirewallUdp, "Theirs").ok());
    // A disabled rule does not count as held: the installation enables it and records it as its
    // own.
    storeRule("AuthorizedApplications\\List", "C:\\App\\old.exe", "C:\\App\\old.exe:*:Disabled:Old");
    describe("<Firewall><Application Target='C:\\App\\a.exe'>App</Application>"
             "<Application Target='C:\\Other\\o.exe'>Other</Application>"
             "<Application Target='C:\\App\\old.exe'>Old</Application><Port Port='9000'>Web</Port></Firewall>");
    EXPECT_EQ(wini_->updateFirewall(log_, &ui_), 0);
    const std::vector<std::string> lines = records();
    // Records follow the order of the elements. o.exe is missing because its rule was already
    // enabled, and 9000 names TCP alone because UDP was held.
    EXPECT_EQ(lines, (std::vector<std::string>{"FIREWALL\tAPP\tC:\\App\\a.exe", "FIREWALL\tAPP\tC:\\App\\old.exe",
                                               "FIREWALL\tPORT\t9000\tTCP\tWeb"}));
    EXPECT_EQ(applicationRule("C:\\App\\a.exe"), "App");
    EXPECT_EQ(applicationRule("C:\\App\\old.exe"), "Old");
    EXPECT_EQ(portRules(9000), "TCP Web TCP, UDP Theirs");

    // restOf drops "FIREWALL" and its tab, which leaves for example "PORT\t9000\tTCP\tWeb", the
    // form removeFirewallExceptions expects.
    for (const std::string& record : lines) EXPECT_TRUE(wini_->removeFirewallExceptions(restOf(record).c_str(), &ui_));
    EXPECT_EQ(applicationRule("C:\\App\\a.exe"), "");
    // The record deletes the rule as a whole; its earlier disabled form does not come back.
    EXPECT_EQ(applicationRule("C:\\App\\old.exe"), "");
    EXPECT_EQ(applicationRule("C:\\Other\\o.exe"), "Other");
    // Survives because the record of 9000 lists just TCP.
    EXPECT_EQ(portRules(9000), "UDP Theirs");
}

}  // namespace

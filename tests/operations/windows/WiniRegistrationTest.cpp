/*
 * Checks how a described product is entered in the machine's list of installed programs, and how
 * that entry is found, written over and deleted again. A test builds an XML text with product(),
 * hands it to a DescribedWini, calls registered() and compares the returned error text and what
 * valuesOf() and entries() read back from the registry. The helpers reach the registry without
 * being passed it, so a ScopedMachineRoot has to be set up before anything is written. The fault
 * hook is shared in the same way and is put back as soon as the call it serves has returned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/Registry.h"
#include "operations/windows/DescribedWini.h"
#include "operations/windows/RegistryFixture.h"
#include "support/errors/ErrorChain.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, std::string>>;

constexpr host::RegRoot kMachine = host::RegRoot::LocalMachine;
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string entryPath(const std::string& name) { return std::string(kUninstallKey) + "\\" + name; }

// A product's description from its pieces; a null piece is left out.
std::string product(const char* fullName, const char* program, const char* logFile,
                    const char* website = "https://ostra.example/x", const char* minor = "5",
                    const char* minest = nullptr) {
    // The pieces go in without escaping: a double quote reaches the back end as it is, while a <
    // or & in a piece would change the document. The major version is fixed at 2, so the defaults
    // describe version 2.5 and a minest of "7" makes it 2.5.7.
    std::string xml = "<OstraGroupInstallation><Desc><ProductDesc>";
    // Only a null leaves the tag out; "" writes an empty one, which is how the cases of a missing
    // and of an empty full name differ.
    if (fullName != nullptr) xml += std::string("<Fullname>") + fullName + "</Fullname>";
    xml += "<MajorVersion>2</MajorVersion>";
    if (minor != nullptr) xml += std::string("<MinorVersion>") + minor + "</MinorVersion>";
    if (minest != nullptr) xml += std::string("<MinestVersion>") + minest + "</MinestVersion>";
    if (website != nullptr) xml += std::string("<Website>") + website + "</Website>";
    xml += "</ProductDesc></Desc><Installation><Uninstall>";
    if (program != nullptr) xml += std::string("<UninstallCmd>") + program + "</UninstallCmd>";
    if (logFile != nullptr) xml += std::string("<InstallLogFile>") + logFile + "</InstallLogFile>";
    return xml + "</Uninstall></Installation></OstraGroupInstallation>";
}

// Every value of the key, in the order the key keeps them, as name and text.
Values valuesOf(const std::string& path) {
    Values values;
    host::RegKey key;
    // A key that is not there gives the same empty list as a key without values; entries() tells
    // the two apart.
    if (!key.open(host::RegKey(kMachine), path, host::kKeyRead).ok()) return values;
    std::string name;
    host::RegValue value;
    for (uint32_t i = 0; key.enumValue(i, name, &value).ok(); ++i) {
        EXPECT_EQ(value.type, uint32_t{host::kRegSz}) << name;
        // The stored text ends with a NUL, which is cut off here. Without one, find gives npos and
        // substr keeps the whole data.
        values.emplace_back(name, value.data.substr(0, value.data.find('\0')));
    }
    return values;
}

// The names of the keys below the list of installed programs.
Lines entries() {
    Lines names;
    host::RegKey key;
    if (!key.open(host::RegKey(kMachine), kUninstallKey, host::kKeyRead).ok()) return names;
    std::string name;
    // The position counts up until enumSubKey fails, which marks the end of the list.
    for (uint32_t i = 0; key.enumSubKey(i, name).ok(); ++i) names.push_back(name);
    return names;
}

// Runs the registration and turns its error chain into one text, "no error" when there is none, so
// that success and failure are compared alike. When there is an error, its first link must name
// Wini::registerApplication as its place. The text is built while the ScopedErrorChain still holds
// the chain.
std::string registered(ostra_test::DescribedWini& wini) {
    ScopedErrorChain error;
    wini.registerApplication(error.out());
    if (error) {
        EXPECT_STREQ(error.get()->location, "Wini::registerApplication");
    }
    return ostra_test::shownChain(error.get());
}

// The values stand in the order in which they are written, which is also the order valuesOf()
// returns. The tests pick from them by position, from 0 for DisplayIcon to 5 for UninstallString,
// so a value added in the middle shifts the indexes used below.
const Values kRegisteredX1 = {
    {"DisplayIcon", "\"C:\\P\\u.exe\""},
    {"DisplayName", "X 1"},
    {"DisplayVersion", "2.5"},
    {"HelpLink", "https://ostra.example/x"},
    {"Publisher", "Ostra Software Ltd"},
    {"UninstallString", "\"C:\\P\\u.exe\" -uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\""},
};

// What is written for each description, and what is refused with nothing written.
TEST(WiniRegistration, TheEntryHoldsTheCommandThatRemovesTheProductAndIsRefusedWhenAPieceIsMissingOrUnsafe) {
    const std::string longName(600, 'n');
    // One description and its outcome. For a missing command, log path or name the chain holds one
    // general message and the debug line tells which piece it was; a refused version, length or
    // quote is told in the chain alone. Empty values also mean that no entry may exist.
    struct Case {
        const char* what;
        std::string xml;
        std::string error;
        Values values;  // of the entry "X 1"
        Lines debugLines;
    } cases[] = {
        {"every piece", product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log"), "no error", kRegisteredX1, {}},
        {"no website: no HelpLink, and the version with its third part",
         product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log", nullptr, "5", "7"),
         "no error",
         {kRegisteredX1[0], kRegisteredX1[1], {"DisplayVersion", "2.5.7"}, kRegisteredX1[4], kRegisteredX1[5]},
         {}},
        {"no InstallLogFile", product("X 1", "C:\\P\\u.exe", nullptr), "-1 Could not obtain uninstall command line",
         {},
         {"ERROR: Could not obtain insatll log file location! (check <InstallLogFile> tag)"}},
        {"no UninstallCmd", product("X 1", nullptr, "C:\\P\\install.log"), "-1 Could not obtain uninstall command line",
         {},
         {"ERROR: Could not obtain uninstall cmd! (check <UninstallCmd> tag)"}},
        {"no full name", product(nullptr, "C:\\P\\u.exe", "C:\\P\\install.log"),
         "-1 Could not obtain uninstall command line",
         {},
         {"ERROR: Could not obtain application name!"}},
        {"an empty full name", product("", "C:\\P\\u.exe", "C:\\P\\install.log"),
         "-1 Could not obtain uninstall command line",
         {},
         {"ERROR: Could not obtain application name!"}},
        {"no minor version", product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log", nullptr, nullptr),
         "-1 Could not obtain full application version (missing information?)",
         {},
         {}},
        {"a full name of 600 characters would be cut to another key's name",
         product(longName.c_str(), "C:\\P\\u.exe", "C:\\P\\install.log"),
         "-1 The application name is longer than 511 characters: " + longName.substr(0, 64) + "...",
         {},
         {}},
        {"a quote in the program", product("X 1", "C:\\P\\u.exe\" -evil \"", "C:\\P\\install.log"),
         "-1 The uninstall command (UninstallCmd) holds a double quote, which the uninstall command cannot carry: "
         "C:\\P\\u.exe\" -evil \"",
         {},
         {}},
        {"a quote in the log path", product("X 1", "C:\\P\\u.exe", "C:\\P\\a\"b.log"),
         "-1 The action log path (InstallLogFile) holds a double quote, which the uninstall command cannot carry: "
         "C:\\P\\a\"b.log",
         {},
         {}},
        {"a quote in the full name", product("X \"1\"", "C:\\P\\u.exe", "C:\\P\\install.log"),
         "-1 The application name holds a double quote, which the uninstall command cannot carry: X \"1\"",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new root and back end for each case, so that neither a key nor a debug line of one
        // case shows up in the next.
        ostra_test::ScopedMachineRoot root;
        ostra_test::DescribedWini wini;
        wini.describe(c.xml);
        EXPECT_EQ(registered(wini), c.error);
        // The order of the values counts in this comparison. For the 600-character name it finds
        // nothing under "X 1" in any event; a key made under a shortened name would show in
        // entries() below.
        EXPECT_EQ(valuesOf(entryPath("X 1")), c.values);
        // A refusal writes no key at all.
        EXPECT_EQ(entries(), c.values.empty() ? Lines{} : Lines{"X 1"});
        EXPECT_EQ(wini.log.lines(), c.debugLines);
    }
}

// The entry is what the back end's own queries find: the product is one of the maker's, and its
// action log is read back from the command.
TEST(WiniRegistration, TheQueriesFindTheRegisteredEntryAndItsActionLog) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::DescribedWini wini;
    wini.describe(product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log"));
    ASSERT_EQ(registered(wini), "no error");
    // Position 0 is found and position 1 is not, which agrees with the count of one below.
    EXPECT_TRUE(wini.hasUninstallEntry(nullptr, 0));
    EXPECT_FALSE(wini.hasUninstallEntry(nullptr, 1));
    EXPECT_EQ(wini.countInstalledApplications(), 1);
    char log[1560];
    // The path comes back without the quotes that surround it in the -uninstall argument of
    // UninstallString.
    EXPECT_EQ(wini.getActionLogPath("X 1", log, sizeof log), 1);
    EXPECT_STREQ(log, "C:\\P\\install.log");
}

// Writing over an entry replaces the values given and keeps the others where they were.
TEST(WiniRegistration, AnExistingEntryKeepsItsOtherValues) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::putRegistryString(kMachine, entryPath("X 1"), "DisplayVersion", "1.0");
    ostra_test::putRegistryString(kMachine, entryPath("X 1"), "InstallLocation", "C:\\P");
    ostra_test::DescribedWini wini;
    wini.describe(product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log"));
    ASSERT_EQ(registered(wini), "no error");
    // DisplayVersion is replaced where it stands, so it stays first and InstallLocation second.
    // The values that are new to the key follow in the order they are written.
    Values expected = {{"DisplayVersion", "2.5"}, {"InstallLocation", "C:\\P"}};
    for (const auto& value : kRegisteredX1) {
        if (value.first != "DisplayVersion") expected.push_back(value);
    }
    EXPECT_EQ(valuesOf(entryPath("X 1")), expected);
}

// Values that cannot be written are all reported, the newest first, and the others are written;
// a key that cannot be made is reported with the system's code and text.
TEST(WiniRegistration, EveryValueThatFailsIsChainedAndTheOthersAreStillWritten) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::DescribedWini wini;
    wini.describe(product("X 1", "C:\\P\\u.exe", "C:\\P\\install.log"));
    // The hook is asked once for the key's creation, then for each value: the second and the
    // fourth value written (DisplayName and HelpLink) fail.
    int32_t writes = 0;
    host::RegistryFaultHook previous = host::setRegistryFaultHook([&](const std::string& name) {
        // Calls for other keys, such as the parents of the entry, pass without being counted;
        // otherwise the numbers below would depend on the depth of the path.
        if (name != "HKEY_LOCAL_MACHINE\\" + entryPath("X 1")) return host::Result::success();
        ++writes;
        // Call 1 creates the key, 2 is DisplayIcon, 3 DisplayName, 4 DisplayVersion and 5
        // HelpLink, so a change in the order of writing changes which values fail.
        return writes == 3 || writes == 5 ? host::Result::error(host::kErrorAccessDenied, name)
                                          : host::Result::success();
    });
    const std::string chain = registered(wini);
    // The hook refers to the local counter, so it must not stay set after this test has returned.
    host::setRegistryFaultHook(previous);
    EXPECT_EQ(chain,
              "5 Failed to create uninstall registry value (HelpLink): (5) Access is denied.\r\n | "
              "5 Failed to create uninstall registry value (DisplayName): (5) Access is denied.\r\n");
    EXPECT_EQ(valuesOf(entryPath("X 1")),
              (Values{kRegisteredX1[0], kRegisteredX1[2], kRegisteredX1[4], kRegisteredX1[5]}));

    // The second root hides the entry half written above, so the empty list at the end speaks for
    // the second registration alone. The same back end and description are used again.
    ostra_test::ScopedMachineRoot another;
    previous = host::setRegistryFaultHook([](const std::string& name) {
        // Any key with "X 1" in its name fails, so the creation itself is refused and no value is
        // tried.
        return name.find("X 1") != std::string::npos ? host::Result::error(host::kErrorAccessDenied, name)
                                                      : host::Result::success();
    });
    const std::string created = registered(wini);
    host::setRegistryFaultHook(previous);
    EXPECT_EQ(created, "5 Failed to create uninstall registry key (X 1): (5) Access is denied.\r\n");
    EXPECT_EQ(entries(), Lines{});
}

// Deletion is refused for a null name, an empty name and an entry with a key below it, and each
// refusal leaves the registry as it was. An entry that is already gone counts as success.
TEST(WiniUnregistration, DeletesOnlyAnEntryWithoutSubkeys) {
    ostra_test::ScopedMachineRoot root;
    ostra_test::putRegistryString(kMachine, entryPath("Plain"), "DisplayName", "Plain");
    ostra_test::putRegistryString(kMachine, entryPath("Nested"), "DisplayName", "Nested");
    ostra_test::makeRegistryKey(kMachine, entryPath("Nested\\Part"));
    ostra_test::DescribedWini wini;
    EXPECT_FALSE(wini.unregisterApplication(nullptr));
    // Never the list's own key.
    EXPECT_FALSE(wini.unregisterApplication(""));
    EXPECT_FALSE(wini.unregisterApplication("Nested"));
    EXPECT_TRUE(ostra_test::registryKeyExists(kMachine, entryPath("Nested\\Part")));
    // The entry was made as "Plain": the name is matched without regard to case.
    EXPECT_TRUE(wini.unregisterApplication("plain"));
    EXPECT_EQ(entries(), Lines{"Nested"});
    // Neither the refusals nor the deletion leave a debug line, so the one compared below comes
    // from the missing entry alone.
    EXPECT_TRUE(wini.log.lines().empty());
    // An entry that is not there, or no list at all, is as good as deleted: a debug line says so.
    EXPECT_TRUE(wini.unregisterApplication("Missing"));
    EXPECT_EQ(wini.log.lines(), Lines{"There is no uninstall entry of Missing to delete"});
    // Under this root not even the list's key has been made, which is the case of no list at all.
    ostra_test::ScopedMachineRoot empty;
    EXPECT_TRUE(wini.unregisterApplication("Missing"));
    EXPECT_EQ(entries(), Lines{});
}

}  // namespace

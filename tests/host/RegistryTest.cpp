/*
 * Tests the text-backed registry in the host namespace: what a value or key looks like after
 * writing, re-reading, enumeration, deletion and failure. Most tests first put up a
 * ScopedMachineRoot, and the hives they use are the text files in that root's registry folder,
 * which some tests also read or overwrite directly. Where a second process matters, the parent
 * runs this program again with a role in an environment variable, and the matching
 * HostRegistryChild test acts on the same keys. The parent then judges the child by its exit
 * status and by what its own handles read afterwards. Handles and cached hives are deliberately
 * kept open across such outside changes, so the order of write, outside change and read in those
 * tests must stay.
 */
#include "host/Registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "host/Environment.h"
#include "host/PathMapping.h"

namespace {

namespace fs = std::filesystem;
using host::RegKey;
using host::RegRoot;
using host::RegValue;
using ostra_test::ScopedMachineRoot;

// The tests below start this program again to play a second process; the variable tells the
// started copy which part to play, and the parts are disabled tests so that they never run alone.
constexpr const char* kRoleVariable = "OSTRA_REGISTRY_TEST_ROLE";

// The suite name is added here, so a caller passes the bare test name; a part placed in another
// suite would not be found by this command.
std::string childCommand(const std::string& test, const std::string& role) {
    return ostra_test::childTestCommand("HostRegistryChild." + test, kRoleVariable, role);
}

// Holds no value when the variable is unset. An empty optional compares unequal to any text, so a
// check such as role() != "verify" also skips a part that was started by hand.
std::optional<std::string> role() { return host::getEnv(kRoleVariable); }

RegKey hklm() { return RegKey(RegRoot::LocalMachine); }

// Creates (or opens) a key with every right, failing the test on error.
RegKey createKey(RegRoot root, std::string_view path, uint32_t view = 0) {
    RegKey key;
    // The view flag travels in the same word as the access rights, so 0 asks for no particular
    // view.
    host::Result r = key.create(RegKey(root), path, host::kKeyAllAccess | view);
    // EXPECT is needed here, since the ASSERT macros return without a value and do not compile in
    // a function that returns a key. After a failure the caller goes on with a key that was not
    // opened.
    EXPECT_TRUE(r.ok()) << path << ": " << r.message;
    return key;
}

// The stem is the short root name, so "HKU" gives <machine root>/registry/HKU.txt.
std::string hivePath(const ScopedMachineRoot& root, const char* stem) {
    return root.path() + "/registry/" + stem + ".txt";
}

// ---------------------------------------------------------------------------------------------
// Every value type, and the bytes that a text format could lose, through two processes.

constexpr const char* kRoundTripKey = "SOFTWARE\\Ostra Test\\x{41}\\a/b [c]]\\Tab\tand line\nbreak \\ ";

// The data is the raw bytes as stored, including any closing zero byte; the type says how they are
// meant to be read, but nothing forces the two to agree.
struct ValueCase {
    std::string name;
    uint32_t type;
    std::string data;
};

// The order of the table is part of the test: expectRoundTripValues takes the position of a case
// as its enumeration index. New cases may go anywhere, as writer and checker both walk this same
// list.
std::vector<ValueCase> roundTripValues() {
    std::string large(100000, '\0');
    // 7 and 256 have no common factor, so each run of 256 bytes holds every byte value once. The
    // data starts 3, 10, 17, and includes zeros, line feeds and backslashes.
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + 3);
    using namespace std::string_literals;
    // Literals with zero bytes inside need the s suffix, since a plain one would stop at the first
    // zero. Some literals are split, as in "\x9f" "e", because a hex escape would otherwise take
    // the following letter as another digit.
    return {
        {"", host::kRegSz, host::regStringData("the default value")},
        {"DisplayName", host::kRegSz, host::regStringData("Ostra Product 1.0")},
        {"Empty", host::kRegSz, host::regStringData("")},
        {"UninstallString", host::kRegSz, host::regStringData("\"C:\\P\\u.exe\" -uninstall=\"C:\\P\\install.log\"")},
        {"Path", host::kRegExpandSz, host::regStringData("%SystemRoot%\\system32;%ProgramFiles%")},
        {"Multi\nLine\tName\r", host::kRegSz, host::regStringData("one\r\ntwo\n\x01\x7f end")},
        {"Back\\x{41}slash", host::kRegSz, host::regStringData("C:\\x{41}\\x64\\x{zz}\\")},
        {"Trailing blank ", host::kRegSz, host::regStringData("ends with blanks  ")},
        {"say \"hi\" = sz:x", host::kRegSz, host::regStringData("\"quoted\"")},
        {"Gr\xc3\xb6\xc3\x9f" "e", host::kRegSz,
         host::regStringData("\xc3\x9c" "n\xc3\xaf" "c\xc3\xb6" "de \xe2\x9c\x93 \xf0\x9d\x84\x9e")},
        {"NotUtf8", host::kRegSz, "\xff\xfe\xc0\x80\xed\xa0\x80x\0"s},
        {"InnerZero", host::kRegExpandSz, "a\0b\0"s},
        {"NoZero", host::kRegSz, "abc"},
        {"NoData", host::kRegSz, ""},
        {"Names", host::kRegMultiSz, host::regMultiStringData({"one", "two \"2\"", "three,3", "\n"})},
        {"NoNames", host::kRegMultiSz, host::regMultiStringData({})},
        {"GapInNames", host::kRegMultiSz, "a\0\0b\0\0"s},
        {"UnterminatedNames", host::kRegMultiSz, "a\0b"s},
        {"Count", host::kRegDword, host::regDwordData(0xdeadbeef)},
        {"ShortDword", host::kRegDword, "\x01\x02\x03"},
        {"Big", host::kRegQword, host::regQwordData(0x0123456789abcdefULL)},
        {"Blob", host::kRegBinary, "\0\x0a\xff\x10"s},
        {"NoBlob", host::kRegBinary, ""},
        {"None", host::kRegNone, ""},
        {"NoneWithData", host::kRegNone, "xy"},
        {"Type5", 5, host::regDwordData(7)},
        {"TypeMax", 0xFFFFFFFFu, "z"},
        {"Large", host::kRegBinary, large},
    };
}

// Needs a handle with read rights and the table's values as the first ones in the key. Values
// after them are allowed, which is how Marker can share the key. An ASSERT that fails leaves only
// this helper, and the calling test continues.
void expectRoundTripValues(const RegKey& key) {
    std::vector<ValueCase> cases = roundTripValues();
    for (size_t i = 0; i < cases.size(); ++i) {
        const ValueCase& c = cases[i];
        SCOPED_TRACE("value \"" + c.name + "\"");
        RegValue v;
        ASSERT_TRUE(key.readValue(c.name, v).ok());
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.data, c.data);

        // The size-then-read pair gives the same.
        uint32_t type = 0, size = 0;
        ASSERT_TRUE(key.queryValue(c.name, &type, nullptr, &size).ok());
        EXPECT_EQ(size, c.data.size());
        // Filled with question marks so that bytes the second call fails to copy show up as a
        // difference.
        std::string buffer(size, '?');
        ASSERT_TRUE(key.queryValue(c.name, &type, buffer.data(), &size).ok());
        EXPECT_EQ(buffer, c.data);

        // Values come back in the order they were made.
        std::string name;
        ASSERT_TRUE(key.enumValue(uint32_t(i), name).ok());
        EXPECT_EQ(name, c.name);
    }
}

// The child's half of RoundTripThroughTwoProcesses. It starts with no hive in memory, so what it
// compares must come from the file the parent wrote.
TEST(HostRegistryChild, DISABLED_VerifyRoundTrip) {
    if (role() != "verify") GTEST_SKIP() << "runs only when started by RoundTripThroughTwoProcesses";
    RegKey key;
    // Opens rather than creates, so a key name that was changed on its way through the file fails
    // here instead of quietly becoming a new, empty key. The set right is for Marker below.
    ASSERT_TRUE(key.open(hklm(), kRoundTripKey, host::kKeyRead | host::kKeySetValue).ok());
    expectRoundTripValues(key);
    // Two quick changes of equal size: the first process must see the last one.
    ASSERT_TRUE(key.setValue("Marker", host::kRegDword, host::regDwordData(1)).ok());
    ASSERT_TRUE(key.setValue("Marker", host::kRegDword, host::regDwordData(2)).ok());
}

// Checks the values three times: from the writing process, from a child that has to read the file,
// and again from the parent after the child has changed the hive.
TEST(HostRegistry, RoundTripThroughTwoProcesses) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::LocalMachine, kRoundTripKey);
    for (const ValueCase& c : roundTripValues()) ASSERT_TRUE(key.setValue(c.name, c.type, c.data).ok()) << c.name;
    // Marker is made after the table's values, so it takes the index behind them and leaves theirs
    // alone. It exists before the child starts, so the child replaces a value and the hive keeps
    // its size.
    ASSERT_TRUE(key.setValue("Marker", host::kRegDword, host::regDwordData(0)).ok());
    expectRoundTripValues(key);  // from this process's cache

    // A failed check in the child makes its exit status nonzero, which is how its result reaches
    // this test.
    ASSERT_EQ(std::system(childCommand("DISABLED_VerifyRoundTrip", "verify").c_str()), 0);

    RegValue marker;
    // The same handle has been open since before the child ran. Reading 0 here would mean that the
    // old cached hive was used, and 1 that the second of the child's changes was missed.
    ASSERT_TRUE(key.readValue("Marker", marker).ok());
    EXPECT_EQ(marker.data, host::regDwordData(2));
    expectRoundTripValues(key);

    // The key's odd names survive too.
    RegKey parent;
    // In a written path the separator followed by x{41} looks just like the escape for "A", so a
    // reader that decoded it would not find this key by its real name.
    ASSERT_TRUE(parent.open(hklm(), "SOFTWARE\\Ostra Test\\x{41}", host::kKeyRead).ok());
    std::string name;
    ASSERT_TRUE(parent.enumSubKey(0, name).ok());
    EXPECT_EQ(name, "a/b [c]]");
}

// ---------------------------------------------------------------------------------------------
// Two processes changing one hive at the same time.

constexpr int kConcurrentWrites = 60;

// One of two equal writers, "a" or "b". Each announces itself with an empty ready file in the
// shared machine root and waits for the other's, so that the two loops overlap instead of running
// one after the other.
TEST(HostRegistryChild, DISABLED_ConcurrentWriter) {
    std::optional<std::string> me = role();
    if (!me || (*me != "a" && *me != "b")) GTEST_SKIP() << "runs only when started by TwoWritersKeepEachOthersValues";
    std::string other = *me == "a" ? "b" : "a";
    // Both start writing at the same moment.
    ostra_test::writeNativeFile(host::machineRoot() + "/ready-" + *me, "");
    // The limit turns a partner that failed to start into a test failure after 30 seconds instead
    // of an endless wait. The steady clock is not moved by changes to the system time.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(host::machineRoot() + "/ready-" + other)) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other writer never started";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (int i = 0; i < kConcurrentWrites; ++i) {
        // The key is created or opened again in each pass, so that path is exercised under
        // contention as well as the writing of values.
        RegKey shared = createKey(RegRoot::LocalMachine, "SOFTWARE\\Concurrent");
        // The role is the first letter of the name, as in "a0" and "b0", so the writers never
        // touch the same value. Anything missing at the end was therefore lost when one writer
        // saved over the other.
        ASSERT_TRUE(shared.setValue(*me + std::to_string(i), host::kRegDword, host::regDwordData(uint32_t(i))).ok());
        createKey(RegRoot::LocalMachine, "SOFTWARE\\Concurrent\\" + *me + std::to_string(i));
    }
}

TEST(HostRegistry, TwoWritersKeepEachOthersValues) {
    ScopedMachineRoot root;
    std::string a = childCommand("DISABLED_ConcurrentWriter", "a");
    std::string b = childCommand("DISABLED_ConcurrentWriter", "b");
    // Both commands run in the background and each is waited for by its own process number,
    // because a plain wait would return 0 whatever the writers did. Both have ended before the
    // statuses are compared, so neither is still writing when the checks below begin.
    std::string both =
        a + " & pa=$!; " + b + " & pb=$!; wait $pa; ra=$?; wait $pb; rb=$?; [ $ra -eq 0 ] && [ $rb -eq 0 ]";
    ASSERT_EQ(std::system(both.c_str()), 0);

    RegKey shared;
    ASSERT_TRUE(shared.open(hklm(), "SOFTWARE\\Concurrent", host::kKeyRead).ok());
    host::RegKeyInfo info;
    ASSERT_TRUE(shared.queryInfo(info).ok());
    // Each writer adds one value and one subkey per pass, so 2 x 60 = 120 of each are expected.
    EXPECT_EQ(info.values, 2u * kConcurrentWrites);
    EXPECT_EQ(info.subKeys, 2u * kConcurrentWrites);
    for (const char* writer : {"a", "b"})
        for (int i = 0; i < kConcurrentWrites; ++i) {
            RegValue v;
            std::string name = writer + std::to_string(i);
            // The totals alone would not show which writer lost something; reading by name does,
            // and also checks that each name kept its own number.
            ASSERT_TRUE(shared.readValue(name, v).ok()) << name;
            EXPECT_EQ(v.data, host::regDwordData(uint32_t(i)));
        }
}

// Another writer's hive can land on the inode just freed, with the same size and, within one
// tick of the file system's clock, the same time stamp; only the change counter in the lock
// file then tells the cached hive from the new one.
TEST(HostRegistry, CachedHiveGivesWayToAnotherWritersChange) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::Users, "S");
    // This write and the read after it put the hive with "old" in this process's memory. Without
    // them the later read would have no stale copy to choose wrongly.
    ASSERT_TRUE(key.setValue("v", host::kRegSz, host::regStringData("old")).ok());
    RegValue v;
    ASSERT_TRUE(key.readValue("v", v).ok());

    const std::string file = hivePath(root, "HKU");
    // Taken before the file is changed, because the write below would move it.
    const fs::file_time_type stamp = fs::last_write_time(file);
    std::string text = *ostra_test::readNativeFile(file);
    // Both texts are six characters long, so the file size stays the same.
    text.replace(text.find("sz:old"), 6, "sz:new");
    ostra_test::writeNativeFile(file, text);  // in place: same inode, same size
    fs::last_write_time(file, stamp);
    // With inode, size and time stamp all as before, this new number is the only sign of a change.
    // It must differ from the one the cached hive was read under.
    ostra_test::writeNativeFile(root.path() + "/registry/HKU.lock", "00000000000000000099\n");

    ASSERT_TRUE(key.readValue("v", v).ok());
    EXPECT_EQ(v.data, host::regStringData("new"));
}

// ---------------------------------------------------------------------------------------------

TEST(HostRegistry, ThirtyTwoBitViewLivesBelowWow6432Node) {
    // Checks how the 32-bit flag changes the path a key is found under, first by creating through
    // the flag and then by opening the same key along different paths.
    ScopedMachineRoot root;
    RegKey app = createKey(RegRoot::LocalMachine, "Software\\Vendor\\App", host::kKeyWow64_32Key);
    // path() gives the place where the key really is, with the extra level put in. The part the
    // caller spelled "Software" keeps that spelling.
    EXPECT_EQ(app.path(), "Software\\Wow6432Node\\Vendor\\App");
    ASSERT_TRUE(app.setValue("Bits", host::kRegDword, host::regDwordData(32)).ok());

    struct Case {
        const char* path;
        uint32_t view;
        uint32_t code;
    } cases[] = {
        {"SOFTWARE\\Vendor\\App", 0, host::kErrorFileNotFound},
        {"SOFTWARE\\Vendor\\App", host::kKeyWow64_64Key, host::kErrorFileNotFound},
        {"SOFTWARE\\Vendor\\App", host::kKeyWow64_32Key, host::kErrorSuccess},
        {"SOFTWARE\\Wow6432Node\\Vendor\\App", 0, host::kErrorSuccess},
        {"SOFTWARE\\Wow6432Node\\Vendor\\App", host::kKeyWow64_32Key, host::kErrorSuccess},  // not doubled
        {"SOFTWARE\\Vendor\\App", host::kKeyWow64_32Key | host::kKeyWow64_64Key, host::kErrorInvalidParameter},
        // A fresh machine has the uninstall list in both views.
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0, host::kErrorSuccess},
        {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", host::kKeyWow64_32Key, host::kErrorSuccess},
    };
    // The key exists in the 32-bit view only, so the plain and 64-bit openings must miss it while
    // the flag and the spelled-out path both reach it. Asking for both views at once is refused as
    // a bad parameter.
    for (const Case& c : cases) {
        RegKey key;
        EXPECT_EQ(key.open(hklm(), c.path, host::kKeyRead | c.view).code, c.code) << c.path << " view " << c.view;
    }

    // Only HKLM\SOFTWARE is redirected.
    RegKey user = createKey(RegRoot::CurrentUser, "Software\\Vendor", host::kKeyWow64_32Key);
    EXPECT_EQ(user.path(), "Software\\Vendor");
    RegKey system = createKey(RegRoot::LocalMachine, "SYSTEM\\Vendor", host::kKeyWow64_32Key);
    EXPECT_EQ(system.path(), "SYSTEM\\Vendor");
    // A handle on HKLM\SOFTWARE still chooses the view of what is below it.
    RegKey software = createKey(RegRoot::LocalMachine, "SOFTWARE");
    RegKey below;
    // The flag given to open counts even though the parent handle was created without one, and the
    // extra level goes in directly after SOFTWARE.
    ASSERT_TRUE(below.open(software, "Vendor\\App", host::kKeyRead | host::kKeyWow64_32Key).ok());
    EXPECT_EQ(below.path(), "SOFTWARE\\Wow6432Node\\Vendor\\App");

    // Deletes through the flag and then looks along the spelled-out path, which shows that
    // deletion is redirected in the same way as creation.
    ASSERT_TRUE(hklm().deleteSubKey("SOFTWARE\\Vendor\\App", host::kKeyWow64_32Key).ok());
    RegKey gone;
    EXPECT_EQ(gone.open(hklm(), "SOFTWARE\\Wow6432Node\\Vendor\\App", host::kKeyRead).code, host::kErrorFileNotFound);
}

TEST(HostRegistry, ErrorNumbers) {
    // Sets up one key with a single value and handles of differing rights, then runs a table of
    // calls against them. The calls share this state, so the setup must be finished before the
    // table is walked.
    ScopedMachineRoot root;
    RegKey full = createKey(RegRoot::LocalMachine, "SOFTWARE\\Errors");
    ASSERT_TRUE(full.setValue("Present", host::kRegSz, host::regStringData("x")).ok());
    RegKey readOnly, writeOnly, doomed, doomedHandle;
    ASSERT_TRUE(readOnly.open(hklm(), "SOFTWARE\\Errors", host::kKeyRead).ok());
    ASSERT_TRUE(writeOnly.open(hklm(), "SOFTWARE\\Errors", host::kKeyWrite).ok());
    doomed = createKey(RegRoot::LocalMachine, "SOFTWARE\\Errors\\Doomed");
    // A second handle on the same key, opened through its parent. Deleting the key below leaves
    // this handle open on something that no longer exists, which must give its own error and not
    // "file not found".
    ASSERT_TRUE(doomedHandle.open(full, "Doomed", host::kKeyAllAccess).ok());
    ASSERT_TRUE(full.deleteSubKey("Doomed").ok());

    RegValue v;
    std::string name;
    // One character over the limit. The case for the longest allowed name drops the first
    // character, so the two cases stand on either side of the limit.
    const std::string longName(host::kRegMaxKeyNameLength + 1, 'k');
    struct Case {
        const char* what;
        // The lambdas take the keys by reference and run only in the loop below, one after another
        // in table order.
        std::function<host::Result()> call;
        uint32_t code;
    } cases[] = {
        {"missing key", [&] { RegKey k; return k.open(hklm(), "SOFTWARE\\Missing\\Key", host::kKeyRead); },
         host::kErrorFileNotFound},
        {"missing value", [&] { return full.readValue("Absent", v); }, host::kErrorFileNotFound},
        {"missing value, sized", [&] { uint32_t s = 0; return full.queryValue("Absent", nullptr, nullptr, &s); },
         host::kErrorFileNotFound},
        {"delete missing value", [&] { return full.deleteValue("Absent"); }, host::kErrorFileNotFound},
        {"delete missing key", [&] { return full.deleteSubKey("Absent"); }, host::kErrorFileNotFound},
        {"read through a write-only handle", [&] { return writeOnly.readValue("Present", v); },
         host::kErrorAccessDenied},
        {"write through a read-only handle", [&] { return readOnly.setValue("New", host::kRegSz, "x"); },
         host::kErrorAccessDenied},
        {"create below a read-only handle", [&] { RegKey k; return k.create(readOnly, "Sub", host::kKeyRead); },
         host::kErrorAccessDenied},
        {"enumerate through a write-only handle", [&] { return writeOnly.enumSubKey(0, name); },
         host::kErrorAccessDenied},
        {"no key at all", [&] { return RegKey().readValue("Present", v); }, host::kErrorInvalidHandle},
        {"deleted key read", [&] { return doomedHandle.readValue("x", v); }, host::kErrorKeyDeleted},
        {"deleted key written", [&] { return doomedHandle.setValue("x", host::kRegSz, "x"); }, host::kErrorKeyDeleted},
        {"deleted key below", [&] { RegKey k; return k.create(doomedHandle, "Sub", host::kKeyRead); },
         host::kErrorKeyDeleted},
        {"leading backslash", [&] { RegKey k; return k.open(hklm(), "\\SOFTWARE", host::kKeyRead); },
         host::kErrorBadPathname},
        {"doubled backslash", [&] { RegKey k; return k.create(hklm(), "SOFTWARE\\\\X", host::kKeyRead); },
         host::kErrorBadPathname},
        {"one trailing backslash", [&] { RegKey k; return k.open(hklm(), "SOFTWARE\\Errors\\", host::kKeyRead); },
         host::kErrorSuccess},
        {"key name too long", [&] { RegKey k; return k.create(full, longName, host::kKeyRead); },
         host::kErrorInvalidParameter},
        {"longest key name", [&] { RegKey k; return k.create(full, longName.substr(1), host::kKeyRead); },
         host::kErrorSuccess},
        {"zero byte in a value name",
         [&] { return full.setValue(std::string_view("a\0b", 3), host::kRegSz, "x"); }, host::kErrorInvalidParameter},
        {"enumerate past the end", [&] { return full.enumValue(1, name); }, host::kErrorNoMoreItems},
    };
    // The last case asks for value index 1, which is past the end only while "Present" is the sole
    // value. It therefore also shows that the refused writes before it added nothing to the key.
    for (const Case& c : cases) EXPECT_EQ(c.call().code, c.code) << c.what;

    host::Result missing = full.readValue("Absent", v);
    // The message has to name the key with its full root name, as the error number alone does not
    // say which key was meant.
    EXPECT_NE(missing.message.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Errors"), std::string::npos) << missing.message;
}

// Covers the two-step protocol of queryValue: with no buffer it reports the size, and with a
// buffer the size goes in as the room available and comes out as the bytes needed or copied.
TEST(HostRegistry, QueryAsksForTheSizeThenReads) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::CurrentUser, "Software\\Sizes");
    ASSERT_TRUE(key.setValue("Name", host::kRegSz, host::regStringData("hello")).ok());

    uint32_t type = 0, size = 0;
    // Asked for as "name" although it was stored as "Name", so the lookup ignores case here too.
    ASSERT_TRUE(key.queryValue("name", &type, nullptr, &size).ok());
    EXPECT_EQ(type, host::kRegSz);
    // Five letters and the closing zero byte.
    EXPECT_EQ(size, 6u);

    char buffer[16] = "##############";
    // One byte too few, so the letters would fit but not the closing zero. The call must still
    // report type and size, so that the caller can try again.
    size = 5;
    type = 0;
    host::Result r = key.queryValue("Name", &type, buffer, &size);
    EXPECT_EQ(r.code, host::kErrorMoreData);
    EXPECT_EQ(size, 6u);  // what it takes
    EXPECT_EQ(type, host::kRegSz);
    EXPECT_EQ(buffer[0], '#');  // nothing copied

    size = 6;
    ASSERT_TRUE(key.queryValue("Name", nullptr, buffer, &size).ok());
    EXPECT_EQ(std::string(buffer, size), std::string("hello\0", 6));
    // Room for 16 bytes is offered, and the size must come back as the 6 that were used.
    size = sizeof buffer;
    ASSERT_TRUE(key.queryValue("Name", nullptr, buffer, &size).ok());
    EXPECT_EQ(size, 6u);

    // With no outputs at all the call only tells whether the value exists. A buffer without a size
    // is refused below, since its length would be unknown.
    EXPECT_TRUE(key.queryValue("Name", nullptr, nullptr, nullptr).ok());
    EXPECT_EQ(key.queryValue("Name", nullptr, buffer, nullptr).code, host::kErrorInvalidParameter);
}

TEST(HostRegistry, DamagedHiveNamesFileAndLineAndStays) {
    const std::string header = "ostra-host-registry 1 HKEY_LOCAL_MACHINE\n";
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"", 1},
        {"REGEDIT4\n[A]\n", 1},
        {"ostra-host-registry 1 HKEY_CURRENT_USER\n[A]\n", 1},
        {header + "\n\"v\" = sz:x\n", 3},
        {header + "[A]\njunk\n", 3},
        {header + "[A\n", 2},
        {header + "[A\\\\B]\n", 2},
        {header + "[A\\]\n", 2},
        {header + "[A]\n[B]\n[a]\n", 4},
        {header + "[A]\n\"v\" = sz:x\n\"V\" = sz:y\n", 4},
        {header + "[A]\n\"v = sz:x\n", 3},
        {header + "[A]\n\"v\"= sz:x\n", 3},
        {header + "[A]\n\"v\" = text:x\n", 3},
        {header + "[A]\n\"v\" = sz\n", 3},
        {header + "[A]\n\"v\" = dword:0x123456789\n", 3},
        {header + "[A]\n\"v\" = dword:255\n", 3},
        {header + "[A]\n\"v\" = qword:0xfg\n", 3},
        {header + "[A]\n\"v\" = binary:0af\n", 3},
        {header + "[A]\n\"v\" = hex(sz):zz\n", 3},
        {header + "[A]\n\"v\" = hex(4294967296):00\n", 3},
        {header + "[A]\n\"v\" = multi_sz:\"a\",\n", 3},
        {header + "[A]\n\"v\" = multi_sz:\"a\"\"b\"\n", 3},
        {header + "[A]\n\"v\" = multi_sz:\"\"\n", 3},
        {header + "[A]\n\"v\\x{00}\" = sz:x\n", 3},
        {header + "[A\\x{5c}B]\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new machine root for each case, so no hive from the case before can answer.
        ScopedMachineRoot root;
        const std::string file = hivePath(root, "HKLM");
        ostra_test::writeNativeFile(file, c.text);

        RegKey key;
        host::Result r = key.open(hklm(), "A", host::kKeyRead);
        EXPECT_EQ(r.code, host::kErrorRegistryCorrupt);
        EXPECT_NE(r.message.find(file + ":" + std::to_string(c.line) + " "), std::string::npos) << r.message;

        // Nothing is written over it.
        EXPECT_EQ(key.create(hklm(), "B", host::kKeyWrite).code, host::kErrorRegistryCorrupt);
        // Compared byte for byte: the refused create must leave the damaged text as it was, so
        // that a person can still repair it.
        EXPECT_EQ(ostra_test::readNativeFile(file), c.text);
        // Other hives are not affected.
        EXPECT_TRUE(createKey(RegRoot::CurrentUser, "Software\\Fine").isValid());
    }
}

// Fixes the exact file format in both directions: the text produced for known values, and the
// values read from a text written by hand. A change of format that makes this fail would also
// affect hives already on disk.
TEST(HostRegistry, HiveIsTextAPersonCanRead) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::Users, "S-1-5-21\\Software");
    ASSERT_TRUE(key.setValue("", host::kRegSz, host::regStringData("default")).ok());
    ASSERT_TRUE(key.setValue("Dir", host::kRegSz, host::regStringData("C:\\Program Files\\Ostra")).ok());
    ASSERT_TRUE(key.setValue("Path", host::kRegExpandSz, host::regStringData("%SystemRoot%\\x")).ok());
    ASSERT_TRUE(key.setValue("Count", host::kRegDword, host::regDwordData(255)).ok());
    ASSERT_TRUE(key.setValue("Names", host::kRegMultiSz, host::regMultiStringData({"a", "b"})).ok());
    ASSERT_TRUE(key.setValue("Blob", host::kRegBinary, "\x0a\xff").ok());
    ASSERT_TRUE(key.setValue("Line", host::kRegSz, host::regStringData("one\ntwo ")).ok());
    // No closing zero byte, so this is not a proper string and cannot be written in the sz form,
    // which implies one. It has to appear as hex(sz) to come back unchanged.
    ASSERT_TRUE(key.setValue("Raw", host::kRegSz, "ab").ok());
    // Set last, yet expected first in the file: the root key is written as [] ahead of the keys
    // below it.
    ASSERT_TRUE(RegKey(RegRoot::Users).setValue("OnTheRoot", host::kRegQword, host::regQwordData(1)).ok());
    EXPECT_EQ(ostra_test::readNativeFile(hivePath(root, "HKU")),
              "ostra-host-registry 1 HKEY_USERS\n"
              "\n"
              "[]\n"
              "\"OnTheRoot\" = qword:0x0000000000000001\n"
              "\n"
              "[S-1-5-21]\n"
              "\n"
              "[S-1-5-21\\Software]\n"
              "\"\" = sz:default\n"
              "\"Dir\" = sz:C:\\Program Files\\Ostra\n"
              "\"Path\" = expand_sz:%SystemRoot%\\x\n"
              "\"Count\" = dword:0x000000ff\n"
              "\"Names\" = multi_sz:\"a\",\"b\"\n"
              "\"Blob\" = binary:0aff\n"
              "\"Line\" = sz:one\\x{0a}two\\x{20}\n"
              "\"Raw\" = hex(sz):6162\n"
              "\n"
              "ostra-host-registry end\n");

    // A hive written by hand, with CR LF line ends and a key whose parent has no line.
    ostra_test::writeNativeFile(hivePath(root, "HKCR"),
                                "ostra-host-registry 1 HKEY_CLASSES_ROOT\r\n\r\n[.ostra\\Shell]\r\n"
                                "\"Verb\" = sz:open\r\n\"N\" = dword:0x1\r\n[]\r\n\"R\" = sz:\r\n"
                                "ostra-host-registry end\r\n");
    // The hand-written file differs from what the program writes in several ways that must be
    // accepted: the root section comes last, the number has one digit, and .ostra is mentioned
    // only as part of a longer path.
    RegKey shell;
    ASSERT_TRUE(shell.open(RegKey(RegRoot::ClassesRoot), ".OSTRA\\shell", host::kKeyRead).ok());
    RegValue v;
    ASSERT_TRUE(shell.readValue("verb", v).ok());
    // The carriage return before the line feed must not become part of the text, and the closing
    // zero byte that sz implies must be added.
    EXPECT_EQ(v.data, host::regStringData("open"));
    ASSERT_TRUE(shell.readValue("N", v).ok());
    EXPECT_EQ(v.data, host::regDwordData(1));
    ASSERT_TRUE(RegKey(RegRoot::ClassesRoot).readValue("r", v).ok());
    EXPECT_EQ(v.data, host::regStringData(""));
}

// Some keys are there on a new machine without any file. Opening and querying them must not create
// the registry folder; only a change may.
TEST(HostRegistry, AFreshMachineReadsWithoutWriting) {
    ScopedMachineRoot root;
    struct Case {
        RegRoot root;
        const char* path;
    } cases[] = {
        {RegRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
        {RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
        {RegRoot::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
        {RegRoot::CurrentUser, "Environment"},
    };
    for (const Case& c : cases) {
        RegKey key;
        EXPECT_TRUE(key.open(RegKey(c.root), c.path, host::kKeyRead).ok()) << c.path;
        host::RegKeyInfo info;
        ASSERT_TRUE(key.queryInfo(info).ok());
        // The built-in keys exist but hold no values.
        EXPECT_EQ(info.values, 0u);
    }
    EXPECT_FALSE(fs::exists(root.path() + "/registry"));

    // The first change makes the machine root's folders too.
    host::setMachineRoot(root.path() + "/not/yet");
    // Neither folder of the new root exists at this point, so creating a key has to make the whole
    // chain before the hive can be saved.
    createKey(RegRoot::CurrentUser, "Software\\First");
    EXPECT_TRUE(fs::exists(root.path() + "/not/yet/registry/HKCU.txt"));
}

// The first spelling of a name is the one that stays. Later spellings find the same key or value,
// and can change its data but not its name.
TEST(HostRegistry, KeysAndValuesIgnoreCaseAndKeepIt) {
    ScopedMachineRoot root;
    bool created = false;
    RegKey key;
    ASSERT_TRUE(key.create(hklm(), "SOFTWARE\\Ostra\\MixedCase", host::kKeyAllAccess, &created).ok());
    EXPECT_TRUE(created);
    // The flag was left true by the first call, so a create that did not set it for an existing
    // key would be noticed.
    ASSERT_TRUE(key.create(hklm(), "software\\OSTRA\\mixedcase", host::kKeyAllAccess, &created).ok());
    EXPECT_FALSE(created);
    ASSERT_TRUE(key.create(hklm(), "SOFTWARE\\ostra\\MIXEDCASE\\New", host::kKeyAllAccess, &created).ok());
    EXPECT_TRUE(created);

    RegKey parent;
    ASSERT_TRUE(parent.open(hklm(), "SoFtWaRe\\OsTrA", host::kKeyAllAccess).ok());
    std::string name;
    ASSERT_TRUE(parent.enumSubKey(0, name).ok());
    EXPECT_EQ(name, "MixedCase");
    host::RegKeyInfo info;
    ASSERT_TRUE(parent.queryInfo(info).ok());
    // A single subkey proves that the three spellings above did not make three keys.
    EXPECT_EQ(info.subKeys, 1u);

    ASSERT_TRUE(parent.setValue("Value", host::kRegDword, host::regDwordData(1)).ok());
    ASSERT_TRUE(parent.setValue("VALUE", host::kRegDword, host::regDwordData(2)).ok());
    RegValue v;
    ASSERT_TRUE(parent.enumValue(0, name, &v).ok());
    // The name comes from the first write and the data from the second, and index 1 below must be
    // past the end.
    EXPECT_EQ(name, "Value");
    EXPECT_EQ(v.data, host::regDwordData(2));
    EXPECT_EQ(parent.enumValue(1, name).code, host::kErrorNoMoreItems);
    ASSERT_TRUE(parent.deleteValue("vALUE").ok());
    EXPECT_EQ(parent.readValue("Value", v).code, host::kErrorFileNotFound);
}

// Removes a chain of keys from the bottom up, after showing that a key with a subkey cannot be
// deleted from either its parent or the root.
TEST(HostRegistry, DeletesOnlyKeysWithoutSubkeys) {
    ScopedMachineRoot root;
    RegKey c = createKey(RegRoot::LocalMachine, "SOFTWARE\\A\\B\\C");
    ASSERT_TRUE(c.setValue("v", host::kRegSz, host::regStringData("x")).ok());
    RegKey a;
    ASSERT_TRUE(a.open(hklm(), "SOFTWARE\\A", host::kKeyRead).ok());  // rights do not matter

    EXPECT_EQ(a.deleteSubKey("B").code, host::kErrorAccessDenied);
    EXPECT_EQ(hklm().deleteSubKey("SOFTWARE\\A\\B").code, host::kErrorAccessDenied);
    // An empty path would mean the handle's own key, which cannot be deleted this way.
    EXPECT_EQ(a.deleteSubKey("").code, host::kErrorInvalidParameter);
    ASSERT_TRUE(a.deleteSubKey("b\\c").ok());  // with its value
    ASSERT_TRUE(a.deleteSubKey("B").ok());
    EXPECT_EQ(a.deleteSubKey("B").code, host::kErrorFileNotFound);

    // Made again under the same path, the key must start empty; the old value must not come back
    // with it.
    RegKey again = createKey(RegRoot::LocalMachine, "SOFTWARE\\A\\B\\C");
    RegValue v;
    EXPECT_EQ(again.readValue("v", v).code, host::kErrorFileNotFound);
}

// Subkeys come in alphabetical order without regard to case, whatever order they were made in,
// while values keep the order of their creation.
TEST(HostRegistry, EnumerationOrderIsStable) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::CurrentUser, "Software\\Order");
    for (const char* sub : {"delta", "Bravo", "alpha", "Charlie", "bravo2"})
        createKey(RegRoot::CurrentUser, std::string("Software\\Order\\") + sub);
    for (const char* value : {"z", "a", "M"}) ASSERT_TRUE(key.setValue(value, host::kRegSz, "1").ok());
    ASSERT_TRUE(key.setValue("a", host::kRegSz, "2").ok());  // keeps its place
    // The values go from z, a, M to a, M once z is deleted, and the new z joins at the end, giving
    // a, M, z. The write to "a" before this changes its data but not its place.
    ASSERT_TRUE(key.deleteValue("z").ok());
    ASSERT_TRUE(key.setValue("z", host::kRegSz, "3").ok());  // made again: last

    auto subKeys = [&] {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; key.enumSubKey(i, name).ok(); ++i) names.push_back(name);
        return names;
    };
    auto values = [&] {
        std::vector<std::string> names;
        std::string name;
        for (uint32_t i = 0; key.enumValue(i, name).ok(); ++i) names.push_back(name);
        return names;
    };
    // A plain byte comparison would put Bravo and Charlie before alpha, so this order shows that
    // case is ignored.
    const std::vector<std::string> expectedKeys = {"alpha", "Bravo", "bravo2", "Charlie", "delta"};
    const std::vector<std::string> expectedValues = {"a", "M", "z"};
    EXPECT_EQ(subKeys(), expectedKeys);
    EXPECT_EQ(values(), expectedValues);

    // The same after the hive has been read back from its file (in another machine root, so
    // that nothing cached can answer).
    std::optional<std::string> text = ostra_test::readNativeFile(hivePath(root, "HKCU"));
    ASSERT_TRUE(text);
    ScopedMachineRoot copy;
    ostra_test::writeNativeFile(hivePath(copy, "HKCU"), *text);
    // The lambdas still use the handle opened under the first root. It must now give the contents
    // of the copy, so a handle stands for a path in the current machine root and not for loaded
    // data.
    EXPECT_EQ(subKeys(), expectedKeys);
    EXPECT_EQ(values(), expectedValues);
}

// ---------------------------------------------------------------------------------------------
// Writes that fail, and hives that were cut.

// The whole tree below the root key, values with their types and bytes, as one text.
host::Result snapshotOf(const RegKey& key, const std::string& path, std::string& out) {
    // Writes a heading for this key, then its values, then each subtree in turn, appending to out.
    // On an error, out keeps what was gathered so far, so it means something only when the result
    // is a success.
    out += "[" + path + "]\n";
    std::string name;
    RegValue value;
    host::Result r;
    uint32_t i = 0;
    for (; (r = key.enumValue(i, name, &value)).ok(); ++i)
        out += name + " = " + std::to_string(value.type) + ":" + value.data + "\n";
    // The loop ends on any failure, and only "no more items" is the normal end. Anything else,
    // such as a damaged hive, must reach the caller, or a partial tree would pass for a whole one.
    if (r.code != host::kErrorNoMoreItems) return r;
    for (i = 0; (r = key.enumSubKey(i, name)).ok(); ++i) {
        RegKey sub;
        host::Result opened = sub.open(key, name, host::kKeyRead);
        if (!opened.ok()) return opened;
        opened = snapshotOf(sub, path + "\\" + name, out);
        if (!opened.ok()) return opened;
    }
    return r.code == host::kErrorNoMoreItems ? host::Result::success() : r;
}

// Clears the text first because the recursive overload only appends, so the same string can be
// used for several snapshots.
host::Result snapshotOf(RegRoot root, std::string& out) {
    out.clear();
    return snapshotOf(RegKey(root), "", out);
}

// Shared by the parent test and its child process, which must look at the same key.
constexpr const char* kFaultKey = "SOFTWARE\\Faults";

// What the hive holds before each failing write, read by this process or a second one.
void expectStateBeforeTheFailures() {
    // Does not look at the value "later", since that one is meant to change between the calls.
    // Only traces of the three failed writes count here.
    RegKey key;
    ASSERT_TRUE(key.open(hklm(), kFaultKey, host::kKeyRead).ok());
    RegValue v;
    ASSERT_TRUE(key.readValue("kept", v).ok());
    // "new" here would be a trace of the failed set; a missing "doomed" or an existing "Child"
    // would point to the delete or the create.
    EXPECT_EQ(v.data, host::regStringData("old"));
    EXPECT_TRUE(key.readValue("doomed", v).ok());
    RegKey child;
    EXPECT_EQ(child.open(key, "Child", host::kKeyRead).code, host::kErrorFileNotFound);
}

TEST(HostRegistryChild, DISABLED_SeesTheStateBeforeTheFailures) {
    // The parent starts this part twice for each failing write, so every start reads the hive
    // afresh from its file.
    if (role() != "before") GTEST_SKIP() << "runs only when started by AWriteThatFailsChangesNothing";
    expectStateBeforeTheFailures();
}

// A write whose new hive cannot be made (no free inodes, a read-only folder, too many open
// files) fails, and its change is in neither the file nor this process's cached hive, where a
// later write would otherwise save it.
TEST(HostRegistry, AWriteThatFailsChangesNothing) {
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::LocalMachine, kFaultKey);
    ASSERT_TRUE(key.setValue("kept", host::kRegSz, host::regStringData("old")).ok());
    ASSERT_TRUE(key.setValue("doomed", host::kRegSz, host::regStringData("stays")).ok());
    // One case for each kind of change: replacing a value, deleting one and creating a key. Each
    // would leave a different trace in expectStateBeforeTheFailures.
    struct Case {
        const char* what;
        std::function<host::Result()> write;
    } cases[] = {
        {"set", [&] { return key.setValue("kept", host::kRegSz, host::regStringData("new")); }},
        {"delete", [&] { return key.deleteValue("doomed"); }},
        {"create", [&] { return RegKey().create(key, "Child", host::kKeyAllAccess); }},
    };
    uint32_t later = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The fault lasts only until the closing brace. The checks and the later write have to
            // run outside it, as that write must succeed.
            ostra_test::ScopedReplaceFault fault(
                ostra_test::failingStep(host::ReplaceStep::Create, host::kErrorTooManyOpenFiles));
            // The error of the failed step must come through unchanged, not replaced by a general
            // one.
            EXPECT_EQ(c.write().code, host::kErrorTooManyOpenFiles);
        }
        expectStateBeforeTheFailures();
        EXPECT_EQ(std::system(childCommand("DISABLED_SeesTheStateBeforeTheFailures", "before").c_str()), 0);

        // This write succeeds and saves the hive as this process knows it. If the failed change
        // were still in memory it would now reach the file, which is why both checks are repeated
        // after it.
        ASSERT_TRUE(key.setValue("later", host::kRegDword, host::regDwordData(++later)).ok());
        expectStateBeforeTheFailures();
        EXPECT_EQ(std::system(childCommand("DISABLED_SeesTheStateBeforeTheFailures", "before").c_str()), 0);
    }
    RegValue v;
    ASSERT_TRUE(key.readValue("later", v).ok());
    // The counter reached 3, one for each case, so the successful writes between the failures were
    // all kept.
    EXPECT_EQ(v.data, host::regDwordData(later));
}

// Each cut of a hive (a full disk, a copy broken off) is refused as damaged, but for the one
// that only drops the last line feed, which reads as the whole.
TEST(HostRegistry, EveryCutOfAHiveIsRefusedOrReadsAsWritten) {
    // Builds a hive with several value forms and an empty key, takes a snapshot of it, then
    // replaces the file with each shorter beginning of its text.
    ScopedMachineRoot root;
    RegKey key = createKey(RegRoot::Users, "S-1-5\\Product");
    ASSERT_TRUE(key.setValue("Count", host::kRegDword, host::regDwordData(0xff)).ok());
    ASSERT_TRUE(key.setValue("Name", host::kRegSz, host::regStringData("Ostra")).ok());
    ASSERT_TRUE(key.setValue("Names", host::kRegMultiSz, host::regMultiStringData({"one", "two"})).ok());
    ASSERT_TRUE(key.setValue("Size", host::kRegQword, host::regQwordData(0x10000)).ok());
    createKey(RegRoot::Users, "S-1-5\\Product\\Empty");
    std::string expected;
    ASSERT_TRUE(snapshotOf(RegRoot::Users, expected).ok());
    const std::string file = hivePath(root, "HKU");
    const std::string whole = *ostra_test::readNativeFile(file);

    int readable = 0;
    // Runs from an empty file to one byte short of the whole; the full text is left out because it
    // is not a cut.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
        ostra_test::writeNativeFile(file, whole.substr(0, cut));
        std::string seen;
        host::Result r = snapshotOf(RegRoot::Users, seen);
        if (!r.ok()) {
            EXPECT_EQ(r.code, host::kErrorRegistryCorrupt) << r.message;
            // A refusal has to name the file, so that the user knows which hive is damaged.
            EXPECT_NE(r.message.find(file + ":"), std::string::npos) << r.message;
            continue;
        }
        // A cut that can be read must give the full tree. A shorter one without an error would be
        // silent loss of data.
        EXPECT_EQ(seen, expected);
        ++readable;
    }
    // The one readable cut is at whole.size() - 1, where the end line is complete and only its
    // line feed is gone.
    EXPECT_EQ(readable, 1);

    // A hive that ends at a whole line says that it was cut.
    ostra_test::writeNativeFile(file, whole.substr(0, whole.rfind("ostra-host-registry end")));
    // Everything before the end line is well formed by itself, so the missing end line is the only
    // thing the reader can object to, and the message must say so.
    std::string seen;
    host::Result r = snapshotOf(RegRoot::Users, seen);
    EXPECT_EQ(r.code, host::kErrorRegistryCorrupt);
    EXPECT_NE(r.message.find("cut short"), std::string::npos) << r.message;
}

}  // namespace

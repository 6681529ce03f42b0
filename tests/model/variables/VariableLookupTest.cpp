// What a name stands for: table variables with substring modifiers, existence tests, the
// environment, the predefined names and the description's and the machine's folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Registry.h"
#include "support/tutils/process/ModulePath.h"
#include "support/tutils/registry/ProxySettings.h"

#include "VariableEngine.h"

namespace {

using ostra_test::Answer;
using ostra_test::ScopedEnvironment;
using ostra_test::VariableEngine;
using Lines = std::vector<std::string>;

// Results of zero or more go with table variables and match the record's index: V is added first
// and gives 0, installer_state second and gives 1.
constexpr int32_t kUnknown = -1;
constexpr int32_t kPredefined = -2;

struct Row {
    const char* name;
    int32_t result;
    const char* text;  // the buffer after the call; "stale" is what it held before
    // The whole expected log in order; an empty list demands that the call logs nothing.
    Lines log;
};

// Clears the log before the lookup, so each row is compared with its own warnings and rows can be
// added or reordered freely.
void check(VariableEngine& engine, const Row& row) {
    SCOPED_TRACE(row.name);
    engine.log.clear();
    int32_t result = 0;
    EXPECT_EQ(engine.lookUp(row.name, &result), row.text);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(engine.log.lines(), row.log);
}

// Name has text, Empty has none and Desc holds only other elements; a path to Missing matches
// nothing. PredefinedNames tells these four cases apart.
const char* const kDescription =
    "<OstraGroupInstallation><Desc><Name>Tool</Name><Empty></Empty></Desc></OstraGroupInstallation>";

class VariableLookup : public testing::Test {
protected:
    void SetUp() override {
        // The order of these records matters: the tests expect index 0 for V and 1 for
        // installer_state.
        engine.add("V", "abcdef");
        // Shares its name with a predefined variable except for case, to show which of the two a
        // given spelling reaches.
        engine.add("installer_state", "from the table");
        engine.add("Filled", "x");
        engine.add("Blank", "");
        ASSERT_TRUE(engine.describe(kDescription));
        engine.answers.set("getSystemDirectory", "APPDATA", Answer::of(0, "C:\\Users\\me\\AppData\\Roaming"));
        // A separate answer for the lower-case key: the lookup reaches it only if the folder's
        // name is passed on with its case unchanged.
        engine.answers.set("getSystemDirectory", "appdata",
                           Answer::failure(-2, "Unknown system directory string ID: appdata"));
        engine.answers.set("getSystemDirectory", "NOPE",
                           Answer::failure(-2, "Unknown system directory string ID: NOPE"));
        // A call that succeeds but yields no text, which the lookup has to treat as a folder it
        // could not obtain.
        engine.answers.set("getSystemDirectory", "DOCUMENTS", Answer::of(0, ""));
    }

    VariableEngine engine;
    ScopedEnvironment home_{"HOME", "/home/me"};
    ScopedEnvironment empty_{"EMPTY", ""};
    // Null leaves the variable undefined, in contrast to EMPTY, which is defined without a value.
    ScopedEnvironment unset_{"UNSET", nullptr};
};

// A modifier has the form name:start:length, where either part may be a number or # and a text to
// search for. In "abcdef", V:#c:#f starts at the c, offset 2, and stops before the f, giving "de".
TEST_F(VariableLookup, TableVariablesWithSubstringModifiers) {
    const std::string start = "WARNING: Invalid modifier used for substring of a variable: ";
    const std::string length = "WARNING: Invalid modifier used for length of a substring of variable: ";
    // An invalid part is warned about and then treated as absent: V:1.5:2 starts at 0 and takes
    // two characters, "ab". 99999999999 does not fit 32 bits and counts as invalid, while
    // 2147483647 is accepted, so start plus length must not overflow. An empty part, as in V::#e,
    // is absent without a warning.
    const Row rows[] = {
        {"V", 0, "abcdef", {}},
        {"v", 0, "abcdef", {}},
        {"V:0:3", 0, "abc", {}},
        {"V:2", 0, "cdef", {}},
        {"V:#c:#f", 0, "de", {}},
        {"V:#c", 0, "def", {}},
        {"V::#e", 0, "abcd", {}},
        {"V:#z:2", 0, "ab", {}},   // a start text that does not occur starts at 0
        {"V:1:#z", 0, "bcdef", {}},  // an end text that does not occur ends at the end
        {"V:10:2", 0, "", {}},
        {"V:", 0, "abcdef", {}},
        {"V:x", 0, "abcdef", {start + "[V:x]"}},
        {"V:2:x", 0, "cdef", {length + "[V:2:x]"}},
        {"V:x:y", 0, "abcdef", {start + "[V:x:y]", length + "[V:x:y]"}},
        {"V:1.5:2", 0, "ab", {start + "[V:1.5:2]"}},
        {"V:-2:3", 0, "abc", {}},  // the start is clamped to the value
        {"V:2:-1", 0, "", {}},
        {"V:2:99999999999", 0, "cdef", {length + "[V:2:99999999999]"}},
        {"V:3:2147483647", 0, "def", {}},
        {"NOPE", kUnknown, "stale", {}},
        {"NOPE:0:1", kUnknown, "stale", {}},
        {":0:1", kUnknown, "stale", {}},
        {"", kUnknown, "stale", {}},
    };
    for (const Row& row : rows) check(engine, row);
    int32_t result = 0;
    EXPECT_EQ(engine.lookUp(nullptr, &result), "stale");
    EXPECT_EQ(result, kUnknown);
    // The value is cut to the buffer, and so is what the modifier sees.
    EXPECT_EQ(engine.lookUp("V", &result, 4), "abc");
    // Four bytes hold "abc" and the terminator. The modifier works on that cut text and gives
    // "bc"; applied to the full value it would have given "bcd", which also fits.
    EXPECT_EQ(engine.lookUp("V:1", &result, 4), "bc");
}

// A test answers in the text, "1" or "0", and returns kPredefined either way, so the code alone
// does not say whether the variable exists. What counts is a value that is not empty, except that
// GUI_INSTALL passes even while its own value is "0".
TEST_F(VariableLookup, ExistenceTestsAndTheEnvironment) {
    // A lone "?" is an unknown name, but a lone "$" is taken as an environment variable with an
    // empty name. A missing environment variable also empties the buffer, where an unknown table
    // name leaves it as it was.
    const Row rows[] = {
        {"?$HOME", kPredefined, "1", {}},
        {"?$EMPTY", kPredefined, "0", {}},  // defined, but empty
        {"?$UNSET", kPredefined, "0", {}},
        {"?NOPE", kPredefined, "0", {}},
        {"?GUI_INSTALL", kPredefined, "1", {}},
        {"?gui_install", kPredefined, "1", {}},
        {"?Filled", kPredefined, "1", {}},
        {"?Blank", kPredefined, "0", {}},
        {"?V:0:0", kPredefined, "1", {}},  // no modifier on a test
        {"?", kUnknown, "stale", {}},
        {"$HOME", kPredefined, "/home/me", {}},
        {"$HOME:1:4", kPredefined, "home", {}},
        {"$EMPTY", kPredefined, "", {}},
        {"$UNSET", kUnknown, "", {"WARNING: Environment variable \"UNSET\" is not defined!"}},
        {"$", kUnknown, "", {"WARNING: Environment variable \"\" is not defined!"}},
    };
    for (const Row& row : rows) check(engine, row);

    // A test without room for its answer evaluates nothing.
    char buffer[4] = "old";
    EXPECT_EQ(engine.GetVariable("?V", nullptr, 4), kPredefined);
    EXPECT_EQ(engine.GetVariable("?V", buffer, 0), kPredefined);
    // Even without a buffer a lone "?" is not recognised as a test.
    EXPECT_EQ(engine.GetVariable("?", nullptr, 0), kUnknown);
    EXPECT_STREQ(buffer, "old");
}

// INSTALLER_STATE is predefined only in this exact spelling; other spellings fall through to the
// table record. GUI_INSTALL is found in either case.
TEST_F(VariableLookup, PredefinedNames) {
    engine.SetState(5);
    engine.setPayloadPath("C:\\Downloads\\payload.bin");
    char directory[1560];
    char program[1560];
    // These depend on where the test program lies, so the expected texts are asked from the host.
    // The assertions stop the test before an unfilled buffer could be read.
    ASSERT_TRUE(getModuleDirectory(directory, sizeof directory));
    ASSERT_TRUE(getModuleFileName(program, sizeof program, 0));
    const std::string programPath = program;
    // Without a slash, find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path. The rows below hold pointers into this string and into temporary, so both must outlive
    // them.
    const std::string programName = programPath.substr(programPath.find_last_of('/') + 1);
    // A folder of the user's own is the host's temporary folder as it stands.
    const std::string temporary = ostra_test::makeTemporaryDirectory("ostra-variables-");
    // The two trailing slashes must be gone from the answer: TEMP_DIR is compared with the path
    // without them.
    ScopedEnvironment tmp("TMPDIR", temporary + "//");
    const Row rows[] = {
        {"INSTALLER_STATE", kPredefined, "5", {}},
        {"installer_state", 1, "from the table", {}},
        {"Installer_State", 1, "from the table", {}},
        {"GUI_INSTALL", kPredefined, "0", {}},
        {"gui_install", kPredefined, "0", {}},
        {"WX_PORT", kPredefined, "win", {}},
        {"operating_system", kPredefined, "win", {}},
        {"INSTALLER_DIR", kPredefined, directory, {}},
        {"INSTALLER_FILE_NAME", kPredefined, programName.c_str(), {}},
        {"INSTALLER_BINARY_NAME", kPredefined, "payload.bin", {}},
        {"INSTALLER_BINARY_NAME:0:7", kPredefined, "payload", {}},
        {"TEMP_DIR", kPredefined, temporary.c_str(), {}},
        {"XML/OstraGroupInstallation/Desc/Name", kPredefined, "Tool", {}},
        {"xml\\OstraGroupInstallation/Desc/Name:1", kPredefined, "ool", {}},
        {"XML/OstraGroupInstallation/Desc/Missing", kUnknown, "stale", {}},
        {"XML/OstraGroupInstallation/Desc/Empty", kPredefined, "", {}},
        {"XML/OstraGroupInstallation/Desc", kPredefined, "", {}},  // an element of elements
        {"XMLOstraGroupInstallation", kUnknown, "stale", {}},
    };
    for (const Row& row : rows) check(engine, row);
    // The setting is read at the time of the lookup, so the same name now gives another answer.
    engine.setGraphical(true);
    check(engine, {"GUI_INSTALL", kPredefined, "1", {}});
    // The file name is what follows the last separator, whether that is a slash here or a
    // backslash as in the first path.
    engine.setPayloadPath("/home/me/payload.bin");
    check(engine, {"INSTALLER_BINARY_NAME", kPredefined, "payload.bin", {}});
}

TEST_F(VariableLookup, ATemporaryDirectoryThatCannotBeHadIsAFailure) {
    // A slash and 2000 letters make 2001 characters, more than lookUp's default buffer of 1560
    // bytes.
    ScopedEnvironment tmp("TMPDIR", "/" + std::string(2000, 't'));
    check(engine, {"TEMP_DIR", kUnknown, "", {"WARNING: Failed to obtain temp directory for variable usage!"}});
    // Without a buffer the name is only recognised.
    engine.log.clear();
    // The folder still cannot be had, yet the name is accepted without a warning: the folder is
    // not asked for when there is nowhere to write it.
    EXPECT_EQ(engine.GetVariable("TEMP_DIR", nullptr, 0), kPredefined);
    EXPECT_TRUE(engine.log.lines().empty());
}

TEST_F(VariableLookup, SystemFoldersThroughTheBackEnd) {
    const std::string warning = "WARNING: Could not obtain system directory ";
    // Modifiers work on the folder's path too: offset 3 skips "C:\" and five characters give
    // "Users". A warning ends with the message of the reported error, or with <Unknown> when the
    // call succeeded without a text.
    const Row rows[] = {
        {"SHELL/APPDATA", kPredefined, "C:\\Users\\me\\AppData\\Roaming", {}},
        {"shell\\APPDATA", kPredefined, "C:\\Users\\me\\AppData\\Roaming", {}},
        {"SHELL/APPDATA:3:5", kPredefined, "Users", {}},
        // The folder's name keeps its case.
        {"SHELL/appdata", kUnknown, "stale", {warning + "appdata : Unknown system directory string ID: appdata"}},
        {"SHELL/NOPE", kUnknown, "stale", {warning + "NOPE : Unknown system directory string ID: NOPE"}},
        {"SHELL/DOCUMENTS", kUnknown, "stale", {warning + "DOCUMENTS : <Unknown>"}},
    };
    for (const Row& row : rows) check(engine, row);
    // Three lookups of APPDATA make three calls, so the answers are not cached between lookups.
    EXPECT_EQ(engine.calls.of("getSystemDirectory"),
              (Lines{"getSystemDirectory(APPDATA)", "getSystemDirectory(APPDATA)", "getSystemDirectory(APPDATA)",
                     "getSystemDirectory(appdata)", "getSystemDirectory(NOPE)", "getSystemDirectory(DOCUMENTS)"}));

    // A test without a buffer asks nothing; with one, it asks whether the folder exists.
    engine.calls.clear();
    EXPECT_EQ(engine.GetVariable("?SHELL/APPDATA", nullptr, 0), kPredefined);
    EXPECT_TRUE(engine.calls.lines().empty());
    check(engine, {"?SHELL/APPDATA", kPredefined, "1", {}});
    // A missing folder is a valid "0" for the test, but the failed request is logged all the same.
    check(engine, {"?SHELL/NOPE", kPredefined, "0", {warning + "NOPE : Unknown system directory string ID: NOPE"}});
    EXPECT_EQ(engine.calls.lines(), (Lines{"getSystemDirectory(APPDATA)", "getSystemDirectory(NOPE)"}));
}

// Without a buffer a recognised name gives -2 and is not evaluated, except that the
// description's and the machine's folders are still looked for.
TEST_F(VariableLookup, WithoutABufferOnlyFoldersAndElementsAreLookedFor) {
    struct Case {
        const char* name;
        int32_t result;
    } cases[] = {
        {"GUI_INSTALL", kPredefined},
        {"INSTALLER_STATE", kPredefined},
        {"OS_HTTP_PROXY", kPredefined},
        {"XML/OstraGroupInstallation/Desc/Name", kPredefined},
        {"XML/OstraGroupInstallation/Desc/Missing", kUnknown},
        {"SHELL/APPDATA", kPredefined},
        {"SHELL/NOPE", kUnknown},
        {"V", 0},
        {"NOPE", kUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.GetVariable(c.name, nullptr, 0), c.result) << c.name;
    // Of all these names, just the two SHELL ones reach the back end, and each asks once.
    EXPECT_EQ(engine.calls.lines(), (Lines{"getSystemDirectory(APPDATA)", "getSystemDirectory(NOPE)"}));
}

// The proxies come from the current user's Internet Settings, whatever state they are in.
TEST_F(VariableLookup, ProxiesFromTheUsersSettings) {
    constexpr const char* kSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    const std::string warning = "WARNING: Failed to obtain system proxy settings: ErrorCode(";
    struct Case {
        const char* title;
        uint32_t enable;
        const char* server;  // null: a damaged hive
        const char* http;
        const char* https;
    } cases[] = {
        {"enabled", 1, "http=a:1;https=b:2", "http://a:1", "http://b:2"},
        {"one server", 1, "p:8080", "http://p:8080", "http://p:8080"},
        {"enabled, no https", 1, "http=a:1;ftp=f:2", "http://a:1", ""},
        {"disabled", 0, "http=a:1;https=b:2", "", ""},
        {"damaged", 0, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new machine root for each case keeps the registry values of the previous one out.
        ostra_test::ScopedMachineRoot machine;
        // The settings are cached across engines, so without this reset a case would be answered
        // with its predecessor's proxies.
        resetSystemProxySettingsCache();
        if (c.server != nullptr) {
            host::RegKey key;
            ASSERT_TRUE(key.create(host::RegKey(host::RegRoot::CurrentUser), kSettings, host::kKeyAllAccess).ok());
            ASSERT_TRUE(key.setValue("ProxyEnable", host::kRegDword, host::regDwordData(c.enable)).ok());
            ASSERT_TRUE(key.setValue("ProxyServer", host::kRegSz, host::regStringData(c.server)).ok());
        } else {
            // Stands in place of the current user's hive, so that opening the settings key fails
            // with a corrupt registry error.
            ostra_test::writeNativeFile(machine.path() + "/registry/HKCU.txt", "not a hive\n");
        }
        engine.log.clear();
        int32_t result = 0;
        EXPECT_EQ(engine.lookUp("OS_HTTP_PROXY", &result), c.http);
        EXPECT_EQ(result, kPredefined);
        // The lower-case spelling is recognised as well, and this lookup is served from what the
        // first one cached.
        EXPECT_EQ(engine.lookUp("os_https_proxy", &result), c.https);
        EXPECT_EQ(result, kPredefined);
        const Lines lines = engine.log.lines();
        if (c.server != nullptr) {
            EXPECT_TRUE(lines.empty());
        } else {
            // The failed reading is reported once; the second name reads the emptied cache.
            EXPECT_EQ(lines, (Lines{warning + std::to_string(host::kErrorRegistryCorrupt) +
                                    "): [TUtils::RegistryKey::open] Failed to open registry sub key: "
                                    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"}));
        }
    }
    // The last machine root is gone by now; its cached settings must not reach later tests.
    resetSystemProxySettingsCache();
}

TEST_F(VariableLookup, WarningsGoNowhereWithoutADebugLog) {
    // Detaches the captured log, so the empty lists below show that nothing arrives there, while
    // results and texts stay those of the logged lookups.
    engine.setDebugLog(nullptr, 0);
    check(engine, {"$UNSET", kUnknown, "", {}});
    check(engine, {"V:x", 0, "abcdef", {}});
    check(engine, {"SHELL/NOPE", kUnknown, "stale", {}});
}

}  // namespace

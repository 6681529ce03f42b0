// The product's texts and the uninstallation's paths, read from the description on every call.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/ShownString.h"
#include "support/strings/String.h"

#include "model/TableInstaller.h"

namespace {

using model_test::TableInstaller;
using ostra_test::Answer;

// Two Cancel elements stand side by side, and the first is the one expected. Its Skip is present
// but empty, which is a different case from AbortInstall, which has no Skip at all. The bracketed
// names are variables that prepare sets.
const char* const kDescription = R"(<OstraGroupInstallation>
  <Desc>
    <ProductDesc>
      <Fullname>Ostra Tool</Fullname>
      <Title>[PRODUCT] Setup</Title>
      <MajorVersion>3</MajorVersion>
      <MinorVersion>5</MinorVersion>
      <MinestVersion>2</MinestVersion>
      <Website>https://example.org</Website>
      <Supportemail>help@example.org</Supportemail>
      <InstallHelpURL>https://example.org/help</InstallHelpURL>
      <AbortMessages>
        <AbortBusy Skip="'[BUSY_SKIP]'=='1'">Busy with [PRODUCT]</AbortBusy>
        <AbortInstall>Stop installing?</AbortInstall>
        <Cancel Skip="">Cancel [PRODUCT]?</Cancel>
        <Cancel>A second Cancel</Cancel>
      </AbortMessages>
    </ProductDesc>
  </Desc>
  <Installation>
    <Uninstall>
      <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
      <InstallBackupFile>[INSTALL_DIR]\backup.dat</InstallBackupFile>
      <UninstallCmd>[INSTALL_DIR]\uninstall.exe</UninstallCmd>
      <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
    </Uninstall>
  </Installation>
</OstraGroupInstallation>)";

// The search goes on behind the inserted text, so a replacement containing the searched text is
// not replaced again. The searched text must not be empty, or the loop would not end. A text that
// is not found leaves the description unchanged without any sign, so it has to match the
// description to the letter.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The description without its Desc element, ProductDesc standing directly under the root.
std::string withoutDesc(const std::string& description) {
    // The ProductDesc tags are not touched, because the searched texts start with the bracket:
    // "<Desc>" does not occur in "<ProductDesc>".
    return replaced(replaced(description, "<Desc>", ""), "</Desc>", "");
}

// BUSY_SKIP is 1 so that the Skip of AbortBusy holds by default; tests wanting another outcome
// change the description. A failed assertion returns from here only, and the calling test goes on.
void prepare(TableInstaller& installer, const std::string& description) {
    installer.variables = {{"PRODUCT", "Ostra Tool"}, {"INSTALL_DIR", "C:\\Ostra"}, {"BUSY_SKIP", "1"}};
    ASSERT_TRUE(installer.describe(description));
}

using BufferGetter = int32_t (Installer::*)(char*, int32_t);

// "result text" of a getter into a buffer of the size.
std::string fromGetter(TableInstaller& installer, BufferGetter getter, int32_t size = 256) {
    // The filler shows whether the getter ended its text itself. An expected "-1 " therefore means
    // that the failing getter also emptied the buffer, as otherwise the # signs would show up in
    // the result.
    std::string buffer(size_t(size), '#');
    int32_t result = (installer.*getter)(buffer.data(), size);
    return std::to_string(result) + " " + buffer.c_str();
}

// "skip text" of the abort message of the run state.
std::string abortMessage(TableInstaller& installer, int32_t state) {
    // Both outputs start with values that no case expects, so an output the call leaves unset is
    // noticed.
    String text("stale");
    int32_t skip = 7;
    EXPECT_EQ(installer.GetAbortMessage(&text, state, &skip), &text);
    return std::to_string(skip) + " " + ostra_test::shown(text);
}

// Pairs a getter with its name, which the loops print when an expectation fails.
struct Getter {
    const char* name;
    BufferGetter getter;
};

// These hand out the element's text as it stands, cut to the buffer if needed.
const Getter kCopies[] = {
    {"GetFullName", &Installer::GetFullName},         {"GetMajorVersion", &Installer::GetMajorVersion},
    {"GetWebsite", &Installer::GetWebsite},           {"GetSupportEmail", &Installer::GetSupportEmail},
    {"GetInstallHelpURL", &Installer::GetInstallHelpURL},
};
// These expand variables in the text and refuse a result that does not fit, so they fail where the
// getters above would cut.
const Getter kPaths[] = {
    {"GetInstallLogFile", &Installer::GetInstallLogFile},
    {"GetInstallBackupFile", &Installer::GetInstallBackupFile},
    {"GetUninstallCmd", &Installer::GetUninstallCmd},
    {"GetUninstallXmlFile", &Installer::GetUninstallXmlFile},
};

// Both layouts must give the same results, so one expected list serves the two descriptions. The
// run also has to stay silent in the log.
TEST(ProductTexts, EveryGetterWithAndWithoutDesc) {
    // The order follows the calls below: the copies, the paths, title, version, then the four run
    // states. Rows added to either getter table need their line at the same place here.
    const std::vector<std::string> expected = {
        "0 Ostra Tool",
        "0 3",
        "0 https://example.org",
        "0 help@example.org",
        "0 https://example.org/help",
        "0 C:\\Ostra\\install.log",
        "0 C:\\Ostra\\backup.dat",
        "0 C:\\Ostra\\uninstall.exe",
        "0 C:\\Ostra\\uninstall.xml",
        "0 Ostra Tool Setup",
        "0 3.5.2",
        "1 Busy with Ostra Tool",
        "0 Stop installing?",
        "0 Cancel Ostra Tool?",
        "0 Cancel Ostra Tool?",
    };
    for (const std::string& description : {std::string(kDescription), withoutDesc(kDescription)}) {
        SCOPED_TRACE(description.find("<Desc>") != std::string::npos ? "with Desc" : "without Desc");
        TableInstaller installer;
        prepare(installer, description);
        std::vector<std::string> got;
        for (const Getter& g : kCopies) got.push_back(fromGetter(installer, g.getter));
        for (const Getter& g : kPaths) got.push_back(fromGetter(installer, g.getter));
        got.push_back(fromGetter(installer, &Installer::GetTitle));
        got.push_back(fromGetter(installer, &Installer::GetVersion));
        // Busy reads AbortBusy and a running operation AbortInstall. The other two states share
        // Cancel, which is why its text stands twice in the expected list.
        for (int32_t state : {InstallExchangeInfo::kStateBusy, InstallExchangeInfo::kStateOperation,
                              InstallExchangeInfo::kStateReady, InstallExchangeInfo::kStateCheckFailed})
            got.push_back(abortMessage(installer, state));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(installer.readProductDesc(), 0);
        EXPECT_TRUE(installer.log.lines().empty());
    }
}

// A Fullname under another element must not be picked up: the texts count only within ProductDesc.
TEST(ProductTexts, WithoutTheirElementsTheGettersFail) {
    TableInstaller installer;
    prepare(installer, "<OstraGroupInstallation><Installation/><Other><Fullname>Not here</Fullname></Other>"
                       "</OstraGroupInstallation>");
    for (const Getter& g : kCopies) EXPECT_EQ(fromGetter(installer, g.getter), "-1 ") << g.name;
    for (const Getter& g : kPaths) EXPECT_EQ(fromGetter(installer, g.getter), "-1 ") << g.name;
    EXPECT_EQ(fromGetter(installer, &Installer::GetVersion), "-1 ");
    // The title alone has a fallback text, yet it still returns -1. With a size of 5 the fallback
    // is cut to 4 characters and the terminating zero.
    EXPECT_EQ(fromGetter(installer, &Installer::GetTitle), "-1 Unknown title");
    EXPECT_EQ(fromGetter(installer, &Installer::GetTitle, 5), "-1 Unkn");
    char untouched[4] = "abc";
    EXPECT_EQ(installer.GetTitle(untouched, 0), -1);
    EXPECT_STREQ(untouched, "abc") << "nothing is written for a size below 1";
    // A missing message is no error: skip becomes 0 and the text is empty, so the values set
    // beforehand are both replaced.
    EXPECT_EQ(abortMessage(installer, InstallExchangeInfo::kStateBusy), "0 ");
    EXPECT_EQ(installer.readProductDesc(), -1);

    // Elements without text count as missing.
    TableInstaller empty;
    prepare(empty, "<OstraGroupInstallation><Desc><ProductDesc><Fullname></Fullname><Website/>"
                   "<MajorVersion>1</MajorVersion><MinorVersion></MinorVersion></ProductDesc></Desc>"
                   "<Installation><Uninstall><UninstallCmd/></Uninstall></Installation></OstraGroupInstallation>");
    EXPECT_EQ(fromGetter(empty, &Installer::GetFullName), "-1 ");
    EXPECT_EQ(fromGetter(empty, &Installer::GetWebsite), "-1 ");
    EXPECT_EQ(fromGetter(empty, &Installer::GetUninstallCmd), "-1 ");
    // The major version is there, but an empty minor version is enough to fail the whole version.
    EXPECT_EQ(fromGetter(empty, &Installer::GetVersion), "-1 ");
    EXPECT_EQ(empty.readProductDesc(), 0) << "ProductDesc is present, only its texts are not";

    for (const Getter& g : kCopies) EXPECT_EQ((installer.*g.getter)(nullptr, 10), -1) << g.name;
    for (const Getter& g : kPaths) EXPECT_EQ((installer.*g.getter)(nullptr, 10), -1) << g.name;
    EXPECT_EQ(installer.GetTitle(nullptr, 10), -1);
    EXPECT_EQ(installer.GetVersion(nullptr, 10), -1);
    // A single byte without a terminating zero, so even writing just an empty string would show.
    char one[1] = {'x'};
    EXPECT_EQ(installer.GetVersion(one, 0), -1);
    EXPECT_EQ(one[0], 'x');
}

// With a size of 10, 8 characters remain: "Twenty c" and two zeros. At a size of 1 no character is
// left, and the call still succeeds with an empty text.
TEST(ProductTexts, ACopyKeepsAtMostSizeMinusTwoCharactersInAZeroFilledBuffer) {
    TableInstaller installer;
    prepare(installer, replaced(kDescription, "Ostra Tool</Fullname>", "Twenty characters!!!</Fullname>"));
    char buffer[10];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(installer.GetFullName(buffer, sizeof buffer), 0);
    // The length is given explicitly because the expected text contains zeros. Comparing all ten
    // bytes shows that no filler is left behind the text.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("Twenty c\0\0", 10));
    EXPECT_EQ(fromGetter(installer, &Installer::GetFullName, 1), "0 ");
}

// The title comes from Title if there is one, else from the name and the version, else from the
// name alone. Unlike the plain copies, it uses the buffer up to size minus one: a size of 6 gives
// the 5 characters of "Ostra", and 16 gives the 15 of "Ostra Tool - ve".
TEST(ProductTexts, Title) {
    const std::string noTitle = replaced(kDescription, "<Title>[PRODUCT] Setup</Title>", "");
    struct Case {
        const char* name;
        std::string description;
        // Runs after prepare and before the title is read; null where a case needs no extra setup.
        std::function<void(TableInstaller&)> setUp;
        int32_t size;
        std::string expected;
        std::vector<std::string> log;
    } cases[] = {
        {"a Title names a variable", kDescription, nullptr, 256, "0 Ostra Tool Setup", {}},
        {"an unknown variable stays as written", replaced(kDescription, "[PRODUCT] Setup", "[NOPE] Setup"), nullptr,
         256, "0 [NOPE] Setup",
         {"WARNING: Variable [NOPE] is not initialized in the expression: \"[NOPE] Setup\""}},
        {"a Title whose expansion fails is given unexpanded", kDescription,
         [](TableInstaller& i) { i.answers.set("ExpandString", "[PRODUCT] Setup", Answer::failure(-1, "failed")); },
         256, "0 [PRODUCT] Setup", {}},
        {"the Title is cut to the buffer", kDescription, nullptr, 6, "0 Ostra", {}},
        {"without a Title: the name and the version", noTitle, nullptr, 256, "0 Ostra Tool - ver. 3.5.2", {}},
        {"... bounded by the buffer", noTitle, nullptr, 16, "0 Ostra Tool - ve", {}},
        {"... and without a version the name alone", replaced(noTitle, "<MinorVersion>5</MinorVersion>", ""), nullptr,
         256, "0 Ostra Tool", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableInstaller installer;
        prepare(installer, c.description);
        // A null entry makes an empty function, and calling that would throw.
        if (c.setUp) c.setUp(installer);
        EXPECT_EQ(fromGetter(installer, &Installer::GetTitle, c.size), c.expected);
        EXPECT_EQ(installer.log.lines(), c.log);
    }
}

// Major and minor version are required, while the third part may be missing or empty and is then
// left out together with its dot. With a size of 4, "3.5.2" is cut to "3.5" and still counts as
// success.
TEST(ProductTexts, Version) {
    struct Case {
        const char* minor;
        const char* minest;
        int32_t size;
        std::string expected;
    } cases[] = {
        {"<MinorVersion>5</MinorVersion>", "<MinestVersion></MinestVersion>", 256, "0 3.5"},
        {"<MinorVersion>5</MinorVersion>", "", 256, "0 3.5"},
        {"<MinorVersion>5</MinorVersion>", "<MinestVersion>2</MinestVersion>", 256, "0 3.5.2"},
        {"<MinorVersion>5</MinorVersion>", "<MinestVersion>2</MinestVersion>", 4, "0 3.5"},
        {"", "<MinestVersion>2</MinestVersion>", 256, "-1 "},
    };
    for (const Case& c : cases) {
        for (bool desc : {true, false}) {
            SCOPED_TRACE(std::string(c.minor) + c.minest + (desc ? " with Desc" : " without Desc"));
            std::string description = replaced(replaced(kDescription, "<MinorVersion>5</MinorVersion>", c.minor),
                                               "<MinestVersion>2</MinestVersion>", c.minest);
            // Without a Title, the title is built from the name and the version, so the check
            // below can see the same version there.
            description = replaced(description, "<Title>[PRODUCT] Setup</Title>", "");
            TableInstaller installer;
            prepare(installer, desc ? description : withoutDesc(description));
            EXPECT_EQ(fromGetter(installer, &Installer::GetVersion, c.size), c.expected);
            // The size excludes the row where "3.5" is just the cut form of "3.5.2". There the
            // title, read into a larger buffer, would end in the full version.
            if (c.expected == "0 3.5" && c.size == 256) {
                EXPECT_EQ(fromGetter(installer, &Installer::GetTitle), "0 Ostra Tool - ver. 3.5");
            }
        }
    }
    // The major version is as necessary as the minor one: the two remaining parts are not handed
    // out alone.
    TableInstaller noMajor;
    prepare(noMajor, replaced(kDescription, "<MajorVersion>3</MajorVersion>", ""));
    EXPECT_EQ(fromGetter(noMajor, &Installer::GetVersion), "-1 ");
}

// A Skip that holds gives 1, one that does not gives 0, and one that cannot be evaluated gives -1.
// The text is delivered in each of these cases, so the caller decides from the skip value. Cancel
// does not stand in for a missing AbortBusy or AbortInstall.
TEST(ProductTexts, AbortMessages) {
    struct Case {
        const char* name;
        std::string description;
        int32_t state;
        std::string expected;
        // Expected number of EvaluateCondition calls. It tells an empty or missing Skip, which is
        // not evaluated, from one evaluated as false, since both give 0.
        size_t conditions;
    } cases[] = {
        {"a busy dialog reads AbortBusy and evaluates its Skip", kDescription, InstallExchangeInfo::kStateBusy,
         "1 Busy with Ostra Tool", 1},
        {"a Skip that does not hold", replaced(kDescription, "'[BUSY_SKIP]'=='1'", "'[BUSY_SKIP]'=='2'"),
         InstallExchangeInfo::kStateBusy, "0 Busy with Ostra Tool", 1},
        {"a malformed Skip is an error, which skips", replaced(kDescription, "'[BUSY_SKIP]'=='1'", "="),
         InstallExchangeInfo::kStateBusy, "-1 Busy with Ostra Tool", 1},
        {"an empty Skip is not evaluated", kDescription, InstallExchangeInfo::kStateReady, "0 Cancel Ostra Tool?", 0},
        {"only Cancel: a busy dialog gets an empty text",
         replaced(replaced(kDescription, "<AbortBusy Skip=\"'[BUSY_SKIP]'=='1'\">Busy with [PRODUCT]</AbortBusy>", ""),
                  "<AbortInstall>Stop installing?</AbortInstall>", ""),
         InstallExchangeInfo::kStateBusy, "0 ", 0},
        {"... and so does a running operation",
         replaced(replaced(kDescription, "<AbortBusy Skip=\"'[BUSY_SKIP]'=='1'\">Busy with [PRODUCT]</AbortBusy>", ""),
                  "<AbortInstall>Stop installing?</AbortInstall>", ""),
         InstallExchangeInfo::kStateOperation, "0 ", 0},
        {"a message without text", replaced(kDescription, "Stop installing?", ""), InstallExchangeInfo::kStateOperation,
         "0 ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableInstaller installer;
        prepare(installer, c.description);
        EXPECT_EQ(abortMessage(installer, c.state), c.expected);
        EXPECT_EQ(installer.calls.of("EvaluateCondition").size(), c.conditions);
    }
    TableInstaller installer;
    prepare(installer, kDescription);
    // Without a string to fill there is nothing to return, and the skip pointer may be null as
    // well.
    EXPECT_EQ(installer.GetAbortMessage(nullptr, InstallExchangeInfo::kStateBusy, nullptr), nullptr);
}

// C:\Ostra\install.log has 20 characters and needs 21 bytes with its terminating zero.
TEST(ProductTexts, AnExpandedPathIsGivenWholeOrNotAtAll) {
    TableInstaller installer;
    prepare(installer, kDescription);
    EXPECT_EQ(fromGetter(installer, &Installer::GetInstallLogFile, 21), "0 C:\\Ostra\\install.log");
    // One byte short: the path is not handed out cut.
    EXPECT_EQ(fromGetter(installer, &Installer::GetInstallLogFile, 20), "-1 ");
    // The answer is tied to the unexpanded text. A failed expansion gives 1 and an empty buffer,
    // unlike the -1 of a missing element or a buffer that is too small.
    installer.answers.set("ExpandString", "[INSTALL_DIR]\\uninstall.exe", Answer::failure(-1, "failed"));
    EXPECT_EQ(fromGetter(installer, &Installer::GetUninstallCmd), "1 ");
}

// One installer is kept and just a variable changes, so the new texts can only come from expanding
// the description again.
TEST(ProductTexts, NothingIsCached) {
    TableInstaller installer;
    prepare(installer, kDescription);
    EXPECT_EQ(fromGetter(installer, &Installer::GetTitle), "0 Ostra Tool Setup");
    installer.variables["PRODUCT"] = "Other";
    EXPECT_EQ(fromGetter(installer, &Installer::GetTitle), "0 Other Setup");
    EXPECT_EQ(abortMessage(installer, InstallExchangeInfo::kStateReady), "0 Cancel Other?");
}

// Neither Desc nor a fixed depth is needed; an empty ProductDesc two unknown elements down is
// enough.
TEST(ProductTexts, ProductDescIsFoundAnywhere) {
    TableInstaller installer;
    ASSERT_TRUE(installer.describe("<OstraGroupInstallation><A><B><ProductDesc/></B></A></OstraGroupInstallation>"));
    EXPECT_EQ(installer.readProductDesc(), 0);
    TableInstaller none;
    ASSERT_TRUE(none.describe("<OstraGroupInstallation><productdesc/></OstraGroupInstallation>"));
    EXPECT_EQ(none.readProductDesc(), -1) << "names compare with case";
}

}  // namespace

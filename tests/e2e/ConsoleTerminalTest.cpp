// The packed installer on the console, in a real terminal, the way a person runs it: the pages
// read, the prompts answered, Ctrl+C pressed, and the machine looked at afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "TerminalPane.h"
#include "common/ScopedMachineRoot.h"
#include "host/Event.h"
#include "host/Process.h"

namespace fs = std::filesystem;

namespace {

using e2e::InstallerRun;
using e2e::Outcome;
using e2e::TerminalPane;

const char kProduct[] = "Ostra Console E2E";
const char kContinue[] = "Press Enter to continue...";
const char kNextPage[] = "Press ENTER for the next page...";
const char kAborting[] = "[CTRL-C] Aborting installation...";
const char kFolderPrompt[] = "Install folder [C:\\Program Files\\Ostra Console]:";
const char kChoicePrompt[] = "Enter your choice [1-3, default is 1]: ";
const char kDefaultFolder[] = "/drive_c/Program Files/Ostra Console";
// A pause of either kind, for walking past the texts.
const char kAnyPause[] = "Press (Enter to continue|ENTER for the next page)\\.\\.\\.";
// A pause or a prompt of the options page, for a run that takes every default.
const char kAnyRead[] =
    "Press (Enter to continue|ENTER for the next page)\\.\\.\\.|Install folder \\[|User name \\[|Password:|"
    "Desktop icon \\(|Enter your choice \\[";
// The disk-space line and its pause, the last read before the copy.
const char kDiskSpacePause[] = "Free space .*\\nPress Enter to continue\\.\\.\\.";
// The exit code of a cancelled run; -1 as the shell gives it.
constexpr int32_t kCancelled = 1;
constexpr int32_t kFailed = 255;
// Big files that the machine already holds as the payload has them: each is read whole and its
// digest taken before it is left as it is, so that the copy is still running when the test
// presses Ctrl+C at its first line, on a loaded machine under the sanitizers.
constexpr int32_t kBigFiles = 8;
constexpr int32_t kBigFileSize = 32 << 20;

// What sets one run's description apart from the standard one.
struct Variant {
    const char* cancelText = nullptr;  // the AbortMessages Cancel text
    bool editionDefault = true;
    bool runningApps = false;  // a RunningApps page before Options, naming oce2e
    bool passwordShown = false;  // the last page shows the password, to see what was stored
    bool bigFiles = false;
    bool uninstallable = false;  // places its description and has pages for the uninstaller
    bool systemDriveFolder = true;  // the machine root holds the system drive's folder
    bool passwordWritten = false;  // an INI file gets the password, to see what was stored
    // The licence is a plain text file, and Next waits until the check box accepts it.
    bool plainLicence = false;
};

// A licence in plain text, longer than a screen: accented letters, a tab, a line longer than
// the console, and a line end of each kind.
std::string plainLicence() {
    std::string text = "\xEF\xBB\xBF" "Plain licence\r\n";
    for (int line = 1; line <= 30; ++line)
        text += "Clause " + std::to_string(line) + "\tle caf\xC3\xA9 \xC3\xA9tant distribu\xC3\xA9" +
                (line % 2 == 0 ? "\r\n" : "\n");
    text += "This last clause is longer than one hundred columns, so that the console has to wrap it at its width.\n";
    return text;
}

std::string licence() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier;}}\\f0\\fs20 ";
    for (int line = 1; line <= 25; ++line)
        rtf += "Licence line " + std::to_string(line) + " \\'a9 Ostra Group\\par\n";
    return rtf + "}";
}

const char kNotes[] = R"(# Release notes

These notes have *italic* words and **bold** words.

- the first point
- the second point
  1. a step below it
  2. another step below it

This paragraph is longer than one hundred columns, so the console has to wrap it at its width before the edge of the screen.
)";

const char kBroken[] = "The value of 5 ** 2 is BROKEN\n";

std::string installXml(const Variant& variant) {
    std::string xml = std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>Ostra Console E2E</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion>)") +
                      (variant.cancelText != nullptr
                           ? std::string("<AbortMessages><Cancel>") + variant.cancelText + "</Cancel></AbortMessages>"
                           : std::string()) +
                      "</ProductDesc>" + e2e::controlVariables() + R"(
  <DefValues>
    <Value Name="PRODUCT" DataType="value">Ostra Console E2E</Value>
    <Value Name="INSTALLDIR" DataType="value">C:\Program Files\Ostra Console</Value>
    <Value Name="USERNAME" DataType="value">guest</Value>
    <Value Name="PASSWORD" DataType="value"></Value>
    <Value Name="DESKTOP" DataType="value">1</Value>
    <Value Name="REMOVE" DataType="value">1</Value>
)";
    if (variant.editionDefault) xml += "    <Value Name=\"EDITION\" DataType=\"value\">0</Value>\n";
    if (variant.plainLicence) xml += "    <Value Name=\"ACCEPT\" DataType=\"value\">0</Value>\n";
    xml += "  </DefValues>\n  <DiskSpaceInfo><Track>INSTALLDIR</Track></DiskSpaceInfo>\n";
    xml += "  <InstallerExcludeVariables><V>PASSWORD</V></InstallerExcludeVariables>\n";
    xml += R"(  <Installation><Uninstall>
    <InstallLogFile>[INSTALLDIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALLDIR]\install.bak</InstallBackupFile>)";
    if (variant.uninstallable) xml += "\n    <UninstallXmlFile>[INSTALLDIR]\\uninstall.xml</UninstallXmlFile>";
    xml += R"(
  </Uninstall></Installation>
  <FileSets><FileSet Name="main" Condition="'[EDITION]'!='9'">
    <FN Dest="[INSTALLDIR]" Alias="readme">readme.txt</FN>
    <FN Dest="[INSTALLDIR]\bin" Alias="tool">tool.dat</FN>
)";
    if (variant.bigFiles) {
        for (int32_t i = 0; i < kBigFiles; ++i)
            xml += "    <FN Dest=\"[INSTALLDIR]\\data\" Alias=\"big" + std::to_string(i) + "\">big" + std::to_string(i) +
                   ".dat</FN>\n";
    }
    xml += R"(  </FileSet></FileSets>)";
    if (variant.passwordWritten)
        xml += "\n  <IniFiles><Add FileName=\"C:\\Windows\\keys.ini\" Section=\"Answers\" "
               "Key=\"PASSWORD\">[PASSWORD]</Add></IniFiles>";
    if (variant.uninstallable)
        xml += R"(
  <UninstallWildcards>
    <File Dest="[INSTALLDIR]">install.*</File>
    <File Dest="[INSTALLDIR]">uninstall.xml</File>
  </UninstallWildcards>
  <UninstallDialogs>
    <Remove><Field Type="CheckBox" Label="Remove the product">REMOVE</Field></Remove>
    <CopyProgress/>
    <Finish Special="Finish"><Text>Removed: [PRODUCT]</Text></Finish>
  </UninstallDialogs>)";
    xml += R"(
  <Dialogs>
    <Welcome><Text>Welcome to [PRODUCT]</Text></Welcome>
    <License><RichEditText>license.rtf</RichEditText></License>
    <Notes>
      <RichEditText Details="OstraMarkdown;HAlign=center">notes.md</RichEditText>
      <PlainEditText Details="OstraMarkdown">broken.md</PlainEditText>
    </Notes>
)";
    if (variant.plainLicence)
        xml += R"(    <Terms>
      <PlainEditText>license.txt</PlainEditText>
      <Field Type="CheckBox" Label="I accept the licence agreement">ACCEPT</Field>
      <Button x="20" y="50" Name="Cancel">&amp;Cancel</Button>
      <Button x="100" y="50" Name="Next" EnableCondition="[ACCEPT]==1">&amp;Next</Button>
    </Terms>
)";
    if (variant.runningApps)
        xml += "    <RunningApps><TestApp Directory=\"C:\\App\">oce2e</TestApp></RunningApps>\n";
    xml += R"(    <Options>
      <Field Type="Directory" Label="Install folder">INSTALLDIR</Field>
      <Field Type="EditBox" Label="User name">USERNAME</Field>
      <Field Type="Password" Label="Password">PASSWORD</Field>
      <Field Type="CheckBox" Label="Desktop icon">DESKTOP</Field>
      <Field Type="RadioButtons" Label="Edition" Content="Basic;Standard;Pro" Description="small;medium;large" Enable="1|1|0">EDITION</Field>
      <Field Type="DiskSpace" Content="INSTALLDIR">INSTALLDIR</Field>
    </Options>
    <CopyProgress/>
    <PostInstall/>
    <Finish Special="Finish"><Text>Done: [USERNAME] [EDITION] [DESKTOP]</Text>)";
    if (variant.passwordShown) xml += "<Text>Password: &lt;[PASSWORD]&gt;</Text>";
    return xml + "</Finish>\n  </Dialogs>\n</OstraGroupInstallation>\n";
}

std::string productFiles(const Variant& variant) {
    std::string files = ", \"product_files\": [{\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"}, "
                        "{\"alias\": \"tool\", \"generate\": {\"size\": 70000, \"kind\": \"random\"}}";
    if (variant.bigFiles) {
        for (int32_t i = 0; i < kBigFiles; ++i)
            files += ", {\"alias\": \"big" + std::to_string(i) + "\", \"generate\": {\"size\": " +
                     std::to_string(kBigFileSize) + ", \"kind\": \"zero\"}}";
    }
    return files + "]";
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

int32_t count(const std::string& text, const std::string& part) {
    int32_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The files under a folder of the machine, by their paths below it.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

class ConsoleTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        if (!TerminalPane::available(reason)) GTEST_SKIP() << reason;
        if (!InstallerRun::administratorWrapper(admin_, reason)) GTEST_SKIP() << reason;
    }

    // Packs the description of the variant with its texts, on a machine that has used its system
    // drive, unless the variant's is new.
    bool pack(const Variant& variant = Variant()) {
        if (!textsAdded_) {
            installer_.addInstallerFile("license.rtf", licence());
            installer_.addInstallerFile("notes.md", kNotes);
            installer_.addInstallerFile("broken.md", kBroken);
            installer_.addInstallerFile("license.txt", plainLicence());
            textsAdded_ = true;
        }
        if (variant.systemDriveFolder) fs::create_directories(installer_.machineRoot() + "/drive_c");
        if (variant.passwordWritten) fs::create_directories(installer_.machineRoot() + "/drive_c/Windows");
        return installer_.pack(installXml(variant), productFiles(variant));
    }

    std::string installed(const std::string& folder = kDefaultFolder) const { return installer_.machineRoot() + folder; }
    std::string answerFile() const { return ostra_test::readNativeFile(installer_.directory() + "/config.xml").value_or(""); }
    bool answerFileWritten() const { return fs::exists(installer_.directory() + "/config.xml"); }

    // Past the texts to the first prompt of the options page.
    static bool toOptions(const TerminalPane& pane) {
        return pane.enterUntil(kAnyPause, TerminalPane::literal("Install folder ["));
    }
    // Waits for the count-th showing of the prompt, then types the answer and Enter.
    static bool answer(const TerminalPane& pane, const std::string& prompt, const std::string& text,
                       int32_t count = 1) {
        if (!pane.waitForCount(TerminalPane::literal(prompt), count)) return false;
        if (!text.empty()) pane.type(text);
        pane.key("Enter");
        return true;
    }

    // The run has ended at Ctrl+C pressed at the prompt: the abort line, the code, and nothing
    // of the installation on the machine.
    void expectCancelled(const TerminalPane& pane, const std::string& line = kAborting) {
        EXPECT_TRUE(pane.waitFor(TerminalPane::literal(line)));
        EXPECT_EQ(pane.exitCode(), kCancelled);
        EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
        EXPECT_FALSE(answerFileWritten());
        // The terminal is given back as it was: whole lines, each key shown.
        const std::string settings = pane.terminalSettings();
        EXPECT_TRUE(std::regex_search(settings, std::regex("(^|\\s)icanon(\\s|$)"))) << settings;
        EXPECT_TRUE(std::regex_search(settings, std::regex("(^|\\s)echo(\\s|$)"))) << settings;
    }

    InstallerRun installer_;
    std::vector<std::string> admin_;
    bool textsAdded_ = false;
};

const std::vector<std::string> kInstalledFiles = {"bin/tool.dat", "install.bak", "install.log", "readme.txt"};

TEST_F(ConsoleTerminal, EnterEverywhereInstallsWithTheDefaults) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    for (const char* prompt : {kFolderPrompt, "User name [guest]:", "Password:", "Desktop icon (no or [yes]): ",
                               kChoicePrompt})
        ASSERT_TRUE(answer(pane, prompt, ""));
    // The disk-space line waits for Enter, as the last read before the copy.
    ASSERT_TRUE(pane.waitFor("C:\\\\Program Files\\\\Ostra Console : Free space [0-9.]+ [KMGT]?B, Required space "
                             "[0-9.]+ [KMGT]?B\nPress Enter to continue\\.\\.\\."));
    pane.key("Enter");
    ASSERT_TRUE(pane.waitFor("Done: guest 0 1"));
    EXPECT_EQ(pane.exitCode(), 0);

    const std::string shown = pane.screen();
    EXPECT_TRUE(contains(shown, "*******************************\n* Ostra Group installer       *\n"
                                "*******************************\nWelcome to Ostra Console E2E\n"))
        << shown;
    EXPECT_TRUE(contains(shown, "Licence line 1 (c) Ostra Group\n")) << shown;
    EXPECT_TRUE(contains(shown, "Edition\n  1) Basic: small\n  2) Standard: medium\n  3) Pro: large\n" +
                                    std::string(kChoicePrompt)))
        << shown;
    EXPECT_TRUE(contains(shown, "Create C:\\Program Files\\Ostra Console\\readme.txt")) << shown;
    EXPECT_EQ(filesBelow(installed()), kInstalledFiles);
    EXPECT_EQ(ostra_test::readNativeFile(installed() + "/readme.txt").value_or(""), "Read me\r\n");
    // The answer file beside the packed copy holds the defaults, and no password.
    const std::string answers = answerFile();
    for (const char* value : {"<Value Name=\"INSTALLDIR\" DataType=\"value\">C:\\Program Files\\Ostra Console</Value>",
                              "<Value Name=\"USERNAME\" DataType=\"value\">guest</Value>",
                              "<Value Name=\"DESKTOP\" DataType=\"value\">1</Value>",
                              "<Value Name=\"EDITION\" DataType=\"value\">0</Value>"})
        EXPECT_TRUE(contains(answers, value)) << value << "\n" << answers;
    EXPECT_FALSE(contains(answers, "PASSWORD")) << answers;
}

// Answers as a person types them: a path with slashes and doubled separators, a name in blanks,
// a password mended with Backspace, and wrong answers that are asked again.
TEST_F(ConsoleTerminal, TypedAnswersAreTakenAsMeantAndWrongOnesAskedAgain) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    ASSERT_TRUE(answer(pane, kFolderPrompt, "c:/Apps//Ostra/"));
    ASSERT_TRUE(answer(pane, "User name [guest]:", "  Ann  "));
    ASSERT_TRUE(pane.waitFor(TerminalPane::literal("Password:")));
    pane.type("s3x");
    pane.key("BSpace");
    pane.type("cret");
    pane.key("Enter");
    ASSERT_TRUE(answer(pane, "Desktop icon (no or [yes]): ", "y"));
    ASSERT_TRUE(answer(pane, "Please, answer with no or yes: ", "no"));
    ASSERT_TRUE(answer(pane, kChoicePrompt, "0"));
    ASSERT_TRUE(answer(pane, kChoicePrompt, "3", 2));
    ASSERT_TRUE(answer(pane, kChoicePrompt, "x", 3));
    ASSERT_TRUE(answer(pane, kChoicePrompt, "2", 4));
    ASSERT_TRUE(answer(pane, kContinue, "", 4));
    ASSERT_TRUE(pane.waitFor("Done: Ann 1 0"));
    EXPECT_EQ(pane.exitCode(), 0);

    const std::string shown = pane.screen();
    EXPECT_EQ(count(shown, "Please, answer with no or yes: "), 1) << shown;
    EXPECT_EQ(count(shown, "Please, answer with a number (1 to 3)\n"), 2) << shown;
    EXPECT_EQ(count(shown, "Choice 3 is disabled, choose something else!\n"), 1) << shown;
    EXPECT_EQ(filesBelow(installed("/drive_c/Apps/Ostra")), kInstalledFiles);
    EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
    const std::string answers = answerFile();
    EXPECT_TRUE(contains(answers, "<Value Name=\"INSTALLDIR\" DataType=\"value\">c:\\Apps\\Ostra</Value>"))
        << answers;
    EXPECT_TRUE(contains(answers, "<Value Name=\"USERNAME\" DataType=\"value\">Ann</Value>")) << answers;
    // The password is nowhere to be read: not on the screen, not in what reached the terminal,
    // not in the answer file, not in the action log.
    const std::string log = ostra_test::readNativeFile(installed("/drive_c/Apps/Ostra") + "/install.log").value_or("");
    EXPECT_FALSE(log.empty());
    for (const std::string* text : {&shown, &answers, &log}) EXPECT_FALSE(contains(*text, "s3cret")) << *text;
    EXPECT_FALSE(contains(pane.rawOutput(), "s3"));
}

// The notes in markup become console text at a width of 100 columns; the text whose markup is
// broken is not shown.
TEST_F(ConsoleTerminal, MarkupNotesBecomeConsoleText) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_, 100, 40);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    pane.key("C-c");
    EXPECT_EQ(pane.exitCode(), kCancelled);
    const std::string shown = pane.screen();
    const size_t from = shown.find("Release notes\n");
    const size_t to = shown.find("Install folder [");
    ASSERT_NE(from, std::string::npos) << shown;
    const std::string notes = shown.substr(from, to - from);
    EXPECT_TRUE(contains(notes, "These notes have italic words and bold words.")) << notes;
    EXPECT_TRUE(std::regex_search(notes, std::regex("\n- the first point\n"))) << notes;
    EXPECT_TRUE(std::regex_search(notes, std::regex("\n  1\\. a step below it\n"))) << notes;
    EXPECT_TRUE(std::regex_search(notes, std::regex("\n  2\\. another step below it\n"))) << notes;
    EXPECT_FALSE(contains(notes, "*")) << notes;
    for (const std::string& line : linesOf(notes)) EXPECT_LE(line.size(), 98u) << line;
    EXPECT_TRUE(std::regex_search(notes, std::regex("\nThis +paragraph +is +longer +than +one +hundred +columns"))) << notes;
    EXPECT_FALSE(contains(shown, "BROKEN")) << shown;
}

// A plain-text licence is shown and paged as the rich one is, and its page is left only once
// the licence is accepted: "no" says why and asks again, "yes" moves on; Ctrl+C there ends the
// run as at any prompt.
TEST_F(ConsoleTerminal, APlainLicenceIsShownAndHoldsTheRunUntilItIsAccepted) {
    const char kAccept[] = "I accept the licence agreement (";
    const char kRefused[] = "The button \"Next\" cannot be pressed: its condition does not hold.";
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // at the acceptance, in turn; "C-c" presses Ctrl+C
        int32_t refusals;
    } cases[] = {
        {"yes at once", {"yes"}, 0},
        {"no, then yes", {"no", "yes"}, 1},
        {"no, then Ctrl+C", {"no", "C-c"}, 1},
    };
    Variant variant;
    variant.plainLicence = true;
    ASSERT_TRUE(pack(variant));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a machine without the product and without an answer file.
        fs::remove_all(installed());
        fs::remove(installer_.directory() + "/config.xml");
        TerminalPane pane(installer_);
        ASSERT_TRUE(pane.start({}, admin_));
        ASSERT_TRUE(pane.enterUntil(kAnyPause, TerminalPane::literal(kAccept)));
        for (size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_TRUE(pane.waitForCount(TerminalPane::literal(kAccept), static_cast<int32_t>(i + 1)));
            if (c.answers[i] == "C-c") {
                pane.key("C-c");
            } else {
                pane.type(c.answers[i]);
                pane.key("Enter");
            }
        }
        const bool cancelled = c.answers.back() == "C-c";
        if (cancelled) {
            expectCancelled(pane);
        } else {
            ASSERT_TRUE(pane.enterUntil(kAnyRead, kDiskSpacePause));
            pane.key("Enter");
            ASSERT_TRUE(pane.waitFor("Done: guest 0 1"));
            EXPECT_EQ(pane.exitCode(), 0);
            EXPECT_EQ(filesBelow(installed()), kInstalledFiles);
        }
        const std::string shown = pane.screen();
        EXPECT_EQ(count(shown, kRefused), c.refusals) << shown;
        EXPECT_EQ(count(shown, kAccept), static_cast<int32_t>(c.answers.size())) << shown;
        // Every line of the licence, with its letters, once, over more than one page (the
        // terminal shows the tab as the blanks up to its stop).
        const size_t from = shown.find("Plain licence\n");
        ASSERT_NE(from, std::string::npos) << shown;
        const std::string text = shown.substr(from, shown.find(kAccept) - from);
        for (int line = 1; line <= 30; ++line) {
            const std::regex clause("\nClause " + std::to_string(line) + " +le caf\xC3\xA9 \xC3\xA9tant distribu\xC3\xA9\n");
            EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), clause), std::sregex_iterator()), 1)
                << line << "\n"
                << text;
        }
        EXPECT_TRUE(std::regex_search(text, std::regex("\nThis last clause is longer .*\n[a-z].*width\\.\n"))) << text;
        EXPECT_TRUE(std::regex_search(text, std::regex("distribu\xC3\xA9\n" + TerminalPane::literal(kNextPage) +
                                                       "\n+Clause ")))
            << text;
        for (const std::string& line : linesOf(text)) EXPECT_LE(line.size(), 80u) << line;
        // The refusal comes right after the answer, and the question right after it.
        if (c.refusals > 0) {
            EXPECT_TRUE(std::regex_search(shown, std::regex("\\(\\[no\\] or yes\\): no\n" +
                                                            TerminalPane::literal(kRefused) + "\n" +
                                                            TerminalPane::literal(kAccept))))
                << shown;
        }
        if (!cancelled) {
            EXPECT_TRUE(std::regex_search(shown, std::regex("Free space [0-9.]+ [KMGT]?B, Required space [0-9.]+ [KMGT]?B")))
                << shown;
        }
        if (HasFailure()) break;
    }
}

// A short console pages the licence; a console made taller at the first pause counts the lines
// on and pauses where they fill its new page, and the text ends with its own pause.
TEST_F(ConsoleTerminal, TheLicenceIsPagedToTheConsolesHeight) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_, 80, 12);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(answer(pane, kContinue, ""));
    ASSERT_TRUE(pane.waitFor(TerminalPane::literal(kNextPage)));
    pane.resize(80, 16);
    pane.key("Enter");
    ASSERT_TRUE(pane.waitForCount(TerminalPane::literal(kNextPage), 2));
    pane.key("Enter");
    ASSERT_TRUE(pane.waitForCount(TerminalPane::literal(kNextPage), 3));
    pane.key("Enter");
    ASSERT_TRUE(pane.waitForCount(TerminalPane::literal(kContinue), 2));
    pane.key("C-c");
    EXPECT_EQ(pane.exitCode(), kCancelled);
    const std::string shown = pane.screen();
    // The pause's own line feed ends the page's last line; Enter and three more start the next.
    const std::string pause = "\n" + std::string(kNextPage) + "\n\n\n\n\n";
    EXPECT_TRUE(contains(shown, "Licence line 10 (c) Ostra Group" + pause + "Licence line 11 ")) << shown;
    // 10 lines, then 4 more to fill a page of 14: not 14 more.
    EXPECT_TRUE(contains(shown, "Licence line 14 (c) Ostra Group" + pause + "Licence line 15 ")) << shown;
    EXPECT_FALSE(contains(shown, "Licence line 24 (c) Ostra Group" + pause)) << shown;
    EXPECT_TRUE(std::regex_search(shown, std::regex("Licence line 25 \\(c\\) Ostra Group\n+" +
                                                    TerminalPane::literal(kNextPage) + "\n+" +
                                                    TerminalPane::literal(kContinue))))
        << shown;
    EXPECT_EQ(count(shown, kNextPage), 3) << shown;
}

// Ctrl+C at a prompt ends the run there: the abort line, exit code 1, nothing installed, no
// answer file, and the terminal as it was, also when the prompt had turned the echo off.
TEST_F(ConsoleTerminal, CtrlCAtThePromptOfAFolderEndsTheRun) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    pane.key("C-c");
    expectCancelled(pane);
}

TEST_F(ConsoleTerminal, CtrlCAtTheHiddenPromptOfAPasswordGivesTheEchoBack) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    ASSERT_TRUE(answer(pane, kFolderPrompt, ""));
    ASSERT_TRUE(answer(pane, "User name [guest]:", ""));
    ASSERT_TRUE(pane.waitFor(TerminalPane::literal("Password:")));
    pane.type("half");
    pane.key("C-c");
    expectCancelled(pane);
    EXPECT_FALSE(contains(pane.screen(), "half"));
    // What is typed now, at the pane's shell, shows again.
    pane.type("echoed");
    EXPECT_TRUE(pane.waitFor("echoed"));
}

// The last read before the copy is the disk-space pause: Ctrl+C there never starts the copy, in
// any of many runs.
TEST_F(ConsoleTerminal, CtrlCAtTheLastPauseBeforeTheCopyNeverInstalls) {
    ASSERT_TRUE(pack());
    for (int32_t round = 0; round < 20; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TerminalPane pane(installer_);
        ASSERT_TRUE(pane.start({}, admin_));
        ASSERT_TRUE(pane.enterUntil(kAnyRead, kDiskSpacePause));
        pane.key("C-c");
        expectCancelled(pane);
        EXPECT_FALSE(contains(pane.screen(), "Create ")) << pane.screen();
        if (HasFailure()) break;
    }
}

// The description's own Cancel text takes the place of the default abort line.
TEST_F(ConsoleTerminal, TheDescriptionsCancelTextIsShownAtCtrlC) {
    Variant variant;
    variant.cancelText = "Leaving [PRODUCT]";
    ASSERT_TRUE(pack(variant));
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(toOptions(pane));
    pane.key("C-c");
    expectCancelled(pane, "Leaving Ostra Console E2E");
    EXPECT_FALSE(contains(pane.screen(), kAborting));
}

// Ctrl+C while the files are being copied is refused, and the installation completes.
TEST_F(ConsoleTerminal, CtrlCDuringTheCopyIsRefusedAndTheInstallationCompletes) {
    Variant variant;
    variant.bigFiles = true;
    ASSERT_TRUE(pack(variant));
    // Sparse: they cost the machine no room.
    fs::create_directories(installed() + "/data");
    for (int32_t i = 0; i < kBigFiles; ++i) {
        const std::string path = installed() + "/data/big" + std::to_string(i) + ".dat";
        ostra_test::writeNativeFile(path, "");
        fs::resize_file(path, uintmax_t(kBigFileSize));
    }
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({}, admin_));
    ASSERT_TRUE(pane.enterUntil(kAnyRead, kDiskSpacePause));
    pane.key("Enter");
    ASSERT_TRUE(pane.waitFor("\nCreate "));
    pane.key("C-c");
    EXPECT_TRUE(pane.waitFor(TerminalPane::literal("[CTRL-C] The installation is running and can not be aborted!")));
    EXPECT_TRUE(pane.waitFor("Done: guest 0 1"));
    EXPECT_EQ(pane.exitCode(), 0);
    std::vector<std::string> expected = kInstalledFiles;
    for (int32_t i = 0; i < kBigFiles; ++i) expected.push_back("data/big" + std::to_string(i) + ".dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesBelow(installed()), expected);
    EXPECT_EQ(fs::file_size(installed() + "/data/big" + std::to_string(kBigFiles - 1) + ".dat"),
              uintmax_t(kBigFileSize));
    // The refusal came while files were still being copied.
    const std::string shown = pane.screen();
    EXPECT_LT(shown.find("[CTRL-C] The installation is running"), shown.rfind("\nCreate ")) << shown;
    EXPECT_FALSE(contains(shown, kAborting));
}

// A program of the product that runs holds the installation: it is named, the run fails, and
// the error title is red unless colours are off, when no escape sequence is written at all.
TEST_F(ConsoleTerminal, ARunningProgramStopsTheInstallation) {
    Variant variant;
    variant.runningApps = true;
    ASSERT_TRUE(pack(variant));
    e2e::RunningProgram program(installer_.machineRoot(), "oce2e");
    ASSERT_TRUE(program.started());
    for (const char* colours : {"1", "0"}) {
        SCOPED_TRACE(std::string("OSTRA_INSTALLER_COLOR_OUTPUT=") + colours);
        TerminalPane pane(installer_);
        ASSERT_TRUE(pane.start({}, admin_, {std::string("OSTRA_INSTALLER_COLOR_OUTPUT=") + colours}));
        ASSERT_TRUE(pane.enterUntil(kAnyRead, "processes listed above are running"));
        const int32_t code = pane.exitCode();
        EXPECT_NE(code, 0);
        const std::string shown = pane.screen();
        EXPECT_TRUE(contains(shown, "oce2e")) << shown;
        // Named once, though the refused move enters the page again and lists them again.
        EXPECT_EQ(count(shown, "The installation can not continue, because the processes listed above are running."),
                  1)
            << shown;
        EXPECT_EQ(count(shown, "\noce2e\n"), 1) << shown;
        EXPECT_TRUE(contains(shown, "[Ostra Group Installer Error]")) << shown;
        if (colours[0] == '1') {
            EXPECT_TRUE(std::regex_search(pane.screen(true), std::regex("\x1b\\[(0;)?31m\\[Ostra Group Installer Error\\]")))
                << pane.screen(true);
        } else {
            EXPECT_FALSE(contains(pane.rawOutput(), "\x1b")) << pane.rawOutput();
        }
        EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
        if (HasFailure()) break;
    }
}

// Answers from a file written on Windows, output to a file: nothing is paged, and no answer keeps
// the carriage return of its line, the hidden one neither.
TEST_F(ConsoleTerminal, AnswersFromAFileOfWindowsLines) {
    Variant variant;
    variant.passwordShown = true;
    ASSERT_TRUE(pack(variant));
    const std::string answers = installer_.directory() + "/answers.txt";
    // Three pauses before the texts, then the options page and the disk-space pause. The line
    // after the hidden answer says "no": a line feed left of that answer would take the default.
    ostra_test::writeNativeFile(answers, "\r\n\r\n\r\nC:\\Answers\\Ostra\r\nBob\r\npa55\r\nno\r\n2\r\n\r\n");
    installer_.useInput(answers);
    Outcome outcome = installer_.run({"-gui=0", "-debug=1"}, admin_);
    EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err << installer_.debugLog();
    EXPECT_FALSE(contains(outcome.out, kNextPage)) << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "Done: Bob 1 0\nPassword: <pa55>\n")) << outcome.out;
    EXPECT_EQ(filesBelow(installed("/drive_c/Answers/Ostra")), kInstalledFiles);
    const std::string kept = answerFile();
    for (const char* value : {"<Value Name=\"INSTALLDIR\" DataType=\"value\">C:\\Answers\\Ostra</Value>",
                              "<Value Name=\"USERNAME\" DataType=\"value\">Bob</Value>"})
        EXPECT_TRUE(contains(kept, value)) << value << "\n" << kept;
}

// A new machine whose system drive has no folder yet: the disk-space line gives the figures of the
// volume the folder is made on, and the installation makes it.
TEST_F(ConsoleTerminal, TheDiskSpaceLineOfANewMachineGivesItsFigures) {
    Variant variant;
    variant.systemDriveFolder = false;
    ASSERT_TRUE(pack(variant));
    ASSERT_FALSE(fs::exists(installer_.machineRoot() + "/drive_c"));
    // Enter at the three pauses before the texts, the five prompts and the disk-space pause.
    const std::string answers = installer_.directory() + "/answers.txt";
    ostra_test::writeNativeFile(answers, std::string(9, '\n'));
    installer_.useInput(answers);
    Outcome outcome = installer_.run({"-gui=0", "-debug=1"}, admin_);
    EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err << installer_.debugLog();
    EXPECT_TRUE(std::regex_search(outcome.out, std::regex("C:\\\\Program Files\\\\Ostra Console : Free space "
                                                          "[0-9.]+ [KMGT]?B, Required space [0-9.]+ [KMGT]?B\n")))
        << outcome.out;
    EXPECT_EQ(filesBelow(installed()), kInstalledFiles);
}

// A question without a default that the input cannot answer ends the run: everything before it
// takes its default, and nothing is installed.
TEST_F(ConsoleTerminal, TheEndOfTheInputAtAChoiceWithoutADefaultEndsTheRun) {
    Variant variant;
    variant.editionDefault = false;
    ASSERT_TRUE(pack(variant));
    installer_.useInput("/dev/null");
    Outcome outcome = installer_.run({"-gui=0", "-debug=1"}, admin_);
    EXPECT_EQ(outcome.code, kCancelled) << outcome.out << outcome.err;
    for (const char* asked : {kFolderPrompt, "User name [guest]:", "Password:", "Desktop icon (no or [yes]): ",
                              "Enter your choice [1-3]: "})
        EXPECT_TRUE(contains(outcome.out, std::string(asked) + "\n")) << asked << "\n" << outcome.out;
    EXPECT_TRUE(contains(outcome.out, "No input: the installation is cancelled.\n")) << outcome.out;
    EXPECT_FALSE(contains(outcome.out, "Free space")) << outcome.out;
    EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
    EXPECT_FALSE(answerFileWritten());
}

// Quiet on the console: a warning that the run may wait for input, then the prompts alone.
TEST_F(ConsoleTerminal, AQuietRunStillAsksItsQuestions) {
    ASSERT_TRUE(pack());
    TerminalPane pane(installer_);
    ASSERT_TRUE(pane.start({"-quiet"}, admin_));
    ASSERT_TRUE(pane.waitFor(
        TerminalPane::literal("Using '-quiet' option, without '-auto' or '-configFile'. Installation may block for input.")));
    ASSERT_TRUE(pane.enterUntil(kAnyRead, kDiskSpacePause));
    pane.key("Enter");
    EXPECT_EQ(pane.exitCode(), 0);
    const std::string shown = pane.screen();
    for (const char* text : {"Ostra Group installer", "Welcome to", "Licence line", "Release notes", "Done:"})
        EXPECT_FALSE(contains(shown, text)) << text << "\n" << shown;
    EXPECT_TRUE(contains(shown, kFolderPrompt)) << shown;
    EXPECT_EQ(filesBelow(installed()), kInstalledFiles);
}

// An answer file that cannot be used ends the run before any question.
TEST_F(ConsoleTerminal, AnAnswerFileThatCannotBeUsedAsksNothing) {
    ASSERT_TRUE(pack());
    const std::string missing = installer_.directory() + "/none.xml";
    const std::string other = installer_.directory() + "/other.xml";
    ostra_test::writeNativeFile(other, "<Answers><Value Name=\"USERNAME\">Eve</Value></Answers>\n");
    const std::vector<std::pair<std::string, std::string>> rows = {
        {missing, "The file \"" + missing + "\" does not exist! Please specify existing file!"},
        {other, "The file \"" + other + "\" is not a propper XML installation config file."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        Outcome outcome = installer_.run({"-gui=0", "-configFile=" + row.first}, admin_);
        EXPECT_EQ(outcome.code, -1) << outcome.out << outcome.err;
        EXPECT_TRUE(contains(outcome.out, row.second)) << outcome.out;
        EXPECT_FALSE(contains(outcome.out, "Install folder")) << outcome.out;
        EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
    }
}

// The product's uninstall command run on the console: the parent hands over to its child and
// ends, the child asks in the same terminal and removes the product; Ctrl+C at its question
// removes nothing.
TEST_F(ConsoleTerminal, TheUninstallerAsksInTheTerminalThroughItsChild) {
    // The uninstaller's named events belong to the machine the test shares with it.
    ostra_test::ScopedMachineRoot machine;
    installer_.useMachineRoot(machine.path());
    Variant variant;
    variant.uninstallable = true;
    ASSERT_TRUE(pack(variant));
    // The removal first: it leaves the machine as it was for the second installation.
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "Ctrl+C at the question" : "Enter at the question");
        Outcome installation = installer_.run({"-auto"}, admin_);
        ASSERT_EQ(installation.code, 0) << installation.out << installation.err;
        ASSERT_TRUE(fs::is_regular_file(installed() + "/uninstall.xml"));
        // The waiting side makes the events; the uninstaller only opens them.
        host::NamedEvent started, ended;
        ASSERT_TRUE(started.open("TarnUninstallerStart").ok());
        ASSERT_TRUE(ended.open("TarnUninstallerEnd").ok());
        {
            TerminalPane pane(installer_);
            ASSERT_TRUE(pane.start({"-uninstall=C:\\Program Files\\Ostra Console\\install.log",
                                    "-uninstallApp=Ostra Console E2E 1.0"},
                                   admin_));
            // The parent ends; its child keeps the terminal.
            EXPECT_EQ(pane.exitCode(), 0);
            EXPECT_TRUE(started.wait(60000).ok());
            ASSERT_TRUE(pane.waitFor(TerminalPane::literal("*******************************\n"
                                                           "* Ostra Group uninstaller     *\n")));
            ASSERT_TRUE(pane.waitFor(TerminalPane::literal("Remove the product (no or [yes]): ")));
            pane.key(cancelled ? "C-c" : "Enter");
            EXPECT_TRUE(ended.wait(60000).ok());
            if (cancelled) {
                EXPECT_TRUE(pane.waitFor(TerminalPane::literal(kAborting)));
                EXPECT_FALSE(contains(pane.screen(), "Removed: ")) << pane.screen();
            } else {
                EXPECT_TRUE(pane.waitFor("Removed: Ostra Console E2E"));
            }
        }
        started.close();
        ended.close();
        host::removeNamedEvent("TarnUninstallerStart");
        host::removeNamedEvent("TarnUninstallerEnd");
        if (cancelled) {
            std::vector<std::string> kept = kInstalledFiles;
            kept.push_back("uninstall.xml");
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(filesBelow(installed()), kept);
        } else {
            EXPECT_FALSE(fs::exists(installed())) << "left: " << ::testing::PrintToString(filesBelow(installed()));
        }
        if (HasFailure()) break;
    }
}

// One step of a key row: once the text has shown count times, the keys are pressed, each a tmux
// key name ("Left", "C-d") or, after '=', text typed as it is.
struct KeyStep {
    std::string shown;
    int32_t count;
    std::vector<std::string> keys;
};

// What a row expects besides its screen: the answer file's values and the password the INI file
// got (none for a run that installs nothing), where the product went, and the texts of a
// password that must be nowhere.
struct KeyRow {
    const char* name;
    bool inShell;  // a job of an interactive shell, as a person runs it: Ctrl+Z, Ctrl+\ (quit)
    bool editionDefault;
    std::vector<KeyStep> steps;
    int32_t exitCode;
    std::vector<std::pair<std::string, std::string>> values;
    std::string installedIn;  // below the machine root; empty: nothing installed
    std::vector<std::string> screen;
    std::vector<std::string> nowhere;
};

const char kDesktopPrompt[] = "Desktop icon (no or [yes]): ";
const char kShell[] = "shell$ ";

// The value the answer file beside the packed copy, or for PASSWORD the INI file, holds for the
// variable; "(none)" without it.
std::string savedValue(const std::string& answers, const std::string& ini, const std::string& name) {
    if (name == "PASSWORD") {
        const size_t at = ini.find("\nPASSWORD=");
        if (at == std::string::npos) return "(none)";
        const size_t end = ini.find_first_of("\r\n", at + 10);
        return ini.substr(at + 10, end == std::string::npos ? std::string::npos : end - at - 10);
    }
    const std::string start = "<Value Name=\"" + name + "\" DataType=\"value\">";
    const size_t at = answers.find(start);
    if (at == std::string::npos) return "(none)";
    const size_t end = answers.find("</Value>", at);
    return answers.substr(at + start.size(), end == std::string::npos ? std::string::npos : end - at - start.size());
}

// Keys at the prompts as a person presses them in a real terminal: the sequences of the cursor,
// editing and function keys, Escape, Ctrl+D, Ctrl+\ and Ctrl+Z never reach an answer, are never
// shown, and leave the terminal as it was.
TEST_F(ConsoleTerminal, KeysAtThePromptsDoWhatTheySay) {
    const std::string folder = kFolderPrompt;
    const std::vector<KeyRow> rows = {
        {"the cursor, editing and function keys",
         false,
         true,
         {{"Install folder [", 1, {"=C:\\Ke", "Left", "=ys", "Right", "Home", "End", "DC", "F1", "F5", "PPage", "=\\A",
                                   "Enter"}},
          {"User name [guest]:", 1, {"Up", "=Ann", "Down", "IC", "Enter"}},
          {"Password:", 1, {"=Qx3", "Left", "=Jv5", "Home", "End", "DC", "F12", "=K9w", "Enter"}},
          {kDesktopPrompt, 1, {"Up", "=no", "Right", "Enter"}},
          {kChoicePrompt, 1, {"Left", "=2", "F2", "Enter"}},
          {kContinue, 4, {"Down", "Enter"}}},
         0,
         {{"INSTALLDIR", "C:\\Keys\\A"}, {"USERNAME", "Ann"}, {"PASSWORD", "Qx3Jv5K9w"}, {"DESKTOP", "0"}, {"EDITION", "1"}},
         "/drive_c/Keys/A",
         {folder + "C:\\Keys\\A\nUser name [guest]:Ann\nPassword:\n" + kDesktopPrompt + "no\n",
          std::string(kChoicePrompt) + "2\n", "Create C:\\Keys\\A\\readme.txt"},
         {"Qx3", "Jv5", "K9w"}},
        {"a lone Escape",
         false,
         true,
         {{"Install folder [", 1, {"=C:\\Es", "Escape", "=c", "Enter"}},
          {"User name [guest]:", 1, {"=Bo", "Escape", "Enter"}},
          {"Password:", 1, {"=Yz6", "Escape", "=W8p", "Enter"}},
          {kDesktopPrompt, 1, {"Escape", "=yes", "Enter"}},
          {kChoicePrompt, 1, {"=2", "Escape", "Enter"}},
          {kContinue, 4, {"Escape", "Enter"}}},
         0,
         {{"INSTALLDIR", "C:\\Esc"}, {"USERNAME", "Bo"}, {"PASSWORD", "Yz6W8p"}, {"DESKTOP", "1"}, {"EDITION", "1"}},
         "/drive_c/Esc",
         {folder + "C:\\Esc\nUser name [guest]:Bo\nPassword:\n" + kDesktopPrompt + "yes\n"},
         {"Yz6", "W8p"}},
        {"Ctrl+D at every kind of prompt, each with a default",
         false,
         true,
         {{"Install folder [", 1, {"C-d"}},
          {"User name [guest]:", 1, {"=Di", "C-d"}},
          {"Password:", 1, {"C-d"}},
          {kDesktopPrompt, 1, {"C-d"}},
          {kChoicePrompt, 1, {"C-d"}},
          {kContinue, 4, {"C-d"}}},
         0,
         {{"INSTALLDIR", "C:\\Program Files\\Ostra Console"}, {"USERNAME", "Di"}, {"PASSWORD", ""}, {"DESKTOP", "1"},
          {"EDITION", "0"}},
         kDefaultFolder,
         {std::string(kFolderPrompt) + "\nUser name [guest]:Di\nPassword:\n" + kDesktopPrompt + "\nEdition\n",
          std::string(kChoicePrompt) + "\n"},
         {}},
        {"Ctrl+\\ at a hidden prompt",
         true,
         true,
         {{"Install folder [", 1, {"Enter"}},
          {"User name [guest]:", 1, {"Enter"}},
          {"Password:", 1, {"=Hq7", "C-\\"}},
          {kShell, 2, {std::string("=") + TerminalPane::kEndInShell, "Enter"}}},
         128 + 3,
         {},
         "",
         {"Password:"},
         {"Hq7"}},
        {"Ctrl+Z and fg at an echoed and at a hidden prompt",
         true,
         true,
         {{"Install folder [", 1, {"=C:\\St", "C-z"}},
          {kShell, 2, {"=stty -a > stopped.stty", "Enter"}},
          {kShell, 3, {"=fg", "Enter"}},
          {folder + "C:\\St", 2, {"=op", "Enter"}},
          {"User name [guest]:", 1, {"Enter"}},
          {"Password:", 1, {"=Vq2", "C-z"}},
          {kShell, 4, {"=stty -a > stopped.stty", "Enter"}},
          {kShell, 5, {"=fg", "Enter"}},
          {"Password:", 2, {"=R4x", "Enter"}},
          {kDesktopPrompt, 1, {"Enter"}},
          {kChoicePrompt, 1, {"Enter"}},
          {kContinue, 4, {"Enter"}},
          {kShell, 6, {std::string("=") + TerminalPane::kEndInShell, "Enter"}}},
         0,
         {{"INSTALLDIR", "C:\\Stop"}, {"PASSWORD", "Vq2R4x"}},
         "/drive_c/Stop",
         {folder + "C:\\St\n", "Stopped", folder + "C:\\Stop\nUser name [guest]:"},
         {"Vq2", "R4x"}},
        {"Ctrl+D at a choice without a default",
         false,
         false,
         {{"Install folder [", 1, {"Enter"}},
          {"User name [guest]:", 1, {"Enter"}},
          {"Password:", 1, {"Enter"}},
          {kDesktopPrompt, 1, {"Enter"}},
          {"Enter your choice [1-3]: ", 1, {"C-d"}}},
         kCancelled,
         {},
         "",
         {"Enter your choice [1-3]: \nNo input: the installation is cancelled.\n"},
         {}},
    };
    int32_t packed = -1;  // the editionDefault of the description packed
    for (const KeyRow& row : rows) {
        SCOPED_TRACE(row.name);
        if (packed != int32_t(row.editionDefault)) {
            Variant variant;
            variant.passwordWritten = true;
            variant.editionDefault = row.editionDefault;
            ASSERT_TRUE(pack(variant));
            packed = int32_t(row.editionDefault);
        }
        TerminalPane pane(installer_);
        // Without colours the program writes no escape sequence of its own.
        const std::vector<std::string> more = {"OSTRA_INSTALLER_COLOR_OUTPUT=0"};
        ASSERT_TRUE(row.inShell ? pane.startInShell({}, admin_, more) : pane.start({}, admin_, more));
        ASSERT_TRUE(toOptions(pane));
        for (const KeyStep& step : row.steps) {
            ASSERT_TRUE(pane.waitForCount(TerminalPane::literal(step.shown), step.count));
            if (step.shown == kShell && step.keys[0] == "=fg") {
                // Stopped, the program gave the shell its terminal as it was.
                const std::string stopped =
                    ostra_test::readNativeFile(installer_.directory() + "/stopped.stty").value_or("");
                EXPECT_TRUE(std::regex_search(stopped, std::regex("(^|\\s)echo(\\s|$)"))) << stopped;
                EXPECT_TRUE(std::regex_search(stopped, std::regex("(^|\\s)icanon(\\s|$)"))) << stopped;
            }
            uint64_t before = 0;
            uint64_t typed = 0;
            for (const std::string& key : step.keys) {
                if (key[0] == '=') {
                    if (typed == 0) before = pane.bytesRead();
                    typed += key.size() - 1;
                    pane.type(key.substr(1));
                    continue;
                }
                // The terminal drops what is still unread at a stop or a quit: the program reads
                // first, as it does when a person types.
                if (typed > 0 && (key == "C-z" || key == "C-\\")) {
                    ASSERT_TRUE(pane.waitForRead(before, typed));
                }
                pane.key(key);
                typed = 0;
            }
        }
        EXPECT_EQ(pane.exitCode(), row.exitCode);
        const std::string shown = pane.screen();
        for (const std::string& text : row.screen) EXPECT_TRUE(contains(shown, text)) << text << "\n" << shown;
        const std::string raw = pane.rawOutput();
        EXPECT_FALSE(contains(raw, "\x1b")) << "a sequence was shown:\n" << raw;
        const std::string log = installer_.debugLog();
        for (const std::string& text : row.nowhere) {
            EXPECT_FALSE(contains(shown, text)) << text;
            EXPECT_FALSE(contains(raw, text)) << text;
            EXPECT_FALSE(contains(log, text)) << text;
        }
        const std::string answers = answerFile();
        const std::string ini =
            ostra_test::readNativeFile(installer_.machineRoot() + "/drive_c/Windows/keys.ini").value_or("");
        for (const auto& [name, value] : row.values) EXPECT_EQ(savedValue(answers, ini, name), value) << name << "\n" << ini;
        if (row.installedIn.empty()) {
            EXPECT_EQ(filesBelow(installed()), std::vector<std::string>{});
            EXPECT_FALSE(answerFileWritten());
        } else {
            EXPECT_EQ(filesBelow(installed(row.installedIn)), kInstalledFiles);
        }
        const std::string settings = pane.terminalSettings();
        EXPECT_TRUE(std::regex_search(settings, std::regex("(^|\\s)icanon(\\s|$)"))) << settings;
        EXPECT_TRUE(std::regex_search(settings, std::regex("(^|\\s)echo(\\s|$)"))) << settings;
        if (HasFailure()) break;
        // The next row's installation starts from a machine without this one.
        fs::remove_all(installer_.machineRoot() + "/drive_c");
        fs::create_directories(installer_.machineRoot() + "/drive_c/Windows");
        fs::remove(installer_.directory() + "/config.xml");
    }
}

}  // namespace

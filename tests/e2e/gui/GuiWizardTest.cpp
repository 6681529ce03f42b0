// The graphical wizard as a person meets it: the packed installer of the build on this
// program's display, each page recorded by its probe and checked against the page's table,
// clicked and typed through with real input, photographed, and cancelled; and the uninstaller
// that an installation registered, clicked through in its own wizard.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/InstallerRun.h"
#include "e2e/SectionsMachine.h"
#include "Pictures.h"
#include "WizardDriver.h"
#include "common/ScopedMachineRoot.h"
#include "host/Process.h"
#include "host/Security.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr const char kTypedPassword[] = "pw-Quartz7";
// The uninstall entry that the installation registers, named by the product's full name.
constexpr const char kUninstallEntry[] = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Ostra GUI E2E";
constexpr const char kFreeSpaceLabel[] = "C:\\Ostra GUI E2E";
// The product's full name is its Fullname element; the title adds the version.
constexpr const char kCancelQuestion[] = "This will cancel the installation of\nOstra GUI E2E\nAre you sure?";

struct Variant {
    const char* name;
    bool themed;
};
constexpr Variant kPlain{"plain", false};
constexpr Variant kThemed{"themed", true};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The standard buttons of a page at the bottom: Cancel on the left, Back and Next on the right.
// With a theme, Cancel asks on the exit page: its action is ConfirmExit and it has no Name, so
// that the standard Cancel action does not replace it.
std::string buttons(const Variant& variant, bool back, const char* next = "&amp;Next",
                    const char* nextCondition = nullptr, bool disableable = false) {
    std::string xml = variant.themed ? "<Button x='20' y='50' VAlign='bottom' Action='ConfirmExit'>&amp;Cancel</Button>"
                                     : "<Button x='20' y='50' VAlign='bottom' Name='Cancel'>&amp;Cancel</Button>";
    if (back) xml += "<Button x='190' y='50' HAlign='right' VAlign='bottom' Name='Back'>&amp;Back</Button>";
    xml += std::string("<Button x='100' y='50' HAlign='right' VAlign='bottom' Name='Next'") +
           (disableable ? " Disableable='1'" : "") +
           (nextCondition != nullptr ? std::string(" EnableCondition='") + nextCondition + "'" : std::string()) + ">" +
           next + "</Button>";
    return xml + "<HLine x='1' y='70' w='-1' h='1' VAlign='bottom'/>";
}

// The look of the themed variant: its colours, the frameless pages and every drawn kind of
// control, a splash screen, and the exit page that the themed Cancel opens.
const char kThemedLook[] = R"(
  <ColourTheme>
    <DialogBackground>F3F0E8</DialogBackground>
    <ActiveText>1E2630</ActiveText>
    <InactiveText>8A90A0</InactiveText>
    <ButtonsBackground>2B5DAF</ButtonsBackground>
    <ButtonsText>FFFFFF</ButtonsText>
    <ActiveButtonsBackground>3D78D6</ActiveButtonsBackground>
    <ActiveButtonsText>FFFFFF</ActiveButtonsText>
    <DefaultButtonBackground>1C467F</DefaultButtonBackground>
    <DefaultButtonText>FFFFFF</DefaultButtonText>
    <InputBoxBackground>FFFFFF</InputBoxBackground>
    <InputBoxText>101820</InputBoxText>
    <ListBackground>FFFFFF</ListBackground>
    <LinkButtons>2B5DAF</LinkButtons>
    <ProgressBarForeground>2B5DAF</ProgressBarForeground>
    <ProgressBarBackground>D6DBE4</ProgressBarBackground>
  </ColourTheme>
  <UIConfiguration>
    <DialogsStyle>Frameless</DialogsStyle>
    <DialogButtonsVersion>1</DialogButtonsVersion>
    <LinkButtonsVersion>1</LinkButtonsVersion>
    <CheckBoxVersion>1</CheckBoxVersion>
    <RadioButtonVersion>1</RadioButtonVersion>
    <DirectoryFieldVersion>1</DirectoryFieldVersion>
    <ProgressBarVersion>1</ProgressBarVersion>
  </UIConfiguration>
  <ExitConfirmation>
    <Text x="25" y="60" w="450" h="30">Do you want to leave the installation of Ostra GUI E2E?</Text>
    <Button x="190" y="50" HAlign="right" VAlign="bottom" Action="ReturnFromExit" Default="1">&amp;Return</Button>
    <Button x="100" y="50" HAlign="right" VAlign="bottom" Action="ExitConfirmed">E&amp;xit</Button>
  </ExitConfirmation>)";

// Every page of the installation has the same size, in design units: the page's own area on
// the left, where every field and control is, and the column of the task list on its right.
// The uninstaller's pages have no task list.
constexpr int kPageWidth = 640;
constexpr int kUninstallPageWidth = 500;
constexpr int kPageHeight = 390;

// The wizard's steps: one dialog whose sub-dialogs are the pages up to the copy, with the task
// list beside them, then the registration (which moves on by itself) and the last page. Each
// task names its page and has a label of its own once done; the options are out of reach (shown
// inactive) until the licence is accepted.
const char kTasks[] = R"(
      <TaskList>
        <Welcome CurrentLabel="Welcome" FinishLabel="Welcome read"/>
        <License CurrentLabel="Licence" FinishLabel="Licence accepted"/>
        <Options CurrentLabel="Options" FinishLabel="Options chosen" EnableCondition="[ACCEPT]==1"/>
        <Summary CurrentLabel="Summary" FinishLabel="Summary read"/>
        <CopyProgress CurrentLabel="Installation" FinishLabel="Installed"/>
      </TaskList>)";

std::string descriptionOf(const Variant& variant) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<OstraGroupInstallation>
  <ProductDesc><Fullname>Ostra GUI E2E</Fullname><MajorVersion>1</MajorVersion><MinorVersion>0</MinorVersion></ProductDesc>)") +
           controlVariables() + (variant.themed ? kThemedLook : "") + R"(
  <DefValues>
    <Value Name="INSTALLDIR" DataType="value">C:\Ostra GUI E2E</Value>
    <Value Name="USERNAME" DataType="value"></Value>
    <Value Name="PASS" DataType="value"></Value>
    <Value Name="DESKTOP" DataType="value">0</Value>
    <Value Name="ACCEPT" DataType="value">0</Value>
    <Value Name="NOTES_READ" DataType="value">0</Value>
  </DefValues>
  <DiskSpaceInfo><Track>INSTALLDIR</Track></DiskSpaceInfo>
  <InstallerExcludeVariables><V>PASS</V></InstallerExcludeVariables>
  <Installation>)" +
           (variant.themed ? "<SplashScreen width='320' height='200'>splash.png</SplashScreen>" : "") + R"(<Uninstall>
    <UninstallCmd>[INSTALLDIR]\uninstall.exe</UninstallCmd>
    <InstallLogFile>[INSTALLDIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALLDIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALLDIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main" Condition="'[DESKTOP]'!='9'">
    <FN Dest="[INSTALLDIR]" Alias="uninstall">uninstall.exe</FN>
    <FN Dest="[INSTALLDIR]" Alias="readme">readme.txt</FN>
    <FN Dest="[INSTALLDIR]\doc" Alias="guide">guide.txt</FN>
  </FileSet></FileSets>
  <UninstallWildcards>
    <File Dest="[INSTALLDIR]">install.*</File>
    <File Dest="[INSTALLDIR]">uninstall.xml</File>
  </UninstallWildcards>
  <UninstallDialogs>
    <Welcome w='500' h='390'><Text x="25" y="20" w="450" h="30">Remove Ostra GUI E2E 1.0</Text>)" +
           buttons(variant, false) + R"(</Welcome>
    <CopyProgress w='500' h='390'><List Name="Destfilelist" x="25" y="60" w="450" h="150"/>)" + buttons(variant, true) + R"(</CopyProgress>
    <UnregisterApplication w='500' h='390' Special="AutoNext"/>
    <Finish w='500' h='390' Special="Finish"><Text x="25" y="20" w="450" h="30">Ostra GUI E2E 1.0 is removed.</Text>)" +
           buttons(variant, false, "&amp;Finish") + R"(</Finish>
  </UninstallDialogs>
  <Dialogs>
    <Setup w='640' h='390' Special="HasSubDialogs">
      <TaskLB Name="TaskList" x="490" y="20" w="130" h="110" Details="size=16"/>)" +
           kTasks + R"(
      <SubDialogs>
    <Welcome>
      <Text x="25" y="20" w="450" h="30">Welcome to Ostra GUI E2E 1.0</Text>
      <Image x="25" y="60" w="64" h="64">welcome.png</Image>
      <HtmlEditText x="100" y="60" w="375" h="200">welcome.html</HtmlEditText>)" +
           buttons(variant, false) + R"(
    </Welcome>
    <License>
      <RichEditText x="25" y="20" w="450" h="180">license.rtf</RichEditText>
      <Field Type="RadioButtons" y="210" w="450" Label="The licence" Content="I decline;I accept" Description="declined;accepted">ACCEPT</Field>)" +
           buttons(variant, true, "&amp;Next", "[ACCEPT]==1") + R"(
    </License>
    <Options>
      <Field Type="EditBox" w="450" Label="User name" ValidationVariable="USERNAME_VALID">USERNAME</Field>
      <Field Type="Password" w="450" Label="Password" ValidationVariable="PASS_VALID">PASS</Field>
      <Field Type="Directory" w="450" Label="Install folder" ValidationVariable="INSTALLDIR_VALID">INSTALLDIR</Field>
      <Field Type="CheckBox" w="450" Label="Desktop icon" ValidationVariable="DESKTOP_VALID">DESKTOP</Field>
      <Field Type="DiskSpace" w="450" Content="INSTALLDIR" ValidationVariable="SPACE_VALID">INSTALLDIR</Field>)" +
           buttons(variant, true, "&amp;Next", nullptr, true) + R"(
    </Options>
    <Summary>
      <Field Type="InstallParameter" w="450" Content="Directory" Label="Folder">INSTALLDIR</Field>
      <Field Type="InstallParameter" w="450" Content="CheckBox" Label="Desktop icon">DESKTOP</Field>
      <Field Type="InstallParameter" w="450" Content="RadioButtons" Label="Licence" Description="declined;accepted">ACCEPT</Field>
      <Field Type="TextWithLinks" w="450" Content="Read the {notes} first." Description="[NOTES_READ]='1'">NOTES_READ</Field>
      <Field Type="InstallParameter" w="450" Content="CheckBox" Label="Notes read">NOTES_READ</Field>)" +
           buttons(variant, true) + R"(
    </Summary>
    <CopyProgress>
      <Progress Name="Overall" x="25" y="20" w="450" h="20"/>
      <Text Name="Destination" x="25" y="50" w="450" h="20">Copying</Text>
      <List Name="Destfilelist" x="25" y="80" w="450" h="150"/>)" +
           buttons(variant, true) + R"(
    </CopyProgress>
      </SubDialogs>
    </Setup>
    <RegisterApplication w='640' h='390' Special="AutoNext"/>
    <Finish w='640' h='390' Special="Finish">
      <Text x="25" y="20" w="450" h="30">Ostra GUI E2E 1.0 is installed.</Text>)" +
           buttons(variant, false, "&amp;Finish") + R"(
    </Finish>
  </Dialogs>
</OstraGroupInstallation>
)";
}

// Longer than its box, with letters of its code page.
constexpr int kLicenceLines = 30;
std::string licenceRtf() {
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Sans;}}\\f0 ";
    for (int line = 1; line <= kLicenceLines; ++line)
        rtf += "Licence line " + std::to_string(line) + " \\'a9 Ostra Group, caf\\'e9 cr\\'e8me\\par ";
    return rtf + "}";
}

// The task list's five step icons, in the order of the states (not started, current, finished,
// finished with errors, inactive): 16 x 16 with alpha, each a shape of its own colour, clear
// around it.
struct StepIcon {
    const char* alias;
    uint32_t colour;
    bool ring;  // a ring; else a disk
};
constexpr int kStepIconCount = 5;
constexpr StepIcon kStepIcons[kStepIconCount] = {
    {"icon_not_started", 0xff808890u, true}, {"icon_current", 0xff2b5dafu, false},
    {"icon_good_finish", 0xff2e9e48u, false}, {"icon_bad_finish", 0xffc83232u, false},
    {"icon_inactive", 0xffc8ccd2u, true},
};

std::string stepIcon(const StepIcon& icon) {
    return pngPicture(16, 16, true, [&icon](int x, int y) {
        const int distance = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);  // (2r)^2 from the centre
        const bool inside = distance <= 14 * 14 && (!icon.ring || distance >= 9 * 9);
        return inside ? icon.colour : 0x00000000u;
    });
}

void addFixtureFiles(InstallerRun& installer) {
    installer.addInstallerFile("license.rtf", licenceRtf());
    installer.addInstallerFile("welcome.html",
                               "<html><body><h3>Ostra GUI E2E</h3><p>This wizard installs the product.</p></body></html>");
    installer.addInstallerBytes("welcome.png", pngPicture(64, 64, false, [](int x, int y) {
                                    return static_cast<uint32_t>(0xff000000u | ((x * 4) << 16) | ((y * 4) << 8) | 0x80);
                                }));
    installer.addInstallerBytes("splash.png", pngPicture(320, 200, false, [](int x, int y) {
                                    return static_cast<uint32_t>(0xff000000u | ((x * 255 / 320) << 16) | ((y * 255 / 200) << 8) | 0x60);
                                }));
    installer.addInstallerBytes("AppIcon", pngPicture(32, 32, true, [](int x, int y) {
                                    const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 196;
                                    return inside ? 0xff2060c0u : 0x00000000u;
                                }));
    for (int state = 0; state < kStepIconCount; ++state)
        installer.addInstallerBytes(kStepIcons[state].alias, stepIcon(kStepIcons[state]));
}

// The product: two texts, and the built installer (without its debugging sections) as its
// uninstaller, packed fast.
std::string productFiles() {
    return ", \"product_files\": [{\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"},"
           " {\"alias\": \"guide\", \"text\": \"The guide\\r\\n\"},"
           " {\"alias\": \"uninstall\", \"file\": \"" +
           strippedExecutable() + "\"}], \"level\": 1";
}

// Every regular file under the folder (none when it does not exist).
std::vector<std::string> filesUnder(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    if (!fs::exists(folder, error)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    return files;
}

std::vector<std::string> filesNamed(const std::string& folder, const std::string& name) {
    std::vector<std::string> found;
    for (const std::string& file : filesUnder(folder)) {
        if (fs::path(file).filename() == name) found.push_back(file);
    }
    return found;
}

// The page's text inputs, in creation order.
std::vector<const Json*> textInputs(const Json& page) {
    std::vector<const Json*> inputs;
    for (const Json& window : page["windows"].items()) {
        if (window["class"].text() == "wxTextCtrl" && window["shown"].boolean()) inputs.push_back(&window);
    }
    return inputs;
}
std::vector<const Json*> textInputs(const PageShot& page) { return textInputs(page.json); }

// Whether a window of the page holds that text.
bool showsText(const Json& page, const std::string& text) {
    for (const Json& window : page["windows"].items()) {
        if (window["text"].text() == text) return true;
    }
    return false;
}

bool checkedOf(const Json& page, const std::string& label) {
    for (const Json& window : page["windows"].items()) {
        if (window["label"].text() == label) return window["checked"].boolean();
    }
    return false;
}

// The page's client area is the page's size at the GUI scale.
bool pageSized(const PageShot& page, int width = kPageWidth) {
    const double scale = page.json["scale"].number();
    const Json& client = page.json["frame"]["client"];
    const bool sized = client[0].integer() == static_cast<int>(width * scale) &&
                       client[1].integer() == static_cast<int>(kPageHeight * scale);
    if (!sized)
        ADD_FAILURE() << page.where() << "\n  the client area is " << client[0].integer() << " x "
                      << client[1].integer() << " at the scale " << scale;
    return sized;
}

// Whether the page's button with that label is enabled.
bool buttonEnabled(const Json& page, const std::string& label) {
    for (const Json& window : page["windows"].items()) {
        if (window["label"].text() == label && window["shown"].boolean()) return window["enabled"].boolean();
    }
    return false;
}

// The task list beside the pages: each task's label and the image of its state (0 not started,
// 1 current, 2 finished, 4 inactive), with the five step icons in its image list.
ExpectedWindow taskList(std::vector<ExpectedItem> items) {
    return listWith("wxListCtrl", "listCtrl", std::move(items), kStepIconCount);
}

// The machine tool's output for the arguments, on the run's machine root.
Outcome machineTool(InstallerRun& run, const std::vector<std::string>& arguments) {
    std::vector<std::string> words = {OSTRA_MACHINE_TOOL};
    words.insert(words.end(), arguments.begin(), arguments.end());
    host::Process tool;
    if (!run.startProgram(words, tool)) return Outcome{-1000, false, "", ""};
    return run.finish(tool);
}

// The exit code that the machine tool's run printed on the line that starts with the label.
int printedCode(const std::string& output, const std::string& label) {
    const size_t at = output.find(label);
    return at == std::string::npos ? -1000 : std::atoi(output.c_str() + at + label.size());
}

class GuiWizard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host::isAdministrator()) GTEST_SKIP() << "the wizard's runs need root: they install into a machine root";
    }

    bool pack(WizardDriver& driver, const Variant& variant) {
        // The machine has its system drive, as every Windows machine has.
        fs::create_directories(driver.installer().machineRoot() + "/drive_c");
        addFixtureFiles(driver.installer());
        return driver.installer().pack(descriptionOf(variant), productFiles());
    }

    static bool stateReady(const Json& page) { return page["runState"].integer() == 0; }

    // The window of the page, which must be there.
    static const Json& window(const PageShot& page, const char* kind, const char* label) {
        const Json& found = WizardDriver::find(page, ExpectedWindow{kind, label});
        if (found.isNull())
            ADD_FAILURE() << page.where() << "\n  first window that differs: " << kind << " \"" << label
                          << "\": no window";
        return found;
    }
};

// The plain wizard clicked through to its end (Enter in an edit box for one Next), and then the uninstall command that the
// installation registered, run as the system runs it, clicked through in its own wizard.
TEST_F(GuiWizard, APlainInstallationClickedThroughToItsEndAndRemovedAgain) {
    WizardDriver driver("plain-install", "plain");
    ASSERT_TRUE(pack(driver, kPlain));
    ASSERT_TRUE(driver.start({"-debug=1"}));

    PageShot page;
    ASSERT_TRUE(driver.waitForPage("Welcome", page, nullptr, 90000));
    EXPECT_TRUE(WizardDriver::check(page, "Welcome",
                                    {{"wxButton", "&Next"},
                                     {"wxButton", "&Cancel"},
                                     {"wxStaticText", "Welcome to Ostra GUI E2E 1.0"},
                                     {"wxStaticBitmap", "staticBitmap"},
                                     {"wxCustomHtmlWindow", "htmlWindow"},
                                     taskList({{"Welcome", 1}, {"Licence", 0}, {"Options", 4}, {"Summary", 0},
                                               {"Installation", 0}})}));
    EXPECT_TRUE(WizardDriver::find(page, {"wxButton", "&Back"}).isNull()) << page.where();
    EXPECT_TRUE(pageSized(page));
    EXPECT_EQ(page.json["focus"]["name"].text(), "button") << page.where();
    EXPECT_EQ(page.json["focus"]["id"].integer(), window(page, "wxButton", "&Next")["id"].integer()) << page.where();
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Next")));

    ASSERT_TRUE(driver.waitForPage("License", page));
    EXPECT_TRUE(WizardDriver::check(page, "License",
                                    {{"wxButton", "&Next", true, false},
                                     {"wxButton", "&Back"},
                                     {"wxNativeRadioButton", "I decline", true, true, nullptr, 1},
                                     {"wxNativeRadioButton", "I accept", true, true, nullptr, 0},
                                     taskList({{"Welcome read", 2}, {"Licence", 1}, {"Options", 4}, {"Summary", 0},
                                               {"Installation", 0}})}));
    ASSERT_TRUE(driver.click(window(page, "wxNativeRadioButton", "I accept")));
    ASSERT_TRUE(driver.waitForPage("License", page, [](const Json& json) { return buttonEnabled(json, "&Next"); }));
    // The accepted licence brings the options within reach.
    EXPECT_TRUE(WizardDriver::check(page, "License",
                                    {{"wxButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence", 1}, {"Options", 0}, {"Summary", 0},
                                               {"Installation", 0}})}));
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Next")));

    ASSERT_TRUE(driver.waitForPage("Options", page));
    EXPECT_TRUE(WizardDriver::check(page, "Options",
                                    {{"wxStaticText", "User name", true, true, nullptr, -1, 25},
                                     {"wxStaticText", "Password", true, true, nullptr, -1, 25},
                                     {"wxNativeCheckBox", "Desktop icon", true, true, nullptr, 0, 25},
                                     {"wxButton", "&Next", true, false},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options", 1},
                                               {"Summary", 0}, {"Installation", 0}})}));
    EXPECT_EQ(page.json["runState"].integer(), 4) << page.where();
    const std::vector<const Json*> inputs = textInputs(page);
    ASSERT_EQ(inputs.size(), 3u) << page.where();
    EXPECT_TRUE((*inputs[1])["masked"].boolean()) << page.where() << "\n  " << describe(*inputs[1]);
    EXPECT_EQ((*inputs[2])["text"].text(), "C:\\Ostra GUI E2E") << page.where() << "\n  " << describe(*inputs[2]);
    ASSERT_TRUE(driver.click(window(page, "wxNativeCheckBox", "Desktop icon")));
    ASSERT_TRUE(driver.click(*inputs[1]));
    ASSERT_TRUE(driver.type(kTypedPassword));
    // The folder retyped as a person may write it.
    ASSERT_TRUE(driver.click(*inputs[2]));
    ASSERT_TRUE(driver.key("ctrl+a"));
    ASSERT_TRUE(driver.type("C:/Ostra GUI E2E/"));
    ASSERT_TRUE(driver.click(*inputs[0]));
    ASSERT_TRUE(driver.type("Ann"));
    ASSERT_TRUE(driver.waitForPage("Options", page, [](const Json& json) {
        return json["runState"].integer() == 0 && checkedOf(json, "Desktop icon") && showsText(json, "Ann");
    }));
    // The field shows the folder with the system's separators at once.
    EXPECT_EQ((*textInputs(page).at(2))["text"].text(), "C:\\Ostra GUI E2E\\")
        << page.where() << "\n  " << describe(*textInputs(page).at(2));
    EXPECT_TRUE(WizardDriver::check(page, "Options",
                                    {{"wxTextCtrl", "text", true, true, "Ann"},
                                     {"wxNativeCheckBox", "Desktop icon", true, true, nullptr, 1},
                                     {"wxStaticText", kFreeSpaceLabel, true, true, nullptr, -1, 25},
                                     {"wxButton", "&Next"}}));
    // Enter in the edit box, which has the focus, presses the page's default button.
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("Summary", page));
    EXPECT_TRUE(WizardDriver::check(page, "Summary",
                                    {{"wxStaticText", "Folder", true, true, nullptr, -1, 25},
                                     {"wxStaticText", "C:\\Ostra GUI E2E\\"},
                                     {"wxStaticText", "Yes"},
                                     {"wxStaticText", "accepted"},
                                     {"wxStaticText", "No"},
                                     {"wxSpecialLinkButton", "notes"},
                                     {"wxButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options chosen", 2},
                                               {"Summary", 1}, {"Installation", 0}})}));
    // The link's action sets its variable, which the page shows at once.
    ASSERT_TRUE(driver.click(window(page, "wxSpecialLinkButton", "notes")));
    ASSERT_TRUE(driver.waitForPage("Summary", page, [](const Json& json) {
        for (const Json& window : json["windows"].items()) {
            if (window["label"].text() == "No") return false;
        }
        return true;
    }));
    EXPECT_TRUE(WizardDriver::check(page, "Summary", {{"wxStaticText", "Yes"}, {"wxStaticText", "Notes read"}}));
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Next")));

    // The copy runs as the page opens; the page is recorded again once it has ended.
    ASSERT_TRUE(driver.waitForPage("CopyProgress", page, stateReady));
    EXPECT_TRUE(WizardDriver::check(page, "CopyProgress",
                                    {{"wxTextCtrl", "text", true, true},
                                     {"wxStaticText", "The installation was successful."},
                                     progressAt("NativeWxProgressBar", "gauge", 100),
                                     {"wxButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options chosen", 2},
                                               {"Summary read", 2}, {"Installation", 1}})}));
    EXPECT_EQ(WizardDriver::find(page, {"NativeWxProgressBar", "gauge"})["progress"]["range"].integer(), 100)
        << page.where();
    const std::string log = WizardDriver::find(page, {"wxTextCtrl", "text"})["text"].text();
    EXPECT_TRUE(contains(log, "C:\\Ostra GUI E2E\\readme.txt")) << page.where() << "\n" << log;
    EXPECT_TRUE(contains(log, "C:\\Ostra GUI E2E\\doc\\guide.txt")) << page.where() << "\n" << log;
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Next")));

    ASSERT_TRUE(driver.waitForPage("Finish", page));
    EXPECT_TRUE(WizardDriver::check(page, "Finish",
                                    {{"wxStaticText", "Ostra GUI E2E 1.0 is installed."}, {"wxButton", "&Finish"}}));
    EXPECT_TRUE(WizardDriver::find(page, {"wxButton", "&Back"}).isNull()) << page.where();
    // The steps were the dialog's: its task list went with it.
    EXPECT_TRUE(WizardDriver::find(page, {"wxListCtrl", "listCtrl"}).isNull()) << page.where();
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Finish")));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, 0) << outcome.err;

    InstallerRun& run = driver.installer();
    const std::string product = run.machineRoot() + "/drive_c/Ostra GUI E2E";
    EXPECT_EQ(ostra_test::readNativeFile(product + "/readme.txt").value_or("(missing)"), "Read me\r\n");
    EXPECT_EQ(ostra_test::readNativeFile(product + "/doc/guide.txt").value_or("(missing)"), "The guide\r\n");
    // A graphical run writes no answer file.
    EXPECT_FALSE(fs::exists(run.directory() + "/config.xml"));
    EXPECT_TRUE(filesNamed(run.temporaryDirectory(), "config.xml").empty());
    const std::string actionLog = ostra_test::readNativeFile(product + "/install.log").value_or("");
    EXPECT_TRUE(contains(actionLog, "USERNAME\tAnn")) << actionLog;
    // The password is in no file the run left.
    for (const std::string& folder : {run.machineRoot(), run.temporaryDirectory(), driver.probeDirectory()}) {
        for (const std::string& file : filesUnder(folder))
            EXPECT_FALSE(contains(ostra_test::readNativeFile(file).value_or(""), kTypedPassword)) << file;
    }

    // The removal: the uninstall command that the entry holds, as the system runs it (without
    // -gui=0). The uninstaller hands over to a child, whose wizard comes up on this display and is
    // recorded by the probe that it inherits; the machine tool waits for both and prints their
    // exit codes.
    const Outcome entry = machineTool(run, {"value", kUninstallEntry, "UninstallString"});
    ASSERT_EQ(entry.code, 0) << entry.err;
    std::string command = entry.out;
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    ASSERT_TRUE(contains(command, "uninstall.exe\" -uninstall=")) << command;
    WizardDriver removal("plain-uninstall", "plain-uninstall");
    removal.installer().useMachineRoot(run.machineRoot());
    ASSERT_TRUE(removal.startMachineTool({"run", command + " -debug=1"}));

    ASSERT_TRUE(removal.waitForPage("Welcome", page, nullptr, 90000));
    EXPECT_TRUE(WizardDriver::check(page, "Welcome",
                                    {{"wxStaticText", "Remove Ostra GUI E2E 1.0"},
                                     {"wxButton", "&Next"},
                                     {"wxButton", "&Cancel"}}));
    EXPECT_TRUE(WizardDriver::find(page, {"wxButton", "&Back"}).isNull()) << page.where();
    EXPECT_TRUE(pageSized(page, kUninstallPageWidth));
    ASSERT_TRUE(removal.click(window(page, "wxButton", "&Next")));

    ASSERT_TRUE(removal.waitForPage("CopyProgress", page, stateReady));
    EXPECT_TRUE(WizardDriver::check(page, "CopyProgress", {{"wxTextCtrl", "text", true, true}, {"wxButton", "&Next"}}));
    const std::string removed = WizardDriver::find(page, {"wxTextCtrl", "text"})["text"].text();
    EXPECT_TRUE(contains(removed, "C:\\Ostra GUI E2E\\readme.txt")) << page.where() << "\n" << removed;
    ASSERT_TRUE(removal.click(window(page, "wxButton", "&Next")));

    ASSERT_TRUE(removal.waitForPage("Finish", page));
    EXPECT_TRUE(WizardDriver::check(page, "Finish",
                                    {{"wxStaticText", "Ostra GUI E2E 1.0 is removed."}, {"wxButton", "&Finish"}}));
    ASSERT_TRUE(removal.click(window(page, "wxButton", "&Finish")));
    const Outcome removedOutcome = removal.finish();
    EXPECT_EQ(printedCode(removedOutcome.out, "parent exit code: "), 0) << removedOutcome.out << removedOutcome.err;
    EXPECT_EQ(printedCode(removedOutcome.out, "child exit code: "), 0) << removedOutcome.out << removedOutcome.err;
    EXPECT_EQ(removedOutcome.code, 0) << removedOutcome.out << removedOutcome.err;

    // The product's files and its entry are gone.
    EXPECT_EQ(filesUnder(product), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(product));
    const Outcome gone = machineTool(run, {"key", kUninstallEntry});
    EXPECT_EQ(gone.out, "") << gone.err;
}

// The window of the page with that id; Null when none.
const Json& windowWithId(const PageShot& page, int64_t id) {
    static const Json none;
    for (const Json& window : page.json["windows"].items()) {
        if (window["id"].integer() == id) return window;
    }
    return none;
}

// What a person meets on the way, with the keyboard: the licence at its first line, with every
// letter, the focus on the licence's choice (not on Cancel), the arrow that accepts and Enter
// there pressing Next; the options page at its first field, with the disk-space figures of the
// folder's drive; a folder too long for its field shown shortened in its middle, with the whole
// path as its tooltip once the focus has left it.
TEST_F(GuiWizard, APersonsKeysFromTheLicenceToTheFolder) {
    WizardDriver driver("plain-keys", "plain");
    ASSERT_TRUE(pack(driver, kPlain));
    ASSERT_TRUE(driver.start({"-debug=1"}));
    PageShot page;
    ASSERT_TRUE(driver.waitForPage("Welcome", page, nullptr, 90000));
    ASSERT_TRUE(driver.key("Return")) << "Enter on the focused Next";

    ASSERT_TRUE(driver.waitForPage("License", page));
    const Json& licence = WizardDriver::find(page, {"wxRichTextCtrl", "text"});
    ASSERT_FALSE(licence.isNull()) << page.where();
    EXPECT_EQ(licence["firstShown"].integer(), 0) << page.where();
    // One line each, the last one ending the text.
    const std::string text = licence["text"].text() + "\n";
    for (int line = 1; line <= kLicenceLines; ++line) {
        EXPECT_TRUE(contains(text, "Licence line " + std::to_string(line) +
                                       " \xC2\xA9 Ostra Group, caf\xC3\xA9 cr\xC3\xA8me\n"))
            << line << "\n" << text;
    }
    const Json& decline = window(page, "wxNativeRadioButton", "I decline");
    EXPECT_EQ(page.json["focus"]["id"].integer(), decline["id"].integer())
        << page.where() << "\n  the focus: " << describe(windowWithId(page, page.json["focus"]["id"].integer()));
    // The arrow moves to the other choice and takes it; Enter there presses Next, now enabled.
    ASSERT_TRUE(driver.key("Down"));
    ASSERT_TRUE(driver.waitForPage("License", page, [](const Json& json) { return buttonEnabled(json, "&Next"); }));
    EXPECT_TRUE(checkedOf(page.json, "I accept")) << page.where();
    EXPECT_EQ(page.json["focus"]["id"].integer(), window(page, "wxNativeRadioButton", "I accept")["id"].integer())
        << page.where();
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("Options", page));
    std::vector<const Json*> inputs = textInputs(page);
    ASSERT_EQ(inputs.size(), 3u) << page.where();
    EXPECT_EQ(page.json["focus"]["id"].integer(), (*inputs[0])["id"].integer()) << "the user name, the first field";
    // The figures of the folder's drive.
    const Json& space = window(page, "wxStaticText", kFreeSpaceLabel);
    ASSERT_FALSE(space.isNull());
    bool figures = false;
    for (const Json& item : page.json["windows"].items()) {
        const std::string label = item["label"].text();
        figures = figures || (label.rfind("Free space: ", 0) == 0 && contains(label, ", Required space: "));
    }
    EXPECT_TRUE(figures) << page.where();

    // A folder longer than its field: whole while typed, shortened once the focus has left.
    const std::string folder = "C:\\Program Files\\Ostra Group\\Ostra GUI E2E in a folder whose name is long";
    ASSERT_TRUE(driver.click(*inputs[2]));
    ASSERT_TRUE(driver.key("ctrl+a"));
    ASSERT_TRUE(driver.type(folder));
    ASSERT_TRUE(driver.click(*inputs[0]));
    ASSERT_TRUE(driver.waitForPage("Options", page, [](const Json& json) {
        const std::vector<const Json*> shown = textInputs(json);
        return shown.size() == 3 && contains((*shown[2])["text"].text(), "...");
    }));
    inputs = textInputs(page);
    const std::string shown = (*inputs[2])["text"].text();
    EXPECT_NE(shown, folder) << page.where();
    EXPECT_EQ(shown.substr(shown.size() - 10), folder.substr(folder.size() - 10)) << page.where() << "\n  " << shown;
    EXPECT_EQ((*inputs[2])["tooltip"].text(), folder) << page.where();

    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Cancel")));
    ASSERT_TRUE(driver.waitForMessages(1));
    ASSERT_TRUE(driver.keyInWindow("Cancel confirmation", "alt+y"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, 1) << outcome.err;
}

// Cancel asks first; No keeps the page and the run, Yes ends it as a cancelled run ends, with
// nothing installed.
TEST_F(GuiWizard, CancelAsksAndOnlyYesEndsTheRun) {
    WizardDriver driver("plain-cancel", "plain");
    ASSERT_TRUE(pack(driver, kPlain));
    // A home of the run's own, where nothing of the toolkit's (its settings, caches and recent
    // files) may go; they stay in a folder of the run's temporary directory, gone at its end.
    const std::string home = driver.installer().directory() + "/home";
    fs::create_directories(home);
    ASSERT_TRUE(driver.start({"-debug=1"}, true,
                             {"env", "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME", "-u", "XDG_DATA_HOME", "-u",
                              "XDG_STATE_HOME", "HOME=" + home}));
    PageShot page;
    ASSERT_TRUE(driver.waitForPage("Welcome", page, nullptr, 90000));
    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Next")));
    ASSERT_TRUE(driver.waitForPage("License", page));

    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Cancel")));
    ASSERT_TRUE(driver.waitForMessages(1));
    ASSERT_TRUE(driver.keyInWindow("Cancel confirmation", "alt+n"));
    ASSERT_TRUE(driver.waitForWindowGone("Cancel confirmation"));
    EXPECT_TRUE(driver.running());
    EXPECT_EQ(driver.pages().back().name, "License") << driver.pages().back().where();

    ASSERT_TRUE(driver.click(window(page, "wxButton", "&Cancel")));
    ASSERT_TRUE(driver.waitForMessages(2));
    ASSERT_TRUE(driver.keyInWindow("Cancel confirmation", "alt+y"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, 1) << outcome.err;

    const std::vector<Json> boxes = driver.messages();
    ASSERT_EQ(boxes.size(), 2u);
    for (const Json& box : boxes) {
        EXPECT_EQ(box["caption"].text(), "Cancel confirmation");
        EXPECT_EQ(box["text"].text(), kCancelQuestion);
    }
    InstallerRun& run = driver.installer();
    EXPECT_FALSE(fs::exists(run.machineRoot() + "/drive_c/Ostra GUI E2E"));
    EXPECT_TRUE(filesNamed(run.machineRoot(), "install.log").empty());
    EXPECT_TRUE(filesNamed(run.temporaryDirectory(), "config.xml").empty());
    EXPECT_FALSE(fs::exists(run.directory() + "/config.xml"));
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(home)) written.push_back(entry.path().string());
    EXPECT_EQ(written, std::vector<std::string>{});
    for (const auto& entry : fs::recursive_directory_iterator(run.temporaryDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind("ostra-toolkit-", 0), 0u) << entry.path();
}

// Without a display the wizard says so and records nothing; the usage text needs none.
TEST_F(GuiWizard, WithoutADisplayNothingIsShown) {
    WizardDriver driver("no-display", "plain");
    ASSERT_TRUE(pack(driver, kPlain));
    ASSERT_TRUE(driver.start({}, false));
    Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, -1);
    EXPECT_TRUE(contains(outcome.err, "The graphical installer cannot open a display.")) << outcome.err;
    EXPECT_TRUE(driver.pages().empty());
    EXPECT_TRUE(driver.messages().empty());

    ASSERT_TRUE(driver.start({"-help"}, false));
    outcome = driver.finish();
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(contains(outcome.err, "Usage:")) << outcome.err;
    EXPECT_TRUE(driver.pages().empty());
}

// A start-up that fails on its worker shows its error in a box and opens no page.
TEST_F(GuiWizard, AFailedStartUpShowsItsErrorAndNoPage) {
    WizardDriver driver("failed-start-up", "plain");
    std::string xml = descriptionOf(kPlain);
    const size_t from = xml.find("  <DefValues>");
    const size_t to = xml.find("</DefValues>");
    ASSERT_NE(from, std::string::npos);
    xml.erase(from, to + std::string("</DefValues>").size() - from);
    addFixtureFiles(driver.installer());
    ASSERT_TRUE(driver.installer().pack(xml, productFiles()));
    ASSERT_TRUE(driver.start({"-debug=1"}));
    ASSERT_TRUE(driver.waitForMessages(1));
    const Json box = driver.messages()[0];
    ASSERT_TRUE(driver.keyInWindow(box["caption"].text(), "Return"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, -1) << outcome.err;
    EXPECT_TRUE(driver.pages().empty());
    EXPECT_EQ(driver.messages().size(), 1u);
    const std::string log = driver.installer().debugLog();
    size_t lines = 0;
    for (size_t at = log.find("Failed to initialize the installer: "); at != std::string::npos;
         at = log.find("Failed to initialize the installer: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

// An ordinary user is refused in a box before any page.
TEST_F(GuiWizard, AnOrdinaryUserIsRefusedInABox) {
    WizardDriver driver("unprivileged", "plain");
    ASSERT_TRUE(pack(driver, kPlain));
    InstallerRun& run = driver.installer();
    fs::permissions(run.directory(), fs::perms::all);
    fs::permissions(run.temporaryDirectory(), fs::perms::all);
    ASSERT_TRUE(driver.start({}, true, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"}));
    ASSERT_TRUE(driver.waitForMessages(1));
    const Json box = driver.messages()[0];
    EXPECT_EQ(box["text"].text(), "This program requires administrator access.\nPlease restart with elevated rights.");
    ASSERT_TRUE(driver.keyInWindow(box["caption"].text(), "Return"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, -1) << outcome.err;
    EXPECT_TRUE(driver.pages().empty());
}

// The themed variant through the keyboard: frameless pages of the page's size, the drawn kinds of
// every control, Enter for Next, and Alt showing the mnemonics.
TEST_F(GuiWizard, AThemedInstallationWithTheKeyboard) {
    WizardDriver driver("themed-install", "themed");
    ASSERT_TRUE(pack(driver, kThemed));
    ASSERT_TRUE(driver.start({"-debug=1"}));
    constexpr long kFrameless = 0x400800;

    // The splash first, on screen while the installer starts, and gone when the wizard opens.
    PageShot page;
    ASSERT_TRUE(driver.waitForPage("splash", page, nullptr, 90000));
    EXPECT_EQ(page.sequence, 1) << page.where();
    EXPECT_TRUE(WizardDriver::check(page, "splash", {}));
    ASSERT_TRUE(driver.waitForPage("Welcome", page));
    EXPECT_FALSE(page.json["splashOnScreen"].boolean()) << page.where();
    EXPECT_TRUE(WizardDriver::check(page, "Welcome",
                                    {{"wxSpecialDialogButton", "&Next"},
                                     {"wxSpecialDialogButton", "&Cancel"},
                                     {"wxStaticText", "Welcome to Ostra GUI E2E 1.0"},
                                     {"wxCustomHtmlWindow", "htmlWindow"},
                                     taskList({{"Welcome", 1}, {"Licence", 0}, {"Options", 4}, {"Summary", 0},
                                               {"Installation", 0}})}));
    EXPECT_EQ(page.json["frame"]["style"].integer(), kFrameless) << page.where();
    EXPECT_TRUE(pageSized(page));
    EXPECT_FALSE(page.json["mnemonicsShown"].boolean()) << page.where();
    ASSERT_TRUE(driver.key("alt"));
    ASSERT_TRUE(driver.waitForPage("Welcome", page, [](const Json& json) { return json["mnemonicsShown"].boolean(); }));
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("License", page));
    EXPECT_TRUE(WizardDriver::check(page, "License",
                                    {{"wxSpecialDialogButton", "&Next", true, false},
                                     {"wxSpecialDialogButton", "&Back"},
                                     {"wxSpecialRadioButton", "I decline", true, true, nullptr, 1},
                                     {"wxSpecialRadioButton", "I accept", true, true, nullptr, 0},
                                     taskList({{"Welcome read", 2}, {"Licence", 1}, {"Options", 4}, {"Summary", 0},
                                               {"Installation", 0}})}));
    EXPECT_EQ(page.json["frame"]["style"].integer(), kFrameless) << page.where();
    EXPECT_TRUE(pageSized(page));
    ASSERT_TRUE(driver.click(window(page, "wxSpecialRadioButton", "I accept")));
    ASSERT_TRUE(driver.waitForPage("License", page, [](const Json& json) { return buttonEnabled(json, "&Next"); }));
    EXPECT_TRUE(WizardDriver::check(page, "License",
                                    {{"wxSpecialDialogButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence", 1}, {"Options", 0}, {"Summary", 0},
                                               {"Installation", 0}})}));
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("Options", page));
    EXPECT_TRUE(WizardDriver::check(page, "Options",
                                    {{"wxCustomStaticText", "User name", true, true, nullptr, -1, 25},
                                     {"wxCustomStaticText", "Password", true, true, nullptr, -1, 25},
                                     {"wxSpecialCheckBox", "Desktop icon", true, true, nullptr, 0, 25},
                                     {"wxSpecialDialogButton", "&Next", true, false},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options", 1},
                                               {"Summary", 0}, {"Installation", 0}})}));
    EXPECT_EQ(page.json["frame"]["style"].integer(), kFrameless) << page.where();
    EXPECT_TRUE(pageSized(page));
    const std::vector<const Json*> inputs = textInputs(page);
    ASSERT_EQ(inputs.size(), 3u) << page.where();
    ASSERT_TRUE(driver.click(*inputs[0]));
    ASSERT_TRUE(driver.type("Ann"));
    ASSERT_TRUE(driver.click(*inputs[1]));
    ASSERT_TRUE(driver.type(kTypedPassword));
    ASSERT_TRUE(driver.click(window(page, "wxSpecialCheckBox", "Desktop icon")));
    ASSERT_TRUE(driver.waitForPage("Options", page, [](const Json& json) {
        return json["runState"].integer() == 0 && checkedOf(json, "Desktop icon");
    }));
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("Summary", page));
    EXPECT_TRUE(WizardDriver::check(page, "Summary",
                                    {{"wxStaticText", "C:\\Ostra GUI E2E"},
                                     {"wxStaticText", "Yes"},
                                     {"wxStaticText", "accepted"},
                                     {"wxSpecialDialogButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options chosen", 2},
                                               {"Summary", 1}, {"Installation", 0}})}));
    EXPECT_TRUE(pageSized(page));
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("CopyProgress", page, stateReady));
    EXPECT_TRUE(WizardDriver::check(page, "CopyProgress",
                                    {{"wxTextCtrl", "text", true, true},
                                     {"wxStaticText", "The installation was successful."},
                                     progressAt("wxSpecialProgressBar", "panel", 100),
                                     {"wxSpecialDialogButton", "&Next"},
                                     taskList({{"Welcome read", 2}, {"Licence accepted", 2}, {"Options chosen", 2},
                                               {"Summary read", 2}, {"Installation", 1}})}));
    EXPECT_TRUE(pageSized(page));
    ASSERT_TRUE(driver.key("Return"));

    ASSERT_TRUE(driver.waitForPage("Finish", page));
    EXPECT_TRUE(WizardDriver::check(page, "Finish", {{"wxSpecialDialogButton", "&Finish"}}));
    EXPECT_EQ(page.json["frame"]["style"].integer(), kFrameless) << page.where();
    EXPECT_TRUE(pageSized(page));
    ASSERT_TRUE(driver.key("Return"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(ostra_test::readNativeFile(driver.installer().machineRoot() + "/drive_c/Ostra GUI E2E/readme.txt")
                  .value_or("(missing)"),
              "Read me\r\n");
}

// The themed Cancel opens the exit page over the page; Return goes back to the page as it was,
// and Exit ends the run as a cancelled one, with nothing installed. The buttons' mnemonics work
// on both pages.
TEST_F(GuiWizard, TheExitPageGoesBackToThePageOrEndsTheRun) {
    WizardDriver driver("themed-exit", "themed");
    ASSERT_TRUE(pack(driver, kThemed));
    ASSERT_TRUE(driver.start({"-debug=1"}));
    PageShot page;
    ASSERT_TRUE(driver.waitForPage("Welcome", page, nullptr, 90000));
    ASSERT_TRUE(driver.key("Return"));
    ASSERT_TRUE(driver.waitForPage("License", page));
    ASSERT_TRUE(driver.click(window(page, "wxSpecialRadioButton", "I accept")));
    ASSERT_TRUE(driver.waitForPage("License", page, [](const Json& json) { return buttonEnabled(json, "&Next"); }));
    ASSERT_TRUE(driver.key("Return"));
    ASSERT_TRUE(driver.waitForPage("Options", page));
    const std::vector<const Json*> inputs = textInputs(page);
    ASSERT_EQ(inputs.size(), 3u) << page.where();
    ASSERT_TRUE(driver.click(*inputs[0]));
    ASSERT_TRUE(driver.type("Ann"));
    ASSERT_TRUE(driver.waitForPage("Options", page, [](const Json& json) { return showsText(json, "Ann"); }));
    const PageShot options = page;

    ASSERT_TRUE(driver.click(window(page, "wxSpecialDialogButton", "&Cancel")));
    ASSERT_TRUE(driver.waitForPage("ExitConfirmation", page));
    EXPECT_TRUE(page.json["exitPageShown"].boolean()) << page.where();
    EXPECT_TRUE(WizardDriver::check(page, "ExitConfirmation",
                                    {{"wxSpecialDialogButton", "&Return"},
                                     {"wxSpecialDialogButton", "E&xit"},
                                     {"wxStaticText", "Do you want to leave the installation of Ostra GUI E2E?"}}));
    for (const Json& shown : page.json["windows"].items()) {
        if (shown["depth"].integer() == 0 && shown["shown"].boolean()) {
            EXPECT_GE(shown["id"].integer(), 500) << describe(shown) << " on " << page.where();
        }
    }
    EXPECT_TRUE(driver.messages().empty());

    ASSERT_TRUE(driver.key("Return"));
    ASSERT_TRUE(driver.waitForPage("Options", page));
    EXPECT_FALSE(page.json["exitPageShown"].boolean()) << page.where();
    EXPECT_TRUE(WizardDriver::check(page, "Options",
                                    {{"wxTextCtrl", "text", true, true, "Ann"},
                                     {"wxCustomStaticText", "User name", true, true, nullptr, -1, 25},
                                     {"wxSpecialCheckBox", "Desktop icon", true, true, nullptr, 0, 25},
                                     {"wxStaticText", kFreeSpaceLabel, true, true, nullptr, -1, 25},
                                     {"wxSpecialDialogButton", "&Next", true, false}}));
    // The fields are where they were before the exit page, and the exit page's windows are gone.
    const std::vector<ExpectedWindow> sameOnBoth{{"wxCustomStaticText", "User name"},
                                                 {"wxCustomStaticText", "Password"},
                                                 {"wxSpecialCheckBox", "Desktop icon"},
                                                 {"wxStaticText", kFreeSpaceLabel}};
    for (const ExpectedWindow& field : sameOnBoth) {
        EXPECT_EQ(describe(WizardDriver::find(page, field)), describe(WizardDriver::find(options, field)))
            << page.where();
    }
    for (const Json& shown : page.json["windows"].items()) {
        if (shown["depth"].integer() == 0 && shown["shown"].boolean()) {
            EXPECT_LT(shown["id"].integer(), 500) << describe(shown) << " on " << page.where();
        }
    }

    // The mnemonics, of the page that is back and of the exit page: the Alt of the first shows
    // them underlined on the exit page's buttons.
    ASSERT_TRUE(driver.key("alt+c"));
    ASSERT_TRUE(driver.waitForPage("ExitConfirmation", page));
    EXPECT_TRUE(page.json["mnemonicsShown"].boolean()) << page.where();
    ASSERT_TRUE(driver.key("alt+x"));
    const Outcome outcome = driver.finish();
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    InstallerRun& run = driver.installer();
    EXPECT_FALSE(fs::exists(run.machineRoot() + "/drive_c/Ostra GUI E2E"));
    EXPECT_TRUE(filesNamed(run.machineRoot(), "install.log").empty());
    EXPECT_TRUE(filesNamed(run.temporaryDirectory(), "config.xml").empty());
}

}  // namespace
}  // namespace e2e

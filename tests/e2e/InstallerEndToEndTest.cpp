// The installer from its command line to its exit code, as packed and run by a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "InstallerRun.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/PathMapping.h"
#include "host/Process.h"
#include "host/Security.h"
#include "host/Sync.h"

namespace fs = std::filesystem;

namespace {

using e2e::description;
using e2e::InstallerRun;
using e2e::Outcome;

// Both fields get their defaults from the DefValues that description() writes, so an -auto run can
// pass these pages without any answer from the test.
const char kPages[] = R"(
    <Welcome/>
    <Settings>
      <Field Type="EditBox">USER_NAME</Field>
      <Field Type="Directory">INSTALL_DIR</Field>
      <Trigger EvaluateOn="End" Variable="GREETING" Value="Hello [USER_NAME]"/>
    </Settings>
    <Finish Special="Finish"/>
)";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Counts the lines that begin with exactly four spaces and a dash. The search is pinned to
// position 0, so a dash further along a line, or one that is indented deeper, adds nothing.
int optionLines(const std::string& text) {
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("    -", 0) == 0) ++lines;
    }
    return lines;
}

// Each test gets a fresh fixture and so its own InstallerRun, but the runs inside one test share
// its workspace, machine root and temporary directory. The wrapper in admin_ goes in front of
// every command that run() starts.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        // Skipping in SetUp keeps the test body from running at all, so a body can rely on admin_
        // being usable.
        if (!InstallerRun::administratorWrapper(admin_, reason)) GTEST_SKIP() << reason;
    }
    Outcome run(const std::vector<std::string>& arguments) { return installer_.run(arguments, admin_); }

    InstallerRun installer_;
    std::vector<std::string> admin_;
};

// Nothing is packed here, so executable_ stays empty and start() falls back to the executable as
// it was built.
TEST_F(EndToEnd, AnUnpackedExecutableHasNoPayload) {
    Outcome console = run({"-gui=0"});
    EXPECT_EQ(console.code, -2);
    EXPECT_TRUE(contains(console.out,
                         "The installer is missing the installer binary and has none specified on the command line."))
        << console.out << console.err;
    // The usage text needs no payload, and no window either.
    Outcome help = run({"-help"});
    EXPECT_EQ(help.code, 0);
    // Without -gui=0 the usage text arrives on standard error; with it, as the next test shows,
    // the same seven options arrive on standard output.
    EXPECT_EQ(optionLines(help.err), 7) << help.err;
}

TEST_F(EndToEnd, TheUsageTextAtEitherLevel) {
    Outcome help = run({"-help", "-gui=0"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(optionLines(help.out), 7) << help.out;
    Outcome extended = run({"-h=2", "-gui=0"});
    EXPECT_EQ(extended.code, 0);
    EXPECT_EQ(optionLines(extended.out), 12) << extended.out;
}

TEST_F(EndToEnd, OptionsThatEndTheRunEarly) {
    Outcome test = run({"-TESTRUN"});
    EXPECT_EQ(test.code, 0);
    EXPECT_EQ(test.out + test.err, "");
    // This has to be looked at before the next run, because the later runs use the same temporary
    // directory and could leave files there.
    EXPECT_TRUE(fs::is_empty(installer_.temporaryDirectory()));
    EXPECT_EQ(run({"-gui=0", "-auto", "-backup=yes"}).code, 3);
    Outcome debug = run({"-gui=0", "-debug=x"});
    EXPECT_EQ(debug.code, 2);
    EXPECT_TRUE(contains(debug.err, "Invalid value set to argument -debug parameter")) << debug.err;
    Outcome log = run({"-gui=0", "-log=C:\\install.log"});
    EXPECT_EQ(log.code, -1);
    EXPECT_TRUE(contains(log.out, "Action log and uninstall app name are required, but were not specified."))
        << log.out;
}

TEST_F(EndToEnd, AnUnattendedInstallationWalksTheDialogsInOrder) {
    ASSERT_TRUE(installer_.pack(description(kPages)));
    // -debug=1 is what gives debugLog() a file to read; the order of the dialogs is visible only
    // there, not in the output.
    Outcome outcome = run({"-auto", "-debug=1"});
    EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err;
    std::string log = installer_.debugLog();
    EXPECT_TRUE(contains(outcome.out, "Automatic installation was successful!")) << outcome.out << log;
    size_t welcome = log.find("Setting dialog \"Welcome\"");
    size_t settings = log.find("Setting dialog \"Settings\"");
    size_t finish = log.find("Setting dialog \"Finish\"");
    ASSERT_NE(welcome, std::string::npos) << log;
    // A missing text is npos, the largest size_t. A missing "Settings" passes this line but fails
    // the next one, since npos is less than nothing; a missing "Finish" passes both, which is why
    // it has a check of its own.
    EXPECT_LT(welcome, settings);
    EXPECT_LT(settings, finish);
    EXPECT_NE(finish, std::string::npos);
    EXPECT_TRUE(contains(log, "Checksum successfully verified."));
}

TEST_F(EndToEnd, ABrokenDownloadIsRefused) {
    // The second argument is pasted into the JSON right after the trailer entry, so it has to
    // begin with its own comma.
    ASSERT_TRUE(installer_.pack(description(kPages), ", \"damage\": [{\"kind\": \"trailer-bad-digest\"}]"));
    Outcome broken = run({"-auto"});
    EXPECT_EQ(broken.code, -3);
    EXPECT_TRUE(contains(broken.out, "The checksum of the installation does not match.")) << broken.out;
}

TEST_F(EndToEnd, ASeparatePayloadIsNotVerified) {
    // The setup carries the same bad digest that ends the run with -3 in the test before. A result
    // of 0 therefore shows that the digest is not held against a payload named by -bin.
    ASSERT_TRUE(installer_.pack(description(kPages), ", \"damage\": [{\"kind\": \"trailer-bad-digest\"}]"));
    std::string separate = installer_.packSeparate(description(kPages), 777);
    // The offset has to be the one given to packSeparate(), because the installer is told here
    // where in the file the payload begins.
    Outcome fromFile = run({"-auto", "-bin=" + separate, "-binaryOffset=777"});
    EXPECT_EQ(fromFile.code, 0) << fromFile.out << fromFile.err;
}

TEST_F(EndToEnd, TheDescriptionsOverridesComeBeforeTheChecksum) {
    const char filter[] = R"(  <CommandLineOverrides>
    <Filter><Arg>gui</Arg><Arg>auto</Arg></Filter>
    <Argument Name="version" Action="print" ExitCode="5">Version 1.2</Argument>
  </CommandLineOverrides>
)";
    // The bad digest serves as a probe: a run that got as far as the checksum would end with -3,
    // so the codes -2 and 5 below show that the overrides were applied first.
    ASSERT_TRUE(installer_.pack(description(kPages, filter), ", \"damage\": [{\"kind\": \"trailer-bad-digest\"}]"));
    // The filter lists gui and auto only, so -gui=0 passes and quiet is the one argument reported.
    Outcome rejected = run({"-gui=0", "-quiet=1"});
    EXPECT_EQ(rejected.code, -2);
    EXPECT_TRUE(contains(rejected.out, "Unrecognized command line arguments: \n  quiet")) << rejected.out;
    Outcome printed = run({"-gui=0", "-version"});
    // The 5 comes from the ExitCode attribute of the description, and the printed text from the
    // body of the same Argument element.
    EXPECT_EQ(printed.code, 5);
    EXPECT_TRUE(contains(printed.out, "Version 1.2")) << printed.out;
}

TEST_F(EndToEnd, TheAnswerFileOfOneRunAnswersTheNext) {
    ASSERT_TRUE(installer_.pack(description("<Welcome/><PostInstall/><Finish Special=\"Finish\"/>")));
    Outcome first = run({"-auto"});
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    std::string config = installer_.directory() + "/config.xml";
    ASSERT_TRUE(fs::exists(config)) << first.out;
    EXPECT_TRUE(contains(ostra_test::readNativeFile(config).value_or(""), "USER_NAME"));
    // There is no -auto or -gui=0 here: an answer file alone is enough to run without a display.
    // The file is the one the first run left behind, so the order of the two runs matters.
    Outcome again = run({"-configFile=" + config});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    Outcome missing = run({"-configFile=" + installer_.directory() + "/none.xml"});
    EXPECT_EQ(missing.code, -1);
    EXPECT_TRUE(contains(missing.out, "does not exist")) << missing.out;
}

// The copy dialog runs the installation on a new machine, whose drive has no folder yet: the
// payload's file lands where its set says, and the action log that records it and the backup
// are placed where the description wants them.
TEST_F(EndToEnd, TheCopyDialogInstallsThePayloadsFiles) {
    // The three uninstall paths and the destination of the file are all built on INSTALL_DIR,
    // whose default in description() is C:\Program Files\End To End.
    const std::string more = R"(
  <Installation><Uninstall>
    <InstallLogFile>[INSTALL_DIR]\install.log</InstallLogFile>
    <InstallBackupFile>[INSTALL_DIR]\install.bak</InstallBackupFile>
    <UninstallXmlFile>[INSTALL_DIR]\uninstall.xml</UninstallXmlFile>
  </Uninstall></Installation>
  <FileSets><FileSet Name="main"><FN Dest="[INSTALL_DIR]\doc" Alias="readme">readme.txt</FN></FileSet></FileSets>
)";
    // The alias "readme" ties the packed product file to the FN entry of the file set; the two
    // have to agree. The doubled backslashes leave \r\n as JSON escapes, which become a real line
    // end in the installed file.
    ASSERT_TRUE(installer_.pack(description("<Welcome/><CopyProgress/><Finish Special=\"Finish\"/>", more),
                                ", \"product_files\": [{\"alias\": \"readme\", \"text\": \"Read me\\r\\n\"}]"));
    Outcome outcome = run({"-auto", "-debug=1"});
    EXPECT_EQ(outcome.code, 0) << outcome.out << outcome.err << installer_.debugLog();
    EXPECT_TRUE(contains(outcome.out, "Automatic installation was successful!")) << outcome.out;
    // Drive C: of the machine is the folder drive_c under its root, so this is the default
    // INSTALL_DIR seen from the host.
    const std::string folder = installer_.machineRoot() + "/drive_c/Program Files/End To End";
    EXPECT_EQ(ostra_test::readNativeFile(folder + "/doc/readme.txt").value_or("(missing)"), "Read me\r\n");
    const std::string log = ostra_test::readNativeFile(folder + "/install.log").value_or("(missing)");
    // The line ends on both sides make this match a whole record, not a part of a longer one.
    EXPECT_TRUE(contains(log, "\r\nFILE\tCREATE\tC:\\Program Files\\End To End\\doc\\readme.txt\r\n")) << log;
    EXPECT_TRUE(fs::is_regular_file(folder + "/install.bak"));
}

// An operation that fails (a registration without the uninstaller's pieces) does not stop the
// walk: it goes on to the final page, and the run ends in error.
TEST_F(EndToEnd, AnOperationThatFailsFailsTheRunAndTheWalkGoesOnToTheFinalPage) {
    ASSERT_TRUE(
        installer_.pack(description("<Welcome/><RegisterApplication/><BadFinish Special=\"Finish\"/>")));
    Outcome outcome = run({"-auto", "-quiet=0", "-debug=1"});
    EXPECT_EQ(outcome.code, -1);
    EXPECT_TRUE(contains(outcome.out, "The automatic installer has encountered an ERROR!")) << outcome.out;
    const std::string log = installer_.debugLog();
    EXPECT_TRUE(contains(log, "ERROR: RegisterApplication failed: ")) << log;
    EXPECT_TRUE(contains(log, "Could not obtain uninstall command line")) << log;
    EXPECT_TRUE(contains(log, "Setting dialog \"BadFinish\" (2, -1)")) << log;
}

// The end-to-end runs have no display: the graphical installer says so and installs nothing,
// unless all that was asked is the usage text.
TEST_F(EndToEnd, WithoutADisplayTheGraphicalInstallerSaysSo) {
    ASSERT_TRUE(installer_.pack(description("<Welcome/><Finish Special=\"Finish\"/>")));
    // None of -gui=0, -auto and -configFile is given, so this run wants a window, and
    // environment() has removed the display variables. -debug=1 is there so that the log can be
    // searched below.
    Outcome graphical = run({"-debug=1"});
    EXPECT_EQ(graphical.code, -1);
    // Comparing the whole of standard error also proves that nothing else was written to it.
    EXPECT_EQ(graphical.err, "Ostra Group Installer Error\nThe graphical installer cannot open a display. Run with "
                             "-gui=0, -auto or -configFile=<file>.\n");
    // The run procedure never started: the log has the options and nothing of the payload.
    EXPECT_FALSE(contains(installer_.debugLog(), "Early initialization")) << installer_.debugLog();
    Outcome help = run({"-help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(optionLines(help.err), 7) << help.err;
    EXPECT_TRUE(contains(help.err, "Ostra Group Installer Information\nUsage:")) << help.err;
    Outcome extended = run({"-h=2"});
    EXPECT_EQ(extended.code, 0);
    EXPECT_EQ(optionLines(extended.err), 12) << extended.err;
}

// The administrator test refuses an ordinary user; only root can make one here.
TEST(EndToEndUnprivileged, AnOrdinaryUserIsRefused) {
    // The fixture is not used because its unshare wrapper only maps an ordinary user to root
    // inside a namespace, while changing to another user id takes real root.
    if (!host::isAdministrator()) GTEST_SKIP() << "setpriv needs root to drop to an ordinary user";
    InstallerRun installer;
    ASSERT_TRUE(installer.pack(description(kPages)));
    // The directories were made by root, so they are opened to everyone before user 65534 has to
    // work in them.
    fs::permissions(installer.directory(), fs::perms::all);
    fs::permissions(installer.temporaryDirectory(), fs::perms::all);
    // The final "--" ends the options of setpriv; the setup and its own arguments follow it in the
    // command that start() puts together.
    Outcome outcome = installer.run({"-auto"}, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    EXPECT_EQ(outcome.code, -1);
    EXPECT_TRUE(
        contains(outcome.out, "This program requires administrator access.\nPlease restart with elevated rights."))
        << outcome.out << outcome.err;
}

TEST_F(EndToEnd, TheParentUninstallerHandsOverToItsChild) {
    ostra_test::ScopedMachineRoot machine;
    // The installer has to use the same machine root as the test, since the product files below
    // are written under machine.path() and then named to the installer as C:\Product.
    installer_.useMachineRoot(machine.path());
    std::string xml =
        description(kPages, "  <UninstallDialogs><Welcome/><Finish Special=\"Finish\"/></UninstallDialogs>\n");
    ASSERT_TRUE(installer_.pack(xml));
    ostra_test::writeNativeFile(machine.path() + "/drive_c/Product/install.xml", xml);
    // A minimal action log: the path of the installation XML, the path of the backup, and a count
    // of zero variables. Only the XML is really placed on the drive; no backup file is made.
    ostra_test::writeNativeFile(machine.path() + "/drive_c/Product/install.log",
                                "C:\\Product\\install.xml\nC:\\Product\\backup.bak\nNUMVARS\t0\n");
    // The waiting side makes the events; the uninstaller only opens them.
    host::NamedEvent started, ended;
    ASSERT_TRUE(started.open("TarnUninstallerStart").ok());
    ASSERT_TRUE(ended.open("TarnUninstallerEnd").ok());

    Outcome parent =
        run({"-uninstall=C:\\Product\\install.log", "-uninstallApp=End To End", "-gui=0", "-auto", "-debug=1"});
    EXPECT_EQ(parent.code, 0) << parent.out << parent.err;
    // The exit of the parent does not show that its child is done, so the log and the temporary
    // directory are examined only after both events have been signalled.
    EXPECT_TRUE(started.wait(60000).ok());
    EXPECT_TRUE(ended.wait(60000).ok());
    // The child logs its own arguments into the log of the same name, which the parent closed.
    std::string log = installer_.debugLog();
    EXPECT_TRUE(contains(log, "-child")) << log;
    EXPECT_TRUE(contains(log, "tarnuninst_")) << log;
    // The log must mention a tarnuninst_ name, yet no entry with that prefix may remain once the
    // child has ended.
    for (const auto& entry : fs::directory_iterator(installer_.temporaryDirectory()))
        EXPECT_NE(entry.path().filename().string().rfind("tarnuninst_", 0), 0u) << entry.path();
    started.close();
    ended.close();
    host::removeNamedEvent("TarnUninstallerStart");
    host::removeNamedEvent("TarnUninstallerEnd");
}

}  // namespace

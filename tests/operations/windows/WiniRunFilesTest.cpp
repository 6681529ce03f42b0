// The action lists of a packed description, run by the real back end on a throwaway machine root:
// the programs they start are small scripts that write down what they got.
#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "host/OpenDocument.h"
#include "host/Registry.h"
#include "operations/TreeRemoval.h"
#include "operations/windows/AsynchronousRuns.h"
#include "operations/windows/InstallFixture.h"
#include "operations/windows/ProgramScripts.h"
#include "operations/windows/RegistryFixture.h"

#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::CountedPauses;
using ostra_test::InstallingWini;
using ostra_test::ProductFile;
using ostra_test::recordArguments;
using ostra_test::ReleasingUI;
using ostra_test::ScopedEnvironment;
using ostra_test::shellQuote;
using ostra_test::writeNativeFile;
using ostra_test::writeScript;

// Reads the mode of the entry itself, since symlink_status does not follow a link: a link left
// where a file was expected would show its own mode and not its target's. The mask keeps the nine
// read, write and execute bits and drops setuid, setgid and sticky.
fs::perms modeOf(const std::string& path) { return fs::symlink_status(path).permissions() & fs::perms::all; }

// Each test loads a description, adds the files its actions need, runs one tag and then reads the
// outcome from three places: the variables named by ResultVariable, the debug log, and the runs
// recorded by the Wini under test. The log keeps growing across runs, so a test clears it where it
// compares whole lists of lines.
class WiniRunFiles : public ostra_test::InstallFixture {
protected:
    // A packed description with the elements beside its file sets, and the scripts every test may
    // run: ok.sh ends with 0, three.sh with 3, record.sh writes its arguments to C:\args.txt.
    bool loadActions(const std::string& elements, const std::vector<ProductFile>& files = {}) {
        // A description that does not load ends the helper before any script is written, and the
        // ASSERT_TRUE around the call then stops the test.
        if (!load(description("", elements), files)) return false;
        fs::create_directories(native("Tools"));
        writeScript(native("Tools/ok.sh"), "exit 0\n");
        writeScript(native("Tools/three.sh"), "exit 3\n");
        writeScript(native("Tools/record.sh"), recordArguments(native("args.txt")));
        return true;
    }
    // Without a UI of its own a test runs with the fixture's ui_. The tag is passed on as it is,
    // null included, because the null tag is a case of its own.
    int32_t runFiles(const char* tag, InstallerUI* ui = nullptr) {
        return wini_->RunFiles(ui != nullptr ? ui : &ui_, tag);
    }
    std::string value(const char* name) {
        // The buffer starts out with the text the tests expect for a variable that no action has
        // set, so a skipped action can be told from one that gave 0 or 1.
        char buffer[Installer::kPathSize] = "<unknown>";
        (void)wini_->GetVariable(name, buffer, sizeof buffer);
        return buffer;
    }
    // How often the debug log has the line.
    int64_t count(const std::string& line) const {
        // Both iterators must come from the same vector, so the lines are held in a local. The
        // comparison is of whole lines: one with more text before or after does not count.
        const std::vector<std::string> lines = log_.lines();
        return std::count(lines.begin(), lines.end(), line);
    }
    // The lines that begin with the text.
    std::vector<std::string> linesStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& line : log_.lines()) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test that does not scan the rest of the line. The matches keep their order in
            // the log, and the tests compare that order too.
            if (line.rfind(start, 0) == 0) found.push_back(line);
        }
        return found;
    }
    // Gives the programs in the order they were handed over. An attempt that failed is in the list
    // as well, such as a missing document or an empty program name.
    std::vector<std::string> programsRun() const {
        std::vector<std::string> programs;
        for (const InstallingWini::Run& run : wini_->runs) programs.push_back(run.program);
        return programs;
    }
};

// ChangeOwner serves as the probe here: it gives 1 when it is carried out and touches nothing, so
// a variable with "1" shows that its element was reached and "<unknown>" that it was passed over.
TEST_F(WiniRunFiles, EveryElementOfTheTagThatHoldsIsAListAtAnyDepthAndNoElementAtAllIsWarnedOnce) {
    ASSERT_TRUE(loadActions(R"(
        <Quiet Condition="0"><ChangeOwner ResultVariable="FALSE_LIST">x</ChangeOwner></Quiet>
        <Group><Inner><Steps>
            <ChangeOwner ResultVariable="DEEP">x</ChangeOwner>
            <ChangeOwner Condition="0" ResultVariable="FALSE_CHILD">x</ChangeOwner>
            <RemoveFile ResultVariable="NO_TEXT"/>
            <Frobnicate Log="Frobnicating [APP]" ResultVariable="UNKNOWN">x</Frobnicate>
            <ChangeOwner Details=";Fast;;lessdebug" ResultVariable="WORDS">x</ChangeOwner>
        </Steps></Inner></Group>
        <Steps><ChangeOwner ResultVariable="SECOND">x</ChangeOwner></Steps>
        <Dialogs><PostInstall/></Dialogs>)"));

    // A null tag is the one call here that gives -1, and it is turned down before the line that
    // announces the run is logged.
    EXPECT_EQ(runFiles(nullptr), -1);
    EXPECT_TRUE(log_.lines().empty());

    // A tag that is not in the description is a warning and no failure, so the result is still 0.
    EXPECT_EQ(runFiles("Missing"), 0);
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Running Files for installation tag: <Missing>",
                                                      "WARNING: No <Missing> tag found in installation."}));
    log_.clear();
    // A list whose condition does not hold was still found.
    EXPECT_EQ(runFiles("Quiet"), 0);
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Running Files for installation tag: <Quiet>"}));
    EXPECT_EQ(value("FALSE_LIST"), "<unknown>");
    // The dialog of that name is an empty list: nothing to say, nothing failed.
    log_.clear();
    EXPECT_EQ(runFiles("PostInstall"), 0);
    EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Running Files for installation tag: <PostInstall>"}));
    EXPECT_TRUE(messages().empty());
    // The appendLog calls of the runs so far are dropped, because the check at the end expects
    // exactly those of the Steps run.
    ui_.calls.clear();

    // Two Steps elements at different depths are run by this one call: the first is nested in
    // Group and Inner and sets DEEP, the second stands at the top and sets SECOND.
    EXPECT_EQ(runFiles("Steps"), 0);
    EXPECT_EQ(value("DEEP"), "1");
    EXPECT_EQ(value("SECOND"), "1");
    EXPECT_EQ(value("WORDS"), "1");
    EXPECT_EQ(value("FALSE_CHILD"), "<unknown>");
    EXPECT_EQ(value("NO_TEXT"), "<unknown>") << "a child without its text is passed over silently";
    EXPECT_EQ(value("UNKNOWN"), "<unknown>");
    // The action is skipped, yet its Log text is still shown with [APP] expanded, as the appendLog
    // check below expects.
    EXPECT_EQ(count("WARNING: Unknown action (skipped): Frobnicate"), 1);
    // The Details text ";Fast;;lessdebug" is split at the semicolons: the empty words are passed
    // over, Fast is warned about, and lessdebug is accepted although other tests write it
    // LessDebug. The action itself still runs.
    EXPECT_EQ(count("WARNING: Unrecognized details flag (Fast) for tag ChangeOwner"), 1);
    // The three are DEEP, WORDS and SECOND. FALSE_LIST and FALSE_CHILD have a condition of 0 and
    // add no line.
    EXPECT_EQ(count("WARNING: Change file owner is NOT implemented on Windows!"), 3);
    EXPECT_EQ(count("WARNING: No <Steps> tag found in installation."), 0);
    // The Log text before its action, and each list's end flushed.
    EXPECT_EQ(ui_.calls.of("appendLog"), (std::vector<std::string>{"appendLog(Frobnicating C:\\App, true)",
                                                                   "appendLog(null, true)", "appendLog(null, true)"}));
}

// An attribute that is present but empty switches its flag on, as Wait="" and Asynchronous=""
// show, while "0" switches it off. ErrorOutput works the other way round: "0" sets
// kRunNoErrorOutput and an empty value sets nothing.
TEST_F(WiniRunFiles, TheRunFlagsThePollIntervalAndTheTextsOfAProgramAreItsAttributes) {
    ASSERT_TRUE(loadActions(R"(<Flags>
        <RunProgram>C:\Tools\ok.sh</RunProgram>
        <RunProgram Wait="0">C:\Tools\ok.sh</RunProgram>
        <RunProgram Wait="">C:\Tools\ok.sh</RunProgram>
        <RunProgram Wait="1" AsRoot="1">C:\Tools\ok.sh</RunProgram>
        <RunProgram Asynchronous="">C:\Tools\ok.sh</RunProgram>
        <RunProgram Wait="" ProgressUpdate="5">C:\Tools\ok.sh</RunProgram>
        <RunProgram ProgressUpdate="0">C:\Tools\ok.sh</RunProgram>
        <RunProgram ProgressUpdate="-3">C:\Tools\ok.sh</RunProgram>
        <RunProgram ProgressUpdate="7px">C:\Tools\ok.sh</RunProgram>
        <RunProgram ErrorOutput="0">C:\Tools\ok.sh</RunProgram>
        <RunProgram ErrorOutput="">C:\Tools\ok.sh</RunProgram>
        <RunProgram WorkDir=" C:/Work//Dir/ " Arguments="-x &quot;[APP]\a b&quot;">C:/Tools//ok.sh</RunProgram>
    </Flags>)"));
    EXPECT_EQ(runFiles("Flags"), 0);

    // The rows stand in the order of the RunProgram elements above, one for one. The interval is
    // the attribute times ten: 5 gives 50 milliseconds, and "7px" is read up to its first letter
    // and gives 70. An interval above zero also sets kRunProgress, with or without Wait.
    struct Expected {
        int32_t flags;
        int32_t poll;
    } expected[] = {
        {0, 0},
        {0, 0},
        {Installer::kRunWait, 0},
        {Installer::kRunWait | Installer::kRunAsAdministrator, 0},
        {Installer::kRunAsynchronous, 0},
        {Installer::kRunWait | Installer::kRunProgress, 50},
        {0, 0},
        {0, 0},  // a negative interval is no pause and no progress
        {Installer::kRunProgress, 70},
        {Installer::kRunNoErrorOutput, 0},
        {0, 0},
        {0, 0},
    };
    const std::vector<InstallingWini::Run>& runs = wini_->runs;
    // This has to be an ASSERT, because the loop uses the index of a run to read the expected
    // table.
    ASSERT_EQ(runs.size(), std::size(expected));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].program, "C:\\Tools\\ok.sh");
        EXPECT_EQ(runs[i].flags, expected[i].flags);
        EXPECT_EQ(runs[i].pollMilliseconds, expected[i].poll);
    }
    EXPECT_EQ(runs[0].arguments, "");
    // A missing WorkDir reaches the run as a null pointer, which is recorded as "(null)", while
    // missing arguments arrive as an empty text.
    EXPECT_EQ(runs[0].workingDirectory, "(null)");
    EXPECT_EQ(runs.back().arguments, "-x \"C:\\App\\a b\"");
    // The attribute " C:/Work//Dir/ " loses its outer spaces, its slashes are turned and the
    // doubled one becomes single, but the separator at the end stays.
    EXPECT_EQ(runs.back().workingDirectory, "C:\\Work\\Dir\\");
}

// A path cut to fit its room names another file, and cut arguments are other arguments: such an
// action is passed over.
TEST_F(WiniRunFiles, ATextThatDoesNotFitItsRoomIsNeverActedOn) {
    ASSERT_TRUE(loadActions(R"(<Long>
        <RemoveFile ResultVariable="LONG_PATH">C:\[LONG]</RemoveFile>
        <RunProgram ResultVariable="LONG_WORKDIR" WorkDir="C:\[LONG]">C:\Tools\ok.sh</RunProgram>
        <RunProgram ResultVariable="LONG_ARGUMENTS" Arguments="[LONG] [LONG] [LONG]">C:\Tools\ok.sh</RunProgram>
        <RunProgram ResultVariable="FITS" Arguments="[LONG] [LONG]">C:\Tools\ok.sh</RunProgram>
    </Long>)"));
    // The value alone is exactly as long as a path may be. "C:\" in front of it makes 1562
    // characters, over the limit of 1559. Three values with two spaces make 4679, over the 4095
    // allowed for arguments, and two with one space make 3119, which fit.
    const std::string long1559(1559, 'x');
    ASSERT_EQ(wini_->SetVariable("LONG", long1559.c_str()), 0);
    log_.clear();
    EXPECT_EQ(runFiles("Long"), 0);
    // An action that is passed over still sets its result variable, to 1, so a description can
    // notice it.
    EXPECT_EQ(value("LONG_PATH"), "1");
    EXPECT_EQ(value("LONG_WORKDIR"), "1");
    EXPECT_EQ(value("LONG_ARGUMENTS"), "1");
    EXPECT_EQ(value("FITS"), "0");
    ASSERT_EQ(wini_->runs.size(), 1u) << "only the program whose texts fit ran";
    EXPECT_EQ(wini_->runs[0].arguments, long1559 + " " + long1559);
    // Each refusal names the attribute or text at fault, the tag and the limit, but not the long
    // text itself. The run as a whole still gave 0.
    EXPECT_EQ(linesStartingWith("ERROR: "),
              (std::vector<std::string>{
                  "ERROR: The text of RemoveFile in <Long> is longer than 1559 characters; the action is passed over",
                  "ERROR: The WorkDir of RunProgram in <Long> is longer than 1559 characters; the action is passed "
                  "over",
                  "ERROR: The Arguments of RunProgram in <Long> are longer than 4095 characters; the action is "
                  "passed over",
              }));
}

// Three things decide the line: whether the program could be started, whether it was waited for,
// and whether Details asks for the short form.
TEST_F(WiniRunFiles, AWaitedProgramsExitCodeIsItsResultAndItsLineSaysSoInTheLongOrTheShortForm) {
    ASSERT_TRUE(loadActions(R"(<Run>
        <RunProgram Wait="" ResultVariable="WAITED">C:\Tools\three.sh</RunProgram>
        <RunProgram Wait="0" ResultVariable="UNWAITED">C:\Tools\three.sh</RunProgram>
        <RunProgram Wait="" Details="LessDebug" ResultVariable="SHORT">C:\Tools\three.sh</RunProgram>
        <RunProgram Details="LessDebug">C:\Tools\ok.sh</RunProgram>
        <RunProgram Arguments="-q" ResultVariable="MISSING">C:\Tools\missing.exe</RunProgram>
    </Run>)"));
    EXPECT_EQ(runFiles("Run"), 0) << "only a file that cannot be written fails the list";
    EXPECT_EQ(value("WAITED"), "3");
    // The same script that gives 3 when waited for gives 0 here: without Wait the result says that
    // the program started, and its exit code is not looked at.
    EXPECT_EQ(value("UNWAITED"), "0");
    EXPECT_EQ(value("SHORT"), "3");
    // The program could not be started at all, so the result is the system's error code, 2 for a
    // file that was not found, and no exit code.
    EXPECT_EQ(value("MISSING"), "2");
    // An exit code other than 0 is logged in the same words as a failed start; the text after the
    // bar tells them apart. LessDebug leaves the code alone in the brackets and drops the message
    // and the command line.
    EXPECT_EQ(linesStartingWith("ERROR: RunProgram"),
              (std::vector<std::string>{
                  "ERROR: RunProgram was NOT started: (3 | [Wini::createProcess] Created process exit code: 3) "
                  "\"C:\\Tools\\three.sh\"",
                  "ERROR: RunProgram was NOT started: (3)",
                  "ERROR: RunProgram was NOT started: (2 | [Wini::createProcess] CreateProcess(..) failed: (2) The "
                  "system cannot find the file specified.) \"C:\\Tools\\missing.exe -q\"",
              }));
    // Failed runs begin with "ERROR: " and so do not match this prefix. What remains is the
    // unwaited three.sh in the long form and ok.sh in the short one.
    EXPECT_EQ(linesStartingWith("RunProgram"),
              (std::vector<std::string>{"RunProgram was started: (0) \"C:\\Tools\\three.sh\"",
                                        "RunProgram was started: (0)"}));
}

// The program must outlast several looks of the polling loop, so it waits for a file which the UI
// creates. Nothing here depends on how fast the machine is, as the checks on counts that may vary
// are lower bounds.
TEST_F(WiniRunFiles, AnAsynchronousProgramIsPolledAtItsIntervalAndMovesTheBarOnlyWithOne) {
    ASSERT_TRUE(loadActions(R"(
        <Five><RunProgram Asynchronous="" ProgressUpdate="5">C:\Tools\held.sh</RunProgram></Five>
        <Zero><RunProgram Asynchronous="" ProgressUpdate="0">C:\Tools\held.sh</RunProgram></Zero>
        <None><RunProgram Asynchronous="">C:\Tools\held.sh</RunProgram></None>)"));
    // The script spins until the release file exists. It sleeps in the shell's own process tree,
    // so its sleeps are not among the counted pauses.
    writeScript(native("Tools/held.sh"),
                "while [ ! -e " + shellQuote(native("release")) + " ]; do sleep 0.01; done\n");
    CountedPauses pauses;
    struct Case {
        const char* tag;
        bool paused;
    } cases[] = {{"Five", true}, {"Zero", false}, {"None", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The file left by the case before would let the next program end at once, and the run
        // would be over before the third look.
        fs::remove(native("release"));
        CountedPauses::reset();
        // The program goes at the third look, so that the run lasts a few.
        ReleasingUI ui(native("release"), 3);
        EXPECT_EQ(runFiles(c.tag, &ui), 0);
        // Exactly one line is right for every case because the log is cleared after each; an
        // asynchronous run is followed to its end and still logs a plain start.
        EXPECT_EQ(count("RunProgram was started: (0) \"C:\\Tools\\held.sh\""), 1);
        log_.clear();
        EXPECT_GE(ui.pumped, 3);
        if (c.paused) {
            // The program is released at the third look at the earliest, so at least two pauses
            // lie between the looks. How many more follow depends on when the script sees the
            // file.
            EXPECT_GE(CountedPauses::count.load(), 2);
            EXPECT_EQ(CountedPauses::last.load(), 50u);
            // With an interval the bar moves once for each time the UI is pumped, so the two
            // counts must agree whatever their size.
            EXPECT_EQ(ui.progressCalls, ui.pumped);
            EXPECT_EQ(ui.wrongProgress, 0);
        } else {
            // Without an interval above zero the UI is still pumped, which the check before the
            // branch shows, but there is no pause of this kind and no progress call.
            EXPECT_EQ(CountedPauses::count.load(), 0);
            EXPECT_EQ(ui.progressCalls, 0);
        }
    }
}

// The same address is given to both kinds of action: OpenURL leaves it untouched, while
// OpenDocument treats it as a path, turns the slashes and joins the doubled ones.
TEST_F(WiniRunFiles, TheTextIsAPathUnlessItIsAnAddressAndIsChangedAsItsDetailsSay) {
    ASSERT_TRUE(loadActions(R"(<Open>
        <OpenURL ResultVariable="URL">http://example.test//a b</OpenURL>
        <OpenDocument>http://example.test//a b</OpenDocument>
        <OpenDocument ResultVariable="DOCUMENT">C:/Docs//Read Me.txt</OpenDocument>
        <OpenDocument Details="NoPathCorrection">C:/Docs//Read Me.txt</OpenDocument>
        <OpenDocument Details="Uppercase">C:\Docs\Read Me.txt</OpenDocument>
        <OpenDocument Details="Lowercase;Uppercase">C:\Docs\Read Me.txt</OpenDocument>
        <OpenDocument Details="NoExpansion;LOWERCASE">[APP]\Read Me.txt</OpenDocument>
        <OpenDocument ResultVariable="MISSING">[APP]\Missing.txt</OpenDocument>
    </Open>)"));
    writeNativeFile(native("Docs/Read Me.txt"), "read me\n");
    fs::create_directories(native("App"));
    // Documents are handed to the program this variable names, so the test needs no desktop: ok.sh
    // ends with 0 for whatever it is given. The object must live until after the run.
    ScopedEnvironment opener(host::kOpenerVariable, native("Tools/ok.sh"));
    EXPECT_EQ(runFiles("Open"), 0);

    // Lowercase and Uppercase together cancel out, so that path keeps its case. With NoExpansion
    // the variable is not replaced but its name is still lowered, hence "[app]". The missing file
    // is recorded too, since it fails only after it has been handed over.
    EXPECT_EQ(programsRun(),
              (std::vector<std::string>{"http://example.test//a b", "http:\\example.test\\a b",
                                        "C:\\Docs\\Read Me.txt", "C:/Docs//Read Me.txt",
                                        "C:\\DOCS\\READ ME.TXT", "C:\\Docs\\Read Me.txt", "[app]\\read me.txt",
                                        "C:\\App\\Missing.txt"}));
    for (const InstallingWini::Run& run : wini_->runs) {
        EXPECT_EQ(run.flags, Installer::kRunDocument) << run.program;
        EXPECT_EQ(run.arguments, "(null)") << run.program;
    }
    EXPECT_EQ(count("WARNING: Encountered Details attribute containing both Lowercase and Uppercase (tag: Open, "
                    "child: OpenDocument)!"),
              1);
    EXPECT_EQ(count("URL was opened: (0) \"http://example.test//a b\""), 1);
    // The two are the plain path with its slashes corrected and the one whose Lowercase and
    // Uppercase cancel out. The path left uncorrected is logged with its own slashes and is not
    // counted here.
    EXPECT_EQ(count("Document was opened: (0) \"C:\\Docs\\Read Me.txt\""), 2);
    EXPECT_EQ(value("URL"), "0");
    EXPECT_EQ(value("DOCUMENT"), "0");
    EXPECT_EQ(value("MISSING"), "2");
    // The path in capitals is not among the failures, although the file on disk has a mixed-case
    // name: paths are looked up without regard to case.
    const std::vector<std::string> failed = linesStartingWith("ERROR: Document was NOT opened: (");
    ASSERT_EQ(failed.size(), 2u) << "the missing file and the one named with its variable unexpanded";
    // Only the start and the end of the line are compared, as the words between them are the
    // system's message for error 2.
    EXPECT_EQ(failed.back().rfind("ERROR: Document was NOT opened: (2 | [Wini::runProgram] Could not start "
                                  "ShellExecute: (2) ",
                                  0),
              0u)
        << failed.back();
    EXPECT_NE(failed.back().find(") \"C:\\App\\Missing.txt\""), std::string::npos) << failed.back();
}

// A faulty child costs a warning and is left out, while the program still runs with the rest. Only
// a FileName that cannot be expanded stops an element before its run.
TEST_F(WiniRunFiles, AnExtendedProgramGetsItsEnvironmentStreamsAndArgumentsAndWhatIsWrongIsLeftOut) {
    ASSERT_TRUE(loadActions(R"(<Ex>
        <RunProgramEx Wait="" ResultVariable="EX">
            <FileName>C:/Tools//env.sh</FileName>
            <Environment Name="KEPT_VALUE" Flags="keepcurrent"/>
            <Environment Name="GIVEN">v [APP]</Environment>
            <Environment Name="[NOPE]">x</Environment>
            <Environment Name="NO_VALUE"/>
            <Environment Name="EMPTY_VALUE"></Environment>
            <Pipe Type="stdfoo">C:\Logs\foo.txt</Pipe>
            <Pipe Type="STDOUT">C:\Logs\out.txt</Pipe>
            <Pipe Type="stderr" Dest="void"/>
            <Pipe Type="stdin" Dest="socket">C:\Logs\in.txt</Pipe>
            <Pipe Dest="file">C:\Logs\typeless.txt</Pipe>
            <Pipe Type="stderr"/>
            <SystemErrorHandling>0x8003</SystemErrorHandling>
            <SystemErrorHandling>zz</SystemErrorHandling>
            <SystemErrorHandling/>
            <Colour>red</Colour>
            <Argument Condition="0">skipped</Argument>
        </RunProgramEx>
        <RunProgramEx ResultVariable="UNKNOWN_FILE">
            <FileName>[NOT_DEFINED]\x.sh</FileName><Argument>a</Argument>
        </RunProgramEx>
        <RunProgramEx ResultVariable="EMPTY_FILE"><FileName>[EMPTY]</FileName></RunProgramEx>
        <RunProgramEx ResultVariable="NO_FILE"><Argument>x</Argument></RunProgramEx>
    </Ex>)"));
    ASSERT_EQ(wini_->SetVariable("EMPTY", ""), 0);
    // The folder has to exist, so that a missing foo.txt or typeless.txt below shows that its Pipe
    // was left out and not that the file could not be created.
    fs::create_directories(native("Logs"));
    // The script prints the two variables, the number of its arguments, and HOME or the word
    // "unset". HOME was not listed, so "unset" shows that the rest of the environment is not
    // inherited.
    writeScript(native("Tools/env.sh"), "printf '%s|%s|%s|%s' \"$KEPT_VALUE\" \"$GIVEN\" \"$#\" \"${HOME-unset}\"\n");
    // Flags="keepcurrent" takes the value from the environment of this very process, so it must be
    // set before the run and stay set during it.
    ScopedEnvironment kept("KEPT_VALUE", "from the installer");
    log_.clear();
    EXPECT_EQ(runFiles("Ex"), 0);

    // Only the listed variables, the installer's own value for KeepCurrent, and no argument.
    EXPECT_EQ(contents("Logs/out.txt"), "from the installer|v C:\\App|0|unset");
    EXPECT_EQ(contents("Logs/foo.txt"), "<missing>");
    EXPECT_EQ(contents("Logs/typeless.txt"), "<missing>");
    EXPECT_EQ(value("EX"), "0");
    // A result of 3 means that the parameters could not be read. NO_FILE gives 1 instead: its
    // parameters are read, and the run itself then finds no program.
    EXPECT_EQ(value("UNKNOWN_FILE"), "3");
    EXPECT_EQ(value("EMPTY_FILE"), "3");
    EXPECT_EQ(value("NO_FILE"), "1");
    // The empty entry is NO_FILE, which got as far as the run. UNKNOWN_FILE and EMPTY_FILE were
    // stopped before it and do not appear.
    EXPECT_EQ(programsRun(), (std::vector<std::string>{"C:\\Tools\\env.sh", ""}));
    // This is the full list in document order, so what is absent counts as well: the void pipe,
    // the hexadecimal 0x8003 and the Argument whose condition is 0 give no warning. NO_VALUE and
    // EMPTY_VALUE give the same one, hence the repeated line.
    EXPECT_EQ(linesStartingWith("WARNING: "),
              (std::vector<std::string>{
                  "WARNING: Variable [NOPE] is not initialized in the expression: \"[NOPE]\"",
                  "WARNING: [RunProgramEx] [Environment] Could not expand environment variable name: [NOPE]",
                  "WARNING: [RunProgramEx] [Environment] Environment variable tag is missing a value",
                  "WARNING: [RunProgramEx] [Environment] Environment variable tag is missing a value",
                  "WARNING: [RunProgramEx] [Pipe] Unknown pipe type stdfoo",
                  "WARNING: [RunProgramEx] [Pipe] Specified pipe destination is not supported: socket",
                  "WARNING: [RunProgramEx] [Pipe] Pipes require \"Type\" attribute",
                  "WARNING: [RunProgramEx] [Pipe] Invalid or no pipe destination file name provided",
                  "WARNING: SystemErrorHandling data must be a number",
                  "WARNING: SystemErrorHandling requires node data",
                  "WARNING: Unrecognized child tag in RunProgramEx encountered (Colour)",
                  "WARNING: Variable [NOT_DEFINED] is not initialized in the expression: \"[NOT_DEFINED]\\x.sh\"",
              }));
    EXPECT_EQ(count("ERROR: Failed to extract extended run program params: [RunProgramEx] Could not expand the "
                    "FileName tag data (missing variables?)"),
              2);
    EXPECT_EQ(count("RunProgramEx was started: (0) \"C:\\Tools\\env.sh\""), 1);
    // The command line in quotes is the empty program name, a space and the argument x. The log
    // shows the code -1, while the result variable holds 1.
    EXPECT_EQ(count("ERROR: RunProgramEx was NOT started: (-1 | [Wini::runProgram] No file to run was supplied!) "
                    "\" x\""),
              1);
}

// The actions run in document order and some depend on it: C:\Full is first tried without
// Recursive and must survive that, then it is removed as a tree.
TEST_F(WiniRunFiles, ACopyARemovalAndAChangeOfOwnerGiveTheirResults) {
    ASSERT_TRUE(loadActions(R"(<Files>
        <CopyFile Dest="" ResultVariable="NO_DEST">C:\Src\a.txt</CopyFile>
        <CopyFile ResultVariable="ABSENT_DEST">C:\Src\a.txt</CopyFile>
        <CopyFile Dest="C:\Out\\b.txt" ResultVariable="COPIED">C:\Src\a.txt</CopyFile>
        <CopyFile Dest="C:\Out\c.txt" ResultVariable="NOT_COPIED">C:\Src\none.txt</CopyFile>
        <RemoveFile ResultVariable="MISSING_FILE">C:\Src\missing.txt</RemoveFile>
        <RemoveFile ResultVariable="REMOVED_FILE">C:\Src\gone.txt</RemoveFile>
        <RemoveFile ResultVariable="A_FOLDER">C:\Src</RemoveFile>
        <RemoveDir ResultVariable="CHAIN">C:\Empty\Inner</RemoveDir>
        <RemoveDir ResultVariable="FULL">C:\Full</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="TREE">C:\Full</RemoveDir>
        <RemoveDir Details="recursive" ResultVariable="BARE_TREE">C:\Bare</RemoveDir>
        <RemoveDir ResultVariable="MISSING_DIR">C:\NoSuchDir</RemoveDir>
        <ChangeOwner ResultVariable="OWNER">C:\Src\a.txt</ChangeOwner>
    </Files>)"));
    writeNativeFile(native("Src/a.txt"), "alpha");
    writeNativeFile(native("Src/gone.txt"), "gone");
    // A file one level down makes C:\Full a folder that the plain removal cannot take away.
    writeNativeFile(native("Full/sub/f.txt"), "full");
    fs::create_directories(native("Empty/Inner"));
    fs::create_directories(native("Bare"));
    fs::create_directories(native("Out"));
    EXPECT_EQ(runFiles("Files"), 0);

    // Removing something that is not there gives 0, since the wanted state is already reached, but
    // copying from a missing source gives 1. RemoveFile on a folder gives 1 and leaves the folder
    // alone.
    struct Result {
        const char* variable;
        const char* value;
    } results[] = {
        {"NO_DEST", "1"},      {"ABSENT_DEST", "1"}, {"COPIED", "0"}, {"NOT_COPIED", "1"},  {"MISSING_FILE", "0"},
        {"REMOVED_FILE", "0"}, {"A_FOLDER", "1"},    {"CHAIN", "0"},  {"FULL", "1"},        {"TREE", "0"},
        {"BARE_TREE", "0"},    {"MISSING_DIR", "0"}, {"OWNER", "1"},
    };
    for (const Result& r : results) EXPECT_EQ(value(r.variable), r.value) << r.variable;
    EXPECT_EQ(contents("Out/b.txt"), "alpha");
    EXPECT_EQ(contents("Src/gone.txt"), "<missing>");
    EXPECT_TRUE(fs::exists(native("Src/a.txt")));
    EXPECT_FALSE(fs::exists(native("Empty"))) << "the whole empty chain goes";
    EXPECT_FALSE(fs::exists(native("Full")));
    EXPECT_FALSE(fs::exists(native("Bare")));
    // Every line must occur exactly once. The Dest written with a doubled separator,
    // C:\Out\\b.txt, is logged with a single one.
    for (const std::string& line : {
             std::string("Additional copy : \"C:\\Out\\b.txt\""),
             std::string("ERROR: Additional copy FAILED : \"C:\\Out\\c.txt\""),
             std::string("WARNING: Tried to remove a file that doesn't exist \"C:\\Src\\missing.txt\"."),
             std::string("Additionally removed file : \"C:\\Src\\gone.txt\""),
             std::string("ERROR: Remove file could not remove file \"C:\\Src\"!"),
             std::string("Additionally removed dir : \"C:\\Empty\\Inner\""),
             std::string("ERROR: Remove dir could not remove directories \"C:\\Full\"!"),
             std::string("Additionally removed dir : \"C:\\Full\""),
             std::string("Additionally removed dir : \"C:\\Bare\""),
             std::string("WARNING: Tried to remove a directory that doesn't exist \"C:\\NoSuchDir\"."),
             std::string("WARNING: Change file owner is NOT implemented on Windows!"),
         }) {
        EXPECT_EQ(count(line), 1) << line;
    }
    // An empty Dest and an absent one are treated alike, and both log this line.
    EXPECT_EQ(count("ERROR: Copy file without Dest attribute!"), 2);
}

TEST_F(WiniRunFiles, ACreatedFileGetsTheModeItAsksForSoThatALaterProgramRunsIt) {
    // The script leaves a file named after itself with ".ran" added, so that file proves the
    // created script was executed and not just written.
    const std::string script = "#!/bin/sh\nprintf ran > \"$0.ran\"\n";
    ASSERT_TRUE(loadActions(R"(<Create>
        <CreateFile Dest="C:\Drop" FileMod="0755" ResultVariable="MADE">made.sh</CreateFile>
        <RunProgram Wait="" ResultVariable="MADE_RAN">C:\Drop\made.sh</RunProgram>
        <CreateFile Dest="C:\Drop" FileMod="0x1ed">hex.txt</CreateFile>
        <CreateFile Dest="C:\Drop\\" FileMod="0600">private.txt</CreateFile>
        <CreateFile Dest="C:\Drop" FileMod="abc" ResultVariable="BAD_MODE">bad.txt</CreateFile>
        <CreateFile Dest="C:\Drop">tool.exe</CreateFile>
        <RunProgram Wait="" ResultVariable="TOOL_RAN">C:\Drop\tool.exe</RunProgram>
        <CreateFile Dest="C:\Drop" ResultVariable="MISSING_ALIAS">missing</CreateFile>
        <CreateFile ResultVariable="NO_DEST">hex.txt</CreateFile>
        <CreateFile Dest="C:\Drop" FileMod="0644">planted.txt</CreateFile>
        <ChangeOwner ResultVariable="AFTER">x</ChangeOwner>
    </Create>)",
                            {{"made.sh", script, ""},
                             {"hex.txt", "hex", ""},
                             {"private.txt", "private", ""},
                             {"bad.txt", "bad", ""},
                             {"tool.exe", script, ""},
                             {"planted.txt", "planted", ""}}));
    fs::create_directories(native("Drop"));
    // The link stands in the place where planted.txt is to be created. Writing through it would
    // overwrite a file outside the folder and change its mode, so the victim gets a content and a
    // mode that are easy to recognise afterwards.
    writeNativeFile(native("Victim/secret.txt"), "the victim's");
    fs::permissions(native("Victim/secret.txt"), fs::perms(0640));
    fs::create_symlink(native("Victim/secret.txt"), native("Drop/planted.txt"));

    EXPECT_EQ(runFiles("Create"), 1) << "an alias that could not be written fails the list";
    EXPECT_EQ(value("AFTER"), "1") << "and the list goes on";
    EXPECT_EQ(value("MADE"), "0");
    EXPECT_EQ(value("MADE_RAN"), "0");
    EXPECT_EQ(value("TOOL_RAN"), "0");
    // A FileMod that is not a number costs a warning; the file is still written and the action
    // gives 0.
    EXPECT_EQ(value("BAD_MODE"), "0");
    EXPECT_EQ(value("MISSING_ALIAS"), "1");
    EXPECT_EQ(value("NO_DEST"), "1");
    EXPECT_EQ(contents("Drop/made.sh.ran"), "ran");
    EXPECT_EQ(contents("Drop/tool.exe.ran"), "ran");
    // FileMod is read as octal or, with 0x, as hexadecimal: 0x1ed is 493, which is 0755 in octal.
    struct Mode {
        const char* file;
        fs::perms mode;
    } modes[] = {
        {"made.sh", fs::perms(0755)}, {"hex.txt", fs::perms(0755)}, {"private.txt", fs::perms(0600)},
        {"bad.txt", fs::perms(0600)},  // the mode a written file has
        {"tool.exe", fs::perms(0755)},  // a program's name is runnable without a FileMod
        {"planted.txt", fs::perms(0644)},
    };
    for (const Mode& m : modes) EXPECT_EQ(modeOf(native(std::string("Drop/") + m.file)), m.mode) << m.file;
    // The link has been replaced by a file of its own with the new content and mode, while the
    // file it pointed to keeps its text and its 0640.
    EXPECT_FALSE(fs::is_symlink(native("Drop/planted.txt")));
    EXPECT_EQ(contents("Drop/planted.txt"), "planted");
    EXPECT_EQ(contents("Victim/secret.txt"), "the victim's");
    EXPECT_EQ(modeOf(native("Victim/secret.txt")), fs::perms(0640));
    // Without a usable FileMod the line says 0444, which is not the mode on disk: bad.txt has 0600
    // and tool.exe 0755. A Dest that ends in two separators is logged with one.
    for (const std::string& line : {
             std::string("Created a file from alias(made.sh) : \"C:\\Drop\" (0755)"),
             std::string("Created a file from alias(hex.txt) : \"C:\\Drop\" (0755)"),
             std::string("Created a file from alias(private.txt) : \"C:\\Drop\\\" (0600)"),
             std::string("WARNING: Failed to parse file modification - provided string: abc"),
             std::string("Created a file from alias(bad.txt) : \"C:\\Drop\" (0444)"),
             std::string("Created a file from alias(tool.exe) : \"C:\\Drop\" (0444)"),
             std::string("ERROR: Could not decompress alias: missing ([DecompressManager::decompressFile] Could not "
                         "find requested alias in compressed binary (missing)!)"),
             std::string("ERROR: Create file without Dest attribute (alias: \"hex.txt\")!"),
             std::string("Created a file from alias(planted.txt) : \"C:\\Drop\" (0644)"),
         }) {
        EXPECT_EQ(count(line), 1) << line;
    }
}

// A Registry action runs its children; it gives 0 whatever they did.
TEST_F(WiniRunFiles, ARegistryActionRunsItsChildrenAndGivesZero) {
    // The two children differ in how they spell the place: the full HKEY_LOCAL_MACHINE is
    // understood, while the short HKLM makes no key.
    ASSERT_TRUE(loadActions(R"(<Reg>
        <Registry ResultVariable="REG"><AddKey Place="HKEY_LOCAL_MACHINE" Path="Software\Test"/></Registry>
        <Registry ResultVariable="REG_FAILED"><AddKey Place="HKLM" Path="Software\Other"/></Registry>
    </Reg>)"));
    EXPECT_EQ(runFiles("Reg"), 0);
    EXPECT_EQ(value("REG"), "0");
    EXPECT_EQ(value("REG_FAILED"), "0");
    EXPECT_TRUE(ostra_test::registryKeyExists(host::RegRoot::LocalMachine, "Software\\Test"));
    EXPECT_FALSE(ostra_test::registryKeyExists(host::RegRoot::LocalMachine, "Software\\Other"));
    // The child that failed does not reach the user as a message, and the Registry action's own
    // result does not show it either.
    EXPECT_TRUE(messages().empty());
}

// A refused tree gives 1 and an error but does not fail the list. The last element is the
// counterpart, an ordinary folder directly under the drive, which must go.
TEST_F(WiniRunFiles, ATreeIsRemovedOnlyWhenItIsAFolderOfItsOwnThatHoldsNoneOfTheMachines) {
    // The file system's root is never handed to the removal, even if the check before it broke.
    ASSERT_FALSE(isRemovableTree("\\"));
    // These checks are ASSERTs so that the test stops before any recursive removal is run if the
    // guard itself does not hold.
    ASSERT_FALSE(isRemovableTree(""));
    ASSERT_TRUE(loadActions(R"(<Trees>
        <RemoveDir Details="Recursive" ResultVariable="R_EMPTY">[EMPTY]</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="R_DRIVE">C:\</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="R_ROOT">\</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="R_PROGRAMS">C:\Program Files</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="R_UNKNOWN">C:\[X]</RemoveDir>
        <RemoveDir Details="Recursive" ResultVariable="R_PRODUCT">C:\Product</RemoveDir>
    </Trees>)"));
    ASSERT_EQ(wini_->SetVariable("EMPTY", ""), 0);
    // Every folder named above exists and holds a file, so a refusal cannot be mistaken for a
    // folder that was missing. X is never defined, so C:\[X] keeps its brackets and names a real
    // folder of that name.
    for (const char* file : {"keep.txt", "Program Files/Other/keep.txt", "[X]/keep.txt", "Product/bin/tool.txt"}) {
        writeNativeFile(native(file), "x");
    }
    log_.clear();
    EXPECT_EQ(runFiles("Trees"), 0);

    const std::vector<std::string> refusals = {
        "ERROR: Remove dir refused to remove the tree \"\"!",
        "ERROR: Remove dir refused to remove the tree \"C:\\\"!",
        "ERROR: Remove dir refused to remove the tree \"\\\"!",
        "ERROR: Remove dir refused to remove the tree \"C:\\Program Files\"!",
        "ERROR: Remove dir refused to remove the tree \"C:\\[X]\"!",
    };
    EXPECT_EQ(linesStartingWith("ERROR: "), refusals);
    // The same lines in the same order go to the user, so a refused removal does not pass
    // unnoticed in the log.
    EXPECT_EQ(messages(), refusals);
    for (const char* variable : {"R_EMPTY", "R_DRIVE", "R_ROOT", "R_PROGRAMS", "R_UNKNOWN"}) {
        EXPECT_EQ(value(variable), "1") << variable;
    }
    for (const char* file : {"keep.txt", "Program Files/Other/keep.txt", "[X]/keep.txt"}) {
        EXPECT_EQ(contents(file), "x") << file;
    }
    EXPECT_EQ(value("R_PRODUCT"), "0");
    EXPECT_FALSE(fs::exists(native("Product")));
    EXPECT_EQ(count("Additionally removed dir : \"C:\\Product\""), 1);
}

// Masking concerns the log alone: the program receives the real value, and the line shows eight
// asterisks in its place.
TEST_F(WiniRunFiles, ASecretValueIsMaskedInTheProgramsLineAndEachArgumentReachesItWhole) {
    ASSERT_TRUE(loadActions(R"(<Secret>
        <RunProgram Wait="" Arguments="--password=&quot;[PASSWORD]&quot; -v [USER_NAME]">C:\Tools\record.sh</RunProgram>
        <RunProgramEx Wait="" Arguments="-u [PASSWORD]">
            <FileName>C:\Tools\record2.sh</FileName>
            <Argument>a b</Argument>
            <Argument>[PASSWORD]</Argument>
            <Argument/>
        </RunProgramEx>
    </Secret>)"));
    // The variable has to be marked before the run, because the lines written there rely on the
    // mark to hide the value.
    wini_->addExclusion("PASSWORD", Installer::kActionLog | Installer::kAnswerFile | Installer::kSecret);
    ASSERT_EQ(wini_->SetVariable("PASSWORD", "s3cret pw"), 0);
    ASSERT_EQ(wini_->SetVariable("USER_NAME", "pat"), 0);
    // The second script writes to a file of its own, as a shared one would mix up or lose what the
    // first program received.
    writeScript(native("Tools/record2.sh"), recordArguments(native("args2.txt")));
    log_.clear();
    EXPECT_EQ(runFiles("Secret"), 0);

    // The quotes in the attribute keep the value and its space in one argument and are themselves
    // removed on the way to the program.
    EXPECT_EQ(contents("args.txt"), "[--password=s3cret pw][-v][pat]");
    // In the Arguments attribute the unquoted value is split at its space into s3cret and pw. The
    // text of an Argument child is not split, so "a b" and the password arrive whole, and the
    // empty element arrives as an empty argument.
    EXPECT_EQ(contents("args2.txt"), "[-u][s3cret][pw][a b][s3cret pw][]");
    EXPECT_EQ(count("RunProgram was started: (0) \"C:\\Tools\\record.sh --password=\"********\" -v pat\""), 1);
    // The logged line joins the arguments with spaces and adds no quotes, so the empty last one
    // shows as the space before the closing quote.
    EXPECT_EQ(count("RunProgramEx was started: (0) \"C:\\Tools\\record2.sh -u ******** a b ******** \""), 1);
    // Beyond the two lines checked above, the value must not turn up in any other line of the run,
    // whatever its wording.
    for (const std::string& line : log_.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// The path goes through the whole installation here, not through a single tag: the file set writes
// tool.exe, and the additional actions then run it.
TEST_F(WiniRunFiles, TheInstallationRunsItsAdditionalActionsAfterItsFilesAndAFileNotWrittenFailsThatStep) {
    const std::string script = "#!/bin/sh\nprintf ran > \"$0.ran\"\n";
    ASSERT_TRUE(load(description("<FileSet Name='main'><FN Dest='[APP]' Alias='tool.exe'>tool.exe</FN></FileSet>",
                                 "<AdditionalInstall>"
                                 "<RunProgram Wait='' ResultVariable='RAN'>[APP]\\tool.exe</RunProgram>"
                                 "<CreateFile Dest='[APP]'>missing</CreateFile>"
                                 "</AdditionalInstall>"),
                     {{"tool.exe", script, ""}}));
    // The alias "missing" is not in the package, so CreateFile fails its list, and the
    // installation passes that on as -1 although the program before it succeeded.
    EXPECT_EQ(wini_->install(&ui_), -1);
    EXPECT_EQ(value("RAN"), "0");
    // The marker can exist only if tool.exe was already in the application folder and runnable
    // when the additional actions began.
    EXPECT_EQ(contents("App/tool.exe.ran"), "ran");
    EXPECT_EQ(count("ERROR: Encountered an error during Running additional installations"), 1);
}

}  // namespace

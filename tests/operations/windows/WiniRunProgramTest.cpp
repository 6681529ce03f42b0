// Programs that the back end runs on the calling thread, each played by a small script that writes
// down what it got.
#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/OpenDocument.h"
#include "host/PathMapping.h"
#include "host/Security.h"
#include "host/StandardInputSubstitute.h"
#include "model/InstallerRecords.h"
#include "operations/windows/ProgramScripts.h"
#include "support/errors/ErrorChain.h"

#include "model_common/CapturedLog.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::readNativeFile;
using ostra_test::recordArguments;
using ostra_test::ScopedEnvironment;
using ostra_test::shellQuote;
using ostra_test::writeNativeFile;
using ostra_test::writeScript;

constexpr int32_t kWait = Installer::kRunWait;

// An error as the checks show it: its location, then the chain's codes and messages.
std::string shownReport(const ErrorChain* error) {
    // A null chain stands for success, so the tests compare success and failure alike as plain
    // text.
    if (error == nullptr) return "no error";
    return std::string(error->location != nullptr ? error->location : "(no location)") + ": " +
           ostra_test::shownChain(error);
}

// An ASSERT in a helper returns from the helper only. The test goes on after a failed append,
// though it is marked as failed.
void addArgument(RunProgramDesc& desc, const char* argument) { ASSERT_TRUE(desc.arguments.append(String(argument))); }

void addPipe(RunProgramDesc& desc, int32_t stream, int32_t destination, const char* file) {
    RunProgramPipe pipe;
    pipe.stream = stream;
    pipe.destination = destination;
    pipe.file.assign(file);
    ASSERT_TRUE(desc.pipes.append(pipe));
}

// Holds a back end, its log and its front end for one test, with record.sh ready on drive C:. As
// c_ takes its path from root_, root_ has to be declared first.
class WiniRunProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any run, so that tests can check the whole log, including that it stayed
        // empty.
        wini_.setDebugLog(&log_, 1);
        fs::create_directories(c_ + "/Tools");
        // Writes its arguments to C:\args.txt and its working directory to C:\pwd.txt.
        writeScript(c_ + "/Tools/record.sh", recordArguments(c_ + "/args.txt", "/bin/pwd > " + shellQuote(c_ + "/pwd.txt") + "\n"));
    }

    // The run's error as shownReport shows it.
    std::string run(const char* program, const char* arguments, int32_t flags, RunProgramDesc* extended = nullptr,
                    const char* directory = nullptr, String* output = nullptr) {
        // The front end is passed on each run, even where nothing should pump it, so that a test
        // can check that it got no calls. The report is made while the scoped chain still holds
        // the error.
        ScopedErrorChain error;
        wini_.runProgram(error.out(), program, arguments, flags, directory, &ui_, 100, output, extended);
        return shownReport(error.get());
    }
    // A file of drive C:, or "(none)".
    std::string onC(const std::string& name) const { return readNativeFile(c_ + "/" + name).value_or("(none)"); }
    // The record keeps the last run's arguments in brackets, so "[a][b c]" is two arguments, "[]"
    // is one empty argument and an empty text is none.
    std::string recordedArguments() { return onC("args.txt"); }

    ostra_test::ScopedMachineRoot root_;
    const std::string c_ = root_.path() + "/drive_c";
    ostra_test::CapturedLog log_;
    Wini wini_{0, 0, 0};
    ostra_test::RecordingUI ui_;
};

TEST_F(WiniRunProgram, AProgramGetsTheWordsOfItsCommandLineAndEachExtraArgumentWhole) {
    // The last case mixes both ways in: "first" is split as part of the command line, while the
    // four extra arguments must arrive unchanged, including the quotes, the closing backslash and
    // the empty one, which shows as "[]".
    struct Case {
        const char* what;
        const char* arguments;
        std::vector<const char*> extra;
        const char* recorded;
    } cases[] = {
        {"quoted words", "one \"two three\" C:\\x", {}, "[one][two three][C:\\x]"},
        {"no arguments", nullptr, {}, ""},
        {"empty arguments", "", {}, ""},
        // Joined into the line with blanks, these would have come apart at the blank and the quote.
        {"extra arguments", "first",
         {"a b", "say \"hi\" \\\"", "C:\\Program Files\\App\\", ""},
         "[first][a b][say \"hi\" \\\"][C:\\Program Files\\App\\][]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunProgramDesc desc;
        for (const char* argument : c.extra) addArgument(desc, argument);
        // Without extra arguments the description is null, so these cases also cover a run with no
        // extended parameters.
        EXPECT_EQ(run("C:\\Tools\\record.sh", c.arguments, kWait, c.extra.empty() ? nullptr : &desc), "no error");
        EXPECT_EQ(recordedArguments(), c.recorded);
    }

    // Unquoted, the program text's first word is the program: a file "C:\My" runs, and the rest
    // of the path is its first argument.
    writeScript(c_ + "/My", recordArguments(c_ + "/my.txt"));
    // The line reads C:\My Tools\record.sh -x and is split at its blanks: C:\My is the program,
    // Tools\record.sh and -x are its two arguments.
    EXPECT_EQ(run("C:\\My Tools\\record.sh", "-x", kWait | Installer::kRunUnquoted), "no error");
    EXPECT_EQ(onC("my.txt"), "[Tools\\record.sh][-x]");

    fs::create_directories(c_ + "/Work Dir");
    EXPECT_EQ(run("C:\\Tools\\record.sh", nullptr, kWait, nullptr, "C:\\Work Dir"), "no error");
    // The expected path is made canonical because /bin/pwd prints the directory with its links
    // resolved, and the machine root may be reached through one.
    EXPECT_EQ(onC("pwd.txt"), fs::canonical(c_ + "/Work Dir").string() + "\n");
}

TEST_F(WiniRunProgram, AWaitedProgramsExitCodeIsItsErrorAndAnotherIsNotLookedAt) {
    writeScript(c_ + "/Tools/three.sh", "exit 3\n");
    // The shell kills itself with signal 9. The exit code expected below is 128 + 9 = 137, so a
    // killed program counts as a failure too.
    writeScript(c_ + "/Tools/killed.sh", "kill -9 $$\n");
    writeScript(c_ + "/Tools/zero.sh", "exit 0\n");
    // The same script that exits with 3 runs with and without the wait flag: only the waited run
    // turns the code into an error, both as the error's code and in its message.
    struct Case {
        const char* program;
        int32_t flags;
        const char* error;
    } cases[] = {
        {"C:\\Tools\\three.sh", kWait, "Wini::createProcess: 3 Created process exit code: 3"},
        {"C:\\Tools\\three.sh", 0, "no error"},
        // Flags that ask for nothing here change nothing.
        {"C:\\Tools\\three.sh", kWait | Installer::kRunAsAdministrator | Installer::kRunNoErrorOutput,
         "Wini::createProcess: 3 Created process exit code: 3"},
        {"C:\\Tools\\killed.sh", kWait, "Wini::createProcess: 137 Created process exit code: 137"},
        {"C:\\Tools\\zero.sh", kWait, "no error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.flags));
        EXPECT_EQ(run(c.program, "", c.flags), c.error);
    }
}

TEST_F(WiniRunProgram, TheFirstFileOfAStreamThatOpensIsItAndThenTheOtherStreamsAreClosed) {
    // Writes down which of its standard streams are open and its first line of input (or that it
    // had none), then prints to its standard output or error as its argument says.
    writeScript(c_ + "/Tools/streams.sh",
                "open=; for fd in 0 1 2; do if [ -e /proc/$$/fd/$fd ]; then open=$open$fd; fi; done\n"
                "printf %s \"$open\" > " + shellQuote(c_ + "/open.txt") +
                    "\nif read line; then printf 'read:%s' \"$line\" > " + shellQuote(c_ + "/input.txt") +
                    "; else printf 'no input' > " + shellQuote(c_ + "/input.txt") +
                    "; fi\n"
                    "case \"$1\" in out) echo to-out ;; err) echo to-err >&2 ;; esac\n");
    writeNativeFile(c_ + "/in.txt", "from the file\n");
    using P = RunProgramPipe;
    // Plain data for the table, as the records themselves hold strings that addPipe has to fill in
    // for each case.
    struct Pipe {
        int32_t stream;
        int32_t destination;
        const char* file;
    };
    // The member open lists the descriptors that the program found open. Once one file has opened,
    // only streams with an opened file are left: an output file alone gives "1", and input then
    // fails with "no input". If no file opens, nothing is redirected, so "012" remains and the
    // program reads the line typed to the installer.
    struct Case {
        const char* what;
        const char* arguments;
        std::vector<Pipe> pipes;
        const char* open;
        const char* input;
        std::vector<std::pair<const char*, const char*>> files;  // name on C:, contents or "(none)"
    } cases[] = {
        {"two for standard output",
         "out",
         {{P::kStdout, P::kFile, "C:\\out1.txt"}, {P::kStdout, P::kFile, "C:\\out2.txt"}},
         "1",
         "no input",
         {{"out1.txt", "to-out\n"}, {"out2.txt", "(none)"}}},
        {"an existing file emptied", "out", {{P::kStdout, P::kFile, "C:\\old.txt"}}, "1", "no input",
         {{"old.txt", "to-out\n"}}},
        {"a missing input alone", "", {{P::kStdin, P::kFile, "C:\\missing.txt"}}, "012", "read:typed", {}},
        {"a missing input beside an output",
         "err",
         {{P::kStdin, P::kFile, "C:\\missing.txt"}, {P::kStderr, P::kFile, "C:\\err.txt"}},
         "2",
         "no input",
         {{"err.txt", "to-err\n"}}},
        {"a missing first input and a second one",
         "",
         {{P::kStdin, P::kFile, "C:\\missing.txt"}, {P::kStdin, P::kFile, "C:\\in.txt"}},
         "0",
         "read:from the file",
         {}},
        {"void entries and an unknown stream change nothing",
         "",
         {{P::kStdin, P::kVoid, "C:\\in.txt"}, {4, P::kFile, "C:\\in.txt"}, {0, P::kFile, "C:\\in.txt"}},
         "012",
         "read:typed",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old text is longer than the "to-out" line that replaces it. Had the file been opened
        // without being emptied, the tail would remain and the comparison would fail.
        writeNativeFile(c_ + "/old.txt", "what was there before, longer than what comes\n");
        // Its absence is what shows that the second file was never opened, so it must not exist
        // before the run.
        fs::remove(c_ + "/out2.txt");
        // What the installer's own input holds, for a program that keeps it.
        host::StandardInputSubstitute input(host::StandardInputSubstitute::Kind::Pipe);
        ASSERT_TRUE(input.ready());
        // The line is there before the program starts, so that its read finds input at once
        // instead of waiting for it.
        ASSERT_TRUE(input.type("typed\n"));
        RunProgramDesc desc;
        for (const Pipe& p : c.pipes) addPipe(desc, p.stream, p.destination, p.file);
        EXPECT_EQ(run("C:\\Tools\\streams.sh", c.arguments, kWait, &desc), "no error");
        EXPECT_EQ(onC("open.txt"), c.open);
        EXPECT_EQ(onC("input.txt"), c.input);
        // A name paired with "(none)" must not exist after the run, which is different from an
        // empty file, whose contents would be an empty text.
        for (const auto& [name, contents] : c.files) EXPECT_EQ(onC(name), contents) << name;
    }
}

TEST_F(WiniRunProgram, AProgramGivenEnvironmentEntriesSeesOnlyThem) {
    writeScript(c_ + "/Tools/env.sh", "/usr/bin/env > " + shellQuote(c_ + "/env.txt") + "\n");
    // Gives the append and keep cases a known current value to work on, and the last run a
    // variable to inherit. The guard covers the whole test, since that last run comes at its end.
    ScopedEnvironment current("OSTRA_RUN_TEST_VALUE", "cur");
    // The variables of the environment, less the two that the shell and the host add.
    auto seen = [&] {
        std::vector<std::string> variables;
        const std::string text = onC("env.txt");
        size_t start = 0;
        // Takes only lines that end in a line feed, as env writes them, and keeps their order,
        // since the cases compare the whole list.
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.rfind("PWD=", 0) == 0) continue;
            if (line.rfind(std::string(host::kMachineRootVariable) + "=", 0) == 0) {
                // The host's own variable is left out of the list, but its value is still checked:
                // the program must work on the same machine root as the test.
                EXPECT_EQ(line, std::string(host::kMachineRootVariable) + "=" + root_.path());
                continue;
            }
            variables.push_back(line);
        }
        return variables;
    };
    using E = RunProgramEnvironment;
    struct Entry {
        int32_t flags;
        const char* name;
        const char* value;
    };
    // With both append and prepend asked for, appending wins: "cur" and "+add" give "cur+add".
    // With the keep flag the current value stays and the entry's own is ignored. The first case
    // shows that a variable not named in an entry is missing from the program's environment.
    struct Case {
        std::vector<Entry> entries;
        std::vector<std::string> seen;
    } cases[] = {
        {{{0, "A", "1"}}, {"A=1"}},
        {{{E::kAppend | E::kPrepend, "OSTRA_RUN_TEST_VALUE", "+add"}}, {"OSTRA_RUN_TEST_VALUE=cur+add"}},
        {{{E::kKeepCurrent, "OSTRA_RUN_TEST_VALUE", "ignored"}, {0, "B", "2"}}, {"OSTRA_RUN_TEST_VALUE=cur", "B=2"}},
    };
    for (const Case& c : cases) {
        // The trace uses the first expected variable, so each case needs at least one.
        SCOPED_TRACE(c.seen.front());
        RunProgramDesc desc;
        for (const Entry& e : c.entries) {
            RunProgramEnvironment entry;
            entry.flags = e.flags;
            entry.name.assign(e.name);
            entry.value.assign(e.value);
            ASSERT_TRUE(desc.environment.append(entry));
        }
        EXPECT_EQ(run("C:\\Tools\\env.sh", nullptr, kWait, &desc), "no error");
        EXPECT_EQ(seen(), c.seen);
    }
    // No entries: the installer's environment.
    RunProgramDesc none;
    // A description without entries differs from one with them: the program inherits everything
    // instead of getting an empty environment.
    EXPECT_EQ(run("C:\\Tools\\env.sh", nullptr, kWait, &none), "no error");
    const std::vector<std::string> inherited = seen();
    // Looks for one variable rather than comparing the list, because the rest depends on where the
    // test runs.
    EXPECT_NE(std::find(inherited.begin(), inherited.end(), "OSTRA_RUN_TEST_VALUE=cur"), inherited.end());
}

TEST_F(WiniRunProgram, TheErrorModeIsTheProgramsForItsStartAndPutBackAfterwards) {
    // Sets a mode that differs from the one the run asks for and keeps the process's own, which
    // the last line of the test needs.
    const uint32_t before = host::setErrorMode(5);
    RunProgramDesc desc;
    desc.errorMode = 0x8003;
    desc.errorModeGiven = true;
    EXPECT_EQ(run("C:\\Tools\\record.sh", nullptr, kWait, &desc), "no error");
    // The call returns the mode it replaces, so one line checks that the run left 5 behind and
    // restores the mode that the test found.
    EXPECT_EQ(host::setErrorMode(before), 5u);
}

TEST_F(WiniRunProgram, ACaptureReadsAllThatTheProgramPrintsAndNeverAsksAShell) {
    writeScript(c_ + "/Tools/lines.sh", "printf 'one\\r\\ntwo\\n'\n");
    // Prints 5000 characters and a line feed, then exits with 4, so that one script checks both a
    // long output and an exit code that must not become an error, even with the wait flag.
    writeScript(c_ + "/Tools/long.sh", "/usr/bin/head -c 5000 /dev/zero | /usr/bin/tr '\\0' x; echo; exit 4\n");
    fs::create_directories(c_ + "/Work");
    const fs::path here = fs::current_path();
    struct Case {
        const char* program;
        const char* arguments;
        int32_t flags;
        const char* directory;
        std::string output;
    } cases[] = {
        {"C:\\Tools\\lines.sh", nullptr, Installer::kRunCapture, nullptr, "one\r\ntwo\n"},
        // Read in pieces, the long line comes whole; the exit code is not looked at.
        {"C:\\Tools\\long.sh", "", Installer::kRunCapture | kWait, nullptr, std::string(5000, 'x') + "\n"},
        // The separators of a shell are words like any other: one program runs.
        {"echo", "one; touch C:\\pwned && echo two", Installer::kRunCapture, nullptr,
         "one; touch C:\\pwned && echo two\n"},
        // A capture is never asynchronous.
        {"pwd", nullptr, Installer::kRunCapture | Installer::kRunAsynchronous, "C:\\Work",
         fs::canonical(c_ + "/Work").string() + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        // Starts with text in it, so that a capture which added to the string instead of replacing
        // it would be seen.
        String output("stale");
        EXPECT_EQ(run(c.program, c.arguments, c.flags, nullptr, c.directory, &output), "no error");
        EXPECT_EQ(output.c_str(), c.output);
    }
    // One case ran in C:\Work; the process itself must still be where it was.
    EXPECT_EQ(fs::current_path(), here);
    // The file is looked for both under the literal name and in the directory that stands for
    // drive C:, as either would mean that the words after the semicolon had run as a command.
    EXPECT_FALSE(fs::exists("C:\\pwned"));
    EXPECT_FALSE(fs::exists(c_ + "/pwned"));
    EXPECT_TRUE(ui_.calls.lines().empty()) << "a capture pumps no events";

    // Extended parameters only lend their arguments, joined by blanks, and say so.
    RunProgramDesc desc;
    // The two arguments are joined to the line as a x y z and split again, so "y z" comes apart
    // into two words. In an ordinary run it would have arrived whole.
    addArgument(desc, "x");
    addArgument(desc, "y z");
    String output;
    EXPECT_EQ(run("C:\\Tools\\record.sh", "a", Installer::kRunCapture, &desc, nullptr, &output), "no error");
    EXPECT_EQ(recordedArguments(), "[a][x][y][z]");
    // Compares the whole log, so it also shows that the captures above, which had no extended
    // parameters, logged nothing.
    EXPECT_EQ(log_.lines(), std::vector<std::string>{"WARNING: Extended RunProgram params are not supported for piped programs"});

    // Without an output string it is an ordinary run.
    EXPECT_EQ(run("C:\\Tools\\record.sh", "b", Installer::kRunCapture | kWait), "no error");
    EXPECT_EQ(recordedArguments(), "[b]");
}

TEST_F(WiniRunProgram, ADocumentGoesToTheOpenerAloneWhateverElseIsAsked) {
    // Written whole under another name and renamed, so that the test reads it only once complete.
    writeScript(c_ + "/Tools/opener.sh",
                recordArguments(c_ + "/opening.txt", "/bin/mv " + shellQuote(c_ + "/opening.txt") + " " +
                                                           shellQuote(c_ + "/opened.txt") + "\n"));
    // Names the script as the program that opens documents, so that the test sees what the opener
    // is given.
    ScopedEnvironment opener(host::kOpenerVariable, c_ + "/Tools/opener.sh");
    writeNativeFile(c_ + "/Docs/Read Me.txt", "read me\n");
    String output("kept");
    RunProgramDesc desc;
    addArgument(desc, "never");
    // Asks for everything at once to show that the document flag comes first: the arguments, the
    // extra argument, the missing directory and the capture must all have no effect and cause no
    // error.
    EXPECT_EQ(run("C:\\Docs\\Read Me.txt", "-ignored",
                  Installer::kRunDocument | Installer::kRunAsynchronous | kWait | Installer::kRunProgress |
                      Installer::kRunCapture,
                  &desc, "C:\\Nowhere", &output),
              "no error");
    // The run returns without waiting for the opener, so the record may not exist yet and has to
    // be awaited. It holds one argument, the document's native path, blank included.
    EXPECT_EQ(ostra_test::awaitFile(c_ + "/opened.txt"), "[" + c_ + "/Docs/Read Me.txt]");
    EXPECT_STREQ(output.c_str(), "kept");
    EXPECT_TRUE(ui_.calls.lines().empty()) << "nothing waited for the opener";
}

TEST_F(WiniRunProgram, EveryFailureIsItsRecordWithItsCodeMessageAndLocation) {
    writeNativeFile(c_ + "/Tools/plain.txt", "not a program\n");
    // Points to an opener that does not exist, which makes the document row fail with code 2.
    ScopedEnvironment opener(host::kOpenerVariable, c_ + "/missing-opener");
    // At most 30 characters: the quoted program's 20 and two arguments of four, each after a blank.
    Wini::RunProgramSeams seams;
    // The quoted path of record.sh takes 20 characters, so "1234" twice gives 20 + 1 + 4 + 1 + 4 =
    // 30 and just fits. Replacing the last by "12345" gives 31 and is refused.
    seams.longestCommandLine = 30;
    Wini::setRunProgramSeams(seams);
    // The seams are set for the class, not for one object, so they would carry over into later
    // tests. A destructor puts them back however the test is left.
    struct SeamsBack {
        ~SeamsBack() { Wini::setRunProgramSeams(Wini::RunProgramSeams()); }
    } seamsBack;
    RunProgramDesc fits;
    addArgument(fits, "1234");
    addArgument(fits, "1234");
    RunProgramDesc tooLong;
    addArgument(tooLong, "1234");
    addArgument(tooLong, "12345");

    const std::string notFound = "(2) The system cannot find the file specified.\r\n";
    // Each row holds a call, not a result, so that it runs under its own trace and after the seams
    // are set.
    struct Row {
        const char* what;
        std::function<std::string()> call;
        std::string report;
    } rows[] = {
        {"no program", [&] { return run(nullptr, "-x", kWait); }, "Wini::runProgram: -1 No file to run was supplied!"},
        {"an empty program", [&] { return run("", "-x", Installer::kRunDocument); },
         "Wini::runProgram: -1 No file to run was supplied!"},
        {"a document the opener cannot take", [&] { return run("https://example.org", nullptr, Installer::kRunDocument); },
         "Wini::runProgram: 2 Could not start ShellExecute: " + notFound},
        {"an empty command line to start",
         [] {
             // Called directly because runProgram refuses an empty program itself, with its own
             // location, and this check would not be reached through it.
             ScopedErrorChain error;
             Wini::createProcess(error.out(), "", nullptr, kWait, nullptr);
             return shownReport(error.get());
         },
         "Wini::createProcess: -1 Empty command line!"},
        {"no command line to start",
         [] {
             ScopedErrorChain error;
             Wini::createProcess(error.out(), nullptr, nullptr, kWait, nullptr);
             return shownReport(error.get());
         },
         "Wini::createProcess: -1 Empty command line!"},
        {"a command line that fits", [&] { return run("C:\\Tools\\record.sh", nullptr, kWait, &fits); }, "no error"},
        {"a command line too long", [&] { return run("C:\\Tools\\record.sh", nullptr, kWait, &tooLong); },
         "Wini::createProcess: -1 Command line is too long"},
        {"a missing program", [&] { return run("C:\\Tools\\missing.exe", nullptr, kWait); },
         "Wini::createProcess: 2 CreateProcess(..) failed: " + notFound},
        {"a file that is no program", [&] { return run("C:\\Tools\\plain.txt", nullptr, kWait); },
         "Wini::createProcess: 5 CreateProcess(..) failed: (5) Access is denied.\r\n"},
        {"a blank command line", [&] { return run(" ", nullptr, kWait | Installer::kRunUnquoted); },
         "Wini::createProcess: 87 CreateProcess(..) failed: (87) The parameter is incorrect.\r\n"},
        {"a waited program that fails", [&] { return run("false", nullptr, kWait); },
         "Wini::createProcess: 1 Created process exit code: 1"},
        {"an empty command line to capture",
         [] {
             // Likewise called directly, as the capture's own check for an empty line lies behind
             // that of runProgram.
             ScopedErrorChain error;
             String output;
             Wini::pipeProcess(error.out(), "", &output, nullptr);
             return shownReport(error.get());
         },
         "Wini::pipeProcess: -1 Empty command line!"},
        {"a capture that cannot start",
         [&] {
             // The report has the output string added to it: a capture that fails to start must
             // leave the caller's text as it was.
             String output("kept");
             std::string report = run("C:\\Tools\\missing.exe", nullptr, Installer::kRunCapture, nullptr, nullptr, &output);
             return report + " '" + output.c_str() + "'";
         },
         "Wini::pipeProcess: 2 Failed to open process pipe 'kept'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), row.report);
    }
    // Checked once after the loop, so it holds for all the rows together, the successful one
    // included.
    EXPECT_TRUE(log_.lines().empty()) << "errors are returned, never logged";
    EXPECT_TRUE(ui_.calls.lines().empty());
}

}  // namespace

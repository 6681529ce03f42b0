/*
 * Runs the two clean-up dialogs of Wini, the one that shows the shared clean-up log and the one
 * that works it off, against a CleanupRig. A test writes the log as text, creates part of what it
 * names, makes the call, then compares the recorded front end calls, the disk, the registry and
 * the log that is left. The log must be written first, since the items come from it: without one
 * the details show an error line and the clean-up does nothing. The last test enters both dialogs
 * on one rig, which works because showing the details leaves the log untouched.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "host/Registry.h"
#include "model/InstallExchangeInfo.h"
#include "model/dialogs/DialogDesc.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"

#include "operations/windows/CleanupRig.h"
#include "operations/windows/RegistryFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ostra_test::CleanupRig;

// The value "x" has no meaning; the tests only ask whether the name is there.
void setMachineVariable(const std::string& name) {
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, kSystemEnvironmentKey, name, "x");
}

// The answer is whether the read succeeded; the value read is dropped.
bool machineHas(const std::string& name) {
    std::string value;
    return readSystemEnvironmentValue(name.c_str(), value, nullptr);
}

// The zero in front of one-digit numbers keeps text order equal to number order up to a count of
// 100: dir02 sorts before dir10, where dir2 would not.
std::vector<std::string> numbered(const std::string& prefix, int count) {
    std::vector<std::string> items;
    for (int i = 0; i < count; ++i) items.push_back(prefix + (i < 10 ? "0" : "") + std::to_string(i));
    return items;
}

// The details dialog lists what is there now, each group under its heading.
TEST(WiniCleanupDetails, EachGroupShowsWhatIsThereNowUnderItsHeading) {
    CleanupRig rig;
    // Paths given to native() are relative to the root of drive C: "App" here is what the log
    // calls C:\App.
    fs::create_directories(rig.native("App"));
    ostra_test::writeNativeFile(rig.native("App\\there.dll"), "");
    setMachineVariable("SET_VAR");
    // One item that is there and one that is not for each kind, a tab between kind and name. Lines
    // starting with "?" are the unknown items, which have no state to look up and so are shown as
    // they stand.
    rig.writeLog("FILE\tC:\\App\\there.dll\nFILE\tC:\\App\\gone.dll\nDIR\tC:\\App\nDIR\tC:\\Gone\n"
                 "ENV\tSET_VAR\nENV\tUNSET_VAR\n? call the vendor\n");
    rig.wini_.showCleanupLog(&rig.ui_);
    // gone.dll, C:\Gone and UNSET_VAR must not appear. The flag is true on headings and on the
    // empty line that closes each group, and false on the items.
    EXPECT_EQ(rig.ui_.calls.lines(), (std::vector<std::string>{
                                         "appendLog(Files:, true)",
                                         "appendLog(C:\\App\\there.dll, false)",
                                         "appendLog(, true)",
                                         "appendLog(Directories:, true)",
                                         "appendLog(C:\\App, false)",
                                         "appendLog(, true)",
                                         "appendLog(Environment variables:, true)",
                                         "appendLog(SET_VAR, false)",
                                         "appendLog(, true)",
                                         "appendLog(Unknown items (manual cleanup required):, true)",
                                         "appendLog(? call the vendor, false)",
                                         "appendLog(, true)",
                                     }));
    // Nothing is changed, and nothing shown without a front end.
    EXPECT_TRUE(fs::exists(rig.native("App\\there.dll")));
    EXPECT_TRUE(machineHas("SET_VAR"));
    rig.wini_.showCleanupLog(nullptr);
}

// A group with nothing to show has no heading; the front end's log is flushed at every 32nd item
// of a list, counted over the whole list.
TEST(WiniCleanupDetails, AGroupWithNothingThereShowsNothingAndLongListsAreFlushedAsTheyGo) {
    CleanupRig rig;
    // The only file is missing, so the expected calls start with the directories and hold no
    // "Files:" heading.
    std::string log = "FILE\tC:\\gone\n";
    for (const std::string& name : numbered("C:\\dir", 34)) log += "DIR\t" + name + "\n";
    rig.writeLog(log);
    for (const std::string& name : numbered("dir", 34)) {
        // Leaving out dir00 tells the two ways of counting apart. Counted over the whole list the
        // 32nd item is dir31; counted over the shown items it would be dir32.
        if (name != "dir00") fs::create_directories(rig.native(name));
    }
    rig.wini_.showCleanupLog(&rig.ui_);
    std::vector<std::string> expected{"appendLog(Directories:, true)"};
    // Starts at 1 because dir00 was not created. Index 31 is the 32nd item and the only one
    // flushed, as the next flush would need a 64th.
    for (int i = 1; i < 34; ++i) {
        expected.push_back("appendLog(" + numbered("C:\\dir", 34)[i] + (i == 31 ? ", true)" : ", false)"));
    }
    expected.push_back("appendLog(, true)");
    EXPECT_EQ(rig.ui_.calls.lines(), expected);

    // No log is written for this rig, so the single error line is the whole output.
    CleanupRig missing;
    missing.wini_.showCleanupLog(&missing.ui_);
    EXPECT_EQ(missing.ui_.calls.lines(),
              std::vector<std::string>{"appendLog(ERROR: Could not read cleanup log, true)"});
}

// The clean-up removes everything: with nothing unknown the log goes at once and is not written
// again; the directories go last first, children before their parents; the variable leaves the
// machine's environment without a record anywhere.
TEST(WiniInstallationCleanup, EverythingRemovedAndNothingUnknownDeletesTheLogWithoutARewrite) {
    CleanupRig rig;
    fs::create_directories(rig.native("App\\sub"));
    ostra_test::writeNativeFile(rig.native("App\\a.dll"), "");
    setMachineVariable("SET_VAR");
    // C:\App stands before its own subfolder on purpose: removed in the listed order it would
    // still hold sub and stay behind.
    rig.writeLog("FILE\tC:\\App\\a.dll\nFILE\tC:\\App\\missing.dll\nDIR\tC:\\App\nDIR\tC:\\App\\sub\n"
                 "DIR\tC:\\Program Files\\Common Files\\OstraGroup\nENV\tSET_VAR\n");
    int writes = 0;
    {
        // The hook only counts. Returning success lets each replacement go on as usual, and the
        // scope ends before the checks so that nothing later is counted.
        ostra_test::ScopedReplaceFault counting([&writes](host::ReplaceStep step) {
            if (step == host::ReplaceStep::Create) ++writes;
            return host::Result::success();
        });
        EXPECT_EQ(rig.wini_.processCleanupLog(&rig.ui_), 0);
    }
    // The variable's removal is the only registry write.
    EXPECT_EQ(writes, 1);
    // An empty optional means that there is no log file, which differs from a log with no lines.
    EXPECT_FALSE(rig.readLog());
    EXPECT_FALSE(fs::exists(rig.native("App")));
    // Writing the log made this folder, and it can only be removed once the log in it is gone.
    // This therefore also checks that the log is deleted before the directories are worked off.
    EXPECT_FALSE(fs::exists(rig.native("Program Files\\Common Files\\OstraGroup")));
    // Only listed directories go; a parent left empty by the removal stays.
    EXPECT_TRUE(fs::exists(rig.native("Program Files\\Common Files")));
    EXPECT_FALSE(machineHas("SET_VAR"));
    // Six items, so each step is a sixth of a hundred rounded up: 17, 34, 50, 67, 84, 100. Files
    // move the progress before their line is shown, the variable after it. Directories move it
    // without a line, and a null text with the flag set closes each group.
    EXPECT_EQ(rig.ui_.calls.lines(), (std::vector<std::string>{
                                         "pumpEvents()",
                                         "setProgress(17)",
                                         "appendLog(Delete C:\\App\\a.dll, false)",
                                         "pumpEvents()",
                                         "setProgress(34)",
                                         "appendLog(Missing C:\\App\\missing.dll, false)",
                                         "appendLog(null, true)",
                                         "pumpEvents()",
                                         "setProgress(50)",
                                         "pumpEvents()",
                                         "setProgress(67)",
                                         "pumpEvents()",
                                         "setProgress(84)",
                                         "appendLog(null, true)",
                                         "pumpEvents()",
                                         "appendLog(Removed SET_VAR, false)",
                                         "setProgress(100)",
                                         "appendLog(, false)",
                                         "appendLog(null, true)",
                                     }));
    // Directories are reported in Wini's own log instead, here in the reverse of their listed
    // order.
    EXPECT_EQ(rig.wini_.log.lines(), (std::vector<std::string>{
                                         "Removed directory C:\\Program Files\\Common Files\\OstraGroup",
                                         "Removed directory C:\\App\\sub",
                                         "Removed directory C:\\App",
                                     }));
    EXPECT_TRUE(rig.messages().empty());
    EXPECT_TRUE(rig.records().empty());
}

// What cannot be removed, and every unknown item, is written back: the log then lists exactly what
// is left.
TEST(WiniInstallationCleanup, WhatIsLeftIsExactlyWhatTheLogListsAfterwards) {
    // One run of the clean-up: the log before, the state of the machine, and what must be left and
    // reported.
    struct Case {
        const char* what;
        // A std::string with the s suffix in the last case, because a plain literal would end at
        // the zero byte and the test would lose its point.
        std::string before;
        std::function<void(CleanupRig&)> setUp;
        // An empty optional would mean a deleted log; each case here leaves something, so each has
        // a text.
        std::optional<std::string> after;
        // Null texts are not among these, though empty ones are: each variable is followed by an
        // empty line. Unknown items come first, ahead of the files.
        std::vector<std::string> shown;
        // A directory that cannot be removed appears here but not in shown, while a file that
        // cannot be deleted appears in both.
        std::vector<std::string> messages;
    } cases[] = {
        {"one file that cannot be deleted", "FILE\tC:\\Busy\nFILE\tC:\\ok.txt\n",
         [](CleanupRig& r) {
             fs::create_directories(r.native("Busy"));  // a directory is never deleted as a file
             ostra_test::writeNativeFile(r.native("ok.txt"), "");
         },
         "FILE\tC:\\Busy\n", {"FAILED to delete C:\\Busy: (5) Access is denied.", "Delete C:\\ok.txt"},
         {"FAILED to delete C:\\Busy: (5) Access is denied."}},
        {"a directory that is not empty, not shown", "DIR\tC:\\Full\nDIR\tC:\\Gone\n",
         [](CleanupRig& r) { ostra_test::writeNativeFile(r.native("Full\\user.txt"), "mine"); }, "DIR\tC:\\Full\n", {},
         {"FAILED to remove C:\\Full: (145) The directory is not empty."}},
        {"unknown items and a variable of the machine",
         "FILE\tC:\\a\nENV\tSET_VAR\nENV\tUNSET_VAR\n? first\n? second\n",
         [](CleanupRig& r) {
             ostra_test::writeNativeFile(r.native("a"), "");
             setMachineVariable("SET_VAR");
         },
         "? first\n? second\n",
         {"Unknown action ? first", "Unknown action ? second", "Delete C:\\a", "Removed SET_VAR", "",
          "Removed UNSET_VAR", ""},
         {}},
        {"a log with a zero byte is not acted on", "FILE\tC:\\a\nFILE\tC:\\a\0\\..\\b\n"s,
         [](CleanupRig& r) { ostra_test::writeNativeFile(r.native("a"), ""); }, "FILE\tC:\\a\nFILE\tC:\\a\0\\..\\b\n"s,
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CleanupRig rig;
        rig.writeLog(c.before);
        // Runs after the log is written and before the clean-up, so it decides which listed items
        // exist. Items that are already gone, such as C:\Gone, count as done and are not written
        // back.
        c.setUp(rig);
        // Zero even when an item fails; a failure is told by the messages and by the line that
        // stays in the log.
        EXPECT_EQ(rig.wini_.processCleanupLog(&rig.ui_), 0);
        EXPECT_EQ(rig.readLog(), c.after);
        EXPECT_EQ(rig.shownTexts(), c.shown);
        EXPECT_EQ(rig.messages(), c.messages);
        // Holds for each case: one sets the variable and has it removed, the others never set it.
        EXPECT_FALSE(machineHas("SET_VAR"));
    }
}

// Progress and flushes over long lists, and the same work without a front end.
TEST(WiniInstallationCleanup, ProgressReachesAHundredAndTheWorkIsDoneWithoutAFrontEnd) {
    CleanupRig rig;
    std::string log;
    // None of these files is created, so each gives a "Missing" line, and 33 of them reach just
    // past the flush at the 32nd.
    for (const std::string& name : numbered("C:\\f", 33)) log += "FILE\t" + name + "\n";
    // The unknown item takes no part in the progress: 34 lines in the log, but 33 steps.
    log += "? manual\n";
    rig.writeLog(log);
    EXPECT_EQ(rig.wini_.processCleanupLog(&rig.ui_), 0);
    const std::vector<std::string> progress = rig.ui_.calls.of("setProgress");
    // Must stop the test on failure, since the fixed indexes below would read past the end.
    ASSERT_EQ(progress.size(), 33u);
    EXPECT_EQ(progress[0], "setProgress(4)");  // 100 / 33, rounded up
    // 32 * 100 / 33 is 96.97, rounded up.
    EXPECT_EQ(progress[31], "setProgress(97)");
    EXPECT_EQ(progress[32], "setProgress(100)");
    const std::vector<std::string> shown = rig.ui_.calls.of("appendLog");
    EXPECT_EQ(shown[0], "appendLog(Unknown action ? manual, false)");
    // The 1 skips the line of the unknown item, which is shown first but not counted for the
    // flush: index 31 is the 32nd file.
    EXPECT_EQ(shown[1 + 31], "appendLog(Missing C:\\f31, true)");
    EXPECT_EQ(shown[1 + 32], "appendLog(Missing C:\\f32, false)");
    // Missing files leave the log just as deleted ones do.
    EXPECT_EQ(rig.readLog(), "? manual\n");

    CleanupRig quiet;
    ostra_test::writeNativeFile(quiet.native("a"), "");
    fs::create_directories(quiet.native("Full"));
    // Keeps Full from being empty, so that one item is left over and the log has to be rewritten
    // without a front end as well.
    ostra_test::writeNativeFile(quiet.native("Full\\x"), "");
    quiet.writeLog("FILE\tC:\\a\nDIR\tC:\\Full\n");
    EXPECT_EQ(quiet.wini_.processCleanupLog(nullptr), 0);
    EXPECT_FALSE(fs::exists(quiet.native("a")));
    EXPECT_EQ(quiet.readLog(), "DIR\tC:\\Full\n");
    EXPECT_EQ(quiet.messages(), std::vector<std::string>{"FAILED to remove C:\\Full: (145) The directory is not empty."});

    // With no log there is nothing to do: success, and not even a progress call.
    CleanupRig none;
    EXPECT_EQ(none.wini_.processCleanupLog(&none.ui_), 0);
    EXPECT_TRUE(none.ui_.calls.lines().empty());
}

// The two dialogs as the navigation enters them: the details are shown with the page's controls,
// and the clean-up runs as an operation (the navigation held while it runs), its result the
// error flag.
TEST(WiniCleanupDialogs, BothAreEnteredAsDialogsOfTheDescription) {
    CleanupRig rig;
    setMachineVariable("SET_VAR");
    rig.writeLog("ENV\tSET_VAR\n? manual\n");

    DialogDesc details;
    // The dialog is picked by this name in the description; the second value is left empty for
    // both dialogs.
    details.set("CleanupDetails", "");
    EXPECT_EQ(rig.wini_.enterSpecialDialog(0, -1, &rig.ui_, &details), 0);
    EXPECT_EQ(rig.shownTexts(), (std::vector<std::string>{"Environment variables:", "SET_VAR", "",
                                                          "Unknown items (manual cleanup required):", "? manual", ""}));
    // The first two arguments of enterSpecialDialog arrive here unchanged.
    EXPECT_EQ(rig.ui_.calls.of("showControls"), std::vector<std::string>{"showControls(0, -1, true)"});
    EXPECT_TRUE(machineHas("SET_VAR"));

    // Without this the texts of the details would be counted with those of the clean-up below.
    rig.ui_.calls.clear();
    DialogDesc cleanup;
    cleanup.set("InstallationCleanup", "");
    EXPECT_EQ(rig.wini_.enterSpecialDialog(0, -1, &rig.ui_, &cleanup), 0);
    EXPECT_EQ(rig.wini_.HasErrors(), 0);
    // The operation has ended by the time the call returns, so the state is back to ready.
    EXPECT_EQ(rig.wini_.GetState(), InstallExchangeInfo::kStateReady);
    EXPECT_FALSE(machineHas("SET_VAR"));
    EXPECT_EQ(rig.readLog(), "? manual\n");
    EXPECT_EQ(rig.shownTexts(), (std::vector<std::string>{"Unknown action ? manual", "Removed SET_VAR", ""}));
    // One item that counts, so a single step of 100 / 1; the unknown item adds none.
    EXPECT_EQ(rig.ui_.calls.of("setProgress"), std::vector<std::string>{"setProgress(100)"});
    EXPECT_EQ(rig.ui_.calls.of("updateNavigation").size(), 2u);
}

}  // namespace

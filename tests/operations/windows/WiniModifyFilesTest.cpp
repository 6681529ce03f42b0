#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "host/File.h"
#include "operations/windows/SectionFixture.h"
#include "support/strings/TextEditing.h"

namespace {

using WiniModifyFiles = ostra_test::SectionFixture;

// What the uninstallation hands to the undo: the record's text after its kind word and the TABs
// after it, trailing white space cut.
std::string restOf(const std::string& record) {
    std::string rest = record.substr(std::min(record.size(), record.find_first_not_of('\t', record.find('\t'))));
    if (record.find('\t') == std::string::npos) rest.clear();
    (void)trimTrailingWhitespace(rest.data());
    return rest.c_str();
}

std::string fileElement(const std::string& target, const std::string& source) {
    return "<File Path='" + target + "' Command='AddAfter'>" + source + "</File>";
}

// Every modification of one ModifyFiles element, applied by the section and then undone from its
// record as the uninstallation replays it.
TEST_F(WiniModifyFiles, EachModificationIsAppliedAndUndoneFromItsRecord) {
    const std::string longLine(2000, 'L');
    struct Case {
        const char* what;
        std::string target;  // "<none>": there is none
        std::string source;  // "<none>": there is none
        std::string applied;
        const char* shown;   // the text in front of the target
        const char* edited;  // the target's contents before the undo; null: as applied
        std::string reverted;
        const char* undoShown;
    } cases[] = {
        {"[Section] with key=1, a CR LF target and an LF source", "a\r\n[Section]\r\nb\r\n", "1\n[Section]\n1\nkey=1\n",
         "a\r\n[Section]\r\nkey=1\r\nb\r\n", "Modifying ", nullptr, "a\r\n[Section]\r\nb\r\n",
         "Undoing modifications to "},
        {"lines after the anchor edited since", "[Section]\r\nz\r\n", "1\n[Section]\n1\nkey=1\n",
         "[Section]\r\nkey=1\r\nz\r\n", "Modifying ", "[Section]\r\nkey=2\r\nz\r\n", "[Section]\r\nkey=2\r\nz\r\n",
         "Undoing modifications to "},
        {"two pairs whose anchors stand in the reverse order", "B\r\nA\r\n", "1\nA\n1\nx\n1\nB\n1\ny\n",
         "B\r\nA\r\nx\r\n", "Missing modification source ", nullptr, "B\r\nA\r\n", "Missing modification source in "},
        {"an empty first anchor block", "a\r\n", "0\n1\ntop\n", "top\r\na\r\n", "Modifying ", nullptr, "a\r\n",
         "Undoing modifications to "},
        {"a two-line anchor block, and lines differing in trailing blanks", "a\r\nb \r\na\r\nb\r\nc\r\n",
         "2\na\nb\n1\nnew\n", "a\r\nb \r\na\r\nb\r\nnew\r\nc\r\n", "Modifying ", nullptr, "a\r\nb \r\na\r\nb\r\nc\r\n",
         "Undoing modifications to "},
        {"a last line without its line end", "x\r\ny", "1\ny\n1\nz\n", "x\r\ny\r\nz\r\n", "Modifying ", nullptr,
         "x\r\ny\r\n", "Undoing modifications to "},
        {"an LF target, written with CR LF", "p\nq\n", "1\np\n1\nr\n", "p\r\nr\r\nq\r\n", "Modifying ", nullptr,
         "p\r\nq\r\n", "Undoing modifications to "},
        // The long line stands before and after the anchor, and is kept whole.
        {"target lines of 2000 bytes", longLine + "\r\n[S]\r\n" + longLine + "\r\n", "1\n[S]\n1\nk\n",
         longLine + "\r\n[S]\r\nk\r\n" + longLine + "\r\n", "Modifying ", nullptr,
         longLine + "\r\n[S]\r\n" + longLine + "\r\n", "Undoing modifications to "},
        {"a count line that reads 2 lines follow", "a\r\nb\r\nc\r\n", "2 lines follow\na\nb\n1 line\nnew\n",
         "a\r\nb\r\nnew\r\nc\r\n", "Modifying ", nullptr, "a\r\nb\r\nc\r\n", "Undoing modifications to "},
        {"an anchor that is not there", "a\r\n", "1\nz\n1\nk\n", "a\r\n", "Missing modification source ", nullptr,
         "a\r\n", "Missing modification source in "},
        // The failures leave the target alone; their empty record undoes nothing and succeeds.
        {"a source cut inside its inserts", "a\r\n", "1\na\n2\nx\n", "a\r\n", "ERROR modifying ", nullptr, "a\r\n",
         "Missing modification source in "},
        {"a source line of 1024 bytes", "a\r\n", "1\na\n1\n" + std::string(1024, 'x') + "\n", "a\r\n",
         "ERROR modifying ", nullptr, "a\r\n", "Missing modification source in "},
        {"a count of 2000000000", "a\r\n", "1\na\n2000000000\nx\n", "a\r\n", "ERROR modifying ", nullptr, "a\r\n",
         "Missing modification source in "},
        {"no source", "a\r\n", "<none>", "a\r\n", "ERROR modifying ", nullptr, "a\r\n",
         "Missing modification source in "},
        {"no target", "<none>", "1\na\n1\nb\n", "<missing>", "ERROR modifying ", nullptr, "<missing>",
         "Missing modification source in "},
    };
    std::string elements = "<ModifyFiles>";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        if (cases[i].target != "<none>") write("m\\t" + n + ".txt", cases[i].target);
        if (cases[i].source != "<none>") write("m\\s" + n + ".txt", cases[i].source);
        elements += fileElement("C:\\m\\t" + n + ".txt", "C:\\m\\s" + n + ".txt");
    }
    describe(elements + "</ModifyFiles>");

    EXPECT_EQ(wini_->modifyFiles(log_, &ui_), 1);
    const std::vector<std::string> lines = records();
    const std::vector<std::string> shown = shownTexts();
    ASSERT_EQ(lines.size(), std::size(cases));
    ASSERT_EQ(shown.size(), std::size(cases));
    std::vector<std::string> errors;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(i);
        const std::string target = "C:\\m\\t" + n + ".txt";
        EXPECT_EQ(contents("m\\t" + n + ".txt"), c.applied);
        EXPECT_EQ(shown[i], c.shown + target);
        const bool failed = std::string(c.shown) == "ERROR modifying ";
        EXPECT_EQ(lines[i], failed ? "MODIFYFILE\t" : "MODIFYFILE\tADDAFTER\t" + target + "\tC:\\m\\s" + n + ".txt");
        if (failed) errors.push_back("ERROR modifying " + target);
        const std::vector<std::string> debug = wini_->log.lines();
        EXPECT_EQ(std::count(debug.begin(), debug.end(), "ERROR: Modifying files: \"" + target + "\""), failed ? 1 : 0);
    }
    EXPECT_EQ(messages(), errors);
    // The log is flushed once, after the element.
    EXPECT_EQ(ui_.calls.of("appendLog").back(), "appendLog(null, true)");

    forgetWhatWasShown();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string n = std::to_string(i);
        if (c.edited != nullptr) write("m\\t" + n + ".txt", c.edited);
        EXPECT_TRUE(wini_->undoFileModification(restOf(lines[i]).c_str(), &ui_));
        EXPECT_EQ(contents("m\\t" + n + ".txt"), c.reverted);
        const bool failed = std::string(c.shown) == "ERROR modifying ";
        EXPECT_EQ(shownTexts().back(), c.undoShown + (failed ? std::string() : "C:\\m\\t" + n + ".txt"));
    }
    EXPECT_TRUE(messages().empty());
}

// An undo that cannot be done (its target is gone) fails and says so; one whose source is gone
// follows a removal that undid it before, and a kind other than ADDAFTER is passed over.
TEST_F(WiniModifyFiles, AnUndoWithoutItsSourceOrTargetFails) {
    write("m\\t.txt", "[S]\r\nk\r\n");
    write("m\\s.txt", "1\n[S]\n1\nk\n");
    struct Case {
        const char* entry;
        bool undone;
        const char* shown;
    } cases[] = {
        {"ADDAFTER\tC:\\m\\t.txt\tC:\\m\\gone.txt", true, "Missing modification source in C:\\m\\t.txt"},
        {"ADDAFTER\tC:\\m\\gone.txt\tC:\\m\\s.txt", false, "ERROR undoing modifications to C:\\m\\gone.txt"},
        {"ADDAFTER", false, "ERROR undoing modifications to "},
        {"REPLACE\tC:\\m\\t.txt\tC:\\m\\s.txt", true, "Missing modification source in C:\\m\\t.txt"},
        // Runs of TABs separate the fields, and the word has any case.
        {"addafter\t\tC:\\m\\t.txt\t\t\tC:\\m\\s.txt", true, "Undoing modifications to C:\\m\\t.txt"},
    };
    std::vector<std::string> errors;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(wini_->undoFileModification(c.entry, &ui_), c.undone);
        EXPECT_EQ(shownTexts().back(), c.shown);
        if (!c.undone) errors.push_back(c.shown);
    }
    EXPECT_EQ(messages(), errors);
    EXPECT_EQ(contents("m\\t.txt"), "[S]\r\n");
    EXPECT_TRUE(wini_->undoFileModification(nullptr, nullptr));
}

// A modification that fails after its record was written leaves the target as it was, mode and
// all, and the record is taken back; the empty record of the failure takes its place.
TEST_F(WiniModifyFiles, AFailedReplacementLeavesTheTargetAndTakesItsRecordBack) {
    const std::string original = "[S]\r\nz\r\n";
    write("m\\s.txt", "1\n[S]\n1\nk\n");
    // Six folders of 100 characters.
    std::string longPath = "C:\\m";
    for (int i = 0; i < 6; ++i) longPath += "\\" + std::string(100, 'n');
    struct Case {
        const char* what;
        std::string target;
        std::filesystem::perms mode;
        bool failRename;
        std::string reason;  // the debug line before the error's
    } cases[] = {
        {"the rename fails", "C:\\m\\renamed.txt", std::filesystem::perms(0640), true,
         "ERROR: Cannot change C:\\m\\renamed.txt: Access is denied."},
        {"a read-only target", "C:\\m\\readonly.txt", std::filesystem::perms(0444), false,
         "ERROR: Cannot change C:\\m\\readonly.txt: Access is denied."},
        {"a path longer than 511 bytes", longPath, std::filesystem::perms(0644), false,
         "ERROR: A path of the modification of " + longPath + " is longer than 511 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string underC = c.target.substr(3);
        write(underC, original);
        std::filesystem::permissions(native(underC), c.mode);
        std::string logAtRename;
        ostra_test::ScopedReplaceFault fault([&](host::ReplaceStep step) {
            if (!c.failRename || step != host::ReplaceStep::Rename) return host::Result::success();
            logAtRename = ostra_test::readNativeFile(logPath_).value_or("");
            return host::Result::error(host::kErrorAccessDenied);
        });
        startOver();
        describe("<ModifyFiles>" + fileElement(c.target, "C:\\m\\s.txt") + "</ModifyFiles>");
        EXPECT_EQ(wini_->modifyFiles(log_, &ui_), 1);
        EXPECT_EQ(wini_->log.lines(),
                  (std::vector<std::string>{c.reason, "ERROR: Modifying files: \"" + c.target.substr(0, 511) + "\""}));
        EXPECT_EQ(contents(underC), original);
        EXPECT_EQ(std::filesystem::status(native(underC)).permissions(), c.mode);
        // The record was in the log before the target would have changed.
        if (c.failRename) {
            EXPECT_NE(logAtRename.find("MODIFYFILE\tADDAFTER\t" + c.target + "\tC:\\m\\s.txt\r\n"), std::string::npos);
        }
        EXPECT_EQ(records(), std::vector<std::string>{"MODIFYFILE\t"});
        EXPECT_EQ(shownTexts(), std::vector<std::string>{"ERROR modifying " + c.target.substr(0, 511)});
    }
}

// Only the File children (any case) with a Path, the command AddAfter (any case) and a source are
// modifications, of every ModifyFiles element whose condition holds (not a malformed one); their
// paths are expanded and their doubled separators collapsed.
TEST_F(WiniModifyFiles, TheModificationsAreTheFileChildrenOfTheElementsWhoseConditionHolds) {
    write("m\\t.txt", "[S]\r\n");
    write("m\\s.txt", "1\n[S]\n1\nk\n");
    write("m\\u.txt", "1\nk\n1\nl\n");
    ASSERT_EQ(wini_->SetVariable("DIR", "C:\\m\\"), 0);
    describe("<ModifyFiles Condition='0'>" + fileElement("C:\\m\\t.txt", "C:\\m\\u.txt") +
             "</ModifyFiles><ModifyFiles Condition='('>" + fileElement("C:\\m\\t.txt", "C:\\m\\u.txt") +
             "</ModifyFiles>"
             "<ModifyFiles>"
             "<file Path='[DIR]\\t.txt' Command='addAFTER'>[DIR]\\\\s.txt</file>"
             "<File Path='C:\\m\\t.txt' Command='AddBefore'>C:\\m\\u.txt</File>"
             "<File Command='AddAfter'>C:\\m\\u.txt</File>"
             "<File Path='C:\\m\\t.txt'>C:\\m\\u.txt</File>"
             "<File Path='C:\\m\\t.txt' Command='AddAfter'/>"
             "<Files Path='C:\\m\\t.txt' Command='AddAfter'>C:\\m\\u.txt</Files>"
             "</ModifyFiles>"
             "<Other><ModifyFiles Condition='1'>" +
             fileElement("C:\\m\\t.txt", "C:\\m\\u.txt") + "</ModifyFiles></Other>");
    EXPECT_EQ(wini_->modifyFiles(log_, &ui_), 0);
    EXPECT_EQ(records(), (std::vector<std::string>{"MODIFYFILE\tADDAFTER\tC:\\m\\t.txt\tC:\\m\\s.txt",
                                                   "MODIFYFILE\tADDAFTER\tC:\\m\\t.txt\tC:\\m\\u.txt"}));
    EXPECT_EQ(contents("m\\t.txt"), "[S]\r\nk\r\nl\r\n");
    EXPECT_EQ(ui_.calls.of("appendLog"),
              (std::vector<std::string>{"appendLog(Modifying C:\\m\\t.txt, false)", "appendLog(null, true)",
                                        "appendLog(Modifying C:\\m\\t.txt, false)", "appendLog(null, true)"}));
}

}  // namespace

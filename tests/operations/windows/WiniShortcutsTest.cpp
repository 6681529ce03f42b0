/*
 * Runs the back end's shortcut handling against a prepared machine root and checks the links, the
 * install records and the texts it leaves. A test describes the installation as XML, lets the back
 * end create the shortcuts, then compares three traces of the same run: the link read back from
 * disk, the record written for the uninstallation, and what the front end or the message list
 * received. Removal goes the other way, from a record's text back to the file it names. The
 * records tie both halves together, since a link without one is left alone by the replay. The
 * uninstaller's command line is checked on its own at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/ScopedReplaceFault.h"
#include "host/InternetShortcut.h"
#include "host/ShellLink.h"
#include "operations/windows/Wini.h"

#include "operations/windows/SystemChangeRig.h"

namespace fs = std::filesystem;

namespace host {
// For the failure texts of the links compared.
inline void PrintTo(const ShellLink& link, std::ostream* out) {
    *out << "{target " << link.target << ", description " << link.description << ", arguments " << link.arguments
         << ", working directory " << link.workingDirectory << ", icon " << link.iconLocation << ","
         << link.iconIndex << ", run as " << link.runAsAdministrator << "}";
}
}  // namespace host

namespace {

// The uninstaller's command as a product describes it.
constexpr const char* kUninstallPieces =
    "<Desc><ProductDesc><Fullname>X 1</Fullname></ProductDesc></Desc>"
    "<Installation><Uninstall><UninstallCmd>C:\\P\\u.exe</UninstallCmd>"
    "<InstallLogFile>C:\\P\\install.log</InstallLogFile></Uninstall></Installation>";

// Joins one back end, its log and its recording front end with the helpers below. These collect
// their output over the rig's whole life, so a test that compares whole lists needs a rig nothing
// else has run on.
class ShortcutRig : public ostra_test::SystemChangeRig {
public:
    // The Desk folder exists before any description is run, so a link placed there adds no DIR
    // record. A test that wants one uses a folder that is not there yet, such as C:\New\Sub.
    ShortcutRig() { fs::create_directories(native("Desk")); }

    // Gives back what createShortcuts returns, which is true when a shortcut failed and false when
    // none did. It stays true even if later shortcuts were made, so tests expect false for a good
    // run.
    bool create(const std::string& elements) {
        describe(elements);
        return wini_.createShortcuts(log_, &ui_);
    }
    // Feeds the recorded SHORTCUT entries back to the undo and collects its answers. The entry
    // handed over starts after the keyword, for example "CREATE", a tab and the path.
    std::vector<bool> removeAll() {
        return replay("SHORTCUT", [this](const char* entry) { return wini_.removeShortcut(entry, &ui_); });
    }
    // The link at the path below C:\, or nullopt when it cannot be read as one.
    std::optional<host::ShellLink> link(const char* underC) const {
        // The load's error is dropped here. A file that is missing or is no link thus gives
        // nullopt, which compares unequal to the expected link and fails the check without ending
        // the test.
        host::ShellLink read;
        if (!host::loadShellLink(std::string("C:\\") + underC, read).ok()) return std::nullopt;
        return read;
    }
    // The debug lines that begin with "ERROR".
    std::vector<std::string> errorLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : wini_.log.lines()) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test. A line with "ERROR" further in is not taken.
            if (line.rfind("ERROR", 0) == 0) lines.push_back(line);
        }
        return lines;
    }
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own rig. The
// table test further down uses no fixture and makes a rig per row instead.
class WiniShortcuts : public ::testing::Test, public ShortcutRig {};

// Builds the expected link for a whole-object comparison. The icon index is not set here and keeps
// its default, so a link read back with another index would differ too.
host::ShellLink linkOf(const char* target, const char* description, const char* arguments = "",
                       const char* workingDirectory = "", const char* icon = "", bool runAs = false) {
    host::ShellLink link;
    link.target = target;
    link.description = description;
    link.arguments = arguments;
    link.workingDirectory = workingDirectory;
    link.iconLocation = icon;
    link.runAsAdministrator = runAs;
    return link;
}

// What each kind of child makes, what it records and what the front end is shown; the links
// read back as they were asked for.
TEST(WiniShortcutTypes, EachChildMakesItsShortcutAndRecordsItAfterTheFoldersItMade) {
    // One row is one description and the traces it must leave. Rows that expect no records and no
    // texts show that an ignored child is silent, unlike a failed one, which is shown with its
    // reason.
    struct Case {
        const char* what;
        // Paths may be written loosely: the first row's Target C:/App//tool.exe reads back as
        // C:\App\tool.exe, and its StartPath loses the leading blank and the doubled slash. An
        // empty or absent Description gives the default text.
        std::string elements;
        bool failed;
        // Expected in the order written, the folder before the link in it. C:\New\Sub needs two
        // new folders and gives "DIR 2"; a single new folder in a later test gives "DIR 1".
        std::vector<std::string> records;
        std::vector<std::string> shown;
        const char* linkPath;  // below C:\; null: no link is read back
        std::optional<host::ShellLink> link;
    } cases[] = {
        {"a link with every text in a new folder, run as administrator",
         "<Shortcuts><Add Type='File' Dest='C:\\New\\Sub' Target='C:/App//tool.exe' Arguments='-x \"a b\"' "
         "StartPath=' C:/App//' IconPath='C:\\App\\i.ico' Description='The tool' "
         "Details='Other;elevateuser'>Tool.lnk</Add></Shortcuts>",
         false,
         {"DIR\t2\tC:\\New\\Sub\\", "SHORTCUT\tCREATE\tC:\\New\\Sub\\Tool.lnk"},
         {"Create  shortcut C:\\New\\Sub\\Tool.lnk"},
         "New\\Sub\\Tool.lnk",
         linkOf("C:\\App\\tool.exe", "The tool", "-x \"a b\"", "C:\\App\\", "C:\\App\\i.ico", true)},
        {"the default description in a folder that exists: no DIR line",
         "<Shortcuts><Add Type='File' Dest='C:\\Desk\\' Target='C:\\t.exe' Description=''>T.lnk</Add></Shortcuts>",
         false,
         {"SHORTCUT\tCREATE\tC:\\Desk\\T.lnk"},
         {"Create  shortcut C:\\Desk\\T.lnk"},
         "Desk\\T.lnk",
         linkOf("C:\\t.exe", "Ostra Group installer shortcut")},
        {"the uninstaller, without a Target and without ElevateUser",
         std::string(kUninstallPieces) + "<Shortcuts><Add Type='Uninstall' Dest='C:\\Desk'>U.lnk</Add></Shortcuts>",
         false,
         {"SHORTCUT\tCREATE\tC:\\Desk\\U.lnk"},
         {"Create  shortcut C:\\Desk\\U.lnk"},
         "Desk\\U.lnk",
         linkOf("C:\\P\\u.exe", "Ostra Group installer shortcut",
                "-uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\"", "", "", true)},
        {"an uninstaller without its log fails",
         "<Shortcuts><Add Type='Uninstall' Dest='C:\\Desk'>U.lnk</Add></Shortcuts>",
         true,
         {},
         {"FAILED to create  shortcut C:\\Desk\\U.lnk: the uninstall command could not be made (its program, its log or "
          "the product's name is missing or too long)"},
         nullptr,
         std::nullopt},
        {"a type in lower case, a File without Target, a child of another name and a false Condition are "
         "ignored",
         "<Shortcuts><Add Type='file' Dest='C:\\Desk' Target='C:\\t'>a.lnk</Add>"
         "<Add Type='File' Dest='C:\\Desk'>b.lnk</Add><Link Type='File' Dest='C:\\Desk' Target='C:\\t'>c.lnk</Link>"
         "<ADD Type='File' Dest='C:\\Desk' Target='C:\\t' Condition='0'>d.lnk</ADD></Shortcuts>"
         "<Shortcuts Condition='0'><Add Type='File' Dest='C:\\Desk' Target='C:\\t'>e.lnk</Add></Shortcuts>",
         false,
         {},
         {},
         nullptr,
         std::nullopt},
        {"a symbolic link fails with its reason, and the next child is still made",
         "<Shortcuts><Add Type='Symlink' Dest='C:\\Desk' Target='C:\\t'>s</Add>"
         "<add Type='File' Dest='C:\\Desk' Target='C:\\t'>n.lnk</add></Shortcuts>",
         true,
         {"SHORTCUT\tCREATE\tC:\\Desk\\n.lnk"},
         {"FAILED to create  shortcut C:\\Desk\\s: a shortcut of type Symlink is not made",
          "Create  shortcut C:\\Desk\\n.lnk"},
         "Desk\\n.lnk",
         linkOf("C:\\t", "Ostra Group installer shortcut")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig per row keeps the records, texts and files of one row out of the next. Several
        // rows use the same Desk folder.
        ShortcutRig rig;
        EXPECT_EQ(rig.create(c.elements), c.failed);
        EXPECT_EQ(rig.records(), c.records);
        EXPECT_EQ(rig.shownTexts(), c.shown);
        if (c.linkPath != nullptr) {
            EXPECT_EQ(rig.link(c.linkPath), c.link);
        }
        // One closing flush, for the one element whose Condition held.
        const std::vector<std::string> appended = rig.ui_.calls.of("appendLog");
        EXPECT_EQ(std::count(appended.begin(), appended.end(), "appendLog(null, true)"), 1);
    }
}

// An internet shortcut holds its address as written, with a scheme guessed for one that has none.
TEST_F(WiniShortcuts, AnInternetShortcutKeepsItsAddressAndGetsASchemeWhenItHasNone) {
    // The doubled slash in the first address must survive, although the same thing in a file's
    // Target is reduced to one.
    EXPECT_FALSE(create("<Shortcuts><Add Type='URL' Dest='C:\\Desk' Target='https://x.example/a//b'>a.url</Add>"
                        "<Add Type='URL' Dest='C:\\Desk' Target='www.x.example'>b.url</Add></Shortcuts>"));
    std::string url;
    ASSERT_TRUE(host::loadInternetShortcut("C:\\Desk\\a.url", url).ok());
    EXPECT_EQ(url, "https://x.example/a//b");
    // Has to be an ASSERT: the variable still holds the first address, and comparing it after a
    // failed load would only mislead.
    ASSERT_TRUE(host::loadInternetShortcut("C:\\Desk\\b.url", url).ok());
    EXPECT_EQ(url, "http://www.x.example");
    // Reads the raw bytes as well, which pins the section header and the CRLF line ends that the
    // loader's result would not reveal.
    EXPECT_EQ(ostra_test::readNativeFile(native("Desk/b.url")),
              std::optional<std::string>("[InternetShortcut]\r\nURL=http://www.x.example\r\n"));
    EXPECT_EQ(records(), (std::vector<std::string>{"SHORTCUT\tCREATE\tC:\\Desk\\a.url",
                                                   "SHORTCUT\tCREATE\tC:\\Desk\\b.url"}));
}

// A file or a dangling link already at the link path is replaced by the shortcut but is not
// recorded, so the uninstallation leaves the new link where the user's file was.
TEST_F(WiniShortcuts, AFileAlreadyAtTheLinkPathIsReplacedButNeverRecorded) {
    // The content is no shell link, so reading a link from this path later proves that the file
    // was replaced.
    ostra_test::writeNativeFile(native("Desk/Mine.lnk"), "the user's");
    // The link's target does not exist, so an existence check that follows links would call this
    // path free and the shortcut would wrongly be recorded.
    fs::create_symlink(native("nowhere"), native("Desk/Dangling.lnk"));
    EXPECT_FALSE(create("<Shortcuts><Add Type='File' Dest='C:\\Desk' Target='C:\\a.exe'>Mine.lnk</Add>"
                        "<Add Type='File' Dest='C:\\Desk' Target='C:\\b.exe'>Dangling.lnk</Add>"
                        "<Add Type='File' Dest='C:\\Desk' Target='C:\\c.exe'>New.lnk</Add></Shortcuts>"));
    EXPECT_EQ(records(), std::vector<std::string>{"SHORTCUT\tCREATE\tC:\\Desk\\New.lnk"});
    EXPECT_EQ(link("Desk\\Mine.lnk"), linkOf("C:\\a.exe", "Ostra Group installer shortcut"));
    EXPECT_EQ(link("Desk\\Dangling.lnk"), linkOf("C:\\b.exe", "Ostra Group installer shortcut"));
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Create  shortcut C:\\Desk\\Mine.lnk",
                                                      "Create  shortcut C:\\Desk\\Dangling.lnk",
                                                      "Create  shortcut C:\\Desk\\New.lnk"}));

    // One record was written, so the replay gives one answer. The two links that replaced
    // something have no entry and must outlast it.
    EXPECT_EQ(removeAll(), std::vector<bool>{true});
    EXPECT_FALSE(fs::exists(native("Desk/New.lnk")));
    EXPECT_TRUE(link("Desk\\Mine.lnk").has_value());
    EXPECT_TRUE(link("Desk\\Dangling.lnk").has_value());
}

// A shortcut whose save fails leaves no record behind, is reported everywhere, and the next one
// is still made.
TEST_F(WiniShortcuts, AFailedSaveLeavesNoRecordAndIsReported) {
    // Declared before the fault, whose callback holds a reference to it, so it is destroyed after
    // the fault.
    bool failNext = true;
    ostra_test::ScopedReplaceFault fault([&failNext](host::ReplaceStep step) {
        // Lets the other steps of the replacement pass and, once the flag is cleared, later
        // renames too. Only the first link's final step fails, and the second link is saved
        // normally.
        if (step != host::ReplaceStep::Rename || !failNext) return host::Result::success();
        failNext = false;
        return host::Result::error(host::kErrorAccessDenied);
    });
    EXPECT_TRUE(create("<Shortcuts><Add Type='File' Dest='C:\\Made' Target='C:\\a.exe' Arguments='-q'>A.lnk</Add>"
                       "<Add Type='File' Dest='C:\\Made' Target='C:\\b.exe'>B.lnk</Add></Shortcuts>"));
    // The folder's record stays although the first link in it failed, because the folder was made.
    // The second link finds it there and adds no DIR record of its own.
    EXPECT_EQ(records(), (std::vector<std::string>{"DIR\t1\tC:\\Made\\", "SHORTCUT\tCREATE\tC:\\Made\\B.lnk"}));
    EXPECT_FALSE(fs::exists(native("Made/A.lnk")));
    EXPECT_EQ(messages(), std::vector<std::string>{"FAILED to create  shortcut C:\\Made\\A.lnk: Could not save the shell "
                                                   "link: (5) Access is denied."});
    const std::vector<std::string> errors = errorLines();
    // Guards the index below. The failure writes two error lines, and the second is the one that
    // names the link, its target and its arguments.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1], "ERROR: Creating shortcut: \"C:\\Made\\A.lnk\" to \"C:\\a.exe\" and args\"-q\"");
}

// A text or a link path that does not fit is never cut: its child fails with nothing made. A
// Dest folder that cannot be made ends its element; the next element still runs.
TEST_F(WiniShortcuts, ATextThatDoesNotFitOrAFolderThatCannotBeMadeFailsWithNothingMade) {
    ostra_test::writeNativeFile(native("Blocker"), "a file");
    const std::string longName(1600, 'n');
    // Ten levels of 150 characters: the folder fits, the link path in it does not.
    std::string longFolder = "C:";
    // Each level adds 151 characters, so the folder has 2 + 10 * 151 = 1512. A separator and the
    // 104 characters of the name bring the link path to 1617.
    for (int level = 0; level < 10; ++level) longFolder += "\\" + std::string(150, 'd');
    // The order of the children matters. The first two fail singly and let the element go on; the
    // third, whose folder would lie below a file, ends it, so skipped.lnk is never reached.
    EXPECT_TRUE(create("<Shortcuts><Add Type='File' Dest='C:\\Desk' Target='C:\\t'>" + longName + "</Add>"
                       "<Add Type='File' Dest='" + longFolder + "' Target='C:\\t'>" + std::string(100, 'n') +
                       ".lnk</Add>"
                       "<Add Type='File' Dest='C:\\Blocker\\Sub' Target='C:\\t'>a.lnk</Add>"
                       "<Add Type='File' Dest='C:\\Desk' Target='C:\\t'>skipped.lnk</Add></Shortcuts>"
                       "<Shortcuts><Add Type='File' Dest='C:\\Desk' Target='C:\\t'>made.lnk</Add></Shortcuts>"));
    EXPECT_EQ(records(), std::vector<std::string>{"SHORTCUT\tCREATE\tC:\\Desk\\made.lnk"});
    EXPECT_FALSE(fs::exists(native("Desk/skipped.lnk")));
    // Not even the first level of the long folder may exist, so the length of the link path has to
    // be checked before folders are made.
    EXPECT_FALSE(fs::exists(native(std::string(150, 'd'))));
    const std::vector<std::string> errors = errorLines();
    // Only a lower bound, since just the two lines about names are examined. They come first
    // because their children do.
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("ERROR: The name of the shortcut " + std::string(20, 'n'), 0), 0u);
    EXPECT_EQ(errors[1].rfind("ERROR: The name of the shortcut " + std::string(100, 'n'), 0), 0u);
    EXPECT_EQ(messages().size(), 2u);
}

// The undo deletes what its entry names, passes over an entry of another kind, takes a shortcut
// that is gone already (an earlier removal's) for removed and reports an entry without a path.
TEST_F(WiniShortcuts, TheUndoDeletesTheLinkAndPassesOverOneThatIsGone) {
    // The content is not a real link, which shows that the undo goes by the path alone and does
    // not read the file.
    ostra_test::writeNativeFile(native("Desk/a.lnk"), "link");
    EXPECT_TRUE(wini_.removeShortcut("CREATE\tC:\\Desk\\a.lnk", &ui_));
    EXPECT_FALSE(fs::exists(native("Desk/a.lnk")));
    EXPECT_TRUE(wini_.removeShortcut("NONE\tC:\\Desk\\x.lnk", &ui_));
    EXPECT_TRUE(wini_.removeShortcut("", &ui_));
    // The doubled tab does not count as an empty path, which would fail like the entry below. The
    // file was deleted above, so the call succeeds and shows nothing.
    EXPECT_TRUE(wini_.removeShortcut("CREATE\t\tC:\\Desk\\a.lnk", &ui_));
    EXPECT_FALSE(wini_.removeShortcut("CREATE", &ui_));
    // Five calls leave two texts: the real deletion and the entry without a path. Only the failure
    // also reaches the message list.
    EXPECT_EQ(shownTexts(),
              (std::vector<std::string>{"Remove  shortcut C:\\Desk\\a.lnk", "FAILED to remove  shortcut : its record names no path"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{"FAILED to remove  shortcut : its record names no path"}));
}

// The uninstaller's command: its program quoted or not, its arguments, and the line of each piece
// that is missing.
TEST_F(WiniShortcuts, TheUninstallCommandNamesTheProgramTheLogAndTheProduct) {
    describe(kUninstallPieces);
    char command[4096];
    char arguments[4096];
    ASSERT_TRUE(wini_.getUninstallCommand(command, sizeof command, arguments, sizeof arguments, true));
    EXPECT_STREQ(command, "\"C:\\P\\u.exe\"");
    EXPECT_STREQ(arguments, "-uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\"");
    // The last argument decides only whether the program is quoted; the arguments keep their own
    // quotes either way.
    ASSERT_TRUE(wini_.getUninstallCommand(command, sizeof command, arguments, sizeof arguments, false));
    EXPECT_STREQ(command, "C:\\P\\u.exe");
    // A piece that does not fit is never cut.
    EXPECT_FALSE(wini_.getUninstallCommand(command, 10, arguments, sizeof arguments, false));
    // The program's path has 10 characters, so the size of 10 above lacks just the place for the
    // closing NUL. Here 20 bytes cannot hold even the first argument, which is 29 characters long.
    EXPECT_FALSE(wini_.getUninstallCommand(command, sizeof command, arguments, 20, false));

    // The first two rows lack the product's name as well, yet expect a single line: the first
    // missing piece ends the call, and the name is looked for last.
    struct Case {
        const char* elements;
        const char* line;
    } cases[] = {
        {"<Installation><Uninstall><InstallLogFile>C:\\l</InstallLogFile></Uninstall></Installation>",
         "ERROR: Could not obtain uninstall cmd! (check <UninstallCmd> tag)"},
        {"<Installation><Uninstall><UninstallCmd>C:\\u</UninstallCmd></Uninstall></Installation>",
         "ERROR: Could not obtain insatll log file location! (check <InstallLogFile> tag)"},
        {"<Installation><Uninstall><UninstallCmd>C:\\u</UninstallCmd><InstallLogFile>C:\\l</InstallLogFile>"
         "</Uninstall></Installation>",
         "ERROR: Could not obtain application name!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The log is compared whole below, so it must hold nothing from the calls above or from
        // another row.
        ShortcutRig rig;
        rig.describe(c.elements);
        EXPECT_FALSE(rig.wini_.getUninstallCommand(command, sizeof command, arguments, sizeof arguments, true));
        EXPECT_EQ(rig.wini_.log.lines(), std::vector<std::string>{c.line});
    }
}

}  // namespace

// The "ExternalUninstall" dialog over the recording back end: the other products found at its
// first entry, by name or by publisher and in either registry view, their uninstallers run, and
// the page's condition, which a later entry only tests again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/navigation/NavigationBackEnd.h"
#include "model_common/RecordingUI.h"

namespace {

using navigation_test::NavigationBackEnd;
using ostra_test::Answer;
using ostra_test::RecordingUI;

using Lines = std::vector<std::string>;

// Puts one ExternalUninstall page, built from the children a test gives, at dialog 0 and makes it
// the current page, so that CheckDialogCondition asks about it too. The back end and the front end
// write into two separate lists, which show the order within each but not between them.
struct Fixture {
    NavigationBackEnd engine;
    RecordingUI ui;

    explicit Fixture(const std::string& children) {
        EXPECT_TRUE(engine.describe("<OstraGroupInstallation><Dialogs><ExternalUninstall>" + children +
                                    "</ExternalUninstall></Dialogs></OstraGroupInstallation>"));
        engine.answerConditions();
        (void)engine.SetVariable("QUIET", "/quiet");
        EXPECT_TRUE(engine.dialogs_.append(engine.dialogOf("ExternalUninstall")));
        engine.setPosition(0, -1);
    }
    // Both lists are emptied first, so the expectations after an entry cover that entry alone.
    // Answers and products found earlier stay, which is what makes a second entry worth testing.
    int32_t enter() {
        engine.calls.clear();
        ui.calls.clear();
        return engine.enterSpecialDialog(0, -1, &ui, engine.GetDialog(0, -1));
    }
    // The back end's calls but its readings of conditions and texts.
    Lines backEnd() const {
        Lines found;
        for (const std::string& line : engine.calls.lines()) {
            bool reading = false;
            // A match at position 0 makes this a prefix test; the opening parenthesis in each name
            // keeps a longer operation name with the same start in the list.
            for (const char* operation : {"EvaluateCondition(", "ExpandString(", "ExpandToString("})
                reading = reading || line.rfind(operation, 0) == 0;
            if (!reading) found.push_back(line);
        }
        return found;
    }
};

// Five children for five paths: a product looked up by name, one switched off by its condition,
// one whose Details="X86" turns the registry view asked from 2 to 3, one without a name, and one
// searched by publisher. The last is spelled in lower case and must be read all the same.
const char kChildren[] =
    "<ExternalLegacyApplication Arguments=\"[QUIET] /norestart\">Old Tool</ExternalLegacyApplication>"
    "<ExternalLegacyApplication Condition=\"0\">Skipped</ExternalLegacyApplication>"
    "<ExternalLegacyApplication Details=\"X86\">Not There</ExternalLegacyApplication>"
    "<ExternalLegacyApplication/>"
    "<externallegacyapplication Details=\"Substring;x86\" Publisher=\"Maker\">Suite</externallegacyapplication>";

TEST(ExternalUninstallDialog, TheProductsFoundAtTheFirstEntryAreUninstalledAndHoldThePage) {
    Fixture fixture(kChildren);
    fixture.engine.answers.set("hasUninstallEntry", "Old Tool", Answer::of(1));
    Answer suite = Answer::of(2);
    suite.list = {"Suite One", "Suite Two"};
    fixture.engine.answers.set("findApplicationsByPublisher", "Maker", suite);
    // Suite One gets no answer and so counts as gone after its uninstaller ran, while Old Tool and
    // Suite Two still report an entry.
    fixture.engine.answers.set("hasUninstallEntry", "Suite Two", Answer::of(1));

    EXPECT_EQ(fixture.enter(), 0);
    // Each child is finished before the next is looked at: Old Tool is uninstalled before Not
    // There is searched. "[QUIET] /norestart" arrives as "/quiet /norestart", and the suite,
    // having no Arguments, passes null. The final round asks about three products although the
    // first answer already holds the page.
    EXPECT_EQ(fixture.backEnd(),
              (Lines{"hasUninstallEntry(Old Tool, 2)", "runExternalUninstaller(Old Tool, 2, /quiet /norestart)",
                     "hasUninstallEntry(Not There, 3)", "findApplicationsByPublisher(Suite, Maker, 3)",
                     "runExternalUninstaller(Suite One, 3, null)", "runExternalUninstaller(Suite Two, 3, null)",
                     // The page's condition: one of them is still installed.
                     "hasUninstallEntry(Old Tool, 2)", "hasUninstallEntry(Suite One, 3)",
                     "hasUninstallEntry(Suite Two, 3)"}));
    EXPECT_EQ(fixture.ui.calls.lines(),
              (Lines{"showControls(0, -1, true)", "updateNavigation(0, -1)",
                     "appendLog(Uninstalling \"Old Tool\" ..., true)",
                     "appendLog(Uninstalling \"Suite One\" ..., true)",
                     "appendLog(Uninstalling \"Suite Two\" ..., true)"}));
    EXPECT_EQ(fixture.engine.GetState(), InstallExchangeInfo::kStateCheckFailed);
    EXPECT_EQ(fixture.engine.CheckDialogCondition(&fixture.ui), 0);

    // Entered again: no search and no uninstaller, only the condition tested.
    (void)fixture.engine.SetState(0);
    // The state was put back to 0, so the failed check seen below must come from this entry.
    EXPECT_EQ(fixture.enter(), 0);
    EXPECT_EQ(fixture.backEnd(), (Lines{"hasUninstallEntry(Old Tool, 2)", "hasUninstallEntry(Suite One, 3)",
                                        "hasUninstallEntry(Suite Two, 3)"}));
    EXPECT_EQ(fixture.ui.calls.lines(), (Lines{"showControls(0, -1, true)", "updateNavigation(0, -1)"}));
    EXPECT_EQ(fixture.engine.GetState(), InstallExchangeInfo::kStateCheckFailed);

    // Once the last one is gone, the page lets the user on, and a new entry shows nothing.
    fixture.engine.answers.remove("hasUninstallEntry", "Old Tool");
    fixture.engine.answers.remove("hasUninstallEntry", "Suite Two");
    EXPECT_EQ(fixture.engine.CheckDialogCondition(&fixture.ui), 1);
    (void)fixture.engine.SetState(0);
    EXPECT_EQ(fixture.enter(), 0);
    EXPECT_EQ(fixture.ui.calls.lines(), Lines{});
    EXPECT_EQ(fixture.engine.GetState(), 0);
    // Holding the page is no failure of the run: the error flag is 0 after three entries, two of
    // which found products left.
    EXPECT_EQ(fixture.engine.HasErrors(), 0);
}

TEST(ExternalUninstallDialog, NothingInstalledLeavesThePageAlone) {
    Fixture fixture(kChildren);
    EXPECT_EQ(fixture.enter(), 0);
    // No answers are set, so the searches find nothing, no uninstaller runs and, with no product
    // to ask about, the condition makes no lookup of its own.
    EXPECT_EQ(fixture.backEnd(), (Lines{"hasUninstallEntry(Old Tool, 2)", "hasUninstallEntry(Not There, 3)",
                                        "findApplicationsByPublisher(Suite, Maker, 3)"}));
    EXPECT_EQ(fixture.ui.calls.lines(), Lines{}) << "the controls count as decided";
    EXPECT_EQ(fixture.engine.GetState(), 0);
    EXPECT_EQ(fixture.engine.CheckDialogCondition(&fixture.ui), 1);
}

}  // namespace

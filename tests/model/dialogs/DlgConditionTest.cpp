/*
 * Checks DlgCondition::report against a recording front end: one appendLog call when there is both
 * a front end and a text, none when either is null.
 */
#include "model/dialogs/DlgCondition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_common/RecordingUI.h"

namespace {

// Supplies check so that a condition can be created; the test calls only report.
class Holds : public DlgCondition {
public:
    int32_t check(Installer*, InstallerUI*) override { return 1; }
};

TEST(DlgCondition, ReportGoesToTheVisibleLogFlushedOnlyWithAFrontEndAndAText) {
    struct Case {
        const char* name;
        bool withFrontEnd;
        const char* text;
        std::vector<std::string> calls;
    } cases[] = {
        {"both", true, "Close MyApp first", {"appendLog(Close MyApp first, true)"}},
        {"no text", true, nullptr, {}},
        {"no front end", false, "Close MyApp first", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Holds condition;
        ostra_test::RecordingUI ui;
        // The recorder exists even when null is passed, so its list must stay empty.
        condition.report(c.withFrontEnd ? &ui : nullptr, c.text);
        EXPECT_EQ(ui.calls.lines(), c.calls);
    }
}

}  // namespace

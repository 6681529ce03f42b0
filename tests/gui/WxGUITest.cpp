#include "gui/WxGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/debug.h>

#include "host/MessageBox.h"
#include "launcher/CommandLineArguments.h"
#include "launcher/InstallerRunContext.h"

namespace {

using Box = std::pair<std::string, std::string>;

class WxGUITest : public testing::Test {
protected:
    void SetUp() override {
        host::setMessageBoxCapture([this](std::string_view caption, std::string_view text) {
            boxes.emplace_back(std::string(caption), std::string(text));
        });
    }
    void TearDown() override { host::setMessageBoxCapture(nullptr); }

    std::vector<Box> boxes;
};

struct Procedure {
    static int32_t calls;
    static int32_t result;
    static bool storeCode;
    static WxGUI* ui;
    static int32_t run(InstallerRunContext*) {
        ++calls;
        if (storeCode) ui->setExitCode(5);
        return result;
    }
};
int32_t Procedure::calls = 0;
int32_t Procedure::result = 0;
bool Procedure::storeCode = false;
WxGUI* Procedure::ui = nullptr;

// The usage text is all such a run shows: the procedure runs without entering the toolkit (this
// program's own toolkit would refuse a second entry), and its code is the run's.
TEST_F(WxGUITest, TheUsageTextRunsTheProcedureWithoutTheToolkit) {
    struct Case {
        const char* name;
        int32_t result;
        bool storeCode;
        int32_t expected;
    } cases[] = {
        {"a stored code", 1, true, 5},
        {"no code stored", -3, false, -3},
    };
    wxAssertHandler_t harnessAssertions = wxSetAssertHandler(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WxGUI ui(0);
        CommandLineArguments options;
        options.help = 1;
        InstallerRunContext context;
        context.options = &options;
        Procedure::calls = 0;
        Procedure::result = c.result;
        Procedure::storeCode = c.storeCode;
        Procedure::ui = &ui;
        EXPECT_EQ(ui.run(Procedure::run, &context), c.expected);
        EXPECT_EQ(Procedure::calls, 1);
        EXPECT_EQ(ui.runContext(), &context);
    }
    wxSetAssertHandler(harnessAssertions);
    EXPECT_TRUE(boxes.empty());
}

// Without an installer there is no page to show. Outside the event loop (an uninstallation
// starts the wizard from the start hook) nothing is stored: the road that called it reports the
// failure.
TEST_F(WxGUITest, NoWizardOpensWithoutAnInstaller) {
    WxGUI ui(1);
    EXPECT_EQ(ui.startDialogs(), -1);
    ui.endDialogs();
    EXPECT_EQ(ui.mainFrame(), nullptr);
    EXPECT_FALSE(ui.exitCodeSet());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WxGUITest, ThePlainRowsOfTheInterface) {
    WxGUI ui(1);
    EXPECT_EQ(ui.isGraphical(), 1);
    EXPECT_EQ(ui.getIgnoreErrors(), 0);
    EXPECT_TRUE(ui.uninstallMode());
    EXPECT_STREQ(ui.getName(), "WxGUI");
    EXPECT_EQ(ui.beginProgress(), 0);
    EXPECT_EQ(ui.endProgress(), 0);
    ui.setExitCode(3);
    EXPECT_TRUE(ui.exitCodeSet());
    EXPECT_EQ(ui.exitCode(), 3);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

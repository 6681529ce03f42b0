#include "gui/WxGUI.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/MessageBox.h"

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

const Box kNotAvailable{"Ostra Group Installer Error", WxGUI::kNotAvailable};

TEST_F(WxGUITest, RunCallsTheProcedureOnceAndEndsWithoutAWindow) {
    struct Case {
        const char* name;
        int32_t result;
        bool storeCode;
        int32_t expected;
        bool message;
    } cases[] = {
        {"a stored code", -2, true, 5, false},
        {"a stored code after success", 0, true, 5, false},
        {"a failed procedure", -3, false, -1, false},
        {"an orderly stop without a code", 1, false, -1, false},
        {"a successful procedure", 0, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        WxGUI ui(0);
        Procedure::calls = 0;
        Procedure::result = c.result;
        Procedure::storeCode = c.storeCode;
        Procedure::ui = &ui;
        EXPECT_EQ(ui.run(Procedure::run, nullptr), c.expected);
        EXPECT_EQ(Procedure::calls, 1);
        EXPECT_EQ(boxes, c.message ? std::vector<Box>{kNotAvailable} : std::vector<Box>{});
    }
}

TEST_F(WxGUITest, AnUninstallationStartingTheDialogsIsRefused) {
    WxGUI ui(1);
    EXPECT_EQ(ui.startDialogs(), -1);
    ui.endDialogs();
    EXPECT_EQ(boxes, std::vector<Box>{kNotAvailable});
}

TEST_F(WxGUITest, ShowMessageThroughTheMessageBox) {
    WxGUI ui(0);
    ui.showMessage("Info text", nullptr, InstallerUI::kMessageInformation, 0);
    ui.showMessage("Warning text", "", InstallerUI::kMessageWarning, 0);
    ui.showMessage("Own", "Setup", InstallerUI::kMessageError, 0);
    ui.showMessage("Untitled", nullptr, InstallerUI::kMessageError, InstallerUI::kMessageUntitled);
    ui.showMessage("", "Setup", InstallerUI::kMessageError, 0);
    ui.showMessage(nullptr, "Setup", InstallerUI::kMessageError, 0);
    EXPECT_EQ(boxes, (std::vector<Box>{{"Ostra Group Installer Information", "Info text"},
                                      {"Ostra Group Installer Warning", "Warning text"},
                                      {"Setup", "Own"},
                                      {"", "Untitled"}}));
}

TEST_F(WxGUITest, IsGraphicalAndKeepsNoErrorsFlag) {
    WxGUI ui(1);
    EXPECT_EQ(ui.isGraphical(), 1);
    EXPECT_EQ(ui.getIgnoreErrors(), 0);
    EXPECT_TRUE(ui.uninstallMode());
    EXPECT_STREQ(ui.getName(), "WxGUI");
    ui.startInitialization(nullptr, nullptr);
    EXPECT_FALSE(ui.confirmCancel());
    EXPECT_EQ(ui.messageBox("Question?", InstallerUI::kMessageBoxYesNo), 0);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace

/*
 * Pins the answers that a plain InstallExchangeInfo gives and checks which of the caller's
 * arguments its operations write to. The table-driven test covers the operations that must leave
 * their arguments alone: a row's lambda makes one call on a new object, shown or colour renders
 * the answer as text, and one loop compares that text and then looks for side effects on the
 * buffer, the String and the recording front end. GetAbortMessage and GetAliasData are tested
 * apart, because they do write through pointers they are given.
 */
#include "model/InstallExchangeInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "payload/PayloadData.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

#include "model_common/RecordingUI.h"

namespace {

// The overload is chosen by the declared return type, so a row also notices a changed type: an
// operation that went from int32_t 0 to bool false would render "false" instead of "0".
std::string shown(int32_t value) { return std::to_string(value); }
std::string shown(bool value) { return value ? "true" : "false"; }
// A typed pointer picks this overload and not the bool one, since C++ ranks a conversion to void*
// above one to bool. The address itself is left out, as it can differ from run to run.
std::string shown(const void* pointer) { return pointer != nullptr ? "a record" : "null"; }
// Has a name of its own because a uint32_t passed to shown would fit the int32_t and bool
// overloads equally well and not compile. The eight digits show the top byte too: 0xffffff becomes
// "0x00ffffff".
std::string colour(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Each row calls one operation of the bare interface and renders its answer. Every row also
// checks that the operation touched nothing: not the caller's buffer, not the String handed in,
// and no call reached the front end.
struct Row {
    const char* operation;
    std::function<std::string(InstallExchangeInfo&, char* buffer, String& text, ostra_test::RecordingUI& ui)> call;
    const char* expected;
};

TEST(InstallExchangeInfo, EveryOperationGivesItsNeutralAnswerAndTouchesNothing) {
    // Being constexpr, it can be used inside the lambdas below without a capture. It is also the
    // length of the buffer they pass, so the size told to an operation is the true one.
    constexpr int32_t kSize = 16;
    // The neutral answers are not all alike, so none can be taken for granted: many text getters
    // give -1, but SetPath and GetPath answer 1, the latter without writing a path, and
    // CheckDialogCondition answers 2.
    const Row rows[] = {
        {"GetFullName", [](auto& e, char* b, auto&, auto&) { return shown(e.GetFullName(b, kSize)); }, "-1"},
        {"GetTitle", [](auto& e, char* b, auto&, auto&) { return shown(e.GetTitle(b, kSize)); }, "-1"},
        {"GetMajorVersion", [](auto& e, char* b, auto&, auto&) { return shown(e.GetMajorVersion(b, kSize)); }, "-1"},
        {"GetVersion", [](auto& e, char* b, auto&, auto&) { return shown(e.GetVersion(b, kSize)); }, "-1"},
        {"GetWebsite", [](auto& e, char* b, auto&, auto&) { return shown(e.GetWebsite(b, kSize)); }, "-1"},
        {"GetSupportEmail", [](auto& e, char* b, auto&, auto&) { return shown(e.GetSupportEmail(b, kSize)); }, "-1"},
        {"GetInstallLogFile", [](auto& e, char* b, auto&, auto&) { return shown(e.GetInstallLogFile(b, kSize)); },
         "-1"},
        {"GetInstallBackupFile",
         [](auto& e, char* b, auto&, auto&) { return shown(e.GetInstallBackupFile(b, kSize)); }, "-1"},
        {"GetUninstallCmd", [](auto& e, char* b, auto&, auto&) { return shown(e.GetUninstallCmd(b, kSize)); }, "-1"},
        {"GetUninstallXmlFile",
         [](auto& e, char* b, auto&, auto&) { return shown(e.GetUninstallXmlFile(b, kSize)); }, "-1"},
        {"GetTempFileName", [](auto& e, char* b, auto&, auto&) { return shown(e.GetTempFileName(b, kSize)); }, "-1"},
        {"GetInstallHelpURL", [](auto& e, char* b, auto&, auto&) { return shown(e.GetInstallHelpURL(b, kSize)); },
         "-1"},
        {"GetPreviousInstallationState",
         [](auto& e, char*, auto&, auto&) { return shown(e.GetPreviousInstallationState()); }, "0"},
        {"IsUninstallation", [](auto& e, char*, auto&, auto&) { return shown(e.IsUninstallation()); }, "false"},
        {"GetFileSetDest", [](auto& e, char* b, auto&, auto&) { return shown(e.GetFileSetDest("a", b, kSize)); },
         "-1"},
        {"GetExitConfirmationDialog",
         [](auto& e, char*, auto&, auto&) { return shown(e.GetExitConfirmationDialog()); }, "null"},
        {"GetDialog", [](auto& e, char*, auto&, auto&) { return shown(e.GetDialog(0, -1)); }, "null"},
        {"GetDialogCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetDialogCount()); }, "0"},
        {"GetDialogWidth", [](auto& e, char*, auto&, auto&) { return shown(e.GetDialogWidth(0)); }, "0"},
        {"GetDialogHeight", [](auto& e, char*, auto&, auto&) { return shown(e.GetDialogHeight(0)); }, "0"},
        {"GetSubDialogCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetSubDialogCount(0)); }, "0"},
        {"GetCurrentDialog", [](auto& e, char*, auto&, auto&) { return shown(e.GetCurrentDialog()); }, "-1"},
        {"GetCurrentSubDialog", [](auto& e, char*, auto&, auto&) { return shown(e.GetCurrentSubDialog()); }, "-1"},
        {"GetVariableDependencies",
         [](auto& e, char*, auto&, auto&) { return shown(e.GetVariableDependencies("V", 0, -1)); }, "0"},
        {"GetControl", [](auto& e, char*, auto&, auto&) { return shown(e.GetControl(0, 0, -1)); }, "null"},
        {"GetControlCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetControlCount(0, -1)); }, "0"},
        {"GetButton", [](auto& e, char*, auto&, auto&) { return shown(e.GetButton(0, 0, -1)); }, "null"},
        {"GetButtonCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetButtonCount(0, -1)); }, "0"},
        {"GetField", [](auto& e, char*, auto&, auto&) { return shown(e.GetField(0, 0, -1)); }, "null"},
        {"GetTaskCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetTaskCount(0)); }, "0"},
        {"GetTask", [](auto& e, char*, auto&, auto&) { return shown(e.GetTask(0, 0)); }, "null"},
        {"GetFieldCount", [](auto& e, char*, auto&, auto&) { return shown(e.GetFieldCount(0, -1)); }, "0"},
        {"IsExitConfirmed", [](auto& e, char*, auto&, auto&) { return shown(e.IsExitConfirmed()); }, "0"},
        {"IsFinished", [](auto& e, char*, auto&, auto&) { return shown(e.IsFinished()); }, "0"},
        {"HasErrors", [](auto& e, char*, auto&, auto&) { return shown(e.HasErrors()); }, "0"},
        {"SetPath", [](auto& e, char*, auto&, auto&) { return shown(e.SetPath("C:\\Out")); }, "1"},
        {"GetPath", [](auto& e, char* b, auto&, auto&) { return shown(e.GetPath(b, kSize)); }, "1"},
        {"GetDiskSpaceEvaluator", [](auto& e, char*, auto&, auto&) { return shown(e.GetDiskSpaceEvaluator()); },
         "null"},
        {"CheckDialogCondition",
         [](auto& e, char*, auto&, auto& ui) { return shown(e.CheckDialogCondition(&ui)); }, "2"},
        {"SetState", [](auto& e, char*, auto&, auto&) { return shown(e.SetState(1)); }, "-1"},
        {"GetState", [](auto& e, char*, auto&, auto&) { return shown(e.GetState()); }, "-1"},
        {"ExpandString", [](auto& e, char* b, auto&, auto&) { return shown(e.ExpandString("[A]", b, kSize, 0)); },
         "0"},
        {"ExpandToString", [](auto& e, char*, auto& t, auto&) { return shown(e.ExpandToString("[A]", &t, 0)); },
         "0"},
        {"GetVariableDefault",
         [](auto& e, char* b, auto&, auto&) { return shown(e.GetVariableDefault("A", b, kSize)); }, "-1"},
        {"GetVariable", [](auto& e, char* b, auto&, auto&) { return shown(e.GetVariable("A", b, kSize)); }, "-1"},
        {"SetVariable", [](auto& e, char*, auto&, auto&) { return shown(e.SetVariable("A", "1")); }, "-1"},
        {"EvaluateCondition", [](auto& e, char*, auto&, auto&) { return shown(e.EvaluateCondition("'1'='1'")); },
         "0"},
        {"DoButtonAction",
         [](auto& e, char*, auto&, auto& ui) {
             // The lambda returns a fixed word, so this row tests only what the loop checks after
             // the call: an untouched buffer and String and a silent front end.
             e.DoButtonAction(&ui, "Cancel");
             return std::string("done");
         },
         "done"},
        {"ShiftDialog",
         [](auto& e, char*, auto&, auto& ui) {
             e.ShiftDialog(&ui, 1);
             return std::string("done");
         },
         "done"},
        {"OpenHelpURL", [](auto& e, char*, auto&, auto& ui) { return shown(e.OpenHelpURL(&ui)); }, "0"},
        {"ShiftDialogBack", [](auto& e, char*, auto&, auto& ui) { return shown(e.ShiftDialogBack(&ui, 1)); }, "-1"},
        {"ShiftDialogNext", [](auto& e, char*, auto&, auto& ui) { return shown(e.ShiftDialogNext(&ui, 1)); }, "-1"},
        {"ConfirmExit", [](auto& e, char*, auto&, auto& ui) { return shown(e.ConfirmExit(&ui)); }, "0"},
        {"SetDialog", [](auto& e, char*, auto&, auto& ui) { return shown(e.SetDialog(0, &ui)); }, "0"},
        {"SetSubDialog", [](auto& e, char*, auto&, auto& ui) { return shown(e.SetSubDialog(0, 0, &ui)); }, "0"},
        {"StartDialogs", [](auto& e, char*, auto&, auto& ui) { return shown(e.StartDialogs(&ui)); }, "0"},
        {"EvaluateTriggers",
         [](auto& e, char*, auto&, auto& ui) {
             e.EvaluateTriggers(&ui, 1, 0, -1);
             return std::string("done");
         },
         "done"},
        {"UpdateTasks", [](auto& e, char*, auto&, auto& ui) { return shown(e.UpdateTasks(&ui)); }, "0"},
        {"SetTaskState", [](auto& e, char*, auto&, auto& ui) { return shown(e.SetTaskState(&ui, 0, 0, 1)); }, "0"},
        {"HasColourTheme", [](auto& e, char*, auto&, auto&) { return shown(e.HasColourTheme()); }, "false"},
        {"GetThemeColour", [](auto& e, char*, auto&, auto&) { return colour(e.GetThemeColour(0)); }, "0x00ffffff"},
        {"GetDialogColours",
         [](auto& e, char*, auto&, auto&) {
             ColourPair pair = e.GetDialogColours(0, -1);
             return colour(pair.background) + " " + colour(pair.foreground);
         },
         "0x00ffffff 0x00ffffff"},
        {"GetUIConfiguration", [](auto& e, char*, auto&, auto&) { return shown(e.GetUIConfiguration()); }, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.operation);
        // New objects for each row keep a call that is meant to change state, such as SetState or
        // SetVariable, from influencing the answer of the next row.
        InstallExchangeInfo bare;
        ostra_test::RecordingUI ui;
        char buffer[kSize];
        // Filled without a terminator, so the buffer must be compared byte by byte and not as a C
        // string. An operation that wrote nothing but an empty text would turn the first '#' into
        // 0 and be caught.
        std::memset(buffer, '#', sizeof buffer);
        String text("untouched");
        EXPECT_EQ(row.call(bare, buffer, text, ui), row.expected);
        // A failing ASSERT leaves the whole test, so the rows after the first one that writes are
        // not run; a wrong answer above only marks the failure and goes on.
        for (char c : buffer) ASSERT_EQ(c, '#');
        EXPECT_STREQ(text.c_str(), "untouched");
        EXPECT_TRUE(ui.calls.lines().empty());
    }
}

TEST(InstallExchangeInfo, AbortMessageIsEmptyAndNotSkipped) {
    InstallExchangeInfo bare;
    String message("Really cancel?");
    // Starts at a value other than 0, so that the 0 expected below must have been written by the
    // call.
    int32_t skip = 7;
    // The caller's own String comes back, emptied in place, so the result must not be freed as a
    // separate object.
    EXPECT_EQ(bare.GetAbortMessage(&message, 1, &skip), &message);
    EXPECT_EQ(message.length(), 0);
    EXPECT_EQ(skip, 0);
    // Without places to write to, there is nothing to answer.
    EXPECT_EQ(bare.GetAbortMessage(nullptr, 5, nullptr), nullptr);
}

TEST(InstallExchangeInfo, AliasDataIsNotImplemented) {
    InstallExchangeInfo bare;
    ScopedErrorChain error;
    // Puts a report of code 5 into the chain first, to show that GetAliasData leaves its own
    // report in that place and does not hang the older one below it as a cause.
    makeError(error.out(), "Caller", 5, "an older report");
    uint8_t byte = 1;
    // The size and the pointer are only markers to compare afterwards: one byte lies behind the
    // pointer, not three, so the data must not be read.
    PayloadData data{3, &byte};
    bare.GetAliasData(error.out(), "install.xml", &data);
    ASSERT_NE(error.get(), nullptr);
    EXPECT_STREQ(error.get()->location, "InstallExchangeInfo::GetAliasData");
    EXPECT_EQ(error.code(), -1);
    EXPECT_STREQ(error.get()->message, "Not implemented");
    EXPECT_EQ(error.get()->cause, nullptr);
    EXPECT_EQ(data.size, 3);
    EXPECT_EQ(data.buffer, &byte);
}

}  // namespace

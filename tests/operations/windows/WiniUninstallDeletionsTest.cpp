// A run of CREATE records that spans folders is deleted on several threads: what the front end
// is shown, line by line with its progress, and what stays on the machine are what the records
// in their order give, whatever order the threads took the files in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "operations/windows/DescribedWini.h"
#include "support/errors/MessageList.h"
// The replay deletes on the workers of a thread manager: these tests are among those of threads.
#include "support/tutils/threads/ThreadManager.h"

#include "model_common/MessageTexts.h"
#include "model_common/RecordingUI.h"

namespace {

namespace fs = std::filesystem;

class WiniUninstallDeletions : public ::testing::Test {
protected:
    void SetUp() override {
        wini_.describe("<OstraGroupInstallation><ProductDesc><Fullname>Test Product</Fullname></ProductDesc>"
                       "<InstallerControlVariables><UninstallError>UNINSTALL_ERROR</UninstallError>"
                       "</InstallerControlVariables></OstraGroupInstallation>");
        ASSERT_EQ(wini_.readControlVariables(), 0);
    }
    void TearDown() override {
        if (wini_.openActionLog_ != nullptr) std::fclose(wini_.openActionLog_);
        wini_.openActionLog_ = nullptr;
    }

    std::string native(const std::string& underC) const {
        std::string path = root_.path() + "/drive_c/" + underC;
        for (char& c : path) c = c == '\\' ? '/' : c;
        return path;
    }
    void openLog(const std::string& records) {
        ostra_test::writeNativeFile(native("Backup/install.log"),
                                    "C:\\Backup\\uninstall.xml\r\n\r\nNUMVARS\t1\r\nVAR\tAPP\tC:\\App\r\n" + records);
        wini_.openActionLog_ = std::fopen(native("Backup/install.log").c_str(), "rb");
        ASSERT_NE(wini_.openActionLog_, nullptr);
    }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::DescribedWini wini_;
    ostra_test::RecordingUI ui_;
};

TEST_F(WiniUninstallDeletions, ARunAcrossFoldersIsShownInLogOrderWithItsProgress) {
    // Folders of many files, a file spelled in other case, one missing, a folder where a file
    // was, a record of no known kind and directories' records amid the run (which go on with it,
    // as they change nothing until the end), and the same file twice in two spellings.
    std::vector<std::string> paths;
    for (int i = 0; i < 150; ++i) {
        const std::string path = "App\\f" + std::to_string(i % 5) + "\\file" + std::to_string(i);
        ostra_test::writeNativeFile(native(path), "x");
        paths.push_back("C:\\" + path);
    }
    ostra_test::writeNativeFile(native("App/f1/Upper.txt"), "x");
    ostra_test::writeNativeFile(native("App/f2/twice.txt"), "x");
    fs::create_directories(native("App/f3/folder/inner"));
    std::vector<std::string> records;
    for (size_t i = 0; i < paths.size(); ++i) {
        records.push_back("FILE\tCREATE\t" + paths[i]);
        if (i == 70) {
            records.push_back("FILE\tCREATE\tC:\\App\\f1\\upper.txt");
            records.push_back("FILE\tCREATE\tC:\\App\\f4\\never.txt");
            records.push_back("FILE\tCREATE\tC:\\App\\f3\\folder");
            records.push_back("FILE\tCREATE\tC:\\App\\f2\\twice.txt");
            records.push_back("FILE\tCREATE\tC:\\APP\\F2\\twice.txt");
        }
        if (i == 100) records.push_back("UNKNOWN\tRECORD");
        if (i % 30 == 0) records.push_back("DIR\t1\tC:\\App\\f" + std::to_string(i % 5) + "\\");
    }
    std::string text;
    for (const std::string& record : records) text += record + "\r\n";
    openLog(text);
    EXPECT_NE(wini_.uninstall(&ui_, nullptr), 0);

    std::vector<std::string> expected;
    for (size_t d = 0; d < records.size(); ++d) {
        const std::string& record = records[d];
        if (record.rfind("FILE\t", 0) == 0) {
            const std::string path = record.substr(std::string("FILE\tCREATE\t").size());
            std::string shown = "Delete " + path;
            if (path.find("never") != std::string::npos || path == "C:\\APP\\F2\\twice.txt") shown = "Missing " + path;
            if (path.find("folder") != std::string::npos) shown = "FAILED to delete " + path;
            expected.push_back("pumpEvents()");
            expected.push_back("appendLog(" + shown);
        }
        const float percent = static_cast<float>(d) / static_cast<float>(records.size()) * 100.0f;
        expected.push_back("setProgress(" + std::to_string(static_cast<int>(std::ceil(percent))) + ")");
    }
    // The calls of the second pass, each log line without its text after the path and its flush.
    std::vector<std::string> calls;
    bool inPass = false;
    for (const std::string& call : ui_.calls.lines()) {
        if (call == "beginProgress()") {
            inPass = true;
            continue;
        }
        if (!inPass) continue;
        if (call == "appendLog(null, true)") break;
        if (call.rfind("appendLog(FAILED", 0) == 0) {
            calls.push_back(call.substr(0, call.find(" (")));
        } else if (call.rfind("appendLog(", 0) == 0) {
            calls.push_back(call.substr(0, call.rfind(", ")));
        } else {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, expected);
    for (const std::string& path : paths) EXPECT_FALSE(fs::exists(native(path.substr(3)))) << path;
    EXPECT_TRUE(fs::is_directory(native("App/f3/folder/inner")));
    EXPECT_EQ(ostra_test::messageTexts(*wini_.messageList()).size(), 1u);
}

}  // namespace

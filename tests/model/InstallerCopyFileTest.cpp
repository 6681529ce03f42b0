#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/File.h"
#include "model/Installer.h"

#include "model_common/RecordingBackEnd.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& native) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(native)) names.push_back(entry.path().filename().string());
    return names;
}

class InstallerCopyFile : public ::testing::Test {
protected:
    // The hook outlives a test, and the first test's lambda refers to a local vector, so it has to
    // be removed before another test copies a file.
    void TearDown() override { host::setReplaceFaultHook({}); }

    std::string native(const std::string& name) const { return root_.path() + "/drive_c/copy/" + name; }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::RecordingBackEnd engine_;
};

// Every byte, over a file or as a new one, and never a wait for the disk: the copy is renamed
// into place once whole, which a killed process cannot cut, and is not flushed.
TEST_F(InstallerCopyFile, TheCopyHasEveryByteOfTheSourceAndIsNotFlushed) {
    std::string bytes(5000, '\0');
    // Runs through all 256 byte values, as 7 is odd, so a copy that changes line ends or stops at
    // a zero would show: index 1 gives 10, a line feed, and index 219 gives 1536, which is cut to
    // 0.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    struct Case {
        const char* what;
        std::string source;
        const char* target;
        const char* name;
    } cases[] = {
        {"over a file", bytes, "C:\\copy\\target.bin", "target.bin"},
        {"an empty file over a file", "", "C:\\copy\\target.bin", "target.bin"},
        {"a new file", bytes.substr(0, 1024), "C:\\copy\\new.bin", "new.bin"},
    };
    std::vector<host::ReplaceStep> seen;
    host::setReplaceFaultHook([&seen](host::ReplaceStep step) {
        seen.push_back(step);
        return host::Result::success();
    });
    ostra_test::writeNativeFile(native("target.bin"), "what was there before");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        ostra_test::writeNativeFile(native("source.bin"), c.source);
        EXPECT_TRUE(engine_.copyFile("C:\\copy\\source.bin", c.target));
        EXPECT_EQ(ostra_test::readNativeFile(native(c.name)), std::optional<std::string>(c.source));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), host::ReplaceStep::Flush), 0);
        EXPECT_EQ(seen.back(), host::ReplaceStep::Rename);
    }
    // The source, the target and the new file; a fourth name would be a leftover temporary file.
    EXPECT_EQ(namesIn(root_.path() + "/drive_c/copy").size(), 3u);
    // A copy onto itself keeps the file.
    ostra_test::writeNativeFile(native("source.bin"), bytes);
    EXPECT_TRUE(engine_.copyFile("C:\\copy\\source.bin", "C:\\copy\\Source.bin"));
    EXPECT_EQ(ostra_test::readNativeFile(native("source.bin")), std::optional<std::string>(bytes));
}

TEST_F(InstallerCopyFile, AFailedCopyLeavesTheDestinationAsItWas) {
    ostra_test::writeNativeFile(native("source.bin"), std::string(3000, 'n'));
    ostra_test::writeNativeFile(native("target.bin"), "old contents");
    EXPECT_FALSE(engine_.copyFile("C:\\copy\\missing.bin", "C:\\copy\\target.bin"));
    EXPECT_FALSE(engine_.copyFile("C:\\copy\\source.bin", "C:\\nowhere\\target.bin"));
    EXPECT_FALSE(engine_.copyFile(nullptr, "C:\\copy\\target.bin"));
    EXPECT_FALSE(engine_.copyFile("C:\\copy", "C:\\copy\\target.bin"));
    // Flush is not in the list because a copy does not take that step, as the test above shows.
    for (host::ReplaceStep failing : {host::ReplaceStep::Create, host::ReplaceStep::Write, host::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(failing));
        host::setReplaceFaultHook([failing](host::ReplaceStep step) {
            return step == failing ? host::Result::error(host::kErrorDiskFull) : host::Result::success();
        });
        EXPECT_FALSE(engine_.copyFile("C:\\copy\\source.bin", "C:\\copy\\target.bin"));
        host::setReplaceFaultHook({});
        EXPECT_EQ(ostra_test::readNativeFile(native("target.bin")), std::optional<std::string>("old contents"));
        // Source and target alone: a copy that fails after creating its temporary file also
        // removes it.
        EXPECT_EQ(namesIn(root_.path() + "/drive_c/copy").size(), 2u);
    }
    EXPECT_FALSE(fs::exists(root_.path() + "/drive_c/nowhere"));
}

}  // namespace

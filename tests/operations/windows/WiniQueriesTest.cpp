#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "common/ShownString.h"
#include "host/File.h"
#include "host/Registry.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

#include "model_common/CapturedLog.h"

namespace {

using ostra_test::shownChain;

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A back end whose product has a full name, as its description would give it.
class Named : public Wini {
public:
    Named() : Wini(0, 0, 0) {}
    std::string fullName = "Ostra Product 2";
    bool hasName = true;
    int32_t GetFullName(char* buffer, int32_t size) override {
        if (!hasName || buffer == nullptr) return -1;
        std::strncpy(buffer, fullName.c_str(), static_cast<size_t>(size - 1));
        buffer[size - 1] = '\0';
        return 0;
    }
};

class WiniQueries : public ::testing::Test {
protected:
    void SetUp() override { wini_.setDebugLog(&log_, 0); }

    // An uninstall entry with its values, in the 64-bit or the 32-bit view.
    void entry(const std::string& name, bool view32 = false,
               const std::vector<std::pair<std::string, std::string>>& values = {}) {
        host::RegKey key;
        const uint32_t access = host::kKeyAllAccess | (view32 ? uint32_t{host::kKeyWow64_32Key} : 0u);
        host::Result r = key.create(host::RegKey(host::RegRoot::LocalMachine), std::string(kUninstallKey) + "\\" + name,
                                    access);
        ASSERT_TRUE(r.ok()) << r.message;
        for (const auto& value : values) {
            r = key.setValue(value.first, host::kRegSz, host::regStringData(value.second));
            ASSERT_TRUE(r.ok()) << r.message;
        }
    }

    ostra_test::ScopedMachineRoot root_;
    ostra_test::CapturedLog log_;
    Named wini_;
};

TEST_F(WiniQueries, AnUninstallEntryIsFoundInItsOwnViewAndANullNameMeansTheProduct) {
    entry("Native App");
    entry("Old App", true);
    entry("Ostra Product 2");
    struct Case {
        const char* name;
        int32_t flags;
        bool found;
    } cases[] = {
        {"Native App", 0, true},    {"native app", 0, true}, {"Native App", 1, false},
        {"Old App", 1, true},       {"Old App", 0, false},   {"Missing", 0, false},
        {nullptr, 0, true},         {nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "null") + " flags " + std::to_string(c.flags));
        EXPECT_EQ(wini_.hasUninstallEntry(c.name, c.flags), c.found);
    }
    wini_.hasName = false;
    EXPECT_FALSE(wini_.hasUninstallEntry(nullptr, 0));
    // A query changes nothing and is no error.
    EXPECT_EQ(wini_.messageList()->count(), 0);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(WiniQueries, SystemFoldersComeFromTheCollectionAndAreNotMade) {
    ScopedErrorChain error;
    String path("unchanged");
    wini_.getSystemDirectory(error.out(), "PROGRAM_FILES", &path);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(ostra_test::shown(path), "C:\\Program Files");
    EXPECT_FALSE(host::pathExists("C:\\Program Files"));

    path.assign("unchanged");
    wini_.getSystemDirectory(error.out(), "program_files", &path);
    EXPECT_EQ(shownChain(error.get()), "-2 Unknown system directory string ID: program_files");
    EXPECT_EQ(ostra_test::shown(path), "unchanged");
}

}  // namespace

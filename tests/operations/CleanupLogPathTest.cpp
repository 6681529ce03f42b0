/*
 * Checks where the shared cleanup log lies and how often the known folder is asked for. A hook
 * records each query and can refuse it, so a test sees both the resulting path and the attempts
 * behind it.
 */
#include "operations/CleanupLogPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "host/KnownFolders.h"
#include "host/PathMapping.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::shown;

// Fails the first failures queries of the known folders, then lets them through; put back at the
// end of the scope.
class FailingQueries {
public:
    explicit FailingQueries(int failures)
        : previous_(host::setKnownFolderFaultHook([this, failures](int32_t query) {
              queries_.push_back(query);
              // The query is recorded before it is counted: with failures at 1, the first call
              // sees size 1 and is refused, the second sees 2 and passes.
              return static_cast<int>(queries_.size()) <= failures ? host::Result::error(host::kErrorAccessDenied)
                                                                    : host::Result::success();
          })) {}
    ~FailingQueries() { host::setKnownFolderFaultHook(previous_); }

    const std::vector<int32_t>& queries() const { return queries_; }

private:
    std::vector<int32_t> queries_;
    // Declared after queries_, so the list is already built when the initialiser installs the hook
    // that writes to it.
    host::KnownFolderFaultHook previous_;
};

TEST(CleanupLogPath, LiesInTheMakersFolderUnderCommonFilesWhichIsMade) {
    ostra_test::ScopedMachineRoot machine;
    FailingQueries none(0);
    EXPECT_EQ(shown(getCleanupLogPath()), "C:\\Program Files\\Common Files\\OstraGroup\\ostra_installs_cleanup.log");
    EXPECT_TRUE(fs::is_directory(host::nativePath("C:\\Program Files\\Common Files")));
    // Asking for the path makes Common Files through the create flag, but not the maker's folder.
    EXPECT_FALSE(fs::exists(host::nativePath("C:\\Program Files\\Common Files\\OstraGroup")));
    EXPECT_EQ(none.queries(), std::vector<int32_t>{host::kFolderProgramFilesCommon | host::kKnownFolderCreate});
}

TEST(CleanupLogPath, AsksTwiceAndHasNoPathWhenBothQueriesFail) {
    ostra_test::ScopedMachineRoot machine;
    {
        FailingQueries first(1);
        // After one refusal the second query answers, and the path then names the folder spelled
        // with a space.
        EXPECT_EQ(shown(getCleanupLogPath()),
                  "C:\\Program Files\\Common Files\\Ostra Group\\ostra_installs_cleanup.log");
        EXPECT_EQ(first.queries().size(), 2u);
    }
    FailingQueries both(2);
    EXPECT_EQ(shown(getCleanupLogPath()), "");
    EXPECT_EQ(both.queries().size(), 2u);
}

}  // namespace

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "host/MachineLock.h"
#include "host/Sync.h"

#include "operations/windows/CleanupRig.h"
#include "operations/windows/DescribedWini.h"

namespace {

using namespace std::string_literals;
using ostra_test::CleanupRig;

// Two installations update the shared log at once: the second reaches the lock while the first
// is between its read and its write (the moment its new file is made). It waits, then reads what
// the first wrote, so that neither product's items are lost.
TEST(WiniCleanupLogLock, TwoUpdatesAtOnceKeepBothSetsOfItems) {
    CleanupRig rig;
    rig.writeLog("FILE\tC:\\Earlier\\e.dll\n");
    rig.describe("<Installation><Cleanup><Add><File>C:\\First\\f.dll</File></Add></Cleanup></Installation>");
    ostra_test::DescribedWini second;
    second.describe(
        "<OstraGroupInstallation><ProductDesc/><Installation><Cleanup><Add><EnvironmentVar>SECOND</EnvironmentVar>"
        "<File>C:\\Second\\s.dll</File></Add></Cleanup></Installation></OstraGroupInstallation>");

    host::Event waiting(host::EventReset::Manual);
    std::atomic<int> waits{0};
    const host::MachineLockWaitHook previous = host::setMachineLockWaitHook([&](std::string_view) {
        waits.fetch_add(1);
        waiting.set();
    });
    std::optional<std::thread> other;
    std::atomic<bool> started{false};
    {
        ostra_test::ScopedReplaceFault seam([&](host::ReplaceStep step) {
            if (step == host::ReplaceStep::Create && !started.exchange(true)) {
                other.emplace([&] { EXPECT_EQ(second.updateCleanupLog(), 0); });
                EXPECT_EQ(waiting.wait(120000), host::WaitResult::Signalled);
            }
            return host::Result::success();
        });
        EXPECT_EQ(rig.wini_.updateCleanupLog(), 0);
        ASSERT_TRUE(other.has_value());
        other->join();
    }
    host::setMachineLockWaitHook(previous);
    EXPECT_EQ(waits.load(), 1);
    EXPECT_EQ(rig.readLog(),
              "FILE\tC:\\Earlier\\e.dll\nFILE\tC:\\First\\f.dll\nFILE\tC:\\Second\\s.dll\n"
              "DIR\t"s + CleanupRig::kMakerFolder + "\nENV\tSECOND\n");
    EXPECT_TRUE(rig.reported().empty());
    EXPECT_TRUE(second.log.lines().empty());
}

}  // namespace

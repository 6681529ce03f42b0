#include "host/Time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "common/ScopedEnvironment.h"
#include "host/Environment.h"
#include "host/Module.h"
#include "host/Pipe.h"

namespace {

// The fields of the UTC time shifted by the given hours, for comparison with localTime.
host::LocalTime shiftedUtc(std::time_t now, int hours) {
    std::time_t shifted = now + std::time_t(hours) * 3600;
    std::tm parts = *std::gmtime(&shifted);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

// The part a copy of this program plays when the test below starts it: it prints the local time
// and the time it stands for, read twice around it so that a second boundary cannot fail us.
constexpr const char* kRoleVariable = "OSTRA_TIME_TEST_ROLE";

TEST(HostTimeChild, DISABLED_PrintsTheLocalTime) {
    if (host::getEnv(kRoleVariable) != "print") GTEST_SKIP() << "runs only when started by a HostTime test";
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::time_t before = std::time(nullptr);
        host::LocalTime t;
        ASSERT_TRUE(host::localTime(t));
        if (std::time(nullptr) != before) continue;
        std::printf("local time: %lld %d %d %d %d %d %d\n", static_cast<long long>(before), t.year, t.month, t.day,
                    t.hour, t.minute, t.second);
        return;
    }
}

TEST(HostTime, LocalTimeFollowsTheTimeZoneThatTheProgramStartsWith) {
    std::string exe;
    ASSERT_TRUE(host::modulePath(exe).ok());
    struct Case {
        const char* zone;
        int hoursEastOfUtc;
    } cases[] = {{"UTC0", 0}, {"XYZ-5", 5}, {"ABC+3", -3}};  // POSIX zones count west as positive
    ostra_test::ScopedEnvironment role(kRoleVariable, "print");
    for (const Case& c : cases) {
        // The time zone is the environment's when a program starts: it is given to a copy of this
        // program, never changed under threads that may be reading the time.
        ostra_test::ScopedEnvironment zone("TZ", c.zone);
        std::FILE* copy = host::openPipe("\"" + exe + "\" --gtest_also_run_disabled_tests "
                                         "--gtest_filter=HostTimeChild.DISABLED_PrintsTheLocalTime", "r");
        ASSERT_NE(copy, nullptr);
        char line[256];
        long long when = 0;
        host::LocalTime t;
        bool printed = false;
        while (std::fgets(line, sizeof line, copy) != nullptr) {
            printed = printed || std::sscanf(line, "local time: %lld %d %d %d %d %d %d", &when, &t.year, &t.month,
                                             &t.day, &t.hour, &t.minute, &t.second) == 7;
        }
        EXPECT_EQ(host::closePipe(copy), 0) << c.zone;
        ASSERT_TRUE(printed) << c.zone;
        host::LocalTime want = shiftedUtc(static_cast<std::time_t>(when), c.hoursEastOfUtc);
        EXPECT_EQ(t.year, want.year) << c.zone;
        EXPECT_EQ(t.month, want.month) << c.zone;  // 1-12, not 0-11
        EXPECT_EQ(t.day, want.day) << c.zone;
        EXPECT_EQ(t.hour, want.hour) << c.zone;
        EXPECT_EQ(t.minute, want.minute) << c.zone;
        EXPECT_EQ(t.second, want.second) << c.zone;
    }
}

TEST(HostTime, AReplacedSourceAnswersUntilTheMachineClockIsBack) {
    host::LocalTimeSource previous = host::setLocalTimeSource([](host::LocalTime& t) {
        t = {2021, 6, 5, 9, 7, 3};
        return true;
    });
    host::LocalTime t;
    ASSERT_TRUE(host::localTime(t));
    EXPECT_EQ(t.year, 2021);
    EXPECT_EQ(t.second, 3);

    host::setLocalTimeSource([](host::LocalTime&) { return false; });
    EXPECT_FALSE(host::localTime(t));

    // The source handed back is the failing one; empty brings the machine's clock back.
    EXPECT_FALSE(host::setLocalTimeSource(previous)(t));
    ASSERT_TRUE(host::localTime(t));
    EXPECT_FALSE(t.year == 2021 && t.month == 6 && t.day == 5 && t.hour == 9 && t.minute == 7 && t.second == 3);
}

TEST(HostTime, MonotonicClockCountsTheSleep) {
    uint64_t start = host::monotonicMilliseconds();
    host::sleepMilliseconds(30);
    uint64_t elapsed = host::monotonicMilliseconds() - start;
    EXPECT_GE(elapsed, 30u);
    EXPECT_LT(elapsed, 5000u);
    host::sleepMilliseconds(0);  // only yields
    EXPECT_GE(host::monotonicMilliseconds(), start + elapsed);
}

}  // namespace

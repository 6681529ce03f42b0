#include "host/Time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "common/ScopedEnvironment.h"

namespace {

// The fields of the UTC time shifted by the given hours, for comparison with localTime.
host::LocalTime shiftedUtc(std::time_t now, int hours) {
    std::time_t shifted = now + std::time_t(hours) * 3600;
    std::tm parts = *std::gmtime(&shifted);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

TEST(HostTime, LocalTimeFollowsTheTimeZoneOfTheEnvironment) {
    struct Case {
        const char* zone;
        int hoursEastOfUtc;
    } cases[] = {{"UTC0", 0}, {"XYZ-5", 5}, {"ABC+3", -3}};  // POSIX zones count west as positive
    for (const Case& c : cases) {
        ostra_test::ScopedEnvironment zone("TZ", c.zone);
        // Read twice around the reference, so a second boundary between them cannot fail us.
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::time_t before = std::time(nullptr);
            host::LocalTime t;
            ASSERT_TRUE(host::localTime(t));
            if (std::time(nullptr) != before) continue;
            host::LocalTime want = shiftedUtc(before, c.hoursEastOfUtc);
            EXPECT_EQ(t.year, want.year) << c.zone;
            EXPECT_EQ(t.month, want.month) << c.zone;  // 1-12, not 0-11
            EXPECT_EQ(t.day, want.day) << c.zone;
            EXPECT_EQ(t.hour, want.hour) << c.zone;
            EXPECT_EQ(t.minute, want.minute) << c.zone;
            EXPECT_EQ(t.second, want.second) << c.zone;
            break;
        }
    }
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

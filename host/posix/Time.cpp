#include "host/Time.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <utility>

#include "host/posix/Hook.h"

namespace host {

namespace {

using TimeSourceHook = ReplaceableHook<LocalTimeSource>;

bool machineLocalTime(LocalTime& time) {
    time_t now = ::time(nullptr);
    if (now == time_t(-1)) return false;
    struct tm parts;
    // localtime_r does not look at TZ again by itself; tzset does, cheaply when unchanged.
    ::tzset();
    // localtime_r: the log is written from several threads, and localtime's static buffer
    // would let one thread's stamp be overwritten by another's.
    if (!::localtime_r(&now, &parts)) return false;
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    time.second = parts.tm_sec;
    return true;
}

}  // namespace

bool localTime(LocalTime& time) {
    LocalTimeSource source = TimeSourceHook::instance().get();
    return source ? source(time) : machineLocalTime(time);
}

LocalTimeSource setLocalTimeSource(LocalTimeSource source) {
    return TimeSourceHook::instance().replace(std::move(source));
}

uint64_t monotonicMilliseconds() {
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void sleepMilliseconds(uint32_t milliseconds) {
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    struct timespec left;
    left.tv_sec = time_t(milliseconds / 1000u);
    left.tv_nsec = long(milliseconds % 1000u) * 1000000L;
    // A signal (the console control handler's among them) must not cut the sleep short.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace host

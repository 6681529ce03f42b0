/*
 * Reduces lists of round times to report lines, names scratch files and ends failed runs. Both
 * printing functions go through best and median, which need at least one time. These take their
 * list by value, so sorting leaves the caller's order alone.
 */
#include "bench/common/BenchSupport.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace bench {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double best(std::vector<double> times) {
    return *std::min_element(times.begin(), times.end());
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    // With an even count this is the upper of the two middle times: of four, the third smallest.
    return times[times.size() / 2];
}

void printRates(int width, const char* label, double megabytes, const std::vector<double>& times) {
    std::printf("%-*s best %7.1f MB/s   median %7.1f MB/s\n", width, label, megabytes / best(times),
                megabytes / median(times));
}

void printRatio(const char* what, const std::vector<double>& reference, const std::vector<double>& ours,
                const std::string& note) {
    // Reference over ours: 30 ms against 20 ms gives 1.500.
    std::printf("ratio %s: best %.3f   median %.3f%s\n", what, best(reference) / best(ours),
                median(reference) / median(ours), note.c_str());
}

std::string scratchPath(const std::string& name) {
    std::random_device random;
    return (std::filesystem::temp_directory_path() / ("ostra-bench-" + name + "-" + std::to_string(random()))).string();
}

void fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::exit(1);
}

}  // namespace bench

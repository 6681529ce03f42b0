// What the benchmarks share: a repeatable source of test data, the timing of rounds and the lines
// that report them, scratch files, and the way out when a run goes wrong.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// xorshift64: the same data on every machine and run, and far faster than what it feeds.
struct XorShift {
    uint64_t state;

    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
};

using Clock = std::chrono::steady_clock;

// The seconds since start.
double secondsSince(Clock::time_point start);
double best(std::vector<double> times);
double median(std::vector<double> times);

// "<label, padded to width> best <r> MB/s   median <r> MB/s": the rates of megabytes handled in
// each of the times.
void printRates(int width, const char* label, double megabytes, const std::vector<double>& times);
// "ratio <what>: best <q>   median <q><note>": how many times as fast ours is as the reference,
// from the best and from the median times.
void printRatio(const char* what, const std::vector<double>& reference, const std::vector<double>& ours,
                const std::string& note = std::string());

// A path under the system's temporary directory: "ostra-bench-<name>-" and a random number.
std::string scratchPath(const std::string& name);

// Prints the message (a line end is added) to standard error and ends the run with exit code 1.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace bench

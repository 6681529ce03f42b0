// What the tests of asynchronous program runs share: the pauses between the looks at a run,
// counted in place of being slept, and a front end that lets the run's program go after a number
// of looks.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

#include "common/ScopedMachineRoot.h"
#include "operations/windows/Wini.h"

#include "model_common/RecordingUI.h"

namespace ostra_test {

// While it lives, every pause of a run is counted (count, and the last one's length) instead of
// slept; afterwards the runs pause again.
class CountedPauses {
public:
    CountedPauses() {
        reset();
        Wini::RunProgramSeams seams;
        seams.pause = &record;
        Wini::setRunProgramSeams(seams);
    }
    ~CountedPauses() { Wini::setRunProgramSeams(Wini::RunProgramSeams()); }
    CountedPauses(const CountedPauses&) = delete;
    CountedPauses& operator=(const CountedPauses&) = delete;

    static void reset() {
        count = 0;
        last = 0;
    }
    static inline std::atomic<int32_t> count{0};
    static inline std::atomic<uint32_t> last{0};

private:
    static void record(uint32_t milliseconds) {
        ++count;
        last = milliseconds;
    }
};

// A front end that writes the release file at its releaseAt-th pump: a program that waits for that
// file lasts at least that many looks. It counts, rather than writes down, the calls: a loop that
// never pauses may look very often before the program has seen its file.
class ReleasingUI : public RecordingUI {
public:
    ReleasingUI(std::string file, int32_t at) : releaseFile(std::move(file)), releaseAt(at) {}
    void processEvents() override {
        if (++pumped == releaseAt) writeNativeFile(releaseFile, "");
    }
    // The bar climbs by one per look from 0 and stays at 100.
    int32_t setProgress(int32_t percent) override {
        if (percent != std::min(progressCalls, 100)) ++wrongProgress;
        ++progressCalls;
        return 0;
    }
    const std::string releaseFile;
    const int32_t releaseAt;
    int32_t pumped = 0;
    int32_t progressCalls = 0;
    int32_t wrongProgress = 0;
};

}  // namespace ostra_test

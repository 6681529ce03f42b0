// The units of work that the thread manager runs, and the progress interface of a parallel run.
#pragma once

#include <atomic>
#include <cstdint>

namespace TUtils {

// Work for one worker thread. The manager never owns, copies or deletes a procedure: its owner
// keeps it alive until run has returned.
class ThreadProcedure {
public:
    virtual ~ThreadProcedure() = default;
    // Called on a worker thread with the data given to the start.
    virtual void run(void* data) = 0;
    // Names the worker thread while it runs this procedure, and names the procedure in the
    // manager's report of a worker that does not stop in time; null leaves both nameless.
    virtual const char* getName() { return nullptr; }
};

// Work shared by the threads of one runProcedures call. Every thread gets its index and the
// thread count; the stop word is the procedure's stop code, which any thread or the caller's
// progress interface may set to ask the threads that have not begun yet to skip their part.
class ParallelProcedure {
public:
    virtual ~ParallelProcedure() = default;
    // progressSlot is this thread's own counter (summed with sharedProgress for the progress
    // report); without progress tracking it is a counter that nobody reads.
    virtual void run(std::atomic<int32_t>* stopWord, std::atomic<int32_t>* progressSlot, int32_t threadIndex,
                     int32_t threadCount) = 0;
    virtual const char* getName() { return nullptr; }

    // Both set to 0 by runProcedures before the threads start.
    std::atomic<int32_t> sharedProgress{0};
    std::atomic<int32_t> stopCode{0};
};

// What runProcedures tells and asks its caller while the threads run.
class ParallelProgress {
public:
    virtual ~ParallelProgress() = default;
    virtual void printStatus(int32_t first, int32_t second, const char* format, ...)
        __attribute__((format(printf, 4, 5))) = 0;
    virtual void beginWork() = 0;
    virtual void endWork() = 0;
    virtual void reportProgress(int32_t total) = 0;
    // A code other than 0 asks the threads to stop; it becomes runProcedures' result.
    virtual int32_t checkStop() = 0;
    // True: the caller has a user interface that pumpMessages keeps alive while it waits.
    virtual bool isInteractive() = 0;
    virtual void pumpMessages() = 0;
};

}  // namespace TUtils

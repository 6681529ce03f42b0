// The thread manager: a pool of worker threads, made on demand and reused while idle, that
// runs single procedures and parallel procedures on several threads at once.
//
// Each user makes its own manager with createThreadManager. A start hands the procedure to an
// idle worker, or to a new one, through the worker's command queue and event, and returns at
// once: when the procedure is done is the procedure's own business. terminateAll stops every
// worker, waiting up to 2000 ms for each while the calling thread's window messages keep
// flowing (unless the stop is forced).
//
// A worker that does not stop in time is reported and left to finish; it is never killed, as
// no thread can be killed safely here, and a forced stop differs only in not dispatching window
// messages. Such a worker may outlive its manager: what it reaches at its end stays allocated
// until it has let go.
//
// The manager writes its diagnostic lines, all beginning "[WinThreadManager] ", to the
// debugger output.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "host/Sync.h"
#include "host/Thread.h"
#include "support/containers/GrowableArray.h"
#include "support/tutils/threads/SequenceST.h"
#include "support/tutils/threads/ThreadData.h"
#include "support/tutils/threads/ThreadProcedure.h"
#include "support/tutils/threads/ThreadTagTracking.h"

namespace TUtils {

class ThreadManager {
public:
    // Stops and dismisses every worker as destroyThreadManager does.
    virtual ~ThreadManager() = default;

    // Stops every worker (see the top of this file); the manager is empty afterwards and
    // later starts make new workers. Call it only when no other thread starts work on the
    // manager.
    virtual void terminateAll(bool force) = 0;
    // Runs the procedure on threadCount threads at once (0: getNumberOfThreads) and waits for
    // all of them; the result is the procedure's final stop code (0 when nothing asked to
    // stop; -1, running nothing, for a null procedure).
    virtual int32_t runProcedures(int32_t threadCount, ParallelProcedure* procedure, ParallelProgress* progress,
                                  bool trackProgress) = 0;
    // Workers run below normal priority while set; applies to every later start.
    virtual void setLowPriority(int32_t flag) = 0;
    // As startProcedure, with value as the worker's thread index.
    virtual int32_t startProcedureWithValue(ThreadProcedure* procedure, void* data, int32_t value) = 0;
    // Queues the procedure for a worker and returns at once: 0 when it was queued, else a
    // Windows error number (87 for a null procedure, 8 when memory is short, or why the
    // thread could not start).
    virtual int32_t startProcedure(ThreadProcedure* procedure, void* data) = 0;
    // The stack size in bytes of threads made later (0: the system's default).
    virtual void setStackSize(uint32_t bytes) = 0;
    // The calling worker's thread index; -1 on a thread that is not a worker of this manager.
    virtual int32_t getCurrentThreadIndex() = 0;
    virtual MemoryTrackerTagDataProvider* getMemoryTracker() { return nullptr; }
};

class WinThreadManager : public ThreadManager, public ThreadTagTracker {
public:
    // The processor topology is asked for through lookupTopology (tests give their own)
    // unless TARN_USE_THREAD_AFFINITY reads as 0, which switches node affinity off.
    explicit WinThreadManager(MemoryTrackerClient* client = nullptr,
                              host::ProcessorTopology (*lookupTopology)() = host::lookupProcessorTopology);
    ~WinThreadManager() override;
    WinThreadManager(const WinThreadManager&) = delete;
    WinThreadManager& operator=(const WinThreadManager&) = delete;

    // From the system's heap: a new-expression gives null when memory is short.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // False when the manager could not get what its workers need; it then starts nothing.
    bool isUsable() const { return hub_ != nullptr; }
    // How many workers of the list are in the state, for callers that must know when their
    // workers have gone idle.
    int32_t countWorkers(WorkerState state);

    void terminateAll(bool force) override;
    int32_t runProcedures(int32_t threadCount, ParallelProcedure* procedure, ParallelProgress* progress,
                          bool trackProgress) override;
    void setLowPriority(int32_t flag) override;
    int32_t startProcedureWithValue(ThreadProcedure* procedure, void* data, int32_t value) override;
    int32_t startProcedure(ThreadProcedure* procedure, void* data) override;
    void setStackSize(uint32_t bytes) override;
    int32_t getCurrentThreadIndex() override;
    MemoryTrackerTagDataProvider* getMemoryTracker() override;

protected:
    // The calling thread's record when it is a worker of this manager, else null.
    ThreadData* currentWorker() const;

private:
    struct NodeEntry {
        uint16_t group;
        uint64_t mask;
        int32_t processorsUpToHere;  // set bits of every mask up to and including this one
    };

    ThreadData* acquireWorker(ParallelProgress* progress, uint32_t& error);
    static void workerMain(ThreadData* record);
    static void runSingleProcedure(ThreadData* record);
    static void runParallelShare(ThreadData* record);
    void applyPriority(ThreadData* worker);
    void discoverNodes();
    void pinToNode(ThreadData* worker, int32_t& nodeCursor, int32_t& processorCursor);
    CompletionCounter* takeCompletionCounter(int32_t threadCount);

    // Null entries when affinity is switched off.
    host::ProcessorTopology topology_;
    // Guarded by listLock_ until discovered (nodeCount_ >= 0), then read-only.
    GrowableArray<NodeEntry> nodes_{100};
    uint32_t usedNodes_ = 0;
    int32_t totalProcessors_ = 0;
    int32_t nodeCount_ = -1;
    WorkerList workers_;
    SequenceST<CompletionCounter, 10> counters_;
    host::CriticalSection listLock_;  // guards both sequences and the node discovery
    std::atomic<int32_t> lowPriority_{0};
    std::atomic<uint32_t> stackSize_{0};
    WorkerHub* hub_ = nullptr;
};

// A new manager without a tracker client; null when memory or a thread-local slot is short.
ThreadManager* createThreadManager();
// Null does nothing; otherwise the same as deleting the manager.
void destroyThreadManager(ThreadManager* manager);

// The process-wide default thread count, computed on first use and kept.
int32_t getNumberOfThreads();
// What getNumberOfThreads computes: TARN_NUM_THREADS when it reads as a number above 0, else
// the processors of every NUMA node (unless TARN_USE_THREAD_AFFINITY reads as 0), else the
// system's processor count. Never below 1.
int32_t computeNumberOfThreads(host::ProcessorTopology (*lookupTopology)() = host::lookupProcessorTopology);

}  // namespace TUtils

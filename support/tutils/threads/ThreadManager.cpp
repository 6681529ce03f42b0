#include "support/tutils/threads/ThreadManager.h"

#include <cctype>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "host/Environment.h"
#include "host/Result.h"
#include "host/Time.h"
#include "host/WindowMessages.h"
#include "support/Memory.h"
#include "support/containers/Ownership.h"
#include "support/errors/Exceptions.h"
#include "support/tutils/console/DebugPrint.h"

namespace TUtils {

namespace {

constexpr uint64_t kStopWaitMilliseconds = 2000;
constexpr uint32_t kProgressSliceMilliseconds = 200;

// The variable read as the C library's atoi reads it (leading blanks, a sign, digits; anything
// else gives 0), clamped to the int range; nothing when it is not set.
std::optional<int32_t> environmentInteger(const char* name) {
    std::optional<std::string> value = host::getEnv(name);
    if (!value) return std::nullopt;
    const char* text = value->c_str();
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        if (number <= INT_MAX) number = number * 10 + (*text - '0');
    }
    if (negative) number = -number;
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return int32_t(number);
}

bool affinitySwitchedOff() {
    std::optional<int32_t> setting = environmentInteger("TARN_USE_THREAD_AFFINITY");
    return setting && *setting == 0;
}

int32_t bitCount(uint64_t mask) { return __builtin_popcountll(mask); }

}  // namespace

WinThreadManager::WinThreadManager(MemoryTrackerClient* client, host::ProcessorTopology (*lookupTopology)())
    : ThreadTagTracker(client) {
    setWorkerList(&workers_, &listLock_);
    hub_ = WorkerHub::create();
    if (hub_ != nullptr) hub_->tracker = this;
    tutils_debugPrintf("[WinThreadManager] Constructor.\n");
    if (!affinitySwitchedOff()) topology_ = lookupTopology();
}

WinThreadManager::~WinThreadManager() {
    tutils_debugPrintf("[WinThreadManager] Destructor.\n");
    stopTracking();
    terminateAll(false);
    if (hub_ != nullptr) {
        // A worker that did not stop in time may still be running; from here on it finds no
        // tracker to hand its tags to.
        {
            ScopedCriticalSection lock(&hub_->lock);
            hub_->tracker = nullptr;
        }
        hub_->releaseReference();
        hub_ = nullptr;
    }
    counters_.clear();
    workers_.clear();
}

void* WinThreadManager::operator new(size_t size) noexcept { return heapAllocate(size); }

void WinThreadManager::operator delete(void* block) noexcept { heapFree(block); }

int32_t WinThreadManager::countWorkers(WorkerState state) {
    ScopedCriticalSection lock(&listLock_);
    int32_t count = 0;
    for (ThreadData* worker : workers_)
        if (worker->currentState() == state) ++count;
    return count;
}

ThreadData* WinThreadManager::acquireWorker(ParallelProgress* progress, uint32_t& error) {
    if (hub_ == nullptr) {
        error = host::kErrorNotEnoughMemory;
        return nullptr;
    }
    ThreadData* record = nullptr;
    {
        ScopedCriticalSection lock(&listLock_);
        for (ThreadData* worker : workers_) {
            int32_t idle = kWorkerIdle;
            if (worker->state.compare_exchange_strong(idle, kWorkerReserved)) return worker;
        }
        record = ThreadData::create(hub_);
        if (record == nullptr) {
            error = host::kErrorNotEnoughMemory;
            return nullptr;
        }
        try {
            workers_.append(record);
        } catch (...) {
            record->releaseReference();
            throw;
        }
        // The thread's own reference, taken before the thread exists: should the list let go
        // before the thread has begun, the record must still be there for it.
        record->addReference();
        // Started under the lock, so that terminateAll on another thread never sees the
        // record's thread half made.
        host::Result started = record->thread.start([record] { workerMain(record); }, stackSize_.load());
        if (!started.ok()) {
            tutils_debugPrintf("[WinThreadManager] Could not start a thread: %s\n", started.message.c_str());
            // Never reused; dismissed with the others by terminateAll.
            record->state.store(kWorkerTerminated);
            record->releaseReference();
            error = started.code;
            return nullptr;
        }
    }
    if (progress != nullptr && progress->isInteractive()) {
        while (record->currentState() == kWorkerStarting) {
            progress->pumpMessages();
            host::sleepMilliseconds(1);
        }
    }
    return record;
}

void WinThreadManager::workerMain(ThreadData* record) {
    WorkerHub* hub = record->hub;
    hub->slot.set(record);
    record->state.store(kWorkerReserved);
    {
        // The tracker's thread-begin point.
        ScopedCriticalSection tag(&record->tagLock);
    }
    for (;;) {
        int32_t command = record->takeCommand();
        if (command == kCommandStop) break;
        if (command == kCommandRunProcedure) runSingleProcedure(record);
        if (command == kCommandRunParallel) runParallelShare(record);
    }
    tutils_debugPrintf("[WinThreadManager] Terminating thread %i\n", record->index);
    record->state.store(kWorkerTerminated);
    if (record->parallelProcedure != nullptr) {
        ScopedCriticalSection hubLock(&hub->lock);
        if (hub->tracker != nullptr) hub->tracker->mergeExitingWorker(*record);
    }
    // May free the record, and with it the last hold on the hub.
    record->releaseReference();
    tutils_debugPrintf("[WinThreadManager] Thread is terminating\n");
}

void WinThreadManager::runSingleProcedure(ThreadData* record) {
    record->state.store(kWorkerRunning);
    ThreadProcedure* procedure = record->procedure;
    const char* name = procedure->getName();
    record->rememberProcedureName(name);
    if (name != nullptr) host::setCurrentThreadName(name);
    { ScopedCriticalSection begin(&record->tagLock); }
    procedure->run(record->data);
    { ScopedCriticalSection end(&record->tagLock); }
    record->state.store(kWorkerIdle);
}

void WinThreadManager::runParallelShare(ThreadData* record) {
    record->state.store(kWorkerRunning);
    ParallelProcedure* procedure = record->parallelProcedure;
    if (record->stopWord->load() == 0) {
        const char* name = procedure->getName();
        record->rememberProcedureName(name);
        if (name != nullptr) host::setCurrentThreadName(name);
        std::atomic<int32_t> unread{0};
        std::atomic<int32_t>* progressSlot = record->progressSlot != nullptr ? record->progressSlot : &unread;
        { ScopedCriticalSection begin(&record->tagLock); }
        procedure->run(record->stopWord, progressSlot, record->index, record->threadCount);
        { ScopedCriticalSection end(&record->tagLock); }
    }
    // Once the count reaches 0 the caller returns and frees the slots and the procedure, so
    // nothing of either is touched after the decrement.
    record->progressSlot = nullptr;
    CompletionCounter* counter = record->completionCounter;
    if (counter->remaining.fetch_sub(1) == 1) counter->event.set();
    record->state.store(kWorkerIdle);
}

void WinThreadManager::applyPriority(ThreadData* worker) {
    // Best effort: raising a thread back to normal needs a privilege that not every user has.
    (void)worker->thread.setPriority(lowPriority_.load() != 0 ? host::ThreadPriority::BelowNormal
                                                              : host::ThreadPriority::Normal);
}

int32_t WinThreadManager::startProcedure(ThreadProcedure* procedure, void* data) {
    return startProcedureWithValue(procedure, data, 0);
}

int32_t WinThreadManager::startProcedureWithValue(ThreadProcedure* procedure, void* data, int32_t value) {
    if (procedure == nullptr) return int32_t(host::kErrorInvalidParameter);
    uint32_t error = 0;
    ThreadData* worker = acquireWorker(nullptr, error);
    if (worker == nullptr) return int32_t(error);
    worker->procedure = procedure;
    worker->data = data;
    worker->threadCount = 1;
    worker->parallelProcedure = nullptr;
    worker->stopWord = nullptr;
    worker->progressSlot = nullptr;
    worker->completionCounter = nullptr;
    worker->index = value;
    applyPriority(worker);
    // Undoes the node affinity that a parallel share may have left.
    uint64_t mask = 0;
    if (host::processAffinityMask(mask).ok()) (void)worker->thread.setAffinity(mask);
    worker->queueCommand(kCommandRunProcedure);
    return 0;
}

// Once per manager, under the list lock. Every failure falls back quietly to fewer nodes or none,
// and with one node or none no thread is pinned.
void WinThreadManager::discoverNodes() {
    if (nodeCount_ >= 0) return;
    (void)nodes_.setCount(0);
    usedNodes_ = 0;
    totalProcessors_ = 0;
    nodeCount_ = 0;

    if (topology_.numaNodeAffinities != nullptr && topology_.setThreadGroupAffinity != nullptr) {
        std::vector<host::GroupAffinity> records;
        if (topology_.numaNodeAffinities(records).ok()) {
            int32_t total = 0;
            uint32_t used = 0;
            bool complete = true;
            for (const host::GroupAffinity& record : records) {
                if (record.mask != 0) {
                    total += bitCount(record.mask);
                    ++used;
                }
                if (!nodes_.append(NodeEntry{record.group, record.mask, total})) complete = false;
            }
            if (complete) {
                usedNodes_ = used;
                totalProcessors_ = total;
                nodeCount_ = nodes_.count();
            } else {
                (void)nodes_.setCount(0);
            }
        }
    }

    uint32_t highest = 0;
    uint64_t processMask = 0;
    if (nodeCount_ == 0 && topology_.highestNumaNode != nullptr && topology_.numaNodeProcessorMask != nullptr &&
        topology_.highestNumaNode(highest).ok() && highest > 0 && host::processAffinityMask(processMask).ok()) {
        int32_t total = 0;
        uint32_t used = 0;
        bool complete = true;
        for (uint32_t node = 0; node <= highest && complete; ++node) {
            uint64_t mask = 0;
            complete = topology_.numaNodeProcessorMask(uint8_t(node), mask).ok();
            mask &= processMask;
            if (mask != 0) {
                total += bitCount(mask);
                ++used;
            }
            complete = complete && nodes_.append(NodeEntry{0, mask, total});
        }
        if (complete) {
            usedNodes_ = used;
            totalProcessors_ = bitCount(processMask);
            nodeCount_ = int32_t(highest) + 1;
        } else {
            (void)nodes_.setCount(0);
        }
    }
}

// Fills node 0's processors first, then node 1's, and so on, and wraps around; each thread may
// run on any processor of its node.
void WinThreadManager::pinToNode(ThreadData* worker, int32_t& nodeCursor, int32_t& processorCursor) {
    while (nodeCursor < nodes_.count() - 1 && processorCursor >= nodes_[nodeCursor].processorsUpToHere) ++nodeCursor;
    const NodeEntry& node = nodes_[nodeCursor];
    if (topology_.setThreadGroupAffinity != nullptr)
        (void)topology_.setThreadGroupAffinity(worker->thread, host::GroupAffinity{node.group, node.mask});
    else
        (void)worker->thread.setAffinity(node.mask);
    if (++processorCursor == totalProcessors_) {
        processorCursor = 0;
        nodeCursor = 0;
    }
}

CompletionCounter* WinThreadManager::takeCompletionCounter(int32_t threadCount) {
    ScopedCriticalSection lock(&listLock_);
    CompletionCounter* chosen = nullptr;
    for (CompletionCounter& counter : counters_) {
        if (!counter.inUse) {
            chosen = &counter;
            break;
        }
    }
    if (chosen == nullptr) chosen = &counters_.emplace();
    chosen->inUse = true;
    chosen->remaining.store(threadCount);
    chosen->event.reset();
    return chosen;
}

int32_t WinThreadManager::runProcedures(int32_t threadCount, ParallelProcedure* procedure, ParallelProgress* progress,
                                        bool trackProgress) {
    if (procedure == nullptr) return -1;
    int32_t n = threadCount > 0 ? threadCount : getNumberOfThreads();
    procedure->sharedProgress.store(0);
    procedure->stopCode.store(0);
    if (progress != nullptr) {
        progress->printStatus(0, 30000, "Setting up %i thread(s)\n", n);
        progress->beginWork();
    }
    {
        ScopedCriticalSection lock(&listLock_);
        discoverNodes();
    }

    CompletionCounter* counter = takeCompletionCounter(n);
    std::atomic<int32_t>* slots = nullptr;
    if (trackProgress && progress != nullptr) {
        void* memory = heapAllocate(saturatingByteSize(size_t(n), sizeof(std::atomic<int32_t>)));
        if (memory != nullptr) {
            slots = static_cast<std::atomic<int32_t>*>(memory);
            for (int32_t i = 0; i < n; ++i) new (&slots[i]) std::atomic<int32_t>(0);
        }
    }

    // A list block that cannot be allocated is raised to the caller only once the threads
    // already started have finished with the procedure.
    std::optional<ExceptionMsg> failure;
    int32_t nodeCursor = 0;
    int32_t processorCursor = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t error = 0;
        ThreadData* worker = nullptr;
        try {
            worker = acquireWorker(progress, error);
        } catch (const ExceptionMsg& exception) {
            if (!failure) failure.emplace(exception);
            error = host::kErrorNotEnoughMemory;
        }
        if (worker == nullptr) {
            // That part cannot run: the threads still to begin skip theirs too, and the
            // caller learns why from the result.
            int32_t none = 0;
            procedure->stopCode.compare_exchange_strong(none, int32_t(error));
            if (counter->remaining.fetch_sub(1) == 1) counter->event.set();
            continue;
        }
        worker->parallelProcedure = procedure;
        worker->stopWord = &procedure->stopCode;
        worker->progressSlot = slots != nullptr ? &slots[i] : nullptr;
        worker->completionCounter = counter;
        worker->threadCount = n;
        worker->index = i;
        // The name of a timed-out worker comes from what it runs now, never from an earlier
        // single procedure whose owner may have deleted it.
        worker->procedure = nullptr;
        worker->data = nullptr;
        applyPriority(worker);
        if (usedNodes_ > 1) pinToNode(worker, nodeCursor, processorCursor);
        worker->queueCommand(kCommandRunParallel);
    }

    // Only the last thread's set ends the wait: once it is set no thread of this call touches
    // the counter, the slots or the procedure again.
    bool interactive = progress != nullptr && progress->isInteractive();
    while (counter->event.wait(kProgressSliceMilliseconds) == host::WaitResult::Timeout) {
        if (progress == nullptr) continue;
        if (interactive) progress->pumpMessages();
        if (trackProgress) {
            int32_t total = procedure->sharedProgress.load();
            if (slots != nullptr)
                for (int32_t i = 0; i < n; ++i) total += slots[i].load();
            progress->reportProgress(total);
        }
        int32_t code = progress->checkStop();
        if (code != 0) procedure->stopCode.store(code);
    }
    {
        ScopedCriticalSection lock(&listLock_);
        counter->inUse = false;
    }
    heapFree(slots);
    if (progress != nullptr) {
        progress->endWork();
        progress->printStatus(0, 30000, "Threads completed\n");
        if (interactive) progress->pumpMessages();
    }
    if (failure) throw *failure;
    return procedure->stopCode.load();
}

void WinThreadManager::terminateAll(bool force) {
    {
        ScopedCriticalSection lock(&listLock_);
        tutils_debugPrintf("[WinThreadManager] Terminating %i threads\n", workers_.count());
    }
    reportAllTags();
    WorkerList dismissed;
    {
        ScopedCriticalSection lock(&listLock_);
        dismissed.swap(workers_);
    }
    for (ThreadData* worker : dismissed) {
        worker->queueCommand(kCommandStop);
        tutils_debugPrintf("[WinThreadManager] Waiting for TGL thread to finish...\n");
        uint64_t start = host::monotonicMilliseconds();
        while (worker->currentState() != kWorkerTerminated &&
               host::monotonicMilliseconds() - start < kStopWaitMilliseconds) {
            // Lets a worker that waits on this thread's windows finish.
            if (!force) host::dispatchWindowMessage();
            host::sleepMilliseconds(1);
        }
        if (worker->currentState() == kWorkerTerminated) {
            // Gone in a moment: waiting for it leaves no thread of a destroyed manager behind.
            if (worker->thread.joinable()) (void)worker->thread.join();
        } else {
            // Killing a thread would leave its locks held and its memory in use, so even a
            // forced stop leaves it to finish; the queued stop ends it then.
            char name[ThreadData::kNameSize];
            worker->copyProcedureName(name);
            if (name[0] != '\0')
                tutils_debugPrintf(
                    "[WinThreadManager] Thread with name \"%s\" did not terminate for the timeout interval.\n", name);
            else
                tutils_debugPrintf("[WinThreadManager] Thread did not terminate for the timeout interval.\n");
        }
        worker->releaseReference();
    }
    dismissed.clear();
    {
        ScopedCriticalSection lock(&listLock_);
        // A counter still in use belongs to a runProcedures call on another thread.
        bool inUse = false;
        for (CompletionCounter& counter : counters_) inUse = inUse || counter.inUse;
        if (!inUse) counters_.clear();
    }
    tutils_debugPrintf("[WinThreadManager] All threads terminated\n");
}

void WinThreadManager::setLowPriority(int32_t flag) { lowPriority_.store(flag); }

void WinThreadManager::setStackSize(uint32_t bytes) { stackSize_.store(bytes); }

ThreadData* WinThreadManager::currentWorker() const {
    return hub_ != nullptr ? static_cast<ThreadData*>(hub_->slot.get()) : nullptr;
}

int32_t WinThreadManager::getCurrentThreadIndex() {
    ThreadData* record = currentWorker();
    return record != nullptr ? record->index : -1;
}

MemoryTrackerTagDataProvider* WinThreadManager::getMemoryTracker() { return this; }

ThreadManager* createThreadManager() {
    WinThreadManager* manager = new WinThreadManager(nullptr);
    if (manager != nullptr && !manager->isUsable()) {
        delete manager;
        return nullptr;
    }
    return manager;
}

void destroyThreadManager(ThreadManager* manager) { delete manager; }

int32_t computeNumberOfThreads(host::ProcessorTopology (*lookupTopology)()) {
    std::optional<int32_t> configured = environmentInteger("TARN_NUM_THREADS");
    if (configured && *configured > 0) return *configured;
    if (!affinitySwitchedOff()) {
        host::ProcessorTopology topology = lookupTopology();
        std::vector<host::GroupAffinity> records;
        if (topology.numaNodeAffinities != nullptr && topology.numaNodeAffinities(records).ok()) {
            int32_t total = 0;
            for (const host::GroupAffinity& record : records) total += bitCount(record.mask);
            if (total > 0) return total;
        }
    }
    return int32_t(host::numberOfProcessors());
}

int32_t getNumberOfThreads() {
    static const int32_t count = computeNumberOfThreads();
    return count;
}

}  // namespace TUtils

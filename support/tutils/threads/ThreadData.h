// The thread manager's worker record and what it shares with the manager.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/Sync.h"
#include "host/Thread.h"
#include "support/tutils/threads/SequenceST.h"
#include "support/tutils/threads/ThreadProcedure.h"
#include "support/tutils/threads/ThreadTagTracking.h"

namespace TUtils {

enum WorkerState : int32_t {
    kWorkerIdle = 0,
    kWorkerRunning = 1,
    kWorkerTerminated = 2,
    kWorkerReserved = 3,
    kWorkerStarting = 4,
};

// The commands of a worker's queue; other values are taken and ignored.
enum WorkerCommand : int32_t {
    kCommandRunParallel = 4096,
    kCommandStop = 4097,
    kCommandRunProcedure = 4098,
};

struct ThreadData;
using WorkerList = SequenceST<ThreadData*, 10>;
using ThreadTagTracker = MemoryTrackedDefaultImpl<ThreadData, kWorkerTerminated, WorkerList>;

// A first-in first-out queue of commands whose nodes come from blocks of 100 and go back to a
// free list when taken, so that queuing allocates only when more commands wait than ever before.
class CommandQueue {
public:
    static constexpr int32_t kNodesPerBlock = 100;

    CommandQueue() = default;
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Makes sure that a push will not allocate; false when the block cannot be allocated.
    bool reserve();
    // A block that cannot be allocated raises ExceptionMsg and leaves the queue as it was.
    void push(int32_t command);
    // The oldest command; false when the queue is empty.
    bool pop(int32_t& command);
    bool isEmpty() const { return head_ == nullptr; }

private:
    struct Node {
        Node* next;
        int32_t command;
    };
    struct Block {
        Block* next;
        Node nodes[kNodesPerBlock];
    };

    bool addBlock();

    Block* blocks_ = nullptr;
    Node* free_ = nullptr;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
};

// Counts down the threads of one runProcedures call; the last one to finish sets the event.
// Reused by later calls once its call has returned.
struct CompletionCounter {
    std::atomic<int32_t> remaining{0};
    host::Event event{host::EventReset::Manual};
    bool inUse = false;  // guarded by the manager's list lock
};

// The part of a manager that its workers reach. Every worker record holds a reference, so a
// worker that outlives its manager (one that did not stop in time) finds it still there; the
// manager clears the tracker when it goes, and the last reference frees the rest.
struct WorkerHub {
    std::atomic<int32_t> references{1};
    host::CriticalSection lock;          // guards tracker; taken before any tag lock
    ThreadTagTracker* tracker = nullptr;  // null once the manager is gone
    host::ThreadLocalSlot slot;           // each worker's own record, on its thread

    static WorkerHub* create();  // null when memory or a thread-local slot is short
    void addReference();
    void releaseReference();  // the last one frees the hub
};

// One worker thread. A record is made on a 128-byte boundary, so that the records of two
// threads never share a cache line, and lives until both the manager's list and the thread
// itself have let go of it.
struct ThreadData : ThreadTagDataProvider {
    static constexpr int32_t kNameSize = 256;

    // The work of the last command. Written by whoever reserved the worker, before the
    // command is queued; the command lock hands them to the worker.
    ParallelProcedure* parallelProcedure = nullptr;
    std::atomic<int32_t>* stopWord = nullptr;
    std::atomic<int32_t>* progressSlot = nullptr;
    int32_t index = 0;
    std::atomic<int32_t> state{kWorkerStarting};
    host::Thread thread;
    CompletionCounter* completionCounter = nullptr;
    int32_t threadCount = 1;
    WorkerHub* hub = nullptr;
    ThreadProcedure* procedure = nullptr;
    void* data = nullptr;

    CommandQueue commands;  // guarded by commandLock
    host::Event event{host::EventReset::Auto};
    host::CriticalSection commandLock;
    std::atomic<int32_t> references{1};
    // The name of the procedure the worker took last, copied when it took it, so that the
    // manager never has to ask a procedure that its owner may just be deleting. Guarded by
    // commandLock.
    char procedureName[kNameSize] = {};

    // A new record in the starting state with one reference (the list's) and a reference to
    // the hub; null when memory is short.
    static ThreadData* create(WorkerHub* hub);

    void addReference();
    // The last release frees the record and lets go of the hub.
    void releaseReference();
    int32_t currentState() const { return state.load(); }

    void queueCommand(int32_t command);
    // Waits for the next command.
    int32_t takeCommand();
    void rememberProcedureName(const char* name);
    // The remembered name, or the empty text, into a buffer of kNameSize bytes.
    void copyProcedureName(char* buffer);

private:
    ThreadData() = default;
    ~ThreadData();
};

}  // namespace TUtils

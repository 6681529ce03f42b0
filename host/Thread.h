// Threads of the process: starting with a chosen stack size, joining, priority, affinity,
// names, thread-local slots, and what the machine tells about its processors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "host/Result.h"

namespace host {

// The calling thread's system-wide id (the kernel's thread id), never 0.
uint32_t currentThreadId();

// Thread priorities with the Windows values; a thread starts at Normal.
enum class ThreadPriority : int {
    BelowNormal = -1,
    Normal = 0,
};

class Thread {
public:
    Thread();
    // A thread that is still joinable is detached, not stopped: it runs on and frees its
    // own state when its body returns.
    ~Thread();
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;  // detaches a joinable thread it replaces
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the body on a new thread with the given stack size in bytes (0 = the system's
    // default; a smaller size than the system allows is raised to its minimum). Returns once
    // the thread exists, so id() is known at once. Fails with kErrorBusy when this object
    // already holds a joinable thread. An exception leaving the body ends the process.
    Result start(std::function<void()> body, size_t stackSize = 0);
    // Waits for the body to return; the object is then empty again.
    Result join();
    // Lets the thread run on without this object.
    void detach();
    bool joinable() const;
    // The started thread's id (as currentThreadId() answers on it); 0 when empty.
    uint32_t id() const;

    // Best effort: lowering works for everyone, but raising a thread back to Normal needs
    // a privilege that ordinary users lack on Linux; that failure is reported, not hidden.
    Result setPriority(ThreadPriority priority);
    // Restricts the thread to the processors whose bits are set (bit n is processor n;
    // processors above 63 cannot be named). An empty mask is kErrorInvalidParameter.
    Result setAffinity(uint64_t mask);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Names the calling thread for debuggers and process listings. Linux keeps at most 15
// bytes; a longer name is cut there, never inside a UTF-8 character.
Result setCurrentThreadName(std::string_view name);

// The processors the process may run on, as a mask (processors above 63 are left out).
Result processAffinityMask(uint64_t& mask);
// How many processors the process may run on, as that mask counts them; 1 when the mask cannot be
// read. Work split over threads is split by this, not by the system's count, which a process
// pinned to a few processors would only overload.
int32_t allowedProcessorCount();

// The number of processors the system has online (at least 1).
uint32_t numberOfProcessors();

// A pointer-sized slot with a separate value on every thread, like a Windows TLS index.
// Each user allocates its own slot, so two users never see each other's values; a thread
// that never set the slot reads null.
class ThreadLocalSlot {
public:
    ThreadLocalSlot() = default;
    ~ThreadLocalSlot();  // frees the slot
    ThreadLocalSlot(const ThreadLocalSlot&) = delete;
    ThreadLocalSlot& operator=(const ThreadLocalSlot&) = delete;

    // Fails when the system has no slot left; a slot allocated before is freed first.
    Result allocate();
    void release();
    bool allocated() const { return allocated_; }

    // The calling thread's value; null when never set or when the slot is not allocated.
    void* get() const;
    Result set(void* value);

private:
    unsigned key_ = 0;
    bool allocated_ = false;
};

// A processor group and the processors of it, as Windows describes a NUMA node.
struct GroupAffinity {
    uint16_t group = 0;
    uint64_t mask = 0;
};

// The processor-group and NUMA entry points of the machine. Windows offers them only on
// some versions, so callers look them up at run time and must cope with each one missing.
// This host offers none of them: every pointer is null.
struct ProcessorTopology {
    Result (*highestNumaNode)(uint32_t& highest) = nullptr;
    Result (*numaNodeProcessorMask)(uint8_t node, uint64_t& mask) = nullptr;
    Result (*numaNodeAffinities)(std::vector<GroupAffinity>& nodes) = nullptr;
    Result (*setThreadGroupAffinity)(Thread& thread, const GroupAffinity& affinity) = nullptr;
};

ProcessorTopology lookupProcessorTopology();

}  // namespace host

/*
 * Runs threads on pthreads and adjusts them by kernel thread id, beside helpers for thread names,
 * processor counts and thread-local slots. Starting a thread hands a heap-allocated package to the
 * new thread, then waits until that thread has recorded its id and nice value in a block both
 * sides share. Priority and affinity changes go through that block under its lock, and are refused
 * once the thread has marked itself ended. A thread object holds a thread from a successful start
 * until it is joined, detached or moved from.
 */
#include "host/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <type_traits>

namespace host {

namespace {

static_assert(std::is_same<pthread_key_t, unsigned>::value, "ThreadLocalSlot keeps the key as unsigned");

// What the creator and the thread share. The kernel id of a thread that has ended may be
// given to another process's thread at once, so every call that names the thread by id
// holds the lock and first checks that the thread has not ended: the thread itself takes
// the same lock to say so before it goes away.
struct Shared {
    std::mutex mutex;
    std::condition_variable started;
    bool running = false;
    bool ended = false;
    uint32_t id = 0;
    // Read by the thread itself before its body runs, so it is the nice value inherited from the
    // creator.
    int startNice = 0;
};

// Carries the start data through the single pointer that pthread_create passes on. The creator
// owns it until creation succeeds, then threadMain does.
struct Launch {
    std::shared_ptr<Shared> shared;
    std::function<void()> body;
};

// -1 is a valid nice value as well as the failure result, so errno is cleared first and alone
// tells them apart. A failure counts as 0.
int currentNice() {
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, id_t(::gettid()));
    return errno == 0 ? nice : 0;
}

// Takes an error number, not errno itself, because the pthread calls return theirs while the
// scheduling calls set errno.
uint32_t threadErrorCode(int err) {
    switch (err) {
        case EAGAIN: return kErrorNoSystemResources;
        case ESRCH: return kErrorInvalidHandle;
        case EDEADLK: return kErrorInvalidParameter;
        default: return errorFromErrno(err);
    }
}

// An exception that leaves the body ends the process (noexcept), as it would with std::thread.
void* threadMain(void* argument) noexcept {
    // Takes ownership of the package and empties it, so that it is freed before the body runs,
    // however long that takes.
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    std::shared_ptr<Shared> shared = std::move(launch->shared);
    std::function<void()> body = std::move(launch->body);
    launch.reset();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->id = uint32_t(::gettid());
        shared->startNice = currentNice();
        shared->running = true;
        // Notified under the lock: the creator cannot return before it is released.
        shared->started.notify_all();
    }
    body();
    body = nullptr;  // the body's captures go before the thread is reported gone
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->ended = true;
    return nullptr;
}

// Raises the size to the system minimum and rounds it up to whole pages: with 4096-byte pages and
// a minimum of 16384, 20000 becomes 20480. Returns 0 when the rounding would overflow, which the
// caller reports as a bad size.
size_t usableStackSize(size_t requested) {
    long page = ::sysconf(_SC_PAGESIZE);
    size_t pageSize = page > 0 ? size_t(page) : 4096u;
    size_t minimum = size_t(PTHREAD_STACK_MIN);
    size_t size = requested < minimum ? minimum : requested;
    if (size > SIZE_MAX - pageSize) return 0;
    return (size + pageSize - 1) / pageSize * pageSize;
}

}  // namespace

uint32_t currentThreadId() { return uint32_t(::gettid()); }

struct Thread::State {
    pthread_t handle;
    std::shared_ptr<Shared> shared;
};

Thread::Thread() = default;

// A thread still running is let go, not waited for, so its body must not rely on anything that
// dies with this object.
Thread::~Thread() { detach(); }

Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
    if (this != &other) {
        // The thread held so far is detached first, or its handle would be lost and its resources
        // never given back. The self-check above keeps a self-move from dropping the thread.
        detach();
        state_ = std::move(other.state_);
    }
    return *this;
}

Result Thread::start(std::function<void()> body, size_t stackSize) {
    if (state_) return Result::error(kErrorBusy, "the thread object already holds a thread");
    if (!body) return Result::error(kErrorInvalidParameter, "no thread body");

    pthread_attr_t attributes;
    int rc = ::pthread_attr_init(&attributes);
    if (rc != 0) return Result::error(threadErrorCode(rc));
    if (stackSize != 0) {
        size_t size = usableStackSize(stackSize);
        rc = size == 0 ? EINVAL : ::pthread_attr_setstacksize(&attributes, size);
        if (rc != 0) {
            ::pthread_attr_destroy(&attributes);
            return Result::error(kErrorInvalidParameter, "stack size " + std::to_string(stackSize));
        }
    }

    auto shared = std::make_shared<Shared>();
    auto launch = std::make_unique<Launch>();
    launch->shared = shared;
    launch->body = std::move(body);
    pthread_t handle;
    // Passed with get, not release, so that the package is still freed here when no thread was
    // made.
    rc = ::pthread_create(&handle, &attributes, threadMain, launch.get());
    ::pthread_attr_destroy(&attributes);
    if (rc != 0) return Result::error(threadErrorCode(rc), "cannot start a thread");
    launch.release();  // the thread owns it now

    std::unique_lock<std::mutex> lock(shared->mutex);
    // After this wait the id and start nice value are filled in and no longer change, which is why
    // id() can read without the lock. The predicate covers a thread that got there before the wait
    // began.
    shared->started.wait(lock, [&] { return shared->running; });
    lock.unlock();
    state_ = std::make_unique<State>();
    state_->handle = handle;
    state_->shared = std::move(shared);
    return Result::success();
}

// On failure the state is kept, so the thread can still be joined or detached. A thread that joins
// itself gets EDEADLK, reported as an invalid parameter.
Result Thread::join() {
    if (!state_) return Result::error(kErrorInvalidHandle, "no thread to join");
    int rc = ::pthread_join(state_->handle, nullptr);
    if (rc != 0) return Result::error(threadErrorCode(rc), "cannot join the thread");
    state_.reset();
    return Result::success();
}

void Thread::detach() {
    if (!state_) return;
    ::pthread_detach(state_->handle);
    state_.reset();
}

bool Thread::joinable() const { return state_ != nullptr; }

uint32_t Thread::id() const { return state_ ? state_->shared->id : 0; }

Result Thread::setPriority(ThreadPriority priority) {
    if (!state_) return Result::error(kErrorInvalidHandle, "no thread");
    Shared& shared = *state_->shared;
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.ended) return Result::error(kErrorInvalidHandle, "the thread has ended");
    // Windows priorities are relative to the process; the nice value the thread started
    // with stands for Normal.
    int nice = shared.startNice;
    // Counted from the start value, not the current one, so repeated calls do not add up: a thread
    // started at 0 stays at 1. The value 19 is the weakest there is and is not raised.
    if (priority == ThreadPriority::BelowNormal && nice < 19) ++nice;
    if (::setpriority(PRIO_PROCESS, id_t(shared.id), nice) != 0) {
        int err = errno;
        // Going back from 1 to 0 lowers the nice value, which the system may refuse to an ordinary
        // user.
        uint32_t code = (err == EACCES || err == EPERM) ? kErrorPrivilegeNotHeld : threadErrorCode(err);
        return Result::error(code, "cannot set the thread priority");
    }
    return Result::success();
}

// Bit n of the mask stands for processor n, so 5 allows processors 0 and 2.
Result Thread::setAffinity(uint64_t mask) {
    if (!state_) return Result::error(kErrorInvalidHandle, "no thread");
    if (mask == 0) return Result::error(kErrorInvalidParameter, "empty affinity mask");
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask & (uint64_t(1) << cpu)) CPU_SET(cpu, &set);
    Shared& shared = *state_->shared;
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.ended) return Result::error(kErrorInvalidHandle, "the thread has ended");
    if (::sched_setaffinity(pid_t(shared.id), sizeof set, &set) != 0)
        return Result::error(threadErrorCode(errno), "cannot set the thread affinity");
    return Result::success();
}

Result setCurrentThreadName(std::string_view name) {
    size_t end = name.find('\0');
    if (end != std::string_view::npos) name = name.substr(0, end);
    // Linux takes at most 15 bytes and a terminating zero, and refuses longer names. The cut moves
    // back over UTF-8 continuation bytes: 14 letters followed by a two-byte character are cut to
    // 14, not 15.
    size_t cut = name.size() < 15 ? name.size() : 15;
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    std::string kept(name.substr(0, cut));
    int rc = ::pthread_setname_np(::pthread_self(), kept.c_str());
    if (rc != 0) return Result::error(threadErrorCode(rc), "cannot name the thread");
    return Result::success();
}

// Processors numbered 64 and above do not fit in the mask and are left out.
Result processAffinityMask(uint64_t& mask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The main thread's id is the process id; its mask is the one the process started with.
    if (::sched_getaffinity(::getpid(), sizeof set, &set) != 0)
        return Result::error(threadErrorCode(errno), "cannot read the process affinity");
    mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= uint64_t(1) << cpu;
    return Result::success();
}

// Counts the bits of the process mask, so a mask of 11 (binary 1011) gives 3. The result is at
// least 1, even when the mask cannot be read or is empty.
int32_t allowedProcessorCount() {
    uint64_t mask = 0;
    return processAffinityMask(mask).ok() && mask != 0 ? __builtin_popcountll(mask) : 1;
}

uint32_t numberOfProcessors() {
    long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? uint32_t(n) : 1u;
}

ThreadLocalSlot::~ThreadLocalSlot() { release(); }

// Gives up a key already held before asking for a new one, so the old values are no longer
// reachable even if this fails. The key has no destructor: what a thread stores is not freed when
// that thread ends.
Result ThreadLocalSlot::allocate() {
    release();
    pthread_key_t key;
    int rc = ::pthread_key_create(&key, nullptr);
    if (rc != 0) return Result::error(threadErrorCode(rc), "no thread-local slot left");
    key_ = key;
    allocated_ = true;
    return Result::success();
}

void ThreadLocalSlot::release() {
    if (!allocated_) return;
    ::pthread_key_delete(key_);
    allocated_ = false;
}

void* ThreadLocalSlot::get() const { return allocated_ ? ::pthread_getspecific(key_) : nullptr; }

Result ThreadLocalSlot::set(void* value) {
    if (!allocated_) return Result::error(kErrorInvalidHandle, "thread-local slot not allocated");
    int rc = ::pthread_setspecific(key_, value);
    if (rc != 0) return Result::error(threadErrorCode(rc), "cannot set the thread-local slot");
    return Result::success();
}

ProcessorTopology lookupProcessorTopology() { return ProcessorTopology(); }

}  // namespace host

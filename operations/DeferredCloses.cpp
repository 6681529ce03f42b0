/*
 * Closes files on a background thread so that the caller need not wait for each close. The first
 * open file handed to close starts the thread; later ones are moved into a queue that work
 * empties. The mutex guards the queue and the flags, queued_ wakes the thread, and done_ tells
 * drain and the destructor that it has caught up or ended.
 */
#include "operations/DeferredCloses.h"

#include <new>
#include <utility>

#include "support/tutils/threads/ThreadManager.h"

class DeferredCloses::Closer : public TUtils::ThreadProcedure {
public:
    explicit Closer(DeferredCloses& owner) : owner_(owner) {}
    void run(void*) override { owner_.work(); }
    const char* getName() override { return "Deferred closes"; }

private:
    DeferredCloses& owner_;
};

DeferredCloses::DeferredCloses() = default;

DeferredCloses::~DeferredCloses() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        queued_.notify_all();
        // The thread empties the queue before it obeys stopping_, so this wait covers the files
        // still queued.
        done_.wait(lock, [this] { return !running_; });
    }
    // What the thread left (none ran, or it ended early) is closed here.
    queue_.clear();
    if (threads_ == nullptr) return;
    threads_->terminateAll(true);
    TUtils::destroyThreadManager(threads_);
}

bool DeferredCloses::start() {
    tried_ = true;
    threads_ = TUtils::createThreadManager();
    if (threads_ == nullptr) return false;
    closer_.reset(new (std::nothrow) Closer(*this));
    if (closer_ == nullptr) return false;
    // Set before the start, because a thread that ends at once clears it, and setting it
    // afterwards would make the destructor wait forever.
    running_ = true;
    int32_t failed = 0;
    try {
        failed = threads_->startProcedure(closer_.get(), nullptr);
    } catch (...) {
        failed = -1;
    }
    if (failed != 0) running_ = false;
    return running_;
}

void DeferredCloses::close(host::File& file) {
    if (!file.isOpen()) return;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!tried_) {
            lock.unlock();
            (void)start();
            lock.lock();
        }
        // Without a running thread, or with a full queue, the file is closed on the caller's own
        // thread below.
        if (running_ && !stopping_ && queue_.size() < kMostQueued) {
            queue_.push_back(std::move(file));
            if (queue_.size() >= kWakeBatch) queued_.notify_one();
            return;
        }
    }
    (void)file.close();
}

void DeferredCloses::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!running_) return;
    // A queue shorter than kWakeBatch may not have woken the thread yet.
    queued_.notify_one();
    done_.wait(lock, [this] { return !running_ || (queue_.empty() && !busy_); });
}

void DeferredCloses::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Woken for a batch, or to stop or drain: then everything queued goes before it sleeps again.
        queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        while (!queue_.empty()) {
            host::File file = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            // Callers can queue more files during a slow close; busy_ keeps drain from returning
            // while the queue is empty but this file is still open.
            lock.unlock();
            (void)file.close();
            lock.lock();
            busy_ = false;
        }
        done_.notify_all();
        if (stopping_) break;
    }
    running_ = false;
    done_.notify_all();
}

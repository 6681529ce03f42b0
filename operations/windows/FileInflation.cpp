#include "operations/windows/FileInflation.h"

#include <new>

#include "support/tutils/threads/ThreadManager.h"

// The loop every worker runs, on a procedure that they share.
class FileInflation::Worker : public TUtils::ThreadProcedure {
public:
    explicit Worker(FileInflation& owner) : owner_(owner) {}
    void run(void*) override { owner_.work(); }
    const char* getName() override { return "File inflation"; }

private:
    FileInflation& owner_;
};

FileInflation::FileInflation(const DecompressManager& payload, int32_t threads) : payload_(payload) {
    if (threads <= 0) return;
    threads_ = TUtils::createThreadManager();
    if (threads_ == nullptr) return;
    worker_.reset(new (std::nothrow) Worker(*this));
    if (worker_ == nullptr) return;
    for (int32_t i = 0; i < threads; ++i) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++running_;
        }
        int32_t failed = 0;
        try {
            failed = threads_->startProcedure(worker_.get(), nullptr);
        } catch (...) {
            // No thread came of it (a failed start or no memory for its records): the workers
            // started so far do the work, and the destructor stops them.
            failed = -1;
        }
        if (failed != 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            break;
        }
        ++started_;
    }
}

FileInflation::~FileInflation() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        stopping_ = true;
        queued_.notify_all();
        done_.wait(lock, [this] { return running_ == 0; });
        for (Job* job : queue_) job->state = Job::State::kIdle;
        queue_.clear();
    }
    if (threads_ == nullptr) return;
    threads_->terminateAll(true);
    TUtils::destroyThreadManager(threads_);
}

void FileInflation::submit(Job& job) {
    if (started_ == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    job.state = Job::State::kQueued;
    queue_.push_back(&job);
    // A worker at work takes the job when it is done with its own; an idle one is woken only when
    // the queue holds a batch more for each worker awake. When the workers are ahead of the writing,
    // a wake for every job cost the writing thread a system call and a switch for each.
    const size_t awake = static_cast<size_t>(running_ - idle_);
    if (idle_ > 0 && queue_.size() >= kWakeBatch * (awake + 1)) queued_.notify_one();
}

void FileInflation::unqueue(Job& job) {
    // Mostly at the front: the jobs are waited for in the order they were queued.
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (*it != &job) continue;
        queue_.erase(it);
        break;
    }
    job.state = Job::State::kIdle;
}

void FileInflation::wait(Job& job) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (job.state == Job::State::kQueued) unqueue(job);
        if (!queue_.empty() && idle_ == running_ && idle_ > 0) queued_.notify_one();
        ++waiting_;
        done_.wait(lock, [&job] { return job.state != Job::State::kRunning; });
        --waiting_;
        if (job.state == Job::State::kDone) return;
    }
    run(job, own_);
    own_.dropStoredAbove(kKeptStoredSize);
    job.state = Job::State::kDone;
}

void FileInflation::drop(Job& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (job.state == Job::State::kQueued) {
        unqueue(job);
        return;
    }
    ++waiting_;
    done_.wait(lock, [&job] { return job.state != Job::State::kRunning; });
    --waiting_;
}

void FileInflation::work() {
    EntryInflation own;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (!stopping_ && queue_.empty()) {
            ++idle_;
            queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            --idle_;
        }
        if (stopping_) break;
        Job& job = *queue_.front();
        queue_.pop_front();
        job.state = Job::State::kRunning;
        lock.unlock();
        run(job, own);
        own.dropStoredAbove(kKeptStoredSize);
        lock.lock();
        job.state = Job::State::kDone;
        if (waiting_ > 0) done_.notify_all();
    }
    --running_;
    done_.notify_all();
}

void FileInflation::run(Job& job, EntryInflation& own) const {
    payload_.viewFileInto(job.error.out(), job.alias, &job.view, job.block, job.room, &own);
}

// The inflation of an installation's files on worker threads, ahead of the file phase, which
// writes them one after the other and in order on its own thread. The phase hands each file it
// will soon write to the workers with a block to inflate it into, and waits for it when its turn
// comes; a file no worker has begun by then is inflated by the waiting thread itself, so a wait
// never idles beside queued work. Nothing here changes the machine: the workers only read the
// payload's file, each at positions of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "payload/DecompressManager.h"
#include "support/errors/ErrorChain.h"

namespace TUtils {
class ThreadManager;
}

class FileInflation {
public:
    // One file's inflation: what to inflate into which block, and what came of it.
    struct Job {
        const char* alias = nullptr;
        uint8_t* block = nullptr;
        int64_t room = 0;
        // The answer of DecompressManager::viewFileInto, once wait has returned.
        FileView view;
        ScopedErrorChain error;

    private:
        friend class FileInflation;
        enum class State { kIdle, kQueued, kRunning, kDone };
        State state = State::kIdle;
    };

    // Up to threads workers over the payload, which must stay loaded until the object is gone;
    // with none (0, or when no thread can be had) every job is done by wait.
    FileInflation(const DecompressManager& payload, int32_t threads);
    // Stops the workers once they end the job at hand; queued jobs are left undone.
    ~FileInflation();
    FileInflation(const FileInflation&) = delete;
    FileInflation& operator=(const FileInflation&) = delete;

    // How many workers run.
    int32_t workers() const { return started_; }
    // Queues the job (which must outlive its wait, or the object); the block is the job's until
    // then.
    void submit(Job& job);
    // Until the job is done: the job is taken from the queue and done here when no worker has
    // begun it. A job never submitted is done here too.
    void wait(Job& job);
    // The job is not wanted after all: taken from the queue when no worker has begun it, else
    // waited for; its block is the caller's again, and what it holds is not to be read.
    void drop(Job& job);

    // A worker's block for stored bytes is kept up to this size between its files; the block of
    // a larger stored file goes with that file, so that the workers together hold little.
    static constexpr int64_t kKeptStoredSize = int64_t{1} << 20;
    // Idle workers are woken once this many jobs wait.
    static constexpr size_t kWakeBatch = 16;

private:
    class Worker;

    // Takes the queued job from the queue; the mutex is held.
    void unqueue(Job& job);
    void work();
    void run(Job& job, EntryInflation& own) const;

    const DecompressManager& payload_;
    TUtils::ThreadManager* threads_ = nullptr;
    // The procedure the workers share; it outlives them, as the destructor waits for each to leave.
    std::unique_ptr<Worker> worker_;
    int32_t started_ = 0;
    // The calling thread's own inflation, for the jobs it does itself.
    EntryInflation own_;

    std::mutex mutex_;
    // Signalled when a job is queued or the workers are to stop.
    std::condition_variable queued_;
    // Signalled when a job is done or a worker has stopped.
    std::condition_variable done_;
    std::deque<Job*> queue_;
    int32_t running_ = 0;
    // The workers waiting for a job, and the threads waiting for one to be done.
    int32_t idle_ = 0;
    int32_t waiting_ = 0;
    bool stopping_ = false;
};

// Closes files on a thread of its own. A file that stays open while a rename puts another file
// at its name, or while its name is removed, is released at its close, with the freeing of its
// blocks: the costly part of a replacement on most file systems. Handed here, it is released
// beside the caller's next files instead of in its way. Nothing here changes what the machine
// ends up with: the file's name is already gone or given to another file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "host/File.h"

namespace TUtils {
class ThreadManager;
}

class DeferredCloses {
public:
    // The thread is started at the first close; without one (none can be had) every file is
    // closed by the caller.
    DeferredCloses();
    // Closes what is still queued and waits for the thread to end.
    ~DeferredCloses();
    DeferredCloses(const DeferredCloses&) = delete;
    DeferredCloses& operator=(const DeferredCloses&) = delete;

    // Takes the file (the caller's object is left closed) and closes it later; a file that is
    // not open is ignored. When kMostQueued files wait already, or no thread runs, it is closed
    // here.
    void close(host::File& file);
    // Until every file handed over is closed.
    void drain();

    // The most files that wait at once: each holds a descriptor of the process.
    static constexpr size_t kMostQueued = 128;
    // The thread is woken once this many files wait, so that a close costs the caller no switch.
    static constexpr size_t kWakeBatch = 16;

private:
    class Closer;

    bool start();
    void work();

    TUtils::ThreadManager* threads_ = nullptr;
    std::unique_ptr<Closer> closer_;
    bool tried_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable done_;
    std::deque<host::File> queue_;
};

// Per-thread tag tables of the thread manager, and the tracker that gathers them.
//
// Each thread keeps a table of tags (a 64-bit key with a text) under its own tag lock; the
// tracker, the manager's second base, holds the main thread's table and a collected table
// under the main lock, and can gather every worker's table into the collected one, hand
// tables to a tracker client, and start and stop tracking. The manager is always made
// without a client and nothing records tags, so the tables normally stay empty; the
// operations still do what they say for whoever fills them.
//
// Locks are only ever nested in this order: the manager's list lock, a worker's tag lock, the
// main lock. The String values of the tables have plain reference counts: whoever writes a
// table drops its own handles to the stored texts before leaving that table's lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/Sync.h"
#include "support/containers/IntHashMap.h"
#include "support/containers/Ownership.h"
#include "support/strings/String.h"

namespace TUtils {

// Tag key to tag text; made with the tables' usual 10 entries and loads 0.8 and 0.25.
using TagTable = IntegerHashMap<uint64_t, String>;

// Stores every entry of source, in bucket order, under its key in target, sharing the texts
// and releasing the ones they replace. source does not change.
void mergeTagTable(const TagTable& source, TagTable& target);

// The part of a thread's record that the tracker reads: the thread's tag lock and table, and
// two words handed to the begin and end hooks (which do nothing here).
struct ThreadTagDataProvider {
    host::CriticalSection tagLock;
    TagTable tagTable;
    uint64_t beginHookWord = 0;
    uint64_t endHookWord = 0;
};

// The main thread's part; its tag lock is the main lock, which also guards the collected table.
struct MainThreadTagDataProvider : ThreadTagDataProvider {
    TagTable collectedTable;
};

class MemoryTrackerTagDataProvider {
public:
    // 1 when tracking was started; 0 when it was on already or the calling thread has a provider.
    virtual int32_t startTracking() = 0;
    // 1 when tracking was stopped; 0 unless the calling thread is tracked.
    virtual int32_t stopTracking() = 0;
    virtual bool isTracking() = 0;
    // 1 when tracking is on and the calling thread's provider is the main thread's.
    virtual int32_t isTrackingCurrentThread() = 0;
    // Gathers the tags of every thread and copies the collected table into destination.
    virtual void collectTags(TagTable& destination) = 0;

protected:
    ~MemoryTrackerTagDataProvider() = default;
};

// Whoever receives the collected tags. No such party exists in the installer itself.
class MemoryTrackerClient {
public:
    virtual void attach(MemoryTrackerTagDataProvider* tracker) = 0;
    virtual void detach(MemoryTrackerTagDataProvider* tracker) = 0;
    virtual void report(const TagTable& table) = 0;

protected:
    ~MemoryTrackerClient() = default;
};

// The tracker over the manager's worker records.
//
// ThreadRecord derives publicly from ThreadTagDataProvider and has addReference() and
// releaseReference() (atomic; the last release frees the record) and currentState(); a record
// whose state is TerminatedState is passed over. WorkerList is iterable as a sequence of
// ThreadRecord pointers; the manager hands it and the lock that guards it to setWorkerList.
template <class ThreadRecord, int32_t TerminatedState, class WorkerList>
class MemoryTrackedDefaultImpl : public MainThreadTagDataProvider, public MemoryTrackerTagDataProvider {
public:
    // A client, when given, is attached to the new tracker at once.
    explicit MemoryTrackedDefaultImpl(MemoryTrackerClient* client) : client_(client) {
        if (client_ != nullptr) client_->attach(this);
    }
    virtual ~MemoryTrackedDefaultImpl() {
        stopTracking();
        if (client_ != nullptr) client_->detach(this);
    }
    MemoryTrackedDefaultImpl(const MemoryTrackedDefaultImpl&) = delete;
    MemoryTrackedDefaultImpl& operator=(const MemoryTrackedDefaultImpl&) = delete;

    // The manager's workers and the lock that guards their list; until this is called only
    // the main thread's tags are gathered.
    void setWorkerList(WorkerList* workers, host::CriticalSection* listLock) {
        workers_ = workers;
        listLock_ = listLock;
    }

    int32_t startTracking() override {
        if (tracking_.load() || getCurrentTagDataProvider() != nullptr) return 0;
        if (client_ != nullptr) {
            moveMainTagsToCollected();
            TagTable snapshot;
            {
                // The collected table is read under the main lock too: a worker that exits
                // merges into it holding only its own tag lock and the main lock.
                ScopedCriticalSection list(listLock_);
                ScopedCriticalSection main(&tagLock);
                mergeTagTable(collectedTable, snapshot);
            }
            client_->report(snapshot);
        }
        {
            ScopedCriticalSection main(&tagLock);
            tagTable.clear();
            beginHookWord = 0;
            endHookWord = 0;
            collectedTable.clear();
        }
        tracking_.store(true);
        return 1;
    }

    int32_t stopTracking() override {
        if (isTrackingCurrentThread() == 0) return 0;
        ScopedCriticalSection main(&tagLock);
        tracking_.store(false);
        return 1;
    }

    bool isTracking() override { return tracking_.load(); }

    int32_t isTrackingCurrentThread() override {
        const ThreadTagDataProvider* mainProvider = this;
        return tracking_.load() && getCurrentTagDataProvider() == mainProvider ? 1 : 0;
    }

    void collectTags(TagTable& destination) override {
        gatherTags();
        ScopedCriticalSection main(&tagLock);
        mergeTagTable(collectedTable, destination);
    }

    // Moves the main table's tags and every live worker's into the collected table, emptying
    // the tables they came from.
    void gatherTags() {
        moveMainTagsToCollected();
        if (workers_ == nullptr) return;
        ScopedCriticalSection list(listLock_);
        for (ThreadRecord* record : *workers_) {
            // The reference keeps the record alive should its thread let go meanwhile.
            record->addReference();
            if (record->currentState() != TerminatedState) {
                ScopedCriticalSection worker(&record->tagLock);
                ScopedCriticalSection main(&tagLock);
                mergeTagTable(record->tagTable, collectedTable);
                record->tagTable.clear();
            }
            record->releaseReference();
        }
    }

    // For the manager's terminateAll: with a client, gathers and reports the collected table.
    void reportAllTags() {
        if (client_ == nullptr) return;
        gatherTags();
        ScopedCriticalSection list(listLock_);
        ScopedCriticalSection main(&tagLock);
        client_->report(collectedTable);
    }

    // For a parallel worker that exits: keeps its tags in the collected table. The worker's
    // table is emptied here, under both locks, because its texts are now shared with the
    // collected table: released later, when the record is freed, they would change reference
    // counts that the main thread may be changing at the same time.
    void mergeExitingWorker(ThreadTagDataProvider& worker) {
        ScopedCriticalSection workerLock(&worker.tagLock);
        ScopedCriticalSection main(&tagLock);
        mergeTagTable(worker.tagTable, collectedTable);
        worker.tagTable.clear();
    }

    MemoryTrackerClient* client() const { return client_; }

protected:
    // The calling thread's provider; none in this system.
    virtual ThreadTagDataProvider* getCurrentTagDataProvider() { return nullptr; }

private:
    void moveMainTagsToCollected() {
        ScopedCriticalSection main(&tagLock);
        mergeTagTable(tagTable, collectedTable);
        tagTable.clear();
    }

    WorkerList* workers_ = nullptr;
    host::CriticalSection* listLock_ = nullptr;
    MemoryTrackerClient* client_;
    std::atomic<bool> tracking_{false};
};

}  // namespace TUtils

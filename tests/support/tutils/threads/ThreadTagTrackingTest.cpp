#include "support/tutils/threads/ThreadTagTracking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/Sync.h"
#include "support/containers/Ownership.h"
#include "support/strings/String.h"

namespace {

using TUtils::TagTable;

constexpr int32_t kTerminated = 2;

// A worker record as the thread manager keeps it: the tag part first, a state and a count of
// references whose last release frees the record.
struct Worker : TUtils::ThreadTagDataProvider {
    static inline std::atomic<int> freed{0};
    std::atomic<int32_t> references{1};
    std::atomic<int32_t> state{0};

    void addReference() { references.fetch_add(1); }
    void releaseReference() {
        if (references.fetch_sub(1) == 1) {
            ++freed;
            delete this;
        }
    }
    int32_t currentState() const { return state.load(); }
};

using WorkerList = std::vector<Worker*>;
using Tracker = TUtils::MemoryTrackedDefaultImpl<Worker, kTerminated, WorkerList>;

// Records a tag as a thread would: under the table's lock, leaving no handle of the text
// outside it.
void recordTag(TUtils::ThreadTagDataProvider& provider, uint64_t key, const std::string& text) {
    ScopedCriticalSection lock(&provider.tagLock);
    provider.tagTable.insert(key, String(text.c_str()));
}

std::string textOf(const TagTable& table, uint64_t key) {
    uint32_t index = table.find(key);
    if (index == table.capacity()) return "(absent)";
    const char* text = table.entryAt(index).value().c_str();
    return text != nullptr ? text : "";
}

struct RecordingClient : TUtils::MemoryTrackerClient {
    void attach(TUtils::MemoryTrackerTagDataProvider* tracker) override { attached.push_back(tracker); }
    void detach(TUtils::MemoryTrackerTagDataProvider* tracker) override { detached.push_back(tracker); }
    void report(const TagTable& table) override {
        reportedTables.push_back(&table);
        TagTable copy;
        TUtils::mergeTagTable(table, copy);
        reports.push_back(std::move(copy));
    }
    std::vector<TUtils::MemoryTrackerTagDataProvider*> attached;
    std::vector<TUtils::MemoryTrackerTagDataProvider*> detached;
    std::vector<const TagTable*> reportedTables;
    std::vector<TagTable> reports;
};

class ThreadTagTrackingTest : public ::testing::Test {
protected:
    void SetUp() override { Worker::freed = 0; }
    void TearDown() override {
        for (Worker* worker : workers) worker->releaseReference();
    }
    Worker* addWorker() {
        workers.push_back(new Worker);
        return workers.back();
    }

    WorkerList workers;
    host::CriticalSection listLock;
};

TEST(TagTable, MergeSharesTextsAndReplacesOlderOnes) {
    String first("first");
    String second("second");
    TagTable source;
    TagTable target;
    ASSERT_TRUE(source.insert(1, first).valid());
    ASSERT_TRUE(source.insert(2, second).valid());
    ASSERT_TRUE(target.insert(2, String("old")).valid());
    ASSERT_TRUE(target.insert(3, String("kept")).valid());
    TUtils::mergeTagTable(source, target);
    EXPECT_EQ(source.count(), 2u);
    EXPECT_EQ(target.count(), 3u);
    EXPECT_EQ(textOf(target, 1), "first");
    EXPECT_EQ(textOf(target, 2), "second");
    EXPECT_EQ(textOf(target, 3), "kept");
    EXPECT_EQ(first.referenceCount(), 3);  // the handle, the source and the target share one block
    target.clear();
    EXPECT_EQ(first.referenceCount(), 2);
    EXPECT_EQ(target.capacity(), 16u);
}

TEST_F(ThreadTagTrackingTest, CollectTagsGathersEveryLiveThread) {
    Tracker tracker(nullptr);
    tracker.setWorkerList(&workers, &listLock);
    Worker* live = addWorker();
    Worker* terminated = addWorker();
    terminated->state = kTerminated;
    recordTag(tracker, 1, "main");
    recordTag(*live, 2, "live");
    recordTag(*terminated, 3, "terminated");

    TagTable destination;
    tracker.collectTags(destination);
    EXPECT_EQ(destination.count(), 2u);
    EXPECT_EQ(textOf(destination, 1), "main");
    EXPECT_EQ(textOf(destination, 2), "live");
    EXPECT_EQ(textOf(destination, 3), "(absent)");
    EXPECT_EQ(tracker.tagTable.count(), 0u);
    EXPECT_EQ(live->tagTable.count(), 0u);
    EXPECT_EQ(terminated->tagTable.count(), 1u);
    EXPECT_EQ(live->references.load(), 1);

    // The collected table is kept: a later collection still has the earlier tags, and a newer
    // text of a key replaces the older one.
    recordTag(*live, 1, "newer");
    TagTable later;
    tracker.collectTags(later);
    EXPECT_EQ(later.count(), 2u);
    EXPECT_EQ(textOf(later, 1), "newer");
    EXPECT_EQ(textOf(later, 2), "live");
}

// Gathering holds a reference, so a record whose other references go while it is being
// gathered is freed only when the gathering has let go of it.
TEST_F(ThreadTagTrackingTest, GatheringKeepsARecordAliveUntilItLetsGo) {
    Tracker tracker(nullptr);
    tracker.setWorkerList(&workers, &listLock);
    Worker* worker = addWorker();
    recordTag(*worker, 5, "five");
    std::atomic<bool> locked{false};
    std::thread holder([&] {
        ScopedCriticalSection lock(&worker->tagLock);
        locked.store(true);
        // The gathering has taken its reference and now waits for this lock.
        while (worker->references.load() != 2) std::this_thread::yield();
        worker->releaseReference();  // the list lets go, as after a stop
    });
    while (!locked.load()) std::this_thread::yield();
    tracker.gatherTags();
    holder.join();
    EXPECT_EQ(Worker::freed.load(), 1);
    workers.clear();
    EXPECT_EQ(textOf(tracker.collectedTable, 5), "five");
}

// Four threads record tags into their own tables while the main thread keeps collecting; in
// the end every tag has been gathered once, with its text. The workers wait half-way until a
// collection has happened, so one always falls while they run, however they are scheduled.
TEST_F(ThreadTagTrackingTest, TagsOfSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr uint64_t kTagsPerThread = 500;
    Tracker tracker(nullptr);
    tracker.setWorkerList(&workers, &listLock);
    for (int t = 0; t < kThreads; ++t) addWorker();

    auto tagText = [](int t, uint64_t i) { return "thread " + std::to_string(t) + " tag " + std::to_string(i); };
    std::atomic<int> running{kThreads};
    std::atomic<int> collections{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint64_t i = 0; i < kTagsPerThread; ++i) {
                if (i == kTagsPerThread / 2)
                    while (collections.load() == 0) std::this_thread::yield();
                recordTag(*workers[t], uint64_t(t) << 32 | i, tagText(t, i));
            }
            --running;
        });
    }
    TagTable destination;
    int collectedWhileRunning = 0;
    while (running.load() > 0) {
        tracker.collectTags(destination);
        ++collections;
        ++collectedWhileRunning;
    }
    for (std::thread& thread : threads) thread.join();
    tracker.collectTags(destination);

    EXPECT_GT(collectedWhileRunning, 0);
    ASSERT_EQ(destination.count(), kThreads * kTagsPerThread);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(workers[t]->tagTable.count(), 0u);
        for (uint64_t i = 0; i < kTagsPerThread; ++i)
            ASSERT_EQ(textOf(destination, uint64_t(t) << 32 | i), tagText(t, i));
    }
}

// Workers that exit hand their tags to the collected table while the main thread collects;
// the texts they share with it are released under the locks, not when the record is freed.
TEST_F(ThreadTagTrackingTest, ExitingParallelWorkersKeepTheirTags) {
    constexpr int kThreads = 4;
    constexpr uint64_t kTagsPerThread = 200;
    Tracker tracker(nullptr);
    tracker.setWorkerList(&workers, &listLock);
    std::atomic<int> running{kThreads};
    std::atomic<int> emptiedTables{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (uint64_t i = 0; i < kTagsPerThread; ++i) {
                Worker* worker = new Worker;
                recordTag(*worker, uint64_t(t) << 32 | i, "exited " + std::to_string(t) + "/" + std::to_string(i));
                tracker.mergeExitingWorker(*worker);
                if (worker->tagTable.isEmpty()) ++emptiedTables;
                worker->releaseReference();
            }
            --running;
        });
    }
    TagTable destination;
    while (running.load() > 0) {
        tracker.collectTags(destination);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    for (std::thread& thread : threads) thread.join();
    tracker.collectTags(destination);

    EXPECT_EQ(Worker::freed.load(), kThreads * static_cast<int>(kTagsPerThread));
    EXPECT_EQ(emptiedTables.load(), kThreads * static_cast<int>(kTagsPerThread));
    ASSERT_EQ(destination.count(), kThreads * kTagsPerThread);
    for (int t = 0; t < kThreads; ++t) {
        for (uint64_t i = 0; i < kTagsPerThread; ++i) {
            ASSERT_EQ(textOf(destination, uint64_t(t) << 32 | i), "exited " + std::to_string(t) + "/" + std::to_string(i));
        }
    }
}

TEST_F(ThreadTagTrackingTest, WithoutAClient) {
    Tracker tracker(nullptr);
    tracker.setWorkerList(&workers, &listLock);
    recordTag(tracker, 1, "gathered");
    tracker.gatherTags();
    recordTag(tracker, 2, "not yet gathered");
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_EQ(tracker.startTracking(), 1);
    EXPECT_TRUE(tracker.isTracking());
    // Starting empties the main and the collected tables.
    EXPECT_EQ(tracker.tagTable.count(), 0u);
    EXPECT_EQ(tracker.collectedTable.count(), 0u);
    EXPECT_EQ(tracker.startTracking(), 0) << "already on";
    // No thread is tracked, so nothing can stop it.
    EXPECT_EQ(tracker.isTrackingCurrentThread(), 0);
    EXPECT_EQ(tracker.stopTracking(), 0);
    EXPECT_TRUE(tracker.isTracking());
    tracker.reportAllTags();  // nothing to report to
}

TEST_F(ThreadTagTrackingTest, ClientIsAttachedReportedToAndDetached) {
    RecordingClient client;
    {
        Tracker tracker(&client);
        tracker.setWorkerList(&workers, &listLock);
        ASSERT_EQ(client.attached.size(), 1u);
        EXPECT_EQ(client.attached[0], static_cast<TUtils::MemoryTrackerTagDataProvider*>(&tracker));

        // Starting reports what was gathered so far in a table of its own, then starts afresh.
        Worker* worker = addWorker();
        recordTag(tracker, 1, "main");
        recordTag(*worker, 2, "worker");
        tracker.gatherTags();
        recordTag(tracker, 3, "main later");
        EXPECT_EQ(tracker.startTracking(), 1);
        ASSERT_EQ(client.reports.size(), 1u);
        EXPECT_NE(client.reportedTables[0], &tracker.collectedTable);
        EXPECT_EQ(client.reports[0].count(), 3u);
        EXPECT_EQ(textOf(client.reports[0], 1), "main");
        EXPECT_EQ(textOf(client.reports[0], 2), "worker");
        EXPECT_EQ(textOf(client.reports[0], 3), "main later");
        EXPECT_EQ(tracker.collectedTable.count(), 0u);

        // The manager's terminateAll reports the collected table itself.
        recordTag(*worker, 4, "at the end");
        tracker.reportAllTags();
        ASSERT_EQ(client.reports.size(), 2u);
        EXPECT_EQ(client.reportedTables[1], &tracker.collectedTable);
        EXPECT_EQ(textOf(client.reports[1], 4), "at the end");
        EXPECT_TRUE(client.detached.empty());
    }
    ASSERT_EQ(client.detached.size(), 1u);
    EXPECT_EQ(client.detached[0], client.attached[0]);
}

// A thread whose provider is the main thread's is tracked: tracking can then be stopped, but
// not started from it.
TEST_F(ThreadTagTrackingTest, TheTrackedThreadStopsTracking) {
    struct HookedTracker : Tracker {
        HookedTracker() : Tracker(nullptr) {}
        TUtils::ThreadTagDataProvider* answer = nullptr;
        TUtils::ThreadTagDataProvider* getCurrentTagDataProvider() override { return answer; }
    } tracker;
    ASSERT_EQ(tracker.startTracking(), 1);
    EXPECT_EQ(tracker.isTrackingCurrentThread(), 0);
    tracker.answer = &tracker;
    EXPECT_EQ(tracker.isTrackingCurrentThread(), 1);
    EXPECT_EQ(tracker.stopTracking(), 1);
    EXPECT_FALSE(tracker.isTracking());
    EXPECT_EQ(tracker.stopTracking(), 0);
    EXPECT_EQ(tracker.startTracking(), 0) << "the calling thread has a provider";

    // Another thread's provider is not the tracked one.
    tracker.answer = nullptr;
    ASSERT_EQ(tracker.startTracking(), 1);
    TUtils::ThreadTagDataProvider other;
    tracker.answer = &other;
    EXPECT_EQ(tracker.isTrackingCurrentThread(), 0);
    EXPECT_EQ(tracker.stopTracking(), 0);
    EXPECT_TRUE(tracker.isTracking());
}

}  // namespace

/*
 * Tests the thread manager with real threads: single procedures on reusable workers, stops with
 * and without force, priority, parallel runs with progress and pinning to processor nodes, and the
 * gathering of memory tags. The procedures record what they saw in atomics and meet the test at
 * host events, which lets a test hold a worker at a known point. The manager's inner steps are
 * followed through its debugger output, captured line by line, and through a made-up processor
 * topology. Output capture and message dispatcher are hooks that refer to objects of a test, so
 * they are removed before those objects go.
 */
#include "support/tutils/threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedEnvironment.h"
#include "common/ThreadInfo.h"
#include "host/DebugOutput.h"
#include "host/Sync.h"
#include "host/Thread.h"
#include "host/Time.h"
#include "host/WindowMessages.h"
#include "support/Memory.h"
#include "support/containers/Ownership.h"
#include "support/strings/String.h"

namespace {

using ostra_test::niceOf;
using ostra_test::ScopedEnvironment;
using ostra_test::taskFile;
using ostra_test::threadExists;
using ostra_test::waitForThreadExit;
using TUtils::ThreadManager;
using TUtils::WinThreadManager;

constexpr const char* kConstructor = "[WinThreadManager] Constructor.\n";
constexpr const char* kDestructor = "[WinThreadManager] Destructor.\n";
constexpr const char* kWaiting = "[WinThreadManager] Waiting for TGL thread to finish...\n";
constexpr const char* kThreadEnds = "[WinThreadManager] Thread is terminating\n";
constexpr const char* kAllTerminated = "[WinThreadManager] All threads terminated\n";

// The count is that of the workers the manager holds when a stop begins, so tests use this line to
// tell how many workers were made.
std::string terminating(int count) {
    return "[WinThreadManager] Terminating " + std::to_string(count) + " threads\n";
}
// The number is the worker's index value, not its place in the list: startProcedure gives 0,
// startProcedureWithValue the value passed to it.
std::string terminatingThread(int index) {
    return "[WinThreadManager] Terminating thread " + std::to_string(index) + "\n";
}

// Every text of the debugger output while it lives.
class DebugLines {
public:
    // The text may come from workers as well as from the test's own thread, so it is stored under
    // the lock. The hook keeps a pointer to this object.
    DebugLines() {
        host::setDebugOutputCapture([this](std::string_view text) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.emplace_back(text);
            changed_.notify_all();
        });
    }
    // Removing the hook keeps later output from reaching an object that no longer exists.
    ~DebugLines() { host::setDebugOutputCapture(nullptr); }

    // Returns a copy made under the lock, so the caller can walk through it while workers go on
    // writing.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int count(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const std::string& each : lines_) n += each == line ? 1 : 0;
        return n;
    }
    // True once the line has been written times times.
    bool waitFor(const std::string& line, int times = 1) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition counts from the first stored line, so a line written before the call is
        // found at once. After ten seconds without enough of them the result is false.
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
            int n = 0;
            for (const std::string& each : lines_) n += each == line ? 1 : 0;
            return n >= times;
        });
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// Runs until the test opens its gate, telling what it saw on its worker.
class GateProcedure : public TUtils::ThreadProcedure {
public:
    explicit GateProcedure(ThreadManager* manager, const char* name = nullptr) : manager_(manager), name_(name) {}

    // What the worker saw is stored before started is set, so a test that has waited for started
    // can read it. The run is counted behind the gate, so a count of 0 means that the procedure
    // has not got past it.
    void run(void* data) override {
        threadId = host::currentThreadId();
        index = manager_->getCurrentThreadIndex();
        receivedData = data;
        started.set();
        gate.wait();
        ++runs;
        finished.set();
    }
    const char* getName() override { return name_; }

    host::Event started{host::EventReset::Auto};
    // Manual reset keeps the gate open once it is set. A test can therefore open it before the
    // start, and the procedure then runs straight through.
    host::Event gate{host::EventReset::Manual};
    host::Event finished{host::EventReset::Auto};
    std::atomic<uint32_t> threadId{0};
    // The starting value differs from the indexes used here and from -1, the answer for a thread
    // that is no worker, so it shows that run has not stored anything yet.
    std::atomic<int32_t> index{-100};
    std::atomic<void*> receivedData{nullptr};
    std::atomic<int> runs{0};

private:
    ThreadManager* manager_;
    const char* name_;
};

TEST(ThreadManager, StartReturnsAtOnceAndRunsTheProcedureOnANamedWorker) {
    DebugLines debug;
    ThreadManager* manager = TUtils::createThreadManager();
    ASSERT_NE(manager, nullptr);
    GateProcedure first(manager, "FirstProcedure");
    GateProcedure second(manager);
    int data = 0;

    EXPECT_EQ(manager->getCurrentThreadIndex(), -1) << "the main thread is no worker";
    // Both starts return while their procedures still wait at the gate.
    ASSERT_EQ(manager->startProcedure(&first, &data), 0);
    ASSERT_EQ(manager->startProcedureWithValue(&second, nullptr, 7), 0);
    ASSERT_EQ(first.started.wait(5000), host::WaitResult::Signalled);
    ASSERT_EQ(second.started.wait(5000), host::WaitResult::Signalled);
    EXPECT_EQ(first.runs.load(), 0);

    EXPECT_NE(first.threadId.load(), host::currentThreadId());
    EXPECT_NE(first.threadId.load(), second.threadId.load());
    EXPECT_EQ(first.index.load(), 0);
    EXPECT_EQ(second.index.load(), 7);
    EXPECT_EQ(first.receivedData.load(), &data);
    // On Linux, comm holds the thread's name, cut to 15 characters. "FirstProcedure" has 14 and so
    // appears whole.
    EXPECT_EQ(taskFile(first.threadId, "comm"), "FirstProcedure\n");
    EXPECT_EQ(manager->getMemoryTracker(), static_cast<TUtils::WinThreadManager*>(manager)->getMemoryTracker());
    EXPECT_NE(manager->getMemoryTracker(), nullptr);

    first.gate.set();
    second.gate.set();
    ASSERT_EQ(first.finished.wait(5000), host::WaitResult::Signalled);
    ASSERT_EQ(second.finished.wait(5000), host::WaitResult::Signalled);
    TUtils::destroyThreadManager(manager);
    // Destroying a null manager is accepted and, as the exact line count below shows, writes
    // nothing.
    TUtils::destroyThreadManager(nullptr);

    // Each worker is stopped in list order and has ended before the next one is sent its stop;
    // the manager says that it waits once the stop is sent, so that line may come after the
    // worker's first.
    std::vector<std::string> lines = debug.lines();
    std::vector<std::string> workerLines;
    // The stopping thread writes the waiting line while the worker writes its own, so their order
    // can vary. With the waiting lines taken out, the order of the rest is fixed and can be
    // compared exactly.
    for (const std::string& line : lines)
        if (line != kWaiting) workerLines.push_back(line);
    std::vector<std::string> expected = {kConstructor,   kDestructor,          terminating(2),
                                         terminatingThread(0), kThreadEnds, terminatingThread(7),
                                         kThreadEnds,    kAllTerminated};
    EXPECT_EQ(workerLines, expected);
    // Eight lines in fixed order plus one waiting line for each of the two workers make ten.
    ASSERT_EQ(lines.size(), expected.size() + 2);
    std::vector<size_t> waits;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == kWaiting) waits.push_back(i);
    ASSERT_EQ(waits.size(), 2u);
    auto position = [&](const std::string& line) {
        return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    // The search finds the first match. The first wait therefore has to come before worker 7 is
    // sent its stop, and the second after the first worker has ended.
    EXPECT_LT(waits[0], position(terminatingThread(7)));
    EXPECT_GT(waits[1], position(kThreadEnds));
    EXPECT_FALSE(threadExists(first.threadId));
    EXPECT_FALSE(threadExists(second.threadId));
}

TEST(ThreadManager, AnIdleWorkerIsReusedInListOrder) {
    DebugLines debug;
    WinThreadManager manager;
    GateProcedure first(&manager);
    // Declared after the manager, the procedures are destroyed before it. Each one's finish
    // therefore has to be awaited before the test returns.
    GateProcedure second(&manager);
    ASSERT_EQ(manager.startProcedure(&first, nullptr), 0);
    ASSERT_EQ(manager.startProcedure(&second, nullptr), 0);
    first.gate.set();
    second.gate.set();
    ASSERT_EQ(first.finished.wait(5000), host::WaitResult::Signalled);
    ASSERT_EQ(second.finished.wait(5000), host::WaitResult::Signalled);
    EXPECT_NE(first.threadId.load(), second.threadId.load());
    // The procedure sets finished while it is still running on its worker, which becomes idle a
    // little later. A start in between could find no idle worker and make a third. The poll gives
    // up after 5000 rounds of about a millisecond.
    for (int i = 0; i < 5000 && manager.countWorkers(TUtils::kWorkerIdle) < 2; ++i) host::sleepMilliseconds(1);
    ASSERT_EQ(manager.countWorkers(TUtils::kWorkerIdle), 2);

    GateProcedure third(&manager);
    third.gate.set();
    ASSERT_EQ(manager.startProcedureWithValue(&third, nullptr, 3), 0);
    ASSERT_EQ(third.finished.wait(5000), host::WaitResult::Signalled);
    // Both workers were idle, and the first in the list was taken. Its index is now the 3 of this
    // start and no longer the 0 of the earlier one.
    EXPECT_EQ(third.threadId.load(), first.threadId.load());
    EXPECT_EQ(third.index.load(), 3);

    manager.terminateAll(false);
    EXPECT_EQ(debug.count(terminating(2)), 1) << "no third worker was made";
    // The manager starts over with new workers.
    GateProcedure fourth(&manager);
    fourth.gate.set();
    ASSERT_EQ(manager.startProcedure(&fourth, nullptr), 0);
    ASSERT_EQ(fourth.finished.wait(5000), host::WaitResult::Signalled);
    EXPECT_NE(fourth.threadId.load(), first.threadId.load());
}

TEST(ThreadManager, TerminateAllWithoutWorkersSaysSoAndNothingElse) {
    // Made before the capture begins and destroyed after it ends, so the constructor and
    // destructor lines are missing from the expected output.
    WinThreadManager manager;
    DebugLines debug;
    manager.terminateAll(true);
    std::vector<std::string> expected = {terminating(0), kAllTerminated};
    EXPECT_EQ(debug.lines(), expected);
}

TEST(ThreadManager, BadStartsAreRefusedAndLeaveTheManagerUsable) {
    {
        ScopedAllocationFailure failure(1);
        // When there is no memory for the manager, the factory returns null and lets no exception
        // out.
        EXPECT_EQ(TUtils::createThreadManager(), nullptr);
    }
    DebugLines debug;
    WinThreadManager manager;
    // 87 is the Windows error for an invalid parameter; the 8 further down is the one for too
    // little memory.
    EXPECT_EQ(manager.startProcedure(nullptr, nullptr), 87);
    GateProcedure procedure(&manager);
    procedure.gate.set();
    {
        // The worker record is the first thing a start with no idle worker allocates.
        ScopedAllocationFailure failure(1);
        EXPECT_EQ(manager.startProcedure(&procedure, nullptr), 8);
    }
    // The failed start must not leave a worker record behind in a state from which it would later
    // be taken or waited for.
    EXPECT_EQ(manager.countWorkers(TUtils::kWorkerStarting) + manager.countWorkers(TUtils::kWorkerReserved), 0);
    ASSERT_EQ(manager.startProcedure(&procedure, nullptr), 0);
    ASSERT_EQ(procedure.finished.wait(5000), host::WaitResult::Signalled);
    manager.terminateAll(false);
    // The one worker comes from the start that succeeded; neither refused start added another.
    EXPECT_EQ(debug.count(terminating(1)), 1);
    EXPECT_EQ(procedure.runs.load(), 1);
}

TEST(ThreadManager, AStopWithinTheWaitEndsTheWorker) {
    DebugLines debug;
    WinThreadManager manager;
    // Sleeps long enough for terminateAll to be called while it runs, yet far less than the two
    // seconds after which a stop gives up.
    struct Sleeper : TUtils::ThreadProcedure {
        void run(void*) override {
            host::sleepMilliseconds(50);
            done = true;
        }
        std::atomic<bool> done{false};
    } sleeper;
    ASSERT_EQ(manager.startProcedure(&sleeper, nullptr), 0);
    uint64_t before = host::monotonicMilliseconds();
    manager.terminateAll(false);
    uint64_t took = host::monotonicMilliseconds() - before;
    EXPECT_TRUE(sleeper.done.load()) << "the stop waits behind the running procedure";
    // Below the two-second limit, so the wait ended because the worker did and not because time
    // ran out.
    EXPECT_LT(took, 1500u);
    EXPECT_EQ(debug.count(terminatingThread(0)), 1);
    for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("did not terminate"), std::string::npos) << line;
}

// A worker that waits on the stopping thread's windows is let finish by the messages that a
// stop without force dispatches; a forced stop dispatches none.
TEST(ThreadManager, OnlyAStopWithoutForceDispatchesWindowMessages) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        DebugLines debug;
        WinThreadManager manager;
        host::Event windowAnswered(host::EventReset::Manual);
        std::atomic<int> dispatches{0};
        std::atomic<bool> otherThread{false};
        uint32_t stopper = host::currentThreadId();
        // The dispatcher refers to local variables of this round, so it is taken out again before
        // the round ends.
        host::setWindowMessageDispatcher([&] {
            if (host::currentThreadId() != stopper) otherThread = true;
            ++dispatches;
            windowAnswered.set();
            return true;
        });
        // A local class cannot use the local variables of the test around it, so the event is
        // handed in by reference.
        struct WaitsOnTheWindow : TUtils::ThreadProcedure {
            explicit WaitsOnTheWindow(host::Event& answer) : answer(answer) {}
            void run(void*) override {
                running.set();
                answered = answer.wait(5000) == host::WaitResult::Signalled;
            }
            host::Event& answer;
            host::Event running{host::EventReset::Manual};
            std::atomic<bool> answered{false};
        } procedure(windowAnswered);
        ASSERT_EQ(manager.startProcedure(&procedure, nullptr), 0);
        // Makes sure that the procedure is already running when the stop begins, so that the stop
        // has something to wait for.
        ASSERT_EQ(procedure.running.wait(5000), host::WaitResult::Signalled);

        std::thread elsewhere;
        if (force) {
            // Without messages, something else has to answer.
            elsewhere = std::thread([&] {
                // The answer comes after 30 milliseconds, well inside the time a forced stop
                // waits, so the worker ends without a timeout being reported.
                host::sleepMilliseconds(30);
                windowAnswered.set();
            });
        }
        manager.terminateAll(force);
        // The helper thread uses windowAnswered, so it has to be joined before the event goes out
        // of scope.
        if (elsewhere.joinable()) elsewhere.join();
        host::setWindowMessageDispatcher(nullptr);

        EXPECT_TRUE(procedure.answered.load());
        // Without force, the dispatcher alone sets the event, so the procedure could not have been
        // answered without at least one dispatch.
        if (force)
            EXPECT_EQ(dispatches.load(), 0);
        else
            EXPECT_GE(dispatches.load(), 1);
        EXPECT_FALSE(otherThread.load()) << "messages are those of the stopping thread";
        EXPECT_EQ(debug.count(terminatingThread(0)), 1);
        for (const std::string& line : debug.lines()) EXPECT_EQ(line.find("did not terminate"), std::string::npos);
    }
}

// A forced stop cannot kill a thread: it reports the worker by its procedure's name and leaves
// it to finish, after which the stop it was sent ends it, with the manager long gone.
TEST(ThreadManager, AForcedStopThatTimesOutIsReportedAndTheWorkerFinishesLater) {
    DebugLines debug;
    ThreadManager* manager = TUtils::createThreadManager();
    ASSERT_NE(manager, nullptr);
    GateProcedure slow(manager, "SlowProcedure");
    ASSERT_EQ(manager->startProcedure(&slow, nullptr), 0);
    ASSERT_EQ(slow.started.wait(5000), host::WaitResult::Signalled);

    uint64_t before = host::monotonicMilliseconds();
    manager->terminateAll(true);
    uint64_t took = host::monotonicMilliseconds() - before;
    // The lower bound shows that the stop waited out its full interval. The upper one leaves room
    // for a slow machine and still catches a second wait.
    EXPECT_GE(took, 2000u);
    EXPECT_LT(took, 5000u);
    EXPECT_EQ(debug.count("[WinThreadManager] Thread with name \"SlowProcedure\" did not terminate for the timeout "
                          "interval.\n"),
              1);
    EXPECT_EQ(debug.count(kAllTerminated), 1);
    EXPECT_TRUE(threadExists(slow.threadId)) << "never cancelled";
    EXPECT_EQ(slow.runs.load(), 0);

    TUtils::destroyThreadManager(manager);  // nothing left to wait for
    // The stop that timed out took the worker off the manager's list all the same, so this second
    // stop finds no workers.
    EXPECT_EQ(debug.count(terminating(0)), 1);

    slow.gate.set();
    // The stop sent earlier is still waiting behind the procedure. Once the gate opens, the
    // procedure returns and the worker comes to it without the manager's help.
    ASSERT_TRUE(debug.waitFor(kThreadEnds));
    EXPECT_EQ(slow.runs.load(), 1) << "the procedure ran to its end";
    EXPECT_EQ(debug.count(terminatingThread(0)), 1);
    // The worker writes its last line while it is still alive, so the end of the thread itself
    // needs a wait of its own.
    EXPECT_TRUE(waitForThreadExit(slow.threadId));
}

// Destroying the manager stops without force: it dispatches window messages while it waits and,
// when the worker does not stop, reports it without a name and returns.
TEST(ThreadManager, DestroyingWithAStuckWorkerReturnsAfterTheWait) {
    DebugLines debug;
    std::atomic<int> dispatches{0};
    host::setWindowMessageDispatcher([&] {
        ++dispatches;
        return false;
    });
    ThreadManager* manager = TUtils::createThreadManager();
    ASSERT_NE(manager, nullptr);
    GateProcedure stuck(manager);
    ASSERT_EQ(manager->startProcedure(&stuck, nullptr), 0);
    ASSERT_EQ(stuck.started.wait(5000), host::WaitResult::Signalled);

    uint64_t before = host::monotonicMilliseconds();
    delete manager;  // the virtual destructor does what destroyThreadManager does
    uint64_t took = host::monotonicMilliseconds() - before;
    host::setWindowMessageDispatcher(nullptr);
    EXPECT_GE(took, 2000u);
    EXPECT_LT(took, 5000u);
    // In two seconds at about one per millisecond some 2000 are expected; the low bound allows for
    // a loaded machine.
    EXPECT_GT(dispatches.load(), 100) << "about one per millisecond";
    EXPECT_EQ(debug.count("[WinThreadManager] Thread did not terminate for the timeout interval.\n"), 1);
    EXPECT_EQ(debug.count(kDestructor), 1);

    stuck.gate.set();
    // The procedure lives on this test's stack and the worker still uses it, so the test must open
    // the gate and see the worker end before it returns.
    ASSERT_TRUE(debug.waitFor(kThreadEnds));
    EXPECT_TRUE(waitForThreadExit(stuck.threadId));
}

TEST(ThreadManager, LowPriorityAppliesAtEveryStartAlsoToAReusedWorker) {
    WinThreadManager manager;
    GateProcedure normal(&manager);
    normal.gate.set();
    ASSERT_EQ(manager.startProcedure(&normal, nullptr), 0);
    ASSERT_EQ(normal.finished.wait(5000), host::WaitResult::Signalled);
    // Waits until the worker is idle, because the next start has to take this same thread for the
    // test to mean anything.
    for (int i = 0; i < 5000 && manager.countWorkers(TUtils::kWorkerIdle) < 1; ++i) host::sleepMilliseconds(1);
    int mainNice = niceOf(host::currentThreadId());
    EXPECT_EQ(niceOf(normal.threadId), mainNice);

    // Set between two starts. The worker already exists by then, so its priority can change only
    // if the manager applies the setting when a procedure starts.
    manager.setLowPriority(1);
    GateProcedure low(&manager);
    ASSERT_EQ(manager.startProcedure(&low, nullptr), 0);
    ASSERT_EQ(low.started.wait(5000), host::WaitResult::Signalled);
    EXPECT_EQ(low.threadId.load(), normal.threadId.load());
    // Low priority is one step up in nice value. 19 is the highest there is, so a test process
    // that already runs at 19 sees no change.
    EXPECT_EQ(niceOf(low.threadId), mainNice < 19 ? mainNice + 1 : mainNice);
    low.gate.set();
    ASSERT_EQ(low.finished.wait(5000), host::WaitResult::Signalled);
}

// A parallel procedure that records what every thread saw.
class RecordingParallel : public TUtils::ParallelProcedure {
public:
    // The slots are made in their final number, since their atomics cannot be moved. The count
    // must be at least that of the run, because at throws for an index beyond it.
    explicit RecordingParallel(ThreadManager* manager, int32_t threads) : manager_(manager), seen(size_t(threads)) {}

    void run(std::atomic<int32_t>* stopWord, std::atomic<int32_t>* progressSlot, int32_t threadIndex,
             int32_t threadCount) override {
        // A part writes to the slot of its own index, so the parts do not need a lock among
        // themselves.
        Seen& mine = seen.at(size_t(threadIndex));
        mine.index = manager_->getCurrentThreadIndex();
        mine.count = threadCount;
        mine.threadId = host::currentThreadId();
        progressSlot->store(10);
        // With this set, a part stays until the stop word becomes nonzero, so the run ends only
        // when something asks for a stop.
        if (waitForStop)
            while (stopWord->load() == 0) host::sleepMilliseconds(1);
        ++runs;
    }

    struct Seen {
        std::atomic<int32_t> index{-100};
        std::atomic<int32_t> count{0};
        std::atomic<uint32_t> threadId{0};
    };
    ThreadManager* manager_;
    std::vector<Seen> seen;
    std::atomic<int> runs{0};
    bool waitForStop = false;
};

// The records are plain members without a lock, so this relies on the manager not calling the
// interface from two threads at once.
class RecordingProgress : public TUtils::ParallelProgress {
public:
    // The positions in the attribute count the hidden object pointer as 1, which makes format the
    // fourth parameter and its arguments the fifth onwards.
    void printStatus(int32_t first, int32_t second, const char* format, ...) override
        __attribute__((format(printf, 4, 5))) {
        char text[256];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        events.push_back("status " + std::to_string(first) + " " + std::to_string(second) + " " + text);
    }
    void beginWork() override { events.push_back("begin"); }
    void endWork() override { events.push_back("end"); }
    void reportProgress(int32_t total) override { reported.push_back(total); }
    // Asks to stop once the progress has reached stopAt.
    int32_t checkStop() override { return !reported.empty() && reported.back() >= stopAt ? stopCode : 0; }
    bool isInteractive() override { return true; }
    void pumpMessages() override { ++pumps; }

    std::vector<std::string> events;
    std::vector<int32_t> reported;
    int pumps = 0;
    // Left at 0, no stop is asked for, however far the progress gets.
    int32_t stopCode = 0;
    int32_t stopAt = 0;
};

TEST(ThreadManager, RunProceduresRunsOneShareOnEachThreadAndWaitsForAll) {
    WinThreadManager manager;
    RecordingParallel procedure(&manager, 4);
    EXPECT_EQ(manager.runProcedures(4, &procedure, nullptr, false), 0);
    EXPECT_EQ(procedure.runs.load(), 4);
    // A worker that has finished its part may take another part of the same run, so the
    // threads need not all differ; every part ran on a worker with its own index.
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(procedure.seen[size_t(i)].index.load(), i);
        EXPECT_EQ(procedure.seen[size_t(i)].count.load(), 4);
        // The calling thread takes no part itself; it just waits.
        EXPECT_NE(procedure.seen[size_t(i)].threadId.load(), host::currentThreadId());
    }
    int32_t workers = manager.countWorkers(TUtils::kWorkerIdle);
    EXPECT_GE(workers, 1);
    EXPECT_LE(workers, 4);
    // The same workers serve the next run.
    RecordingParallel again(&manager, 4);
    EXPECT_EQ(manager.runProcedures(4, &again, nullptr, false), 0);
    EXPECT_EQ(again.runs.load(), 4);

    // A thread count of 0 stands for the default number, so the recorder gets as many slots as
    // getNumberOfThreads reports.
    RecordingParallel defaultCount(&manager, TUtils::getNumberOfThreads());
    EXPECT_EQ(manager.runProcedures(0, &defaultCount, nullptr, false), 0);
    EXPECT_EQ(defaultCount.runs.load(), TUtils::getNumberOfThreads());
    EXPECT_EQ(manager.runProcedures(1, nullptr, nullptr, false), -1);
}

// The threads wait for a stop, which the progress interface asks for once the progress it was
// told, the procedure's own counter plus every thread's slot, is complete: that code is the
// result.
TEST(ThreadManager, RunProceduresReportsProgressAndReturnsTheStopCode) {
    WinThreadManager manager;
    RecordingProgress progress;
    progress.stopCode = 5;
    // Three threads store 10 each in their slots and the part with index 0 adds 1 to the shared
    // counter: 3 * 10 + 1 = 31. A smaller sum means that some part has not reported yet.
    progress.stopAt = 31;
    struct Adds : RecordingParallel {
        using RecordingParallel::RecordingParallel;
        void run(std::atomic<int32_t>* stopWord, std::atomic<int32_t>* slot, int32_t index, int32_t count) override {
            // Adding in one part alone keeps the shared counter at 1, whatever the number of
            // threads.
            if (index == 0) sharedProgress.fetch_add(1);
            RecordingParallel::run(stopWord, slot, index, count);
        }
    } adds(&manager, 3);
    adds.waitForStop = true;

    EXPECT_EQ(manager.runProcedures(3, &adds, &progress, true), 5);
    EXPECT_EQ(adds.runs.load(), 3);
    ASSERT_FALSE(progress.reported.empty());
    EXPECT_EQ(progress.reported.back(), 31);
    EXPECT_GE(progress.pumps, 2);
    // The exact list also fixes the order: the setup text comes before the work begins, and the
    // closing one after endWork.
    std::vector<std::string> expected = {"status 0 30000 Setting up 3 thread(s)\n", "begin", "end",
                                         "status 0 30000 Threads completed\n"};
    EXPECT_EQ(progress.events, expected);
}

// A processor topology that the test makes up; what the manager pins is recorded, not applied.
struct FakeTopology {
    static inline std::atomic<int> lookups{0};
    static inline std::vector<host::GroupAffinity> nodes;  // one per NUMA node
    static inline int failingNode = -1;                     // the node whose mask query fails
    static inline std::mutex mutex;
    static inline std::vector<host::GroupAffinity> pinned;

    static void reset(std::vector<host::GroupAffinity> madeUp) {
        lookups = 0;
        nodes = std::move(madeUp);
        failingNode = -1;
        std::lock_guard<std::mutex> lock(mutex);
        pinned.clear();
    }
    static host::Result nodeAffinities(std::vector<host::GroupAffinity>& out) {
        out = nodes;
        return host::Result::success();
    }
    static host::Result highestNode(uint32_t& highest) {
        // The result is the highest node number and not a count: two nodes give 1. The list must
        // not be empty, or the subtraction would wrap around.
        highest = uint32_t(nodes.size()) - 1;
        return host::Result::success();
    }
    static host::Result nodeMask(uint8_t node, uint64_t& mask) {
        if (node == failingNode) return host::Result::error(host::kErrorInvalidParameter);
        // This query delivers a mask without a processor group, which is why the pins expected
        // from it are in group 0.
        mask = nodes.at(node).mask;
        return host::Result::success();
    }
    static host::Result setGroupAffinity(host::Thread&, const host::GroupAffinity& affinity) {
        std::lock_guard<std::mutex> lock(mutex);
        pinned.push_back(affinity);
        return host::Result::success();
    }
    // The processor information records of every node.
    static host::ProcessorTopology withRecords() {
        ++lookups;
        host::ProcessorTopology topology;
        topology.numaNodeAffinities = nodeAffinities;
        topology.setThreadGroupAffinity = setGroupAffinity;
        return topology;
    }
    // Only the older per-node queries.
    static host::ProcessorTopology withNodeQueries() {
        ++lookups;
        host::ProcessorTopology topology;
        topology.highestNumaNode = highestNode;
        topology.numaNodeProcessorMask = nodeMask;
        topology.setThreadGroupAffinity = setGroupAffinity;
        return topology;
    }
    // Turns the records into pairs of group and mask, which the tests can compare as a whole with
    // a list.
    static std::vector<std::pair<uint16_t, uint64_t>> pins() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::pair<uint16_t, uint64_t>> result;
        for (const host::GroupAffinity& affinity : pinned) result.emplace_back(affinity.group, affinity.mask);
        return result;
    }
};

TEST(ThreadManager, NumberOfThreadsFollowsTheEnvironment) {
    const int32_t machine = int32_t(host::numberOfProcessors());
    // Mask 0xF has four processors and 0x3 has two, which gives the 6 expected when the nodes are
    // counted.
    const std::vector<host::GroupAffinity> twoNodes = {{0, 0xF}, {1, 0x3}};
    // Leading blanks and trailing letters are passed over, so " 12abc" gives 12. Zero, a negative
    // number or plain text counts as not set, and the number of processors decides. A usable
    // TARN_NUM_THREADS wins over the nodes, as the last case shows.
    struct Case {
        const char* numThreads;
        const char* affinity;
        bool madeUpNodes;
        int32_t expected;
    } cases[] = {
        {"3", nullptr, false, 3},
        {" 12abc", nullptr, false, 12},
        {"0", nullptr, false, machine},
        {"abc", nullptr, false, machine},
        {"-4", nullptr, false, machine},
        {nullptr, nullptr, false, machine},   // this host reports no NUMA nodes
        {nullptr, nullptr, true, 6},          // the processors of every node
        {nullptr, "1", true, 6},
        {nullptr, "0", true, machine},        // affinity off: the nodes are not asked
        {nullptr, "off", true, machine},      // not a number, so it reads as 0
        {"2", nullptr, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TARN_NUM_THREADS=") + (c.numThreads ? c.numThreads : "(unset)") +
                     " TARN_USE_THREAD_AFFINITY=" + (c.affinity ? c.affinity : "(unset)"));
        ScopedEnvironment numThreads("TARN_NUM_THREADS", c.numThreads);
        ScopedEnvironment affinity("TARN_USE_THREAD_AFFINITY", c.affinity);
        FakeTopology::reset(twoNodes);
        int32_t count = c.madeUpNodes ? TUtils::computeNumberOfThreads(FakeTopology::withRecords)
                                      : TUtils::computeNumberOfThreads();
        EXPECT_EQ(count, c.expected);
    }
    EXPECT_GE(TUtils::getNumberOfThreads(), 1);
    EXPECT_EQ(TUtils::getNumberOfThreads(), TUtils::getNumberOfThreads());
}

// The threads of a parallel run fill node 0's processors, then node 1's, and wrap around; one
// node, failed queries or affinity switched off pin nothing.
TEST(ThreadManager, ParallelThreadsArePinnedToNodesUnlessAffinityIsOff) {
    uint64_t processMask = 0;
    ASSERT_TRUE(host::processAffinityMask(processMask).ok());
    // Adding 1 to the inverted mask gives its two's complement, and the AND then keeps the lowest
    // set bit. For mask 1100 that is 0100, which leaves 1000 as the rest.
    const uint64_t lowest = processMask & (~processMask + 1);
    const uint64_t rest = processMask & ~lowest;
    const int32_t processors = __builtin_popcountll(processMask);
    using Pins = std::vector<std::pair<uint16_t, uint64_t>>;
    // The older queries see the nodes through the process mask: the lowest processor, then the
    // others, and the count of the mask's processors wraps the cursor.
    Pins olderQueries;
    // With a single processor the second node would be empty. That leaves one usable node, so
    // nothing is pinned and the expected list stays empty.
    if (rest != 0) {
        olderQueries.emplace_back(0, lowest);
        // With four processors, five threads are expected on lowest, rest, rest, rest and lowest
        // again. The second node takes one thread for each of its three processors before the
        // cursor wraps.
        for (int32_t i = 1; i < processors; ++i) olderQueries.emplace_back(0, rest);
        olderQueries.emplace_back(0, lowest);
    }

    // In the first case node 0 has two processors and node 1 has one, so five threads go to nodes
    // 0, 0, 1, 0, 0. With affinity switched off the topology is not looked up at all, hence 0
    // lookups there and 1 elsewhere.
    struct Case {
        const char* name;
        const char* affinity;
        host::ProcessorTopology (*lookup)();
        std::vector<host::GroupAffinity> nodes;
        int failingNode;
        int32_t threads;
        int expectedLookups;
        Pins expected;
    } cases[] = {
        {"two nodes", nullptr, FakeTopology::withRecords, {{0, 0x3}, {1, 0x1}}, -1, 5, 1,
         {{0, 0x3}, {0, 0x3}, {1, 0x1}, {0, 0x3}, {0, 0x3}}},
        {"an empty node is passed over", nullptr, FakeTopology::withRecords, {{0, 0x3}, {0, 0}, {1, 0x4}}, -1, 4, 1,
         {{0, 0x3}, {0, 0x3}, {1, 0x4}, {0, 0x3}}},
        {"affinity off", "0", FakeTopology::withRecords, {{0, 0x3}, {1, 0x1}}, -1, 3, 0, {}},
        {"one node", nullptr, FakeTopology::withRecords, {{0, 0xF}}, -1, 3, 1, {}},
        {"older node queries", nullptr, FakeTopology::withNodeQueries, {{0, lowest}, {0, rest}}, -1, processors + 1,
         1, olderQueries},
        {"a node query fails", nullptr, FakeTopology::withNodeQueries, {{0, lowest}, {0, rest}}, 1, 3, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment affinity("TARN_USE_THREAD_AFFINITY", c.affinity);
        FakeTopology::reset(c.nodes);
        // Set after reset, which puts it back to -1.
        FakeTopology::failingNode = c.failingNode;
        WinThreadManager manager(nullptr, c.lookup);
        RecordingParallel procedure(&manager, c.threads);
        EXPECT_EQ(manager.runProcedures(c.threads, &procedure, nullptr, false), 0);
        EXPECT_EQ(procedure.runs.load(), c.threads);
        // A second run discovers nothing again and pins the same way.
        RecordingParallel again(&manager, c.threads);
        EXPECT_EQ(manager.runProcedures(c.threads, &again, nullptr, false), 0);
        Pins expected = c.expected;
        // Two runs are recorded, so the expected pins appear twice. The second half starts at the
        // first node again, which shows that the cursor does not carry over from one run to the
        // next.
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(FakeTopology::pins(), expected);
        EXPECT_EQ(FakeTopology::lookups.load(), c.expectedLookups);
    }
}

// Records a tag as a thread does: under its table's lock, keeping no handle of the text outside.
void recordTag(TUtils::ThreadTagDataProvider& provider, uint64_t key, const std::string& text) {
    ScopedCriticalSection lock(&provider.tagLock);
    // The temporary String is destroyed at the end of this statement, while the lock is still
    // held.
    provider.tagTable.insert(key, String(text.c_str()));
}

std::string textOf(const TUtils::TagTable& table, uint64_t key) {
    uint32_t index = table.find(key);
    // find answers with the table's capacity when the key is absent, so that has to be ruled out
    // before entryAt is used.
    if (index == table.capacity()) return "(absent)";
    const char* text = table.entryAt(index).value().c_str();
    return text != nullptr ? text : "";
}

// A manager whose workers' records are their threads' tag providers, so that procedures can
// record tags where the tracker gathers them.
class TaggingManager : public WinThreadManager {
public:
    using WinThreadManager::WinThreadManager;
    // Makes the protected lookup available to the procedures. On a thread that is no worker the
    // result is null.
    TUtils::ThreadTagDataProvider* callingWorker() { return getCurrentTagDataProvider(); }

protected:
    TUtils::ThreadTagDataProvider* getCurrentTagDataProvider() override { return currentWorker(); }
};

std::string tagText(int32_t thread, uint64_t i) {
    return "thread " + std::to_string(thread) + " tag " + std::to_string(i);
}

// The workers wait half-way until a collection has happened, so that one falls while they run
// however they are scheduled.
TEST(ThreadManager, TagsOfSeveralWorkersAreGatheredWhileTheyRun) {
    constexpr int32_t kThreads = 4;
    constexpr uint64_t kTags = 300;
    // Worker keys hold a thread number from 0 to 3 above bit 32, so bit 63 is free and the main
    // thread's tag cannot collide with them.
    constexpr uint64_t kMainKey = uint64_t(1) << 63;
    TaggingManager manager;
    std::atomic<int> collections{0};
    struct Tagger : TUtils::ThreadProcedure {
        TaggingManager* manager = nullptr;
        std::atomic<int>* collections = nullptr;
        std::atomic<bool> done{false};
        std::atomic<bool> hadProvider{false};
        void run(void* data) override {
            // The thread number travels in the data pointer itself and is not dereferenced.
            int32_t thread = int32_t(reinterpret_cast<intptr_t>(data));
            TUtils::ThreadTagDataProvider* provider = manager->callingWorker();
            hadProvider = provider != nullptr;
            // Without a provider the loop is skipped and done is still set, so the collecting
            // thread does not wait for ever and hadProvider reports the failure.
            for (uint64_t i = 0; provider != nullptr && i < kTags; ++i) {
                // Holds the worker before tag 150 until the main thread has collected once. The
                // main thread waits for nothing in its loop, so the two cannot block each other.
                if (i == kTags / 2)
                    while (collections->load() == 0) std::this_thread::yield();
                recordTag(*provider, uint64_t(thread) << 32 | i, tagText(thread, i));
            }
            done = true;
        }
    } taggers[kThreads];
    for (intptr_t t = 0; t < kThreads; ++t) {
        taggers[t].manager = &manager;
        taggers[t].collections = &collections;
        ASSERT_EQ(manager.startProcedure(&taggers[t], reinterpret_cast<void*>(t)), 0);
    }
    EXPECT_EQ(manager.callingWorker(), nullptr);
    // The manager is itself a tag provider; a thread outside its workers records in the manager's
    // own table.
    recordTag(manager, kMainKey, "main thread");

    TUtils::MemoryTrackerTagDataProvider* tracker = manager.getMemoryTracker();
    TUtils::TagTable collected;
    // The flag is worked out before the collection, so the last round still collects after all
    // taggers were seen to be done, and at least one collection takes place.
    for (bool running = true; running;) {
        running = false;
        for (const Tagger& tagger : taggers) running = running || !tagger.done.load();
        tracker->collectTags(collected);
        ++collections;
    }
    tracker->collectTags(collected);

    for (const Tagger& tagger : taggers) EXPECT_TRUE(tagger.hadProvider.load());
    // Four workers with 300 tags each and the one of the main thread make 1201. Repeated
    // collections into the same table neither lose a tag nor count it twice.
    ASSERT_EQ(collected.count(), kThreads * kTags + 1);
    EXPECT_EQ(textOf(collected, kMainKey), "main thread");
    for (int32_t t = 0; t < kThreads; ++t)
        for (uint64_t i = 0; i < kTags; ++i) ASSERT_EQ(textOf(collected, uint64_t(t) << 32 | i), tagText(t, i));
}

struct RecordingClient : TUtils::MemoryTrackerClient {
    void attach(TUtils::MemoryTrackerTagDataProvider* tracker) override { attached.push_back(tracker); }
    void detach(TUtils::MemoryTrackerTagDataProvider* tracker) override { detached.push_back(tracker); }
    void report(const TUtils::TagTable& table) override {
        reports.emplace_back();
        // The table belongs to the caller, so its content is merged into a table of the client's
        // own, to be looked at after the manager is gone.
        TUtils::mergeTagTable(table, reports.back());
    }
    std::vector<TUtils::MemoryTrackerTagDataProvider*> attached;
    std::vector<TUtils::MemoryTrackerTagDataProvider*> detached;
    std::vector<TUtils::TagTable> reports;
};

// Tags of a parallel run stay in the workers' tables: a client gets them when the workers are
// stopped; without one, the workers hand them to the tracker as they end.
TEST(ThreadManager, ParallelWorkersTagsReachTheTrackerWhenTheyStop) {
    constexpr int32_t kThreads = 3;
    struct Tagger : TUtils::ParallelProcedure {
        TaggingManager* manager = nullptr;
        void run(std::atomic<int32_t>*, std::atomic<int32_t>*, int32_t index, int32_t) override {
            TUtils::ThreadTagDataProvider* provider = manager->callingWorker();
            // The key depends on the index of the part and not on the worker, so three tags come
            // out even when one worker takes several parts.
            if (provider != nullptr) recordTag(*provider, uint64_t(100 + index), tagText(index, 0));
        }
    };
    for (bool withClient : {false, true}) {
        SCOPED_TRACE(withClient ? "with a client" : "without a client");
        // Outlives the manager in the inner block, because detach is called on it when the manager
        // is destroyed.
        RecordingClient client;
        {
            TaggingManager manager(withClient ? &client : nullptr);
            Tagger tagger;
            tagger.manager = &manager;
            ASSERT_EQ(manager.runProcedures(kThreads, &tagger, nullptr, false), 0);
            // Ends the workers, which is what moves their tags on; the collection below then finds
            // them although the workers are gone.
            manager.terminateAll(false);

            TUtils::TagTable collected;
            manager.collectTags(collected);
            ASSERT_EQ(collected.count(), uint32_t(kThreads));
            for (int32_t i = 0; i < kThreads; ++i) EXPECT_EQ(textOf(collected, uint64_t(100 + i)), tagText(i, 0));
            if (withClient) {
                // One report covers the whole stop, with the tags of all three parts in it.
                ASSERT_EQ(client.reports.size(), 1u);
                EXPECT_EQ(client.reports[0].count(), uint32_t(kThreads));
                ASSERT_EQ(client.attached.size(), 1u);
                EXPECT_EQ(client.attached[0], manager.getMemoryTracker());
            }
        }
        // Compared after the manager's end, when the tracker attached before has to be detached
        // again. Without a client both lists are empty.
        EXPECT_EQ(client.detached, client.attached);
    }
}

}  // namespace

// Stopping a running program through the back end, over tables of processes: the processes to end
// are programs that the test starts, and the program that a table names for "-stop" is a script
// that writes down what it was given.
#include "operations/windows/Wini.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "host/DebugOutput.h"
#include "host/Process.h"
#include "operations/windows/ProgramScripts.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/threads/ThreadManager.h"

#include "model_common/CapturedLog.h"

namespace {

namespace fs = std::filesystem;
using host::ProcessInfo;
using ostra_test::readNativeFile;
using ostra_test::recordArguments;
using ostra_test::shellQuote;
using ostra_test::writeNativeFile;
using ostra_test::writeScript;

constexpr const char* kName = "target.exe";

// The back end with its thread manager in view.
class InspectedWini : public Wini {
public:
    InspectedWini() : Wini(0, 0, 0) {}
    using Wini::threadManager_;
};

// A program that runs until it is ended, and is ended on every way out of the test.
class Target {
public:
    Target() { EXPECT_TRUE(host::startProcess({"C:\\App\\Target.exe", "1000"}, {}, process_).ok()); }
    ~Target() {
        (void)process_.terminate(0);
        (void)process_.wait();
    }
    uint32_t id() const { return process_.id(); }
    bool running() { return process_.wait(0).code == host::kErrorWaitTimeout; }
    // How it ended: 137 when it was killed (as the back end ends it), 143 when it was asked to
    // terminate; "still running" after a minute.
    std::string end() {
        if (!process_.wait(60000).ok()) return "still running";
        uint32_t code = 0;
        EXPECT_TRUE(process_.exitCode(code).ok());
        return std::to_string(code);
    }

private:
    host::Process process_;
};

class WiniStopApp : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(c_ + "/App");
        fs::copy_file(fs::canonical("/bin/sleep"), c_ + "/App/Target.exe");
        wini_->setDebugLog(&log_, 1);
        const std::string record = shellQuote(c_ + "/stop.txt");
        const std::string target = "pid=$(cat " + shellQuote(c_ + "/target.pid") + ")\n";
        // Writes down its arguments and whether the process to end still ran when it was asked.
        writeScript(c_ + "/App/Stopper.exe",
                    target + recordArguments(c_ + "/stop.txt", "if kill -0 $pid; then printf alive >> " + record + "; fi\n"));
        writeScript(c_ + "/App/Failing.exe", "exit 1\n");
        // Asks the process to end and returns once it has.
        writeScript(c_ + "/App/Ending.exe",
                    target + "kill -TERM $pid\nuntil grep -q ') Z ' /proc/$pid/stat; do sleep 0.01; done\n");
    }

    // The table's entry of a process that runs the program whose module lies at path.
    static ProcessInfo entry(uint32_t id, const std::string& path, bool readable = true) {
        return ProcessInfo{id, readable ? path : "", kName, readable};
    }
    void aim(const Target& target) { writeNativeFile(c_ + "/target.pid", std::to_string(target.id())); }
    std::string stopRecord() const { return readNativeFile(c_ + "/stop.txt").value_or("(not asked)"); }

    ostra_test::ScopedMachineRoot root_;
    const std::string c_ = root_.path() + "/drive_c";
    ostra_test::CapturedLog log_;
    std::unique_ptr<InspectedWini> wini_ = std::make_unique<InspectedWini>();
};

TEST_F(WiniStopApp, OneCallEndsTheFirstProcessThatRunsTheProgramAndCanBeOpened) {
    Target first;
    Target second;
    const std::vector<ProcessInfo> two = {entry(first.id(), "C:\\App\\Stopper.exe"),
                                          entry(second.id(), "C:\\App\\Stopper.exe")};
    EXPECT_TRUE(wini_->stopApp(two, "TARGET.EXE", Installer::kStopAtOnce, "C:\\App"));
    EXPECT_EQ(first.end(), "137");
    EXPECT_TRUE(second.running());
    EXPECT_EQ(stopRecord(), "(not asked)");
    // A process that cannot be opened (no process has that id) is passed over for the next.
    const uint32_t gone = 0x7FFFFFF0u;
    EXPECT_TRUE(wini_->stopApp({entry(gone, "C:\\App\\Stopper.exe"), entry(second.id(), "C:\\App\\Stopper.exe")},
                               kName, Installer::kStopAtOnce, nullptr));
    EXPECT_EQ(second.end(), "137");
    EXPECT_FALSE(wini_->stopApp({entry(gone, "C:\\App\\Stopper.exe")}, kName, Installer::kStopAtOnce, nullptr));

    // However long the list, the one that matches is found.
    Target last;
    std::vector<ProcessInfo> many;
    for (uint32_t i = 0; i < 2999; ++i) many.push_back(entry(gone - i, "C:\\Other\\target.exe"));
    many.push_back(entry(last.id(), "C:\\App\\Target.exe"));
    log_.clear();
    EXPECT_TRUE(wini_->stopApp(many, kName, Installer::kStopAtOnce, "C:\\App"));
    EXPECT_EQ(last.end(), "137");
    EXPECT_EQ(log_.lines().size(), 2999u) << "one line for each program elsewhere";

    Target another;
    EXPECT_FALSE(wini_->stopApp({entry(another.id(), "C:\\App\\Target.exe")}, nullptr, Installer::kStopAtOnce, nullptr));
    EXPECT_FALSE(wini_->stopApp({entry(another.id(), "C:\\App\\Target.exe")}, "other.exe", Installer::kStopAtOnce, nullptr));
    EXPECT_FALSE(wini_->stopApp({}, kName, Installer::kStopAtOnce, nullptr));
    EXPECT_TRUE(another.running());
    EXPECT_EQ(wini_->threadManager_, nullptr) << "nothing ran on a worker";
}

TEST_F(WiniStopApp, AskedAsAServiceTheProgramRunsWithStopFirstOnlyWhenItsPathLiesInTheDirectory) {
    const std::string notAsked = "Wini::stopApp(..): \"target.exe\" (process %u) is not run with \"-stop\", because ";
    struct Case {
        const char* what;
        const char* program;
        bool readable;
        const char* directory;
        const char* record;
        std::vector<std::string> lines;  // %u: the process id
        const char* end;
    } cases[] = {
        {"in the directory", "C:\\App\\Stopper.exe", true, "C:\\App", "[-stop]alive", {}, "137"},
        {"no directory", "C:\\App\\Stopper.exe", true, nullptr, "(not asked)",
         {notAsked + "no directory was given; it is ended"}, "137"},
        {"a blank directory", "C:\\App\\Stopper.exe", true, " ", "(not asked)",
         {notAsked + "no directory was given; it is ended"}, "137"},
        {"a path that could not be read", "C:\\App\\Stopper.exe", false, "C:\\App", "(not asked)",
         {"ERROR: Wini::isAppRunning(..) could not obtain the full file name of the running module: \"target.exe\"",
          notAsked + "the path of its program is unknown; it is ended"},
         "137"},
        {"a stop request that fails", "C:\\App\\Failing.exe", true, "C:\\App", "(not asked)",
         {"WARNING: Wini::stopApp(..): \"C:\\App\\Failing.exe\" -stop: [Wini::createProcess] Created process exit "
          "code: 1"},
         "137"},
        {"a program that ends when asked", "C:\\App\\Ending.exe", true, "C:\\App", "(not asked)", {}, "143"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(c_ + "/stop.txt");
        log_.clear();
        Target target;
        aim(target);
        EXPECT_TRUE(wini_->stopApp({entry(target.id(), c.program, c.readable)}, kName, Installer::kStopAsService,
                                   c.directory));
        EXPECT_EQ(target.end(), c.end);
        EXPECT_EQ(stopRecord(), c.record);
        std::vector<std::string> lines;
        for (std::string line : c.lines) {
            const size_t id = line.find("%u");
            if (id != std::string::npos) line.replace(id, 2, std::to_string(target.id()));
            lines.push_back(line);
        }
        EXPECT_EQ(log_.lines(), lines);
    }
}

TEST_F(WiniStopApp, AStopRequestThatDoesNotEndIsCutOffAndItsWorkerIsFree) {
    // Writes down its process id, which the program it becomes keeps.
    writeScript(c_ + "/App/Hanging.exe", "echo $$ > " + shellQuote(c_ + "/hanging.pid") + "\nexec sleep 1000\n");
    Wini::RunProgramSeams seams;
    seams.stopRequestMilliseconds = 2000;
    Wini::setRunProgramSeams(seams);
    struct SeamsBack {
        ~SeamsBack() { Wini::setRunProgramSeams(Wini::RunProgramSeams()); }
    } seamsBack;

    Target target;
    const auto begun = std::chrono::steady_clock::now();
    EXPECT_TRUE(wini_->stopApp({entry(target.id(), "C:\\App\\Hanging.exe")}, kName, Installer::kStopAsService,
                               "C:\\App"));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(Wini::kStopRequestMilliseconds / 1000))
        << "cut off by the test's limit, not the real one";
    EXPECT_EQ(target.end(), "137") << "ended all the same";
    EXPECT_EQ(log_.lines(), std::vector<std::string>{
                                "WARNING: Wini::stopApp(..): \"C:\\App\\Hanging.exe\" -stop: [Wini::runProgram] "
                                "C:\\App\\Hanging.exe did not end within 2000 ms and was ended: (258) The wait "
                                "operation timed out."});
    // The run's program has gone with its wait.
    if (std::optional<std::string> pid = readNativeFile(c_ + "/hanging.pid")) {
        pid->pop_back();
        EXPECT_FALSE(fs::exists("/proc/" + *pid)) << *pid;
    }

    // The worker's run has returned: it goes idle, and the back end's end has nobody to wait for.
    auto* manager = dynamic_cast<TUtils::WinThreadManager*>(wini_->threadManager_);
    ASSERT_NE(manager, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (manager->countWorkers(TUtils::kWorkerRunning) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(manager->countWorkers(TUtils::kWorkerRunning), 0);
    EXPECT_EQ(manager->countWorkers(TUtils::kWorkerIdle), 1);

    std::mutex mutex;
    std::string said;
    host::DebugOutputCapture previous = host::setDebugOutputCapture([&](std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex);
        said.append(text);
    });
    wini_.reset();
    host::setDebugOutputCapture(previous);
    EXPECT_EQ(said.find("did not terminate"), std::string::npos) << said;
    EXPECT_NE(said.find("All threads terminated"), std::string::npos) << said;
}

}  // namespace

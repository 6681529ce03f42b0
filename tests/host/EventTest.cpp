/*
 * Drives host::NamedEvent with handles in one thread, in two threads and in two processes, and
 * checks that a set stays until one wait takes it. For the second process the program starts
 * itself again with a role in an environment variable, and the disabled test reads that role and
 * acts on it. The other tests work under a ScopedMachineRoot, because the system name of an event
 * depends on the machine root. The root is declared before the RemovedAtEnd object, so the event's
 * name is removed while that root still stands.
 */
#include "host/Event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "common/ChildTest.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "host/Environment.h"
#include "host/Process.h"
#include "host/Thread.h"

namespace {

namespace fs = std::filesystem;
using host::NamedEvent;
using host::NamedEventOpen;
using ostra_test::ScopedMachineRoot;

constexpr const char* kRoleVariable = "OSTRA_EVENT_TEST_ROLE";
constexpr const char* kName = "TarnUninstallerStart";

// Takes the event's name away at the end of the test, in the machine root of the test, so that
// no test leaves an event behind in the system.
struct RemovedAtEnd {
    std::string name;
    // The result is dropped because a test may have removed the name already, and the second
    // removal then reports kErrorFileNotFound.
    ~RemovedAtEnd() { host::removeNamedEvent(name); }
};

// Runs the role in a second process, the copy of this program, and gives its exit code.
uint32_t runChild(const std::string& role) {
    // The role must be in the environment before the process starts, since the child reads it
    // first of all.
    ostra_test::ScopedEnvironment setRole(kRoleVariable, role);
    host::ProcessOptions options;
    // The path lies on the drive of the current machine root, so the caller has to have drive_c in
    // place. The text is read back below to explain a child that failed.
    options.output = host::StandardStream::file("C:\\child-" + role + ".txt", host::StreamOpen::CreateOrTruncate);
    host::Process child;
    host::Result started =
        host::startProcess(ostra_test::childTestArguments("HostNamedEventChild.DISABLED_PlaysItsRole"), options, child);
    EXPECT_TRUE(started.ok()) << started.message;
    EXPECT_TRUE(child.wait().ok());
    // Starts at a value no passing child gives, so a code that was never filled in cannot count as
    // 0.
    uint32_t code = 0xFFFFFFFFu;
    EXPECT_TRUE(child.exitCode(code).ok());
    EXPECT_EQ(code, 0u) << ostra_test::readNativeFile(host::nativePath("C:\\child-" + role + ".txt")).value_or("");
    return code;
}

// GoogleTest leaves out a DISABLED_ test in an ordinary run, so it plays its part only when a
// parent asks for it by name. A failed expectation here reaches the parent as an exit code other
// than 0.
TEST(HostNamedEventChild, DISABLED_PlaysItsRole) {
    std::optional<std::string> role = host::getEnv(kRoleVariable);
    ASSERT_TRUE(role.has_value());
    NamedEvent event;
    if (*role == "open-missing") {
        EXPECT_EQ(event.open("never made", NamedEventOpen::OpenExisting).code, host::kErrorFileNotFound);
        return;
    }
    // The child may only find the event, not make it: a child that resolved the name differently
    // would fail here instead of setting an event of its own.
    host::Result opened = event.open(kName, NamedEventOpen::OpenExisting);
    ASSERT_TRUE(opened.ok()) << opened.message;
    ASSERT_TRUE(event.set().ok());
    // A role other than the two named, such as "set", ends after the single set above.
    if (*role == "set-twice") {
        ASSERT_TRUE(event.set().ok());
    }
}

TEST(HostNamedEvent, ASetOfAnotherProcessWaitsForTheWaitThatTakesItAndDoesNotAccumulate) {
    ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c");
    RemovedAtEnd removed{kName};
    NamedEvent event;
    ASSERT_TRUE(event.open(kName).ok());
    EXPECT_EQ(event.wait(0).code, host::kErrorWaitTimeout);  // made unset

    // The child sets it twice and has ended before the wait.
    ASSERT_EQ(runChild("set-twice"), 0u);
    // Two sets came before, yet only the first wait succeeds and the next one times out: the event
    // is a flag, not a count.
    EXPECT_TRUE(event.wait(0).ok());
    EXPECT_EQ(event.wait(0).code, host::kErrorWaitTimeout);

    // A wait that is under way sees the other process's set.
    ostra_test::ScopedEnvironment setRole(kRoleVariable, "set");
    host::Process child;
    ASSERT_TRUE(
        host::startProcess(ostra_test::childTestArguments("HostNamedEventChild.DISABLED_PlaysItsRole"), {}, child).ok());
    // The 120 seconds only keep a broken event from hanging the run; the wait ends as soon as the
    // child sets.
    EXPECT_TRUE(event.wait(120000).ok());
    ASSERT_TRUE(child.wait().ok());
    uint32_t code = 1;
    ASSERT_TRUE(child.exitCode(code).ok());
    EXPECT_EQ(code, 0u);

    EXPECT_EQ(runChild("open-missing"), 0u);
}

TEST(HostNamedEvent, ATimedWaitFailsWhenItsTimeHasPassed) {
    ScopedMachineRoot root;
    RemovedAtEnd removed{kName};
    NamedEvent event;
    ASSERT_TRUE(event.open(kName).ok());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(event.wait(250).code, host::kErrorWaitTimeout);
    // Only the lower bound is checked, as a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST(HostNamedEvent, TwoMachineRootsNeverSeeEachOthersEvents) {
    ScopedMachineRoot first;
    RemovedAtEnd removedFirst{kName};
    NamedEvent inFirst;
    ASSERT_TRUE(inFirst.open(kName).ok());
    ASSERT_TRUE(inFirst.set().ok());
    // Taken while the first root is the current one; the same call under the second root must give
    // another name.
    const std::string firstName = host::namedEventSystemName(kName);
    {
        ScopedMachineRoot second;
        RemovedAtEnd removedSecond{kName};
        EXPECT_NE(host::namedEventSystemName(kName), firstName);
        NamedEvent inSecond;
        EXPECT_EQ(inSecond.open(kName, NamedEventOpen::OpenExisting).code, host::kErrorFileNotFound);
        ASSERT_TRUE(inSecond.open(kName).ok());
        EXPECT_EQ(inSecond.wait(0).code, host::kErrorWaitTimeout);
    }
    // The handle stays with the event it opened, and the set made before the second root existed
    // is still there to take.
    EXPECT_TRUE(inFirst.wait(0).ok());
}

TEST(HostNamedEvent, OnlyItsOwnerMayUseTheEventAndTheNameOutlivesTheHandles) {
    ScopedMachineRoot root;
    RemovedAtEnd removed{kName};
    NamedEvent event;
    ASSERT_TRUE(event.open(kName).ok());
    // Linux keeps a POSIX semaphore "/name" as the file /dev/shm/sem.name, so the leading slash is
    // cut off.
    const std::string file = "/dev/shm/sem." + host::namedEventSystemName(kName).substr(1);
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(event.set().ok());
    event.close();
    EXPECT_FALSE(event.isOpen());
    ASSERT_TRUE(event.open(kName, NamedEventOpen::OpenExisting).ok());
    EXPECT_TRUE(event.wait(0).ok());  // the set outlived the handle that made it

    ASSERT_TRUE(host::removeNamedEvent(kName).ok());
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(event.set().ok());  // the open handle goes on working
    NamedEvent again;
    EXPECT_EQ(again.open(kName, NamedEventOpen::OpenExisting).code, host::kErrorFileNotFound);
    EXPECT_EQ(host::removeNamedEvent(kName).code, host::kErrorFileNotFound);
}

TEST(HostNamedEvent, NamesAreWhatTheyAreAndBadUseIsAnError) {
    ScopedMachineRoot root;
    // Names that a careless encoding would let meet.
    const std::string names[] = {"Local\\a/b", "Local%5ca%2fb", "a b", "a_b"};
    RemovedAtEnd removed[] = {{names[0]}, {names[1]}, {names[2]}, {names[3]}};
    NamedEvent events[4];
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(events[i].open(names[i]).ok()) << names[i];
    ASSERT_TRUE(events[0].set().ok());
    ASSERT_TRUE(events[2].set().ok());
    EXPECT_EQ(events[1].wait(0).code, host::kErrorWaitTimeout);
    EXPECT_EQ(events[3].wait(0).code, host::kErrorWaitTimeout);
    EXPECT_TRUE(events[0].wait(0).ok());
    EXPECT_TRUE(events[2].wait(0).ok());

    NamedEvent event;
    EXPECT_EQ(event.set().code, host::kErrorInvalidHandle);
    EXPECT_EQ(event.wait(0).code, host::kErrorInvalidHandle);
    EXPECT_EQ(event.open("").code, host::kErrorInvalidName);
    // 300 bytes are more than the 255 a Linux file name may have.
    EXPECT_EQ(event.open(std::string(300, 'x')).code, host::kErrorFilenameTooLong);
    EXPECT_FALSE(event.isOpen());
}

TEST(HostNamedEvent, AWaitingThreadIsReleasedByASetOnAnotherHandle) {
    ScopedMachineRoot root;
    RemovedAtEnd removed{kName};
    NamedEvent waiting;
    NamedEvent setting;
    ASSERT_TRUE(waiting.open(kName).ok());
    ASSERT_TRUE(setting.open(kName, NamedEventOpen::OpenExisting).ok());
    // Starts as an error, so a wait that stored no result fails the test.
    host::Result waited = host::Result::error(host::kErrorInvalidFunction);
    host::Thread waiter;
    ASSERT_TRUE(waiter.start([&] { waited = waiting.wait(host::kWaitInfinite); }).ok());
    // The waiter may not have reached its wait yet. Either order works, because the set stays
    // until a wait takes it.
    ASSERT_TRUE(setting.set().ok());
    // The join must come before waited is read, since the other thread writes it.
    ASSERT_TRUE(waiter.join().ok());
    EXPECT_TRUE(waited.ok()) << waited.message;
    EXPECT_EQ(setting.wait(0).code, host::kErrorWaitTimeout);  // the waiter took it
}

}  // namespace

// Writers killed at random moments while they replace a file or a registry hive: what they
// leave must be the old file or the new one, whole, and no pile of half-made files.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/ChildTest.h"
#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "host/Environment.h"
#include "host/File.h"
#include "host/PathMapping.h"
#include "host/Registry.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::ScopedMachineRoot;

constexpr const char* kRoleVariable = "OSTRA_REPLACEMENT_TEST_ROLE";
constexpr int kKills = 16;

// Large enough that writing and flushing take nearly all of a writer's time.
constexpr size_t kFileSize = 256 * 1024;
constexpr size_t kValueSize = 128 * 1024;

host::RegKey killKey() {
    host::RegKey key;
    EXPECT_TRUE(key.create(host::RegKey(host::RegRoot::LocalMachine), "SOFTWARE\\Killed", host::kKeyAllAccess).ok());
    return key;
}

// Tells the parent that the writer is at work, then writes until it is killed.
void writeUntilKilled(const std::function<host::Result(char fill)>& write) {
    const std::string ready = host::machineRoot() + "/ready";
    for (unsigned round = 0;; ++round) {
        host::Result r = write(round % 2 == 0 ? 'a' : 'b');
        ASSERT_TRUE(r.ok()) << r.message;
        if (round == 0) ostra_test::writeNativeFile(ready, "");
    }
}

TEST(HostReplacementChild, DISABLED_FileWriter) {
    if (host::getEnv(kRoleVariable) != "file") GTEST_SKIP() << "runs only when started by a kill test";
    writeUntilKilled(
        [](char fill) { return host::replaceFileContents("C:\\data\\target.bin", std::string(kFileSize, fill)); });
}

TEST(HostReplacementChild, DISABLED_HiveWriter) {
    if (host::getEnv(kRoleVariable) != "hive") GTEST_SKIP() << "runs only when started by a kill test";
    host::RegKey key = killKey();
    writeUntilKilled([&](char fill) { return key.setValue("v", host::kRegBinary, std::string(kValueSize, fill)); });
}

// Starts the writer, waits until it has written once, lets it run for a random time below
// 30 ms and kills it.
void killWriterAtRandom(const std::string& role, std::mt19937& random) {
    const std::string ready = host::machineRoot() + "/ready";
    fs::remove(ready);
    std::uniform_int_distribution<int> delay(0, 30000);
    std::string writer = ostra_test::childTestCommand(
        role == "file" ? "HostReplacementChild.DISABLED_FileWriter" : "HostReplacementChild.DISABLED_HiveWriter",
        kRoleVariable, role);
    // The shell's own word on the killed job goes nowhere.
    std::string script = "exec 2>/dev/null; " + writer + " >/dev/null & pid=$!; " + "while [ ! -e " +
                         ostra_test::shellQuote(ready) +
                         " ]; do kill -0 $pid 2>/dev/null || exit 3; sleep 0.01; done; " + "sleep 0." +
                         std::to_string(1000000 + delay(random)).substr(1) + "; kill -9 $pid; wait $pid; exit 0";
    ASSERT_EQ(std::system(script.c_str()), 0) << "the writer did not start or ended by itself";
}

std::vector<std::string> namesIn(const std::string& native) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(native)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostReplacementFile, AKilledWriterLeavesTheOldOrTheNewFileAndAlmostNothingElse) {
    ScopedMachineRoot root;
    const std::string dir = root.path() + "/drive_c/data";
    ostra_test::writeNativeFile(dir + "/target.bin", "first");
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < kKills; ++kill) {
        killWriterAtRandom("file", random);
        std::optional<std::string> seen = ostra_test::readNativeFile(dir + "/target.bin");
        ASSERT_TRUE(seen == std::string(kFileSize, 'a') || seen == std::string(kFileSize, 'b'))
            << "kill " << kill << ": a file of " << (seen ? seen->size() : 0) << " bytes";
    }
    // A writer gives its new file a name only just before the rename, so a kill leaves one
    // behind only when it falls between the two (about one kill in a hundred).
    EXPECT_LE(namesIn(dir).size() - 1, size_t(kKills / 4)) << "files left by " << kKills << " kills";
}

TEST(HostReplacementFile, AKilledHiveWriterLeavesAReadableHiveAndNothingAfterTheNextWrite) {
    ScopedMachineRoot root;
    host::RegKey key = killKey();
    ASSERT_TRUE(key.setValue("v", host::kRegBinary, "first").ok());
    std::mt19937 random(std::random_device{}());
    for (int kill = 0; kill < kKills; ++kill) {
        killWriterAtRandom("hive", random);
        host::RegValue v;
        host::Result r = key.readValue("v", v);
        ASSERT_TRUE(r.ok()) << "kill " << kill << ": " << r.message;
        ASSERT_TRUE(v.data == std::string(kValueSize, 'a') || v.data == std::string(kValueSize, 'b'))
            << "kill " << kill;
    }
    ASSERT_TRUE(key.setValue("after", host::kRegDword, host::regDwordData(1)).ok());
    for (const std::string& name : namesIn(root.path() + "/registry"))
        EXPECT_TRUE(name == "HKLM.txt" || name == "HKLM.lock") << name;
}

TEST(HostReplacementChild, DISABLED_HiveWriterKilledOnceItsNewHiveHasAName) {
    if (host::getEnv(kRoleVariable) != "named") GTEST_SKIP() << "runs only when started by a kill test";
    host::RegKey key = killKey();
    ostra_test::ScopedReplaceFault fault([](host::ReplaceStep step) {
        if (step == host::ReplaceStep::Rename) std::raise(SIGKILL);
        return host::Result::success();
    });
    ASSERT_TRUE(key.setValue("v", host::kRegSz, host::regStringData("never saved")).ok());
}

// The one moment in which a kill leaves a new hive behind, between its naming and the rename:
// the next write, which holds the hive's lock, removes it.
TEST(HostReplacementFile, AHiveThatAKilledWriterLeftIsRemovedByTheNextWrite) {
    ScopedMachineRoot root;
    host::RegKey key = killKey();
    ASSERT_TRUE(key.setValue("v", host::kRegSz, host::regStringData("saved")).ok());
    std::string writer = ostra_test::childTestCommand(
        "HostReplacementChild.DISABLED_HiveWriterKilledOnceItsNewHiveHasAName", kRoleVariable, "named");
    EXPECT_NE(std::system(("exec 2>/dev/null; " + writer + " >/dev/null").c_str()), 0);
    EXPECT_EQ(namesIn(root.path() + "/registry").size(), 3u) << "the hive, its lock and the new hive left behind";

    host::RegValue v;
    ASSERT_TRUE(key.readValue("v", v).ok());
    EXPECT_EQ(v.data, host::regStringData("saved"));
    ASSERT_TRUE(key.setValue("after", host::kRegDword, host::regDwordData(1)).ok());
    EXPECT_EQ(namesIn(root.path() + "/registry"), (std::vector<std::string>{"HKLM.lock", "HKLM.txt"}));
}

}  // namespace

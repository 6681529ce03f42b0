// The closing thread: every file handed over is closed, by drain or at the object's end, however
// many wait. The graphical front end runs the installation
// on a thread of its own, so the files are handed over from one here too.
#include "operations/DeferredCloses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;

// What the process holds open.
size_t openDescriptors() {
    std::error_code ignored;
    size_t count = 0;
    for (fs::directory_iterator it("/proc/self/fd", ignored), end; !ignored && it != end; it.increment(ignored))
        ++count;
    return count;
}

class DeferredClosesTest : public ::testing::Test {
protected:
    // Opens the file at the name, then puts another file at its name, as a replacement does.
    void openReplaced(host::File& file, int32_t n) {
        const std::string path = root_.path() + "/f" + std::to_string(n);
        { std::ofstream(path) << "old " << n; }
        ASSERT_TRUE(file.open(path, host::kAccessRead, host::Disposition::OpenExisting).ok());
        const std::string other = path + ".new";
        { std::ofstream(other) << "new " << n; }
        fs::rename(other, path);
    }

    ostra_test::ScopedMachineRoot root_;
};

TEST_F(DeferredClosesTest, EveryFileHandedOverIsClosedByDrainOrAtTheEnd) {
    const size_t descriptors = openDescriptors();
    // Fewer than a batch, so the thread is never woken by a hand-over; and more than wait at once.
    for (const int32_t files : {3, int32_t{DeferredCloses::kMostQueued} * 2 + 7}) {
        SCOPED_TRACE(files);
        for (const bool drained : {true, false}) {
            SCOPED_TRACE(drained ? "drained" : "at the end");
            std::thread caller([&] {
                DeferredCloses closes;
                for (int32_t n = 0; n < files; ++n) {
                    host::File file;
                    openReplaced(file, n);
                    closes.close(file);
                    EXPECT_FALSE(file.isOpen()) << "the file is the closing thread's";
                }
                host::File never;
                closes.close(never);
                if (drained) {
                    closes.drain();
                    EXPECT_EQ(openDescriptors(), descriptors);
                }
            });
            caller.join();
            EXPECT_EQ(openDescriptors(), descriptors);
        }
    }
}

}  // namespace

/*
 * Runs real child programs through host::openPipe and checks what crosses the pipe, what closePipe
 * returns and which errno a refusal leaves. A reading case drains the stream with readAll before
 * closing it, because the exit code comes only from closePipe. Cases that need files build them
 * below a ScopedMachineRoot, whose drive_c directory is the C: of the paths given to openPipe.
 * Each errno check is preceded by setting errno to 0, so a value left by an earlier call can't
 * satisfy it.
 */
#include "host/Pipe.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::ScopedMachineRoot;

// Stops at the first fread that gives 0, so it blocks until the program's end of the pipe is
// closed. Appending by count keeps zero bytes and a short last piece intact.
std::string readAll(std::FILE* f) {
    std::string out;
    char piece[256];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0) out.append(piece, n);
    return out;
}

TEST(HostPipe, ReadsWhatTheProgramPrintsAndReturnsItsExitCode) {
    // printf applies its format again for each further argument, so the bars show where one word
    // ends: the quoted pair arrives as a single word.
    std::FILE* f = host::openPipe("printf \"%s|\" one \"two words\" $HOME ;", "rt");
    ASSERT_NE(f, nullptr);
    // No shell: the variable and the semicolon reach the program as they are written.
    EXPECT_EQ(readAll(f), "one|two words|$HOME|;|");
    EXPECT_EQ(host::closePipe(f), 0);

    // The result is the plain code 7, not a wait status, in which Linux would hold it as 7 << 8 =
    // 1792.
    f = host::openPipe("sh -c \"exit 7\"", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "");
    EXPECT_EQ(host::closePipe(f), 7);
}

TEST(HostPipe, FeedsTheProgramAndSurvivesOneThatStoppedReading) {
    ScopedMachineRoot root;
    ostra_test::writeNativeFile(root.path() + "/drive_c/tools/keep", "");
    std::FILE* f = host::openPipe("sh -c \"cat > " + root.path() + "/drive_c/tools/out.txt\"", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("line 1\nline 2\n", f);
    EXPECT_EQ(host::closePipe(f), 0);
    EXPECT_EQ(ostra_test::readNativeFile(root.path() + "/drive_c/tools/out.txt"),
              std::optional<std::string>("line 1\nline 2\n"));

    f = host::openPipe("true", "w");
    ASSERT_NE(f, nullptr);
    // 64 blocks of 65536 bytes make 4 MiB, far beyond a pipe's default capacity, so the writes
    // can't all rest in the buffer once the program has ended unread.
    std::string block(1 << 16, 'x');
    bool failed = false;
    for (int i = 0; i < 64 && !failed; ++i) failed = std::fwrite(block.data(), 1, block.size(), f) != block.size();
    if (!failed) failed = std::fflush(f) != 0;
    EXPECT_TRUE(failed);  // and the test process is still here
    EXPECT_EQ(host::closePipe(f), 0);
}

TEST(HostPipe, FindsAProgramInThePathOfTheHostsEnvironment) {
    ScopedMachineRoot root;
    const std::string bin = root.path() + "/bin";
    ostra_test::writeNativeFile(bin + "/ostra-greet", "#!/bin/sh\necho \"greet $OSTRA_TEST_GREETING\"\n");
    ostra_test::writeNativeFile(bin + "/ostra-locked", "#!/bin/sh\necho locked\n");
    fs::permissions(bin + "/ostra-greet", fs::perms::owner_all);
    fs::permissions(bin + "/ostra-locked", fs::perms::owner_read | fs::perms::owner_write);
    // The search has to pass over a directory that doesn't exist before it reaches bin.
    ostra_test::ScopedEnvironment path("PATH", root.path() + "/missing:" + bin + ":/usr/bin:/bin");
    ostra_test::ScopedEnvironment greeting("OSTRA_TEST_GREETING", "hello");

    std::FILE* f = host::openPipe("ostra-greet", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), "greet hello\n");
    EXPECT_EQ(host::closePipe(f), 0);

    errno = 0;
    // A match without execute permission must show as EACCES, though the directories after it have
    // no such program.
    EXPECT_EQ(host::openPipe("ostra-locked", "r"), nullptr);
    EXPECT_EQ(errno, EACCES);
    ostra_test::ScopedEnvironment noPath("PATH", nullptr);
    errno = 0;
    EXPECT_EQ(host::openPipe("ostra-greet", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(HostPipe, RunsTheProgramInItsWorkingDirectoryAndLeavesTheCallersAlone) {
    ScopedMachineRoot root;
    fs::create_directories(root.path() + "/drive_c/Work Dir");
    ostra_test::writeNativeFile(root.path() + "/drive_c/file.txt", "");
    const fs::path here = fs::current_path();

    std::FILE* f = host::openPipe("pwd", "r", "c:\\work dir");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), fs::canonical(root.path()).string() + "/drive_c/Work Dir\n");
    EXPECT_EQ(host::closePipe(f), 0);
    EXPECT_EQ(fs::current_path(), here);

    struct Case {
        const char* directory;
        int error;
    } refused[] = {
        {"C:\\missing", ENOENT},
        {"C:\\file.txt", ENOTDIR},
    };
    for (const Case& c : refused) {
        errno = 0;
        EXPECT_EQ(host::openPipe("pwd", "r", c.directory), nullptr) << c.directory;
        EXPECT_EQ(errno, c.error) << c.directory;
    }
    errno = 0;
    // The explicit length 6 carries the zero byte and the b; without it the view would end after
    // C:\a.
    EXPECT_EQ(host::openPipe("pwd", "r", std::string_view("C:\\a\0b", 6)), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

TEST(HostPipe, RefusesBadInputAndMissingPrograms) {
    ScopedMachineRoot root;
    errno = 0;
    EXPECT_EQ(host::openPipe("", "r"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(host::openPipe("true", "rw"), nullptr);
    EXPECT_EQ(host::openPipe("true", "a"), nullptr);
    EXPECT_EQ(host::openPipe("true", nullptr), nullptr);
    errno = 0;
    EXPECT_EQ(host::openPipe("ostra-no-such-program-anywhere", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(host::openPipe("C:\\missing\\tool.exe", "r"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(host::closePipe(stdin), -1);
    EXPECT_EQ(errno, EINVAL);
}

}  // namespace

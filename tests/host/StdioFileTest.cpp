/*
 * Tests the C streams that openStdioFile returns for Windows paths and modes. Text mode turns LF
 * into CR LF on writing and the pair back into LF on reading, while binary mode passes bytes
 * through. Files are prepared and inspected by their native paths, so the translation is seen from
 * outside. A last test covers the lookup of a process's module path by its id.
 */
#include "host/StdioFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/ScopedMachineRoot.h"
#include "host/Module.h"

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;

std::string readAll(std::FILE* file) {
    std::string out;
    char piece[333];  // odd, so that pieces end inside line ends
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) out.append(piece, n);
    return out;
}

TEST(HostStdioFile, TextModeWritesCrLfAndBinaryModeWritesBytes) {
    ScopedMachineRoot root;
    // Puts the drive_c folder in place before the first stream is opened in it.
    writeNativeFile(root.path() + "/drive_c/keep", "");
    struct Case {
        const char* mode;
        const char* file;
        const char* bytes;
    } cases[] = {
        {"wt", "C:\\text.ini", "[a]\r\nk=v\r\n\r\nend"},
        {"w", "C:\\default.ini", "[a]\r\nk=v\r\n\r\nend"},  // text, as the C runtime defaults to
        {"wb", "C:\\binary.dat", "[a]\nk=v\n\nend"},
        {"w+t, ccs=UTF-8", "C:\\ccs.txt", "[a]\r\nk=v\r\n\r\nend"},
    };
    for (const Case& c : cases) {
        std::FILE* f = host::openStdioFile(c.file, c.mode);
        ASSERT_NE(f, nullptr) << c.mode;
        // glibc returns 1 here; the C standard promises just a non-negative number.
        EXPECT_EQ(std::fputs("[a]\nk=v\n\nend", f), 1) << c.mode;
        // Buffered text may reach the file as late as the close, so the contents are read after
        // it.
        EXPECT_EQ(std::fclose(f), 0);
        std::string name = std::string(c.file).substr(3);
        EXPECT_EQ(readNativeFile(root.path() + "/drive_c/" + name), std::optional<std::string>(c.bytes)) << c.mode;
    }

    // Appending translates the new text alone: the line ends already in the file must not gain a
    // second CR.
    std::FILE* f = host::openStdioFile("C:\\text.ini", "at");
    ASSERT_NE(f, nullptr);
    std::fputs("\nmore\n", f);
    std::fclose(f);
    EXPECT_EQ(readNativeFile(root.path() + "/drive_c/text.ini"),
              std::optional<std::string>("[a]\r\nk=v\r\n\r\nend\r\nmore\r\n"));
}

TEST(HostStdioFile, TextModeReadsCrLfAsLfAcrossEveryPieceBoundary) {
    ScopedMachineRoot root;
    std::string bytes;
    std::string expected;
    for (int i = 0; i < 3000; ++i) {
        std::string line(size_t(i % 7), 'x');
        bytes += line + (i % 5 == 0 ? "\r" : "") + "\r\n";  // now and then a lone CR before the pair
        expected += line + (i % 5 == 0 ? "\r" : "") + "\n";
    }
    // A CR at the very end has no LF to pair with and must not be lost or waited for.
    bytes += "tail\r";
    expected += "tail\r";
    writeNativeFile(root.path() + "/drive_c/lines.txt", bytes);

    std::FILE* f = host::openStdioFile("c:/LINES.TXT", "rt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), expected);
    std::fclose(f);

    f = host::openStdioFile("C:\\lines.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), bytes);
    std::fclose(f);

    // A pair split between two pieces of the file, wherever the stream's buffers end.
    for (size_t at : {1023u, 1024u, 4095u, 4096u, 8191u, 8192u, 16383u, 16384u}) {
        // With 1023 characters first, the CR is the last byte of a 1024-byte piece and the LF
        // opens the next; with 1024, the pair starts a new piece.
        writeNativeFile(root.path() + "/drive_c/split.txt", std::string(at, 'x') + "\r\ny\r");
        f = host::openStdioFile("C:\\split.txt", "rt");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(readAll(f), std::string(at, 'x') + "\ny\r") << at;
        std::fclose(f);
    }

    // Lines of any length come back whole.
    const std::string longLine(100000, 'y');
    // The line is much longer than the piece in readAll, so it is gathered over many reads.
    writeNativeFile(root.path() + "/drive_c/long.txt", longLine + "\r\nnext\r\n");
    f = host::openStdioFile("C:\\long.txt", "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(readAll(f), longLine + "\nnext\n");
    std::fclose(f);
}

TEST(HostStdioFile, BadModesMissingFilesAndExclusiveCreation) {
    ScopedMachineRoot root;
    writeNativeFile(root.path() + "/drive_c/there", "x");
    EXPECT_EQ(host::openStdioFile("C:\\missing", "r"), nullptr);
    EXPECT_EQ(host::openStdioFile("C:\\there", "q"), nullptr);
    EXPECT_EQ(host::openStdioFile("C:\\there", ""), nullptr);
    EXPECT_EQ(host::openStdioFile("C:\\there", nullptr), nullptr);
    EXPECT_EQ(host::openStdioFile("", "r"), nullptr);
    // Exclusive creation must fail on an existing file without emptying it, as the next check
    // shows.
    EXPECT_EQ(host::openStdioFile("C:\\there", "wx"), nullptr);
    EXPECT_EQ(readNativeFile(root.path() + "/drive_c/there"), std::optional<std::string>("x"));
    std::FILE* f = host::openStdioFile("C:\\new", "wxt");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST(HostModule, OtherProcessesAreLookedUpByTheirId) {
    std::string self;
    ASSERT_TRUE(host::modulePath(self).ok());
    std::string path;
    EXPECT_EQ(host::processModulePath(0, path).code, host::kErrorInvalidParameter);
    // The number lies above the largest process id that Linux hands out, so no process can have
    // it.
    EXPECT_EQ(host::processModulePath(0x7ffffffe, path).code, host::kErrorInvalidParameter);
}

}  // namespace

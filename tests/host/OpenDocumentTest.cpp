/*
 * Tests opening documents and addresses through an external program, with a shell script in the
 * opener's place. The script puts its first argument into an environment variable and becomes this
 * test binary, running only the disabled child test. That child records the target in the
 * machine's drive C and sets a named event, on which the fixture waits before reading the file. A
 * wait has to use up the signal, since the tests end by expecting a timeout to prove that refused
 * calls started no opener.
 */
#include "host/OpenDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"
#include "host/Environment.h"
#include "host/Event.h"
#include "host/File.h"
#include "host/Module.h"

namespace {

namespace fs = std::filesystem;
using ostra_test::ScopedEnvironment;
using ostra_test::ScopedMachineRoot;

constexpr const char* kTargetVariable = "OSTRA_OPEN_TEST_TARGET";
constexpr const char* kOpenedEvent = "ostra-test-opened";

// The opener of these tests: a copy of this program that writes the target it was given to
// C:\opened.txt and then sets the event, so that the test knows when to look.
TEST(HostOpenDocumentChild, DISABLED_RecordsItsTarget) {
    std::optional<std::string> target = host::getEnv(kTargetVariable);
    // Stops here when run without the script, for instance by someone enabling all disabled tests.
    ASSERT_TRUE(target.has_value());
    ASSERT_TRUE(host::replaceFileContents("C:\\opened.txt", *target).ok());
    host::NamedEvent opened;
    ASSERT_TRUE(opened.open(kOpenedEvent, host::NamedEventOpen::OpenExisting).ok());
    ASSERT_TRUE(opened.set().ok());
}

class HostOpenDocument : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() + "/drive_c/Docs");
        writeOpener(recorder_);
        // The event must exist before an opener runs, because the child opens it with
        // OpenExisting.
        ASSERT_TRUE(opened_.open(kOpenedEvent).ok());
    }
    void TearDown() override { host::removeNamedEvent(kOpenedEvent); }

    void writeOpener(const std::string& path) {
        std::string exe;
        ASSERT_TRUE(host::modulePath(exe).ok());
        // The quotes around $1 keep a target with spaces in one piece, and the shell does not
        // expand its value again, so a literal $HOME arrives unchanged. The filter alone would not
        // run a DISABLED_ test, hence the extra flag. Discarding standard output keeps the child's
        // test report out of the parent's.
        ostra_test::writeNativeFile(path, "#!/bin/sh\n" + std::string(kTargetVariable) + "=\"$1\" exec " +
                                              ostra_test::shellQuote(exe) +
                                              " --gtest_also_run_disabled_tests"
                                              " --gtest_filter=HostOpenDocumentChild.DISABLED_RecordsItsTarget"
                                              " > /dev/null\n");
        fs::permissions(path, fs::perms::owner_all);
    }

    // What the opener was given, once it has told that it ran.
    std::string openedTarget() {
        // EXPECT, because ASSERT cannot be used in a function that returns a value. After a
        // timeout the file is still read and may hold the previous target.
        EXPECT_TRUE(opened_.wait(120000).ok()) << "the opener did not run";
        return ostra_test::readNativeFile(root_.path() + "/drive_c/opened.txt").value_or("<nothing>");
    }

    // Declared first because the initializer of recorder_ reads its path.
    ScopedMachineRoot root_;
    std::string recorder_ = root_.path() + "/bin/record-open";
    host::NamedEvent opened_;
};

TEST_F(HostOpenDocument, HandsTheOpenerAnAddressAsItIsAndADocumentAsItsNativePath) {
    ScopedEnvironment opener(host::kOpenerVariable, recorder_);
    ASSERT_TRUE(host::openDocument("https://example.com/a b?x=1&y=$HOME").ok());
    EXPECT_EQ(openedTarget(), "https://example.com/a b?x=1&y=$HOME");

    ostra_test::writeNativeFile(root_.path() + "/drive_c/Docs/Read Me.txt", "hello\n");
    // The given name differs in case from the one on disk, and the opener must get the spelling on
    // disk.
    ASSERT_TRUE(host::openDocument("c:\\docs\\READ ME.TXT").ok());
    EXPECT_EQ(openedTarget(), root_.path() + "/drive_c/Docs/Read Me.txt");

    ASSERT_TRUE(host::openDocument("C:\\Docs").ok());
    EXPECT_EQ(openedTarget(), root_.path() + "/drive_c/Docs");

    // A relative name is no document of the machine, and never reaches the opener as an option.
    ostra_test::writeNativeFile(root_.path() + "/drive_c/Docs/-notes.txt", "");
    // From inside Docs the name does lead to an existing file, so the refusal comes from its being
    // relative, not from its being missing.
    const fs::path before = fs::current_path();
    fs::current_path(root_.path() + "/drive_c/Docs");
    host::Result relative = host::openDocument("-notes.txt");
    fs::current_path(before);
    EXPECT_EQ(relative.code, host::kErrorBadPathname) << relative.message;
    EXPECT_EQ(host::openDocument("\\\\server\\share\\doc.txt").code, host::kErrorBadPathname);

    EXPECT_EQ(host::openDocument("C:\\Docs\\missing.txt").code, host::kErrorFileNotFound);
    EXPECT_EQ(host::openDocument("C:\\Nowhere\\missing.txt").code, host::kErrorPathNotFound);
    EXPECT_EQ(host::openDocument("").code, host::kErrorInvalidParameter);
    // A zero byte would hand the opener a shorter name than the one asked for.
    EXPECT_EQ(host::openDocument(std::string("C:\\Docs\0\\x", 10)).code, host::kErrorInvalidName);
    EXPECT_EQ(host::openDocument(std::string("https://a\0b", 11)).code, host::kErrorInvalidParameter);
    EXPECT_EQ(opened_.wait(0).code, host::kErrorWaitTimeout);  // none of those ran the opener
}

TEST_F(HostOpenDocument, WithoutAChosenOpenerXdgOpenInPathOpensOrNoApplicationIsAssociated) {
    ScopedEnvironment noOpener(host::kOpenerVariable, nullptr);
    writeOpener(root_.path() + "/tools/xdg-open");
    {
        // The script names its shell and the test program by path, so PATH needs to hold only the
        // folder with xdg-open.
        ScopedEnvironment path("PATH", root_.path() + "/tools");
        ASSERT_TRUE(host::openDocument("mailto:someone@example.com").ok());
        EXPECT_EQ(openedTarget(), "mailto:someone@example.com");
    }
    {
        ScopedEnvironment path("PATH", root_.path() + "/bin-without-opener");
        host::Result r = host::openDocument("https://example.com/");
        EXPECT_EQ(r.code, host::kErrorNoAssociation);
        EXPECT_NE(r.message.find("No application is associated with the specified file for this operation."),
                  std::string::npos);
    }
    {
        ScopedEnvironment empty(host::kOpenerVariable, "");  // set but empty: not chosen
        ScopedEnvironment path("PATH", root_.path() + "/bin-without-opener");
        EXPECT_EQ(host::openDocument("https://example.com/").code, host::kErrorNoAssociation);
    }
    // A chosen opener that does not exist is reported as file not found, which tells it apart from
    // having no opener at all.
    ScopedEnvironment missing(host::kOpenerVariable, root_.path() + "/bin/no-such-opener");
    EXPECT_EQ(host::openDocument("https://example.com/").code, host::kErrorFileNotFound);
    EXPECT_EQ(opened_.wait(0).code, host::kErrorWaitTimeout);
}

}  // namespace

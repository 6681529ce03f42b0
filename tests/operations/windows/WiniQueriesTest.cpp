/*
 * Checks the questions an installer asks of the machine: uninstall entries, system folders,
 * publishers, log paths, running programs, the help URL and registry values. Each test gets its
 * own machine root, writes entries, files or a small program into it, and then asks a back end
 * whose product name and help URL the test chooses. The answers are compared together with the
 * debug log and the message list, since most of these queries must leave both empty. Flag 0 asks
 * the native registry view and flag 1 the 32-bit one, and an entry in one view must not answer for
 * the other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RegistryFixture.h"
#include "common/ScopedEnvironment.h"
#include "common/ScopedMachineRoot.h"
#include "common/ShownChain.h"
#include "common/ShownString.h"
#include "host/File.h"
#include "host/OpenDocument.h"
#include "host/Process.h"
#include "host/Registry.h"
#include "operations/windows/Wini.h"
#include "support/containers/GrowableArray.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"

#include "model_common/CapturedLog.h"

namespace {

using ostra_test::shownChain;

// Without a backslash at the end; the helper that writes entries adds it before the name.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

namespace fs = std::filesystem;

// A back end whose product has a full name and a help URL, as its description would give them.
class Named : public Wini {
public:
    Named() : Wini(0, 0, 0) {}
    std::string fullName = "Ostra Product 2";
    // False makes the name query fail with -1, as for a description without a name.
    bool hasName = true;
    // No value makes the URL query fail, while an empty text succeeds and gives an empty URL; the
    // caller has to treat both as no URL.
    std::optional<std::string> helpUrl;
    int32_t GetFullName(char* buffer, int32_t size) override {
        return hasName ? copied(fullName, buffer, size) : -1;
    }
    int32_t GetInstallHelpURL(char* buffer, int32_t size) override {
        return helpUrl ? copied(*helpUrl, buffer, size) : -1;
    }

private:
    // Cuts a text that does not fit and still returns 0: with size 4, Ostra gives Ost. Only a null
    // buffer or a size below 1 gives -1, before anything is written.
    static int32_t copied(const std::string& text, char* buffer, int32_t size) {
        if (buffer == nullptr || size < 1) return -1;
        std::strncpy(buffer, text.c_str(), static_cast<size_t>(size - 1));
        // strncpy writes no terminator when the text fills the space, so the last byte is set here
        // in each case.
        buffer[size - 1] = '\0';
        return 0;
    }
};

// Keeps the order of the list, so comparing the result also checks the sorting.
std::vector<std::string> shownList(const GrowableArray<String>& list) {
    std::vector<std::string> shown;
    for (int32_t i = 0; i < list.count(); ++i) shown.push_back(ostra_test::shown(list[i]));
    return shown;
}

class WiniQueries : public ::testing::Test {
protected:
    void SetUp() override { wini_.setDebugLog(&log_, 0); }

    // An uninstall entry with its values, in the 64-bit or the 32-bit view.
    void entry(const std::string& name, bool view32 = false,
               const std::vector<std::pair<std::string, std::string>>& values = {}) {
        host::RegKey key;
        // The cast gives both branches the same type. Without the flag the key is made in the view
        // that is native to the process.
        const uint32_t access = host::kKeyAllAccess | (view32 ? uint32_t{host::kKeyWow64_32Key} : 0u);
        host::Result r = key.create(host::RegKey(host::RegRoot::LocalMachine), std::string(kUninstallKey) + "\\" + name,
                                    access);
        ASSERT_TRUE(r.ok()) << r.message;
        for (const auto& value : values) {
            r = key.setValue(value.first, host::kRegSz, host::regStringData(value.second));
            ASSERT_TRUE(r.ok()) << r.message;
        }
    }

    // Members are destroyed in reverse order, so the back end goes before the log it writes to,
    // and the machine root goes last.
    ostra_test::ScopedMachineRoot root_;
    ostra_test::CapturedLog log_;
    Named wini_;
};

TEST_F(WiniQueries, AnUninstallEntryIsFoundInItsOwnViewAndANullNameMeansTheProduct) {
    // One entry in each view and one under the product's own name. The cases then ask for each in
    // the right and in the wrong view.
    entry("Native App");
    entry("Old App", true);
    entry("Ostra Product 2");
    struct Case {
        const char* name;
        int32_t flags;
        bool found;
    } cases[] = {
        {"Native App", 0, true},    {"native app", 0, true}, {"Native App", 1, false},
        {"Old App", 1, true},       {"Old App", 0, false},   {"Missing", 0, false},
        {nullptr, 0, true},         {nullptr, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "null") + " flags " + std::to_string(c.flags));
        EXPECT_EQ(wini_.hasUninstallEntry(c.name, c.flags), c.found);
    }
    // With no product name to stand in for the null, the answer is no, not an error.
    wini_.hasName = false;
    EXPECT_FALSE(wini_.hasUninstallEntry(nullptr, 0));
    // A query changes nothing and is no error.
    EXPECT_EQ(wini_.messageList()->count(), 0);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(WiniQueries, SystemFoldersComeFromTheCollectionAndAreNotMade) {
    ScopedErrorChain error;
    // Starts with a text of its own, so that a path left alone can be told from one that was set.
    String path("unchanged");
    wini_.getSystemDirectory(error.out(), "PROGRAM_FILES", &path);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(ostra_test::shown(path), "C:\\Program Files");
    // The query only names the folder; on this new machine it must not come into being.
    EXPECT_FALSE(host::pathExists("C:\\Program Files"));

    path.assign("unchanged");
    // The identifiers are compared with their case. An unknown one gives an error and leaves the
    // path as it was.
    wini_.getSystemDirectory(error.out(), "program_files", &path);
    EXPECT_EQ(shownChain(error.get()), "-2 Unknown system directory string ID: program_files");
    EXPECT_EQ(ostra_test::shown(path), "unchanged");
}

TEST_F(WiniQueries, ShellVariablesNameTheSystemFoldersOfTheBackEnd) {
    char value[260] = {};
    // The result is -2 although the value is filled in, so a caller cannot take that code to mean
    // an empty buffer.
    EXPECT_EQ(wini_.GetVariable("SHELL/PROGRAM_FILES", value, sizeof value), -2);
    EXPECT_STREQ(value, "C:\\Program Files");
    // Overwrites the first answer, so that the second check cannot pass on what is left of it. The
    // second name also shows that the prefix may be in small letters and followed by a backslash.
    std::strcpy(value, "unchanged");
    EXPECT_EQ(wini_.GetVariable("shell\\PROGRAM_FILES_COMMON", value, sizeof value), -2);
    EXPECT_STREQ(value, "C:\\Program Files\\Common Files");
}

TEST_F(WiniQueries, ApplicationsAreFoundByTheirExactPublisherAndTheFilterInTheirName) {
    // Written in another order than expected back: the names come sorted without regard to case,
    // so ostra tools stands between Reader and Writer.
    entry("Ostra Writer", false, {{"Publisher", "Ostra Software Ltd"}});
    entry("Ostra Reader", false, {{"Publisher", "Ostra Software Ltd"}});
    entry("ostra tools", false, {{"Publisher", "Ostra Software Ltd"}});
    // This publisher differs only in case and the next one only by a full stop; neither may count.
    entry("Ostra Clone", false, {{"Publisher", "ostra software ltd"}});
    entry("Ostra Suite", false, {{"Publisher", "Ostra Software Ltd."}});
    entry("Ostra Old", true, {{"Publisher", "Ostra Software Ltd"}});
    entry("Other", false, {{"Publisher", "Other Ltd"}});
    struct Case {
        const char* filter;
        int32_t flags;
        std::vector<std::string> names;
    } cases[] = {
        {nullptr, 0, {"Ostra Reader", "ostra tools", "Ostra Writer"}},
        {"", 0, {"Ostra Reader", "ostra tools", "Ostra Writer"}},
        {"Ostra", 0, {"Ostra Reader", "Ostra Writer"}},
        {"Writer", 0, {"Ostra Writer"}},
        {"writer", 0, {}},
        {nullptr, 1, {"Ostra Old"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filter != nullptr ? c.filter : "null") + " flags " + std::to_string(c.flags));
        GrowableArray<String> found;
        const int32_t n = wini_.findApplicationsByPublisher(&found, c.filter, "Ostra Software Ltd", c.flags);
        EXPECT_EQ(n, static_cast<int32_t>(c.names.size()));
        EXPECT_EQ(shownList(found), c.names);
        // A null list asks only for the number, which must be the same as when the names are
        // collected.
        EXPECT_EQ(wini_.findApplicationsByPublisher(nullptr, c.filter, "Ostra Software Ltd", c.flags), n);
    }
    EXPECT_EQ(wini_.findApplicationsByPublisher(nullptr, nullptr, nullptr, 0), 0);
    // The maker's own products in the native view.
    EXPECT_EQ(wini_.countInstalledApplications(), 3);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(WiniQueries, TheActionLogPathIsTakenWholeFromTheUninstallCommand) {
    // As registerApplication writes it.
    entry("Registered", false,
          {{"UninstallString", "\"C:\\P\\u.exe\" -uninstall=\"C:\\P\\install.log\" -uninstallApp=\"X 1\""}});
    // The closing quote is missing, so the path runs to the end of the command.
    entry("Unquoted end", false, {{"UninstallString", "u.exe -uninstall=\"C:\\P\\last.log"}});
    // A command without the uninstall option has no log to name: the result is 0 and the buffer
    // becomes empty.
    entry("Foreign", false, {{"UninstallString", "\"C:\\F\\remove.exe\" /S"}});
    entry("Old", true, {{"UninstallString", "\"C:\\O\\u.exe\" -uninstall=\"C:\\O\\install.log\""}});
    struct Case {
        const char* name;
        int32_t size;
        int32_t result;
        std::string path;
    } cases[] = {
        {"Registered", 1560, 1, "C:\\P\\install.log"},
        {"Unquoted end", 1560, 1, "C:\\P\\last.log"},
        {"Foreign", 1560, 0, ""},
        {"Old", 1560, 0, ""},
        {"Missing", 1560, 0, ""},
        // Room for the path and its terminator, and one byte less: a cut path is never given.
        {"Registered", 17, 1, "C:\\P\\install.log"},
        {"Registered", 16, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.size));
        char buffer[1560];
        // Filled with a visible character, so that an empty answer proves that a terminator was
        // written and not that the buffer began empty.
        std::memset(buffer, '#', sizeof buffer);
        // The path C:\P\install.log has 16 characters. With its terminator it needs 17 bytes, so
        // size 17 succeeds and size 16 gives 0 and an empty text.
        EXPECT_EQ(wini_.getActionLogPath(c.name, buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer), c.path);
    }
    char buffer[8];
    // A null buffer or a null name gives a third result, neither 0 nor 1, so a caller that tests
    // only for nonzero would take it for a path found.
    EXPECT_EQ(wini_.getActionLogPath("Registered", nullptr, 1560), 4096);
    EXPECT_EQ(wini_.getActionLogPath(nullptr, buffer, sizeof buffer), 4096);
}

TEST_F(WiniQueries, ARunningProgramIsFoundByItsNameAndDirectory) {
    // A name of this test's own, so that other tests' programs are never taken for it.
    fs::create_directories(root_.path() + "/drive_c/App");
    fs::copy_file(fs::canonical("/bin/sleep"), root_.path() + "/drive_c/App/WiniProbe.exe");
    host::Process program;
    // The copied sleep runs for 1000 seconds, long enough for the queries; the test ends it
    // itself.
    ASSERT_TRUE(host::startProcess({"C:\\App\\WiniProbe.exe", "1000"}, {}, program).ok());
    EXPECT_TRUE(wini_.isAppRunning("winiprobe.EXE", nullptr));
    // The directory matches despite its small letters, forward slashes and the slash at its end. A
    // null directory, as in the line above, accepts the program anywhere.
    EXPECT_TRUE(wini_.isAppRunning("WiniProbe.exe", "c:/app/"));
    EXPECT_FALSE(wini_.isAppRunning("WiniProbe.exe", "C:\\Other"));
    // The one that runs elsewhere is told in the installer's debug log.
    EXPECT_EQ(log_.lastLine(),
              "App \"WiniProbe.exe\" running in separate dir: \"c:\\app\\winiprobe.exe\" - searched: \"c:\\other\"");
    ASSERT_TRUE(program.terminate(0).ok());
    // The query comes only after the wait, since a program that was just told to stop may still be
    // listed.
    ASSERT_TRUE(program.wait().ok());
    EXPECT_FALSE(wini_.isAppRunning("WiniProbe.exe", nullptr));
    EXPECT_FALSE(wini_.isAppRunning(nullptr, nullptr));
}

TEST_F(WiniQueries, TheHelpUrlIsOpenedWhenThereIsOne) {
    const std::string opened = root_.path() + "/opened.txt";
    const std::string opener = root_.path() + "/record-open";
    // The script writes to a second name and then renames it. The expected file thus appears only
    // when it is complete, and its existence is enough to wait for.
    ostra_test::writeNativeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + opened + ".part\" && mv \"" + opened +
                                            ".part\" \"" + opened + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);

    // Without a help URL, or with an empty one, nothing is opened.
    for (const std::optional<std::string>& url : {std::optional<std::string>(), std::optional<std::string>("")}) {
        // Set for one pass only; the former value comes back at the end of the block.
        ostra_test::ScopedEnvironment chosen(host::kOpenerVariable, opener);
        wini_.helpUrl = url;
        log_.clear();
        // Here 0 means that nothing was opened; the case with a URL below gives a value other than
        // 0.
        EXPECT_EQ(wini_.OpenHelpURL(nullptr), 0);
        EXPECT_EQ(log_.lines(), std::vector<std::string>{"WARNING: No help url is specified in the installation!"});
    }

    // Holds a question mark and an ampersand, which a shell would interpret if the URL were put
    // into a command unquoted. It must arrive as one argument, unchanged.
    wini_.helpUrl = "https://example.com/help?topic=install&x=1";
    {
        ostra_test::ScopedEnvironment chosen(host::kOpenerVariable, opener);
        log_.clear();
        EXPECT_NE(wini_.OpenHelpURL(nullptr), 0);
        EXPECT_TRUE(log_.lines().empty());
        // The opener runs on its own; it has done when its file is there.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Asks every 10 milliseconds and gives up after 60 seconds, so an opener that fails ends
        // in a failed comparison and not in an endless wait.
        while (!fs::exists(opened) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(ostra_test::readNativeFile(opened).value_or("<not opened>"), *wini_.helpUrl);
    }

    // No opener at all: the shell's error goes to the debug log.
    ostra_test::ScopedEnvironment none(host::kOpenerVariable, nullptr);
    // The variable is unset and PATH names a folder without programs, so no opener installed on
    // the real machine can be found.
    ostra_test::ScopedEnvironment path("PATH", root_.path() + "/no-programs");
    log_.clear();
    EXPECT_EQ(wini_.OpenHelpURL(nullptr), 0);
    // Asserted, because the next line reads the first element. Only the beginning of that line is
    // compared, up to the error number.
    ASSERT_EQ(log_.lines().size(), 1u);
    EXPECT_EQ(log_.lines()[0].rfind("ERROR: Could not start ShellExecute: (1155) ", 0), 0u) << log_.lines()[0];
    EXPECT_EQ(wini_.messageList()->count(), 0);
}

TEST_F(WiniQueries, TheMachinesOtherReadsReachTheQueries) {
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, "Software\\Vendor\\Product1", "Version", "1.5");
    ostra_test::putRegistryString(host::RegRoot::LocalMachine, "Software\\Vendor\\Product2", "Version", "2.5");
    char buffer[64];
    // The key is given with forward slashes here and with backslashes below; both forms must reach
    // it.
    EXPECT_EQ(wini_.readWinRegValue("HKEY_LOCAL_MACHINE", "Software/Vendor/Product1", "Version", buffer,
                                    sizeof buffer, 0),
              0);
    EXPECT_STREQ(buffer, "1.5");
    // Both products match the wildcard and the value of Product2 is given, while the pattern match
    // further down gives that of Product1.
    EXPECT_EQ(wini_.readWinRegValueWildcard("HKEY_LOCAL_MACHINE", "Software\\Vendor\\Product*", "Version", buffer,
                                            sizeof buffer, nullptr, '*', 0),
              0);
    EXPECT_STREQ(buffer, "2.5");
    ScopedErrorChain error;
    String text;
    wini_.getWinRegStrMatch(error.out(), &text, "HKEY_LOCAL_MACHINE", "Software\\Vendor", "Product[0-9]", "Version",
                            nullptr, nullptr);
    EXPECT_FALSE(error) << shownChain(error.get());
    EXPECT_EQ(ostra_test::shown(text), "1.5");

    // Two paths, the number of variables and then the variable itself, with tabs between its
    // parts.
    ostra_test::writeNativeFile(root_.path() + "/drive_c/other.log",
                                "C:\\other.xml\r\nC:\\other.bak\r\nNUMVARS\t1\r\nVAR\tTARGETDIR\tC:\\Other\r\n");
    EXPECT_TRUE(wini_.readLogVariable("C:\\other.log", "TARGETDIR", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "C:\\Other");
    // Names of logged variables are compared with their case, so the small letters find nothing.
    EXPECT_FALSE(wini_.readLogVariable("C:\\other.log", "targetdir", buffer, sizeof buffer));

    EXPECT_EQ(ostra_test::shown(wini_.getCleanupLogPath()),
              "C:\\Program Files\\Common Files\\OstraGroup\\ostra_installs_cleanup.log");
    EXPECT_TRUE(log_.lines().empty());
    EXPECT_EQ(wini_.messageList()->count(), 0);
}

}  // namespace

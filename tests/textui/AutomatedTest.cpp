/*
 * Checks the input provider for unattended runs, which answers each question itself. The tests
 * cover its three stages: open examines the answer file and explains a refusal, the question
 * methods return the value or index they were given without printing, and finish prints one line
 * on the outcome. Standard output is captured around the calls, so both the text and the silence
 * are checked.
 */
#include "textui/Automated.h"

#include <gtest/gtest.h>

#include <string>

#include "common/Packer.h"

namespace {

using ostra_test::PackerWorkspace;

// One answer file and what open must do with it. A null printed means that the parser's wording is
// not fixed, and the test then checks just the start and the end of the output.
struct OpenCase {
    const char* name;
    const char* file;      // the answer file's name in the workspace; null: no answer file
    const char* contents;  // null: the file is not written
    bool opens;
    const char* printed;   // %s stands for the file's path
};

// The search goes on behind the inserted path, so a path that itself contains "%s" is not expanded
// again and the loop ends.
std::string withPath(const char* format, const std::string& path) {
    std::string text = format;
    for (size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", at + path.size()))
        text.replace(at, 2, path);
    return text;
}

TEST(Automated, OpenChecksTheAnswerFile) {
    // DefValues may sit below another root element, and having no answer file at all is accepted;
    // a file without DefValues anywhere is refused.
    const OpenCase cases[] = {
        {"no answer file", nullptr, nullptr, true, ""},
        {"a missing file", "missing.xml", nullptr, false,
         "The file \"%s\" does not exist! Please specify existing file!\n"},
        {"a file that does not parse", "broken.xml", "<DefValues><Value>", false, nullptr},
        {"no DefValues", "other.xml", "<Other><Value Name=\"A\">1</Value></Other>", false,
         "The file \"%s\" is not a propper XML installation config file. The installation can not continue!\n"},
        {"DefValues inside another element", "nested.xml", "<Root><DefValues/></Root>", true, ""},
        {"an answer file", "config.xml", "<DefValues>\n <Value Name=\"A\" DataType=\"value\">1</Value>\n</DefValues>",
         true, ""},
    };
    PackerWorkspace workspace;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.file != nullptr ? workspace.path() + "/" + c.file : "";
        // The cases share one workspace, so the missing file's name must not be used by any case
        // that writes one.
        if (c.contents != nullptr) workspace.writeFile(c.file, c.contents);
        Automated provider(c.file != nullptr ? path.c_str() : nullptr, false);
        testing::internal::CaptureStdout();
        EXPECT_EQ(provider.open(), c.opens);
        std::string printed = testing::internal::GetCapturedStdout();
        if (c.printed != nullptr) {
            EXPECT_EQ(printed, withPath(c.printed, path));
        } else {
            // The parser's error, then the line of a file that is not an answer file.
            const std::string first = "Error parsing " + path + ": ";
            const std::string second = withPath(
                "The file \"%s\" is not a propper XML installation config file. The installation can not continue!\n",
                path);
            // Must stop the test when it fails: with shorter output the subtraction below would
            // wrap around and substr would throw.
            ASSERT_GT(printed.size(), first.size() + second.size()) << printed;
            EXPECT_EQ(printed.compare(0, first.size(), first), 0) << printed;
            EXPECT_EQ(printed.substr(printed.size() - second.size()), second);
            // The first line feed must be the byte just before the final message, so whatever the
            // parser reports fits on a single line.
            EXPECT_EQ(printed.find('\n'), printed.size() - second.size() - 1) << "one line of the parse error";
        }
    }
}

TEST(Automated, AnswersEveryQuestionWithItsDefaultWithoutPrinting) {
    Automated provider(nullptr, false);
    GrowableArray<String> options;
    (void)options.append(String("one"));
    (void)options.append(String("two"));
    const uint8_t enabled[] = {1, 1};
    // Eight bytes hold seven characters and the terminator, so "C:\Program Files" is cut to
    // "C:\Prog".
    char buffer[8] = "old";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(provider.getString("Directory", buffer, sizeof buffer, "C:\\Program Files", "D:\\", true));
    EXPECT_STREQ(buffer, "C:\\Prog") << "the current value, cut to the buffer";
    // A null current value gives an empty answer; the other value passed, "D:\", is not used in
    // its place.
    EXPECT_TRUE(provider.getString("Directory", buffer, sizeof buffer, nullptr, "D:\\", true));
    EXPECT_STREQ(buffer, "");
    // A null buffer of size 0 is accepted and still counts as answered.
    EXPECT_TRUE(provider.getString("Nothing", nullptr, 0, "value", nullptr, false));
    // The index comes back unchecked, even -1 and 2, which lie outside the two options, so a
    // caller has to pass an index it can use.
    for (int32_t index : {-1, 0, 1, 2}) {
        EXPECT_EQ(provider.getYesNo("Sure?", index, "yes", "no", false, false), index);
        EXPECT_EQ(provider.getChoice("Pick", index, options, enabled), index);
    }
    provider.pause("Press Enter");
    provider.abort();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // The text is printed as it is, with no line feed added, so a caller that wants one has to
    // include it.
    testing::internal::CaptureStdout();
    provider.showMessage("A message without line feed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "A message without line feed");
}

// The constructor's flag chooses between the wording for installing and uninstalling, and the
// argument of finish chooses between success and error. The result is true in all four cases, so
// it does not tell a caller whether the run failed.
TEST(Automated, FinishReportsTheOutcome) {
    struct Case {
        bool uninstall;
        bool error;
        const char* printed;
    } cases[] = {
        {false, false, "Automatic installation was successful!\n"},
        {false, true, "The automatic installer has encountered an ERROR!\n"},
        {true, false, "Automatic uninstallation was successful!\n"},
        {true, true, "The automatic uninstaller has encountered an ERROR!\n"},
    };
    for (const Case& c : cases) {
        Automated provider(nullptr, c.uninstall);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(provider.finish(c.error));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
    }
}

}  // namespace

#include "support/tutils/files/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "host/File.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/Paths.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::ScopedMachineRoot;
using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;

constexpr const char* kIni = "C:\\conf\\setup.ini";

class IniFile : public testing::Test {
protected:
    std::string nativeIni() const { return root_.path() + "/drive_c/conf/setup.ini"; }
    void writeIni(const std::string& bytes) { writeNativeFile(nativeIni(), bytes); }
    std::optional<std::string> iniBytes() const { return readNativeFile(nativeIni()); }

    std::vector<std::string> linesOf(const char* path, const char* mode = "rt") {
        std::vector<std::string> out;
        FILE* file = fopenUtf8(path, mode);
        EXPECT_NE(file, nullptr) << path;
        GrowableArray<char*> lines;
        EXPECT_TRUE(readTextLines(lines, file));
        if (file != nullptr) std::fclose(file);
        for (const char* line : lines) out.emplace_back(line);
        freeTextLines(lines);
        return out;
    }

    ScopedMachineRoot root_;
};

TEST_F(IniFile, ReadsLinesOfAnyLengthWithEitherLineEnd) {
    const std::string longLine(300000, 'v');
    writeIni("[A]\r\nk=" + longLine + "\nlf only\n\r\n\nlast without end");
    EXPECT_EQ(linesOf(kIni), (std::vector<std::string>{"[A]", "k=" + longLine, "lf only", "", "", "last without end"}));

    writeIni("");
    EXPECT_TRUE(linesOf(kIni).empty());

    // The list is emptied first; a null file leaves it empty.
    GrowableArray<char*> lines;
    ASSERT_TRUE(lines.append(static_cast<char*>(heapAllocate(4))));
    EXPECT_TRUE(readTextLines(lines, nullptr));
    EXPECT_EQ(lines.count(), 0);
    freeTextLines(lines);
    EXPECT_EQ(lines.capacity(), 0);
    EXPECT_EQ(lines.data(), nullptr);
}

TEST_F(IniFile, WritesEveryModeWithCrLfLineEnds) {
    struct Case {
        const char* before;  // the file's bytes; null: no file
        const char* section;
        const char* key;
        const char* value;
        const char* beforeKey;
        const char* after;
    } cases[] = {
        // A new key goes behind the section's last key line, before its comments.
        {"[A]\nx=1\n;note\n[B]\n", "A", "y", "2", nullptr, "[A]\r\nx=1\r\ny=2\r\n;note\r\n[B]\r\n"},
        // Sections are found without case, keys only with it.
        {"[A]\nx=1\n;note\n[B]\n", "a", "x", "2", nullptr, "[A]\r\nx=2\r\n;note\r\n[B]\r\n"},
        {"[A]\nx=1\n;note\n[B]\n", "A", "X", "2", nullptr, "[A]\r\nx=1\r\nX=2\r\n;note\r\n[B]\r\n"},
        {"[A]\nx=1\n;note\n[B]\n", "A", "z", "3", "x", "[A]\r\nz=3\r\nx=1\r\n;note\r\n[B]\r\n"},
        {"[A]\nx=1\ny=2\nz=3\n[B]\n", "A", "z", "9", "x", "[A]\r\nz=9\r\nx=1\r\ny=2\r\n[B]\r\n"},
        {"[A]\nx=1\n[B]\n", "A", "z", "3", "missing", "[A]\r\nx=1\r\nz=3\r\n[B]\r\n"},
        // Deleting a section keeps the comments between its lines; deleting a key takes its first line.
        {"[A]\nx=1\n;note\n[B]\n", "A", nullptr, nullptr, nullptr, ";note\r\n[B]\r\n"},
        {"[A]\nx=1\n[B]\nk=v\n[a]\ny=1\n", "a", nullptr, nullptr, nullptr, "[B]\r\nk=v\r\n"},
        {"[A]\nx=1\nx=2\n[B]\n", "A", "x", nullptr, nullptr, "[A]\r\nx=2\r\n[B]\r\n"},
        // With a before key, a deletion takes the key from every section of the name.
        {"[A]\nx=1\n[B]\nx=2\n[a]\nx=3\ny=4\n", "A", "x", nullptr, "y", "[A]\r\n[B]\r\nx=2\r\n[a]\r\ny=4\r\n"},
        // A missing section is added at the end; the last section is matched with case there.
        {"[A]\nx=1\n", "C", "k", "v", nullptr, "[A]\r\nx=1\r\n[C]\r\nk=v\r\n"},
        {"[General]\nk=1\n", "general", "n", "2", nullptr, "[General]\r\nk=1\r\n[general]\r\nn=2\r\n"},
        {"[A]\nx=1\n;c\n\n", "A", "y", "2", nullptr, "[A]\r\nx=1\r\n;c\r\n\r\ny=2\r\n"},
        // Blanks belong to keys and values; a value may hold "=".
        {"[A]\n k =1\n", "A", " k ", " a value ", nullptr, "[A]\r\n k = a value \r\n"},
        {"[A]\nk=a=b\n", "A", "k", "c=d", nullptr, "[A]\r\nk=c=d\r\n"},
        {"[A]\n k =1\n", "A", "k", "2", nullptr, "[A]\r\n k =1\r\nk=2\r\n"},
        // Key lines before the first header are the section with the empty name.
        {"k=1\n[A]\nx=1\n", "", "k", "2", nullptr, "k=2\r\n[A]\r\nx=1\r\n"},
        {"k=1\n[A]\nx=1\n", "", "new", "1", nullptr, "k=1\r\nnew=1\r\n[A]\r\nx=1\r\n"},
        // CR LF is read as a line end and nothing unchanged is touched.
        {"[A]\r\nx=1\r\n", "A", "y", "2", nullptr, "[A]\r\nx=1\r\ny=2\r\n"},
        {"[A]\nx=1\n", "A", "missing", nullptr, nullptr, "[A]\r\nx=1\r\n"},
        // A missing file starts empty.
        {nullptr, "S", "k", "v", nullptr, "[S]\r\nk=v\r\n"},
        {nullptr, "", "k", "v", nullptr, "k=v\r\n"},
        {nullptr, "S", "k", nullptr, nullptr, ""},
        {nullptr, "S", nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(nativeIni(), ec);
        if (c.before != nullptr) writeIni(c.before);
        fs::create_directories(root_.path() + "/drive_c/conf");
        const std::string what = std::string(c.before ? c.before : "(no file)") + " / " + c.section + " / " +
                                 (c.key ? c.key : "(null)") + " = " + (c.value ? c.value : "(null)");
        EXPECT_TRUE(writeIniValue(kIni, c.section, c.key, c.value, c.beforeKey)) << what;
        EXPECT_EQ(iniBytes(), std::optional<std::string>(c.after)) << what;
    }
}

TEST_F(IniFile, ALongLineSurvivesARewriteWhole) {
    const std::string value(100000, 'x');
    writeIni("[A]\nlong=" + value + "\n");
    ASSERT_TRUE(writeIniValue(kIni, "A", "y", "1", nullptr));
    EXPECT_EQ(iniBytes(), std::optional<std::string>("[A]\r\nlong=" + value + "\r\ny=1\r\n"));
    char out[100010];
    EXPECT_EQ(readIniString(kIni, "A", "long", nullptr, out, sizeof out), 100001);
    EXPECT_EQ(std::string(out), value);
}

TEST_F(IniFile, ReadsValuesAndListsWithTheirCaseRules) {
    writeIni("top=0\r\n[A]\r\nx=1\r\n k = v w \r\nk=a=b\r\n;x=comment\r\n[B]\r\nx=2\r\n[a]\r\ny=3\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        int32_t size;
        int32_t result;
        std::string bytes;  // out up to and including the result's terminator
    } cases[] = {
        {"A", "x", nullptr, 64, 2, std::string("1\0", 2)},
        {"a", "x", nullptr, 64, 0, std::string("\0", 1)},  // the value lookup compares with case
        {"a", "y", nullptr, 64, 2, std::string("3\0", 2)},
        {"A", " k ", nullptr, 64, 6, std::string(" v w \0", 6)},
        {"A", "k", nullptr, 64, 4, std::string("a=b\0", 4)},
        {"A", ";x", nullptr, 64, 0, std::string("\0", 1)},
        {"", "top", nullptr, 64, 2, std::string("0\0", 2)},
        {"A", "missing", "dflt", 64, 5, std::string("dflt\0", 5)},
        {"A", "missing", "", 64, 1, std::string("\0\0", 2)},
        {"C", "x", "d", 64, 2, std::string("d\0", 2)},
        {"C", "x", nullptr, 64, 0, std::string("\0", 1)},
        {"A", "x", nullptr, 1, 0, std::string("\0", 1)},
        // Keys of every section of the name without case; then every section's name.
        {"a", nullptr, nullptr, 64, 10, std::string("x\0 k \0k\0y\0\0", 11)},
        {nullptr, nullptr, nullptr, 64, 6, std::string("A\0B\0a\0\0", 7)},
        {nullptr, "x", "d", 64, 6, std::string("A\0B\0a\0\0", 7)},
        {nullptr, nullptr, nullptr, 4, 3, std::string("A\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        char out[64];
        std::memset(out, '#', sizeof out);
        const std::string what = std::string(c.section ? c.section : "(null)") + " / " + (c.key ? c.key : "(null)");
        EXPECT_EQ(readIniString(kIni, c.section, c.key, c.defaultValue, out, c.size), c.result) << what;
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes) << what;
    }
}

// One value as the system's profile reader finds it: the section and the key without case, the
// first line of the key in any section of the name, and the value whole and as written.
TEST_F(IniFile, ReadsOneValueWithoutCaseAndWhole) {
    const std::string longValue(5000, 'v');
    writeIni("top=0\r\n[A]\r\nPath=x\r\n k = v w \r\n;hidden=1\r\nempty=\r\n[B]\r\nonly=b\r\n[a]\r\nlate=3\r\n"
             "path=second\r\nlong=" +
             longValue + "\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;  // null: not found
    } cases[] = {
        {"A", "Path", "x"},   {"a", "PATH", "x"},    {"A", " K ", " v w "}, {"A", "k", nullptr},
        {"A", ";hidden", nullptr}, {"A", "empty", ""}, {"A", "late", "3"},  {"A", "only", nullptr},
        {"", "top", "0"},     {"C", "top", nullptr}, {"A", "long", longValue.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.key);
        String value("untouched");
        EXPECT_EQ(readIniValue(kIni, c.section, c.key, value), c.value != nullptr);
        EXPECT_EQ(std::string(value.text()), c.value != nullptr ? c.value : "untouched");
    }

    String value("untouched");
    EXPECT_FALSE(readIniValue("C:\\conf\\missing.ini", "A", "Path", value));
    EXPECT_FALSE(readIniValue(kIni, nullptr, "Path", value));
    EXPECT_FALSE(readIniValue(kIni, "A", nullptr, value));
    writeIni(std::string("[A]\r\nPath=x\r\n\0", 14));
    EXPECT_FALSE(readIniValue(kIni, "A", "Path", value));
    EXPECT_STREQ(value.c_str(), "untouched");
}

TEST_F(IniFile, AFileThatCannotBeReadIsNeitherReadNorRewritten) {
    char out[16] = "untouched";
    EXPECT_EQ(readIniString("C:\\conf\\missing.ini", "A", "x", "d", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");

    // A directory opens but cannot be read; a path through a file does not open at all.
    fs::create_directories(nativeIni());
    EXPECT_EQ(readIniString(kIni, "A", "x", "d", out, sizeof out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_FALSE(writeIniValue(kIni, "A", "x", "1", nullptr));
    EXPECT_TRUE(fs::is_directory(nativeIni()));
    EXPECT_TRUE(fs::is_empty(nativeIni()));

    // A read-only file is read, but not written.
    writeNativeFile(root_.path() + "/drive_c/conf/locked.ini", "[A]\nx=1\n");
    fs::permissions(root_.path() + "/drive_c/conf/locked.ini", fs::perms(0444));
    EXPECT_EQ(readIniString("C:\\conf\\locked.ini", "A", "x", nullptr, out, sizeof out), 2);
    EXPECT_FALSE(writeIniValue("C:\\conf\\locked.ini", "A", "x", "2", nullptr));
    EXPECT_EQ(readNativeFile(root_.path() + "/drive_c/conf/locked.ini"), std::optional<std::string>("[A]\nx=1\n"));
    std::strcpy(out, "untouched");

    writeNativeFile(root_.path() + "/drive_c/conf/file", "data");
    EXPECT_FALSE(writeIniValue("C:\\conf\\file\\setup.ini", "A", "x", "1", nullptr));
    EXPECT_EQ(readNativeFile(root_.path() + "/drive_c/conf/file"), std::optional<std::string>("data"));
    EXPECT_FALSE(writeIniValue("C:\\missing\\setup.ini", "A", "x", "1", nullptr));
    EXPECT_FALSE(fs::exists(root_.path() + "/drive_c/missing"));

    EXPECT_FALSE(writeIniValue(nullptr, "A", "x", "1", nullptr));
    EXPECT_FALSE(writeIniValue(kIni, nullptr, "x", "1", nullptr));
    EXPECT_EQ(readIniString(nullptr, "A", "x", "d", out, sizeof out), 0);
    EXPECT_EQ(readIniString(kIni, "A", "x", "d", nullptr, 16), 0);
}

TEST_F(IniFile, ARewriteThatFailsMidwayLeavesTheOriginal) {
    const std::string original = "[A]\r\nx=1\r\n;note\r\n";
    writeIni(original);
    for (host::ReplaceStep failing : {host::ReplaceStep::Write, host::ReplaceStep::Flush, host::ReplaceStep::Rename}) {
        host::setReplaceFaultHook([failing](host::ReplaceStep step) {
            return step == failing ? host::Result::error(host::kErrorDiskFull) : host::Result::success();
        });
        EXPECT_FALSE(writeIniValue(kIni, "A", "x", "2", nullptr)) << int(failing);
        EXPECT_FALSE(writeIniValue(kIni, "A", nullptr, nullptr, nullptr)) << int(failing);
        host::setReplaceFaultHook({});
        EXPECT_EQ(iniBytes(), std::optional<std::string>(original)) << int(failing);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root_.path() + "/drive_c/conf"))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"setup.ini"}) << int(failing);
    }
    // Memory that runs out while the lines are changed or joined leaves the file alone too.
    for (int32_t n = 1;; ++n) {
        ASSERT_LT(n, 100);
        bool written;
        {
            ScopedAllocationFailure failure(n);
            written = writeIniValue(kIni, "A", "y", "2", nullptr);
        }
        if (written) break;
        EXPECT_EQ(iniBytes(), std::optional<std::string>(original)) << n;
    }
    EXPECT_EQ(iniBytes(), std::optional<std::string>("[A]\r\nx=1\r\n;note\r\ny=2\r\n"));
}

// Lines are kept as C strings, so a zero byte would end a line there: a file that holds one (a
// UTF-16 file among them) is not read, and a rewrite is refused and leaves it byte for byte.
TEST_F(IniFile, AFileThatHoldsAZeroByteIsNeitherReadNorRewritten) {
    using namespace std::string_literals;
    const std::string utf16 = "\xff\xfe[\0A\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0"s;
    const std::string files[] = {"[A]\r\nkeep=ab\0cd\r\n"s, utf16, "\0"s, "[A]\r\nx=1\r\n\0"s};
    for (const std::string& bytes : files) {
        writeIni(bytes);
        char out[64] = "untouched";
        EXPECT_EQ(readIniString(kIni, "A", "keep", "d", out, sizeof out), 0);
        EXPECT_EQ(readIniString(kIni, nullptr, nullptr, nullptr, out, sizeof out), 0);
        EXPECT_STREQ(out, "untouched");

        ScopedErrorChain error;
        EXPECT_FALSE(writeIniValue(kIni, "Other", "x", "1", nullptr, error.out()));
        ASSERT_TRUE(error);
        EXPECT_NE(std::strstr(error.get()->message, kIni), nullptr) << error.get()->message;
        EXPECT_NE(std::strstr(error.get()->message, "zero byte"), nullptr) << error.get()->message;
        EXPECT_EQ(iniBytes(), std::optional<std::string>(bytes));

        FILE* file = fopenUtf8(kIni, "rt");
        ASSERT_NE(file, nullptr);
        GrowableArray<char*> lines;
        EXPECT_FALSE(readTextLines(lines, file));
        EXPECT_EQ(lines.count(), 0);
        std::fclose(file);
    }
}

// A line break in a section, key or value would add lines, and with them sections and keys
// that the next read finds: refused, and the file is not touched.
TEST_F(IniFile, ALineBreakInASectionKeyOrValueIsRefused) {
    const std::string original = "[A]\r\nx=0\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* field;
    } cases[] = {
        {"A", "x", "1\r\n[Injected]\r\nevil=1", "value"},
        {"A", "x", "1\n[Injected]", "value"},
        {"A", "x", "1\rtwo", "value"},
        {"A", "x\r\n[Injected]\r\nevil", "1", "key"},
        {"A", "x\n", nullptr, "key"},
        {"A]\r\n[Injected", "evil", "1", "section"},
        {"A\n", nullptr, nullptr, "section"},
    };
    for (const Case& c : cases) {
        writeIni(original);
        SCOPED_TRACE(std::string(c.section) + " / " + (c.key ? c.key : "(null)") + " = " +
                     (c.value ? c.value : "(null)"));
        ScopedErrorChain error;
        EXPECT_FALSE(writeIniValue(kIni, c.section, c.key, c.value, nullptr, error.out()));
        ASSERT_TRUE(error);
        EXPECT_NE(std::strstr(error.get()->message, kIni), nullptr) << error.get()->message;
        EXPECT_NE(std::strstr(error.get()->message, (std::string("the ") + c.field + " holds a line break").c_str()),
                  nullptr)
            << error.get()->message;
        EXPECT_EQ(iniBytes(), std::optional<std::string>(original));
        char out[64];
        EXPECT_EQ(readIniString(kIni, nullptr, nullptr, nullptr, out, sizeof out), 2) << "only [A]";
    }
    // Other errors name the file too; a success leaves no error.
    ScopedErrorChain error;
    EXPECT_FALSE(writeIniValue("C:\\missing\\setup.ini", "A", "x", "1", nullptr, error.out()));
    ASSERT_TRUE(error);
    EXPECT_NE(std::strstr(error.get()->message, "C:\\missing\\setup.ini"), nullptr) << error.get()->message;
    EXPECT_TRUE(writeIniValue(kIni, "A", "x", "1", nullptr, error.out()));
    EXPECT_FALSE(error);
}

// A UTF-8 byte-order mark at the start belongs to no line: the first section is found by its name,
// every change keeps the mark where it stood, and taking a change back gives the file's bytes.
TEST_F(IniFile, AByteOrderMarkIsNoPartOfTheFirstSectionAndStaysWhereItStood) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string original = mark + "[First]\r\na=1\r\n[Second]\r\nc=3\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* beforeKey;
        std::string after;
    } cases[] = {
        {"First", "b", "2", nullptr, mark + "[First]\r\na=1\r\nb=2\r\n[Second]\r\nc=3\r\n"},
        {"first", "a", "9", nullptr, mark + "[First]\r\na=9\r\n[Second]\r\nc=3\r\n"},
        {"First", "z", "0", "a", mark + "[First]\r\nz=0\r\na=1\r\n[Second]\r\nc=3\r\n"},
        {"First", "a", nullptr, nullptr, mark + "[First]\r\n[Second]\r\nc=3\r\n"},
        {"First", nullptr, nullptr, nullptr, mark + "[Second]\r\nc=3\r\n"},
        {"Third", "d", "4", nullptr, original + "[Third]\r\nd=4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + (c.key ? c.key : "(null)") + " = " +
                     (c.value ? c.value : "(null)"));
        writeIni(original);
        EXPECT_TRUE(writeIniValue(kIni, c.section, c.key, c.value, c.beforeKey));
        EXPECT_EQ(iniBytes(), std::optional<std::string>(c.after));
    }

    // A key set and taken back, as an installation and its removal do: the bytes as they were.
    writeIni(original);
    ASSERT_TRUE(writeIniValue(kIni, "First", "b", "2", ""));
    ASSERT_TRUE(writeIniValue(kIni, "First", "b", nullptr, nullptr));
    EXPECT_EQ(iniBytes(), std::optional<std::string>(original));
    ASSERT_TRUE(writeIniValue(kIni, "First", "a", "changed", ""));
    ASSERT_TRUE(writeIniValue(kIni, "First", "a", "1", nullptr));
    EXPECT_EQ(iniBytes(), std::optional<std::string>(original));

    // The readers find the first section by its name; the lines themselves keep the mark.
    String value;
    EXPECT_TRUE(readIniValue(kIni, "first", "A", value));
    char out[64];
    EXPECT_EQ(readIniString(kIni, "First", "a", nullptr, out, sizeof out), 2);
    EXPECT_STREQ(out, "1");
    EXPECT_EQ(readIniString(kIni, nullptr, nullptr, nullptr, out, sizeof out), 13);
    EXPECT_EQ(std::string(out, 14), std::string("First\0Second\0\0", 14));
    EXPECT_EQ(linesOf(kIni).front(), mark + "[First]");

    // A file of the mark alone keeps it before what is added, and is the mark again once that goes.
    writeIni(mark);
    ASSERT_TRUE(writeIniValue(kIni, "S", "k", "v", ""));
    EXPECT_EQ(iniBytes(), std::optional<std::string>(mark + "[S]\r\nk=v\r\n"));
    ASSERT_TRUE(writeIniValue(kIni, "S", nullptr, nullptr, nullptr));
    EXPECT_EQ(iniBytes(), std::optional<std::string>(mark));
    // Only at the start is it a mark: elsewhere its bytes are the line's.
    writeIni("[A]\r\n" + mark + "[B]\r\n");
    ASSERT_TRUE(writeIniValue(kIni, "B", "k", "v", ""));
    EXPECT_EQ(iniBytes(), std::optional<std::string>("[A]\r\n" + mark + "[B]\r\n[B]\r\nk=v\r\n"));
}

TEST_F(IniFile, AFileWithANameAsLongAsTheSystemAllowsIsRewritten) {
    const std::string name(255, 'n');
    writeNativeFile(root_.path() + "/drive_c/conf/" + name, "[A]\r\nx=1\r\n");
    EXPECT_TRUE(writeIniValue(("C:\\conf\\" + name).c_str(), "A", "y", "2", nullptr));
    EXPECT_EQ(readNativeFile(root_.path() + "/drive_c/conf/" + name),
              std::optional<std::string>("[A]\r\nx=1\r\ny=2\r\n"));
}

}  // namespace

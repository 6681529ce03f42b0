/*
 * Builds PXML documents in memory, writes them out and checks the bytes, the return codes and what
 * a second parse gives back. A test usually makes tags with SetPath, passes the index it returns
 * to SetAttribute, then writes through SaveFile to a file or through WriteTag to a memory stream.
 * The fixture supplies a machine root in which the engine's C:\out and a native directory are the
 * same place, so a file saved under one name is read under the other. The last tests call the
 * escaping and formatting functions directly, and write two documents on two threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ScopedReplaceFault.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"
#include "support/xml/PXML.h"

namespace fs = std::filesystem;

namespace {

using ostra_test::readNativeFile;
using ostra_test::writeNativeFile;

// What WriteTag gives for the tag through a stream.
std::string writeToStream(const PXML& document, int32_t index, int32_t depth = 0) {
    // The buffer of 1,048,576 bytes must exceed the largest document written here, since WriteTag
    // returns 1 when the stream runs out of room. After the write, Tell is the number of bytes
    // written and cuts off the unused rest.
    std::vector<char> bytes(1 << 20);
    PBufStream stream;
    stream.Attach(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(document.WriteTag(index, nullptr, &stream, depth), 0);
    return std::string(bytes.data(), size_t(stream.Tell()));
}

// The answer file's shape: DefValues once, then one Value per variable.
void fillDefValues(PXML& document) {
    // An index of -1 starts the path at the top of the document. A failing ASSERT leaves only this
    // helper, not the test that called it.
    int32_t defValues = document.SetPath(-1, "DefValues", nullptr, false);
    ASSERT_EQ(defValues, 0);
    int32_t first = document.SetPath(defValues, "Value", "C:\\Program Files\\Ostra", true);
    EXPECT_EQ(document.SetAttribute(first, "Name", "InstallDir"), 0);
    EXPECT_EQ(document.SetAttribute(first, "DataType", "dir"), 0);
    int32_t second = document.SetPath(defValues, "Value", "core;docs", true);
    EXPECT_EQ(document.SetAttribute(second, "Name", "Components"), 0);
    EXPECT_EQ(document.SetAttribute(second, "DataType", "string"), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Gives each test an output directory and two spellings of a path in it: native for the file
// system calls of the test, engine for SaveFile and ParseFileStrict.
class PXMLWriterTest : public ::testing::Test {
protected:
    // SaveFile does not create missing directories, so the output directory has to exist before a
    // test saves into it.
    void SetUp() override { fs::create_directories(native("")); }

    std::string native(const std::string& name) const { return root.path() + "/drive_c/out/" + name; }
    static std::string engine(const std::string& name) { return "C:\\out\\" + name; }
    // Sorted because a directory_iterator gives its entries in no particular order. Comparing the
    // whole list is how the tests notice a leftover temporary file, whatever its name.
    std::vector<std::string> directoryEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(native(""))) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ostra_test::ScopedMachineRoot root;
};

// Pins the exact layout: one space of indent per level, attributes in the order they were set, and
// CR LF after each line. The same tag written to a stream at depth 2 starts with two spaces and
// ends with a bare line feed.
TEST_F(PXMLWriterTest, DefValuesFileByteForByte) {
    PXML document;
    fillDefValues(document);
    ASSERT_EQ(document.SaveFile(engine("answers.xml").c_str()), 0);
    EXPECT_EQ(readNativeFile(native("answers.xml")).value_or("<missing>"),
              "<DefValues>\r\n"
              " <Value Name=\"InstallDir\" DataType=\"dir\">C:\\Program Files\\Ostra</Value>\r\n"
              " <Value Name=\"Components\" DataType=\"string\">core;docs</Value>\r\n"
              "</DefValues>\r\n");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"answers.xml"}) << "no temporary file is left";

    // A stream gets the line feeds as they are; a file opened in text mode would turn them
    // into CR LF.
    EXPECT_EQ(writeToStream(document, 1, 2), "  <Value Name=\"InstallDir\" DataType=\"dir\">C:\\Program Files\\Ostra</Value>\n");
}

TEST_F(PXMLWriterTest, SpecialCharactersSurviveWritingAndReadingBack) {
    // Holds the five characters that need escaping, a text that already looks like an entity, a
    // two-byte UTF-8 character, and percent sequences that would be expanded if the text were ever
    // used as a printf format.
    const std::string special = "a<b>&c'd\"e &amp; \xC3\xA9 100%s %d";
    PXML document;
    int32_t tag = document.SetPath(-1, "Root/Item", ("  " + special + "\n").c_str(), false);
    ASSERT_GE(tag, 0);
    ASSERT_EQ(document.SetAttribute(tag, "Value", special.c_str()), 0);
    ASSERT_EQ(document.SetAttribute(tag, "Quote", "'\""), 0);
    ASSERT_EQ(document.SaveFile(engine("special.xml").c_str()), 0);
    std::string file = readNativeFile(native("special.xml")).value_or("");
    // The ampersand of the literal "&amp;" is escaped again to "&amp;amp;", so that one decoding
    // gives back "&amp;" and not a bare "&". The UTF-8 bytes and percent signs pass through
    // unchanged.
    EXPECT_NE(file.find("Value=\"a&lt;b&gt;&amp;c&apos;d&quot;e &amp;amp; \xC3\xA9 100%s %d\""), std::string::npos) << file;

    PXML back;
    ScopedErrorChain error;
    back.ParseFileStrict(error.out(), engine("special.xml").c_str(), PXML::kStrict);
    ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
    int32_t item = back.FindChildPath(-1, "Root/Item");
    ASSERT_GE(item, 0);
    EXPECT_EQ(back.GetTag(item)->text, special) << "only the outer whitespace is dropped";
    // GetAttribute ignores the case of the name: "value" finds what was set as "Value".
    EXPECT_STREQ(back.GetAttribute(item, "value"), special.c_str());
    EXPECT_STREQ(back.GetAttribute(item, "QUOTE"), "'\"");
}

// The line ends of the file are CR LF, and the reader keeps a text's CR LF as it is: a text or
// value that holds one must not gain a CR on every save.
TEST_F(PXMLWriterTest, LineBreaksInsideTextsSurviveEverySave) {
    // A lone LF is saved as CR LF, while an existing CR LF and a lone CR stay as they are. In the
    // last case the first CR LF is kept, the LF after it gains a CR, the two CRs before "c" are
    // untouched, the next LF gains a CR and the final CR LF is kept.
    struct Case {
        const char* text;
        const char* saved;  // as the first load gives it back
    } cases[] = {
        {"one\ntwo", "one\r\ntwo"},
        {"one\r\ntwo", "one\r\ntwo"},
        {"one\rtwo", "one\rtwo"},
        {"a\r\n\nb\r\rc\n\r\nd", "a\r\n\r\nb\r\rc\r\n\r\nd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PXML document;
        int32_t tag = document.SetPath(-1, "Answers/Value", c.text, false);
        ASSERT_GE(tag, 0);
        ASSERT_EQ(document.SetAttribute(tag, "Note", c.text), 0);
        ASSERT_EQ(document.SaveFile(engine("lines.xml").c_str()), 0);
        std::string firstFile;
        // Round 1 reads the file saved from the document built above; rounds 2 and 3 read files
        // saved from a loaded document. A writer that added a CR to an existing CR LF would make
        // the file grow from round to round.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            PXML loaded;
            ScopedErrorChain error;
            loaded.ParseFileStrict(error.out(), engine("lines.xml").c_str(), PXML::kStrict);
            ASSERT_FALSE(error) << errorChainToText(error.get()).c_str();
            int32_t value = loaded.FindChildPath(-1, "Answers/Value");
            ASSERT_GE(value, 0);
            EXPECT_STREQ(loaded.GetTag(value)->text, c.saved);
            EXPECT_STREQ(loaded.GetAttribute(value, "note"), c.saved);
            std::string file = readNativeFile(native("lines.xml")).value_or("");
            // The first round sets the reference, so the comparison below starts to tell something
            // in round 2.
            if (round == 1) firstFile = file;
            EXPECT_EQ(file, firstFile) << "a save of a loaded document gives the same file";
            ASSERT_EQ(loaded.SaveFile(engine("lines.xml").c_str()), 0);
        }
        // Ten bytes are the nine of "<Answers>" and the CR after them: the writer's own line ends
        // are CR LF even when the text holds just a lone CR.
        EXPECT_EQ(readNativeFile(native("lines.xml")).value_or("").substr(0, 10), "<Answers>\r");
    }
}

TEST_F(PXMLWriterTest, LongTextsAreEscapedInFull) {
    PXML document;
    // Each "&" grows from one byte to five, so this value becomes 25000 bytes. The text puts its
    // one special character after 3000 plain ones, so output cut at some fixed length would lose
    // the "&lt;" or the closing tag.
    std::string ampersands(5000, '&');
    std::string text(3000, 'x');
    int32_t tag = document.SetPath(-1, "a", (text + "<").c_str(), false);
    ASSERT_EQ(document.SetAttribute(tag, "v", ampersands.c_str()), 0);
    std::string written = writeToStream(document, tag);
    std::string entities;
    for (int i = 0; i < 5000; ++i) entities += "&amp;";
    EXPECT_EQ(written, "<a v=\"" + entities + "\">" + text + "&lt;</a>\n");
    EXPECT_EQ(entities.size(), 25000u);
}

TEST_F(PXMLWriterTest, EmptyTextsAndIntermediateTags) {
    PXML document;
    // SetPath returns the index of the path's last tag, and new tags are numbered as they are
    // made: a is 0, b is 1 and c is 2. One leading "/" is accepted, and the next call finds a and
    // b again and adds just d as 3.
    EXPECT_EQ(document.SetPath(-1, "/a/b/c", "", false), 2);
    EXPECT_EQ(document.SetPath(-1, "a/b/d/", nullptr, false), 3) << "a trailing \"/\" ends the path";
    EXPECT_EQ(document.GetTag(1)->text[0], '\0') << "an intermediate tag gets the empty text";
    // A null text is stored as null and stays distinct from the empty text in memory, though both
    // are written as an opening and a closing tag with nothing between.
    EXPECT_EQ(document.GetTag(3)->text, nullptr);
    EXPECT_EQ(writeToStream(document, 0),
              "<a>\n"
              " <b>\n"
              "  <c></c>\n"
              "  <d></d>\n"
              " </b>\n"
              "</a>\n");
}

TEST_F(PXMLWriterTest, SetPathWithTheAppendFlagOffAndOn) {
    PXML document;
    int32_t value = document.SetPath(-1, "DefValues/Value", "one", false);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(document.SetPath(-1, "DefValues/Value", "two", false), value) << "the flag off changes one tag";
    EXPECT_STREQ(document.GetTag(value)->text, "two");
    // The stored length must follow the text on each replacement, or later readers of the tag
    // would use a stale size.
    EXPECT_EQ(document.GetTag(value)->textLength, 3);
    EXPECT_EQ(document.SetPath(-1, "DefValues/Value", nullptr, false), value);
    EXPECT_EQ(document.GetTag(value)->text, nullptr);

    // The flag applies to the last name of the path. DefValues keeps index 0, and the new Value
    // tags become 2 and 3 beside the first one at 1.
    EXPECT_EQ(document.SetPath(-1, "DefValues/Value", "three", true), 2) << "the flag on adds a sibling";
    EXPECT_EQ(document.SetPath(-1, "DefValues/Value", "four", true), 3);
    EXPECT_EQ(document.GetTagCount(), 4) << "DefValues itself is found, not made again";
    EXPECT_EQ(document.GetTag(3)->parent, 0);
    EXPECT_STREQ(document.GetTag(3)->text, "four");
    EXPECT_EQ(document.SetPath(-1, "DefValues/Value", "five", false), 1) << "the lowest index wins";
    EXPECT_EQ(document.SetPath(-1, "DefValues/value", "six", false), 4) << "names compare with case";
    // With a tag's index in place of -1 the path is relative to that tag, so this reaches the same
    // tag as "DefValues/Value" from the top.
    EXPECT_EQ(document.SetPath(0, "Value", "seven", false), 1);
    EXPECT_STREQ(document.GetTag(1)->text, "seven");

    // Five tags exist here, so valid starting points run from -1 to 4, and both 5 and -2 are
    // refused. An empty name inside a path is refused before anything is made: "a//b" must not
    // leave an "a" behind.
    int32_t count = document.GetTagCount();
    for (const char* bad : {"", "/", "a//b", "//a"}) {
        EXPECT_EQ(document.SetPath(-1, bad, "x", false), -1) << bad;
    }
    EXPECT_EQ(document.SetPath(-1, nullptr, "x", false), -1);
    EXPECT_EQ(document.SetPath(count, "a", "x", false), -1);
    EXPECT_EQ(document.SetPath(-2, "a", "x", false), -1);
    EXPECT_EQ(document.GetTagCount(), count) << "a bad path creates nothing";
}

TEST_F(PXMLWriterTest, SetAttributeReplacesWithoutRegardToCase) {
    PXML document;
    ScopedErrorChain error;
    // Two names that differ only in case are accepted by the strict parser and kept as separate
    // entries, which is what lets the test see which one SetAttribute picks.
    std::string text = "<a Name=\"1\" name=\"2\" Other=\"3\"/>";
    PBufStream stream;
    stream.Attach(text.data(), int32_t(text.size()));
    document.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
    ASSERT_FALSE(error);
    EXPECT_EQ(document.SetAttribute(0, "NAME", "new"), 0);
    // This pointer is used again after 31 more attributes are added, so the list object has to
    // keep its address while its entries move.
    const PXMLAttributeList* list = document.GetTag(0)->attributes;
    ASSERT_EQ(list->count(), 3);
    EXPECT_STREQ((*list)[1].name, "name") << "the last match is replaced and keeps its name";
    EXPECT_STREQ((*list)[1].value, "new");
    EXPECT_STREQ((*list)[0].value, "1");
    EXPECT_EQ(document.SetAttribute(0, "added", "4"), 0);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(document.SetAttribute(0, ("n" + std::to_string(i)).c_str(), "v"), 0);
    // Three parsed entries, "added", and the names n0 to n29 make 3 + 1 + 30 = 34.
    ASSERT_EQ(list->count(), 34) << "the parsed entries move to the heap as more are added";
    EXPECT_STREQ((*list)[2].value, "3");
    EXPECT_STREQ(document.GetAttribute(0, "ADDED"), "4");
    EXPECT_EQ(document.SetAttribute(1, "x", "y"), -1);
    // Unlike in SetPath, -1 does not mean the top of the document here; an attribute needs an
    // existing tag.
    EXPECT_EQ(document.SetAttribute(-1, "x", "y"), -1);
    EXPECT_EQ(document.SetAttribute(0, "x", nullptr), -1) << "every attribute needs a value to be written";
}

// SaveFile returns 0 when the file is in place and -1 when it cannot be made, which covers a
// missing directory, a directory under that name, and an empty or null path.
TEST_F(PXMLWriterTest, SaveFileReplacesWholeOrNotAtAll) {
    PXML document;
    fillDefValues(document);
    writeNativeFile(native("answers.xml"), "old contents");
    ASSERT_EQ(document.SaveFile(engine("answers.xml").c_str()), 0);
    EXPECT_EQ(readNativeFile(native("answers.xml")).value_or("").substr(0, 13), "<DefValues>\r\n");

    EXPECT_EQ(document.SaveFile("C:\\missing\\answers.xml"), -1);
    EXPECT_FALSE(fs::exists(root.path() + "/drive_c/missing")) << "nothing is written";

    // A directory in the way: the file cannot be made, and the directory stays as it was.
    fs::create_directories(native("taken"));
    writeNativeFile(native("taken/keep"), "kept");
    EXPECT_EQ(document.SaveFile(engine("taken").c_str()), -1);
    EXPECT_EQ(readNativeFile(native("taken/keep")).value_or(""), "kept");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"answers.xml", "taken"})) << "no temporary file is left";

    EXPECT_EQ(document.SaveFile(""), -1);
    EXPECT_EQ(document.SaveFile(nullptr), -1);

    PXML empty;
    EXPECT_EQ(empty.SaveFile(engine("empty.xml").c_str()), 0);
    // The fallback text keeps a file of zero bytes, which a document without tags must give, apart
    // from a file that was never made.
    EXPECT_EQ(readNativeFile(native("empty.xml")).value_or("<missing>"), "");
}

// Separates the two failure codes: 1 when writing, flushing or renaming fails, -1 when the file
// cannot be created. In each case the old file must keep its contents, so callers can rely on it
// after either code.
TEST_F(PXMLWriterTest, SaveFileTellsAFileThatCannotBeMadeFromAFailedWrite) {
    PXML document;
    fillDefValues(document);
    writeNativeFile(native("answers.xml"), "old contents");
    for (host::ReplaceStep step : {host::ReplaceStep::Write, host::ReplaceStep::Flush, host::ReplaceStep::Rename}) {
        SCOPED_TRACE(int(step));
        // Declared inside the loop so that each fault ends with its round and the next save meets
        // just its own failing step.
        ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(step, 112));
        EXPECT_EQ(document.SaveFile(engine("answers.xml").c_str()), 1);
    }
    {
        ostra_test::ScopedReplaceFault fault(ostra_test::failingStep(host::ReplaceStep::Create, 5));
        EXPECT_EQ(document.SaveFile(engine("answers.xml").c_str()), -1);
    }
    EXPECT_EQ(readNativeFile(native("answers.xml")).value_or(""), "old contents");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"answers.xml"})) << "no temporary file is left";
}

TEST_F(PXMLWriterTest, SaveFileKeepsTheReplacedFilesPermissions) {
    PXML document;
    fillDefValues(document);
    ASSERT_EQ(document.SaveFile(engine("new.xml").c_str()), 0);
    EXPECT_EQ(fs::status(native("new.xml")).permissions(), fs::perms(0644)) << "a new file is readable by all";

    writeNativeFile(native("shared.xml"), "old");
    // The mode differs from the 0644 of a new file, so a save that put a fresh file in place
    // without copying the old mode would be noticed.
    fs::permissions(native("shared.xml"), fs::perms(0664));
    ASSERT_EQ(document.SaveFile(engine("shared.xml").c_str()), 0);
    EXPECT_EQ(fs::status(native("shared.xml")).permissions(), fs::perms(0664));
    // Equal contents prove that the file was really replaced, and did not keep its mode merely
    // because nothing was written.
    EXPECT_EQ(readNativeFile(native("shared.xml")), readNativeFile(native("new.xml")));
}

TEST_F(PXMLWriterTest, WriteTagToAFileAndFailingWrites) {
    PXML document;
    fillDefValues(document);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(document.WriteTag(1, file, nullptr, 0), 0);
    // C requires a reposition or flush between writing and reading on the same FILE, and the
    // rewind also returns to the start of the line.
    std::rewind(file);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, file), nullptr);
    std::fclose(file);
    EXPECT_STREQ(line, "<Value Name=\"InstallDir\" DataType=\"dir\">C:\\Program Files\\Ostra</Value>\n");

    EXPECT_EQ(document.WriteTag(3, nullptr, nullptr, 0), -1);
    EXPECT_EQ(document.WriteTag(-1, nullptr, nullptr, 0), -1);
    // The index is checked first: a bad one gives -1, while a good one without file or stream
    // gives 1, the code of a failed write.
    EXPECT_EQ(document.WriteTag(0, nullptr, nullptr, 0), 1) << "nothing to write to";
    // The whole output takes 159 bytes. The sizes stop it at the start, inside the first line,
    // exactly after "<DefValues>" and its line feed (12 bytes), and inside each of the two Value
    // lines, so a failure at any depth has to reach the caller.
    for (int32_t room : {0, 5, 12, 40, 100}) {
        // The extra byte keeps data() a real pointer when the room is 0.
        std::vector<char> bytes(size_t(room) + 1);
        PBufStream small;
        small.Attach(bytes.data(), room);
        EXPECT_EQ(document.WriteTag(0, nullptr, &small, 0), 1) << "a stream with room for " << room << " bytes";
    }
}

TEST(PXMLEscaping, EscapeAndDecodeAreInverse) {
    const char source[] = "<&>'\"plain";
    // Sized for the worst case, in which each source byte grows to kMaxEscapedBytes, plus the
    // terminator.
    char out[sizeof source * kMaxEscapedBytes + 1];
    int32_t n = escapeXmlText(out, int32_t(sizeof out), source, int32_t(sizeof source - 1));
    EXPECT_STREQ(out, "&lt;&amp;&gt;&apos;&quot;plain");
    EXPECT_EQ(n, int32_t(std::strlen(out)));
    // Decoding in place works because an entity is longer than the character it stands for, so the
    // output never overtakes the input.
    EXPECT_EQ(decodeXmlEntities(out, out, n), int32_t(sizeof source - 1));
    EXPECT_EQ(std::string(out, sizeof source - 1), source);

    // A destination too small gets whole characters only, always terminated.
    char small[8];
    // "a", "&amp;" and "b" take 7 bytes and the terminator fills the eighth. "&lt;" no longer fits
    // and is left out whole, since part of an entity would not be valid XML.
    EXPECT_EQ(escapeXmlText(small, int32_t(sizeof small), "a&b<c", 5), 7);
    EXPECT_STREQ(small, "a&amp;b");
    EXPECT_EQ(escapeXmlText(small, 1, "abc", 3), 0);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(escapeXmlText(small, 0, "abc", 3), 0);
}

TEST(PXMLEscaping, XmlPrintfFormatsLongTextsForStreams) {
    std::vector<char> bytes(20000);
    PBufStream stream;
    stream.Attach(bytes.data(), int32_t(bytes.size()));
    std::string longText(10000, 'y');
    // The result is true on failure, so false is the good outcome here.
    EXPECT_FALSE(xmlPrintf(nullptr, &stream, "<%s>%d", longText.c_str(), 7));
    EXPECT_EQ(std::string(bytes.data(), size_t(stream.Tell())), "<" + longText + ">7");
    EXPECT_TRUE(xmlPrintf(nullptr, nullptr, "x"));
    // A stream with no buffer attached has no room, so even one byte cannot be written.
    PBufStream full;
    EXPECT_TRUE(xmlPrintf(nullptr, &full, "x")) << "a write that moves less is a failure";
}

TEST(PXMLEscaping, DocumentsAreWrittenOnSeveralThreadsAtOnce) {
    // Each thread escapes texts of its own: any storage shared between the writers would
    // mix their output.
    auto run = [](char c, std::string* out) {
        PXML document;
        std::string text(700, c);
        text += "&<";
        for (int i = 0; i < 50; ++i) {
            int32_t tag = document.SetPath(-1, "r/v", text.c_str(), true);
            (void)document.SetAttribute(tag, "k", text.c_str());
        }
        // Writing the document 20 times makes it likelier that the two threads are inside the
        // writer at the same moment.
        for (int round = 0; round < 20; ++round) *out = writeToStream(document, 0);
    };
    std::string a;
    std::string b;
    std::thread first(run, 'x', &a);
    std::thread second(run, 'y', &b);
    first.join();
    second.join();
    // The tag names, the attribute name and the entities contain neither "x" nor "y", so a foreign
    // letter can come only from the other thread's text.
    EXPECT_EQ(a.find('y'), std::string::npos);
    EXPECT_EQ(b.find('x'), std::string::npos);
    EXPECT_EQ(a.size(), b.size());
    std::string line = " <v k=\"" + std::string(700, 'x') + "&amp;&lt;\">" + std::string(700, 'x') + "&amp;&lt;</v>\n";
    // The first four bytes are "<r>" and its line feed; the first of the 50 Value lines follows.
    EXPECT_EQ(a.substr(4, line.size()), line);
}

}  // namespace

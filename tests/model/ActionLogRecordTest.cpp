/*
 * Checks how a line of the action log is taken apart and put together. ActionLogFields walks a
 * text field by field and treats a run of TABs as one separator, while joinFields puts one TAB
 * between its parts. A joined line therefore reads back unchanged only if no field behind the
 * first is empty.
 */
#include "model/ActionLogRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fields read one after another until the end, and what is left behind the first one.
struct FieldsCase {
    const char* text;
    std::vector<std::string> fields;
    // What rest() gives after one next(): the TABs directly behind the first field are gone, later
    // ones are kept.
    const char* afterFirst;
};

TEST(ActionLogFields, RunsOfTabsEndAFieldAndNoneIsEmptyBehindTheFirst) {
    const FieldsCase cases[] = {
        {"", {}, ""},
        {"FILE", {"FILE"}, ""},
        {"FILE\tCREATE\tC:\\a b\\x", {"FILE", "CREATE", "C:\\a b\\x"}, "CREATE\tC:\\a b\\x"},
        {"DIR\t\t\t2\t\tC:\\x", {"DIR", "2", "C:\\x"}, "2\t\tC:\\x"},
        {"REGVAL\tHKLM\tKey\t", {"REGVAL", "HKLM", "Key"}, "HKLM\tKey\t"},
        {"FILE\t", {"FILE"}, ""},
        // A text that begins with a TAB has an empty first field, and only that one.
        {"\tCREATE\t\tx", {"", "CREATE", "x"}, "CREATE\t\tx"},
        {" ENV \t a ", {" ENV ", " a "}, " a "},
    };
    for (const FieldsCase& c : cases) {
        SCOPED_TRACE(c.text);
        ActionLogFields fields(c.text);
        // Counting does not move the reader, as the loop below still finds each field.
        EXPECT_EQ(fields.remaining(), static_cast<int32_t>(c.fields.size()));
        std::vector<std::string> read;
        while (!fields.atEnd()) read.emplace_back(fields.next());
        EXPECT_EQ(read, c.fields);
        // Past the end next() gives an empty text, just as it does for an empty first field, so
        // only atEnd() tells the two apart.
        EXPECT_EQ(fields.next(), "");
        ActionLogFields first(c.text);
        (void)first.next();
        EXPECT_STREQ(first.rest(), c.afterFirst);
    }
    // A null text reads like an empty one.
    ActionLogFields none(nullptr);
    EXPECT_TRUE(none.atEnd());
    EXPECT_EQ(none.remaining(), 0);
}

TEST(ActionLogFields, RestKeepsTheTabsOfThePathItEnds) {
    // The path of a FILE record is all that follows its word, as the uninstallation has read it.
    ActionLogFields fields("FILE\tOVER\tC:\\x\ty");
    EXPECT_EQ(fields.next(), ActionLog::kFile);
    EXPECT_EQ(fields.next(), ActionLog::kOverwritten);
    // next() would stop at the TAB and give only "C:\x", so a path at the end of a record is read
    // with rest().
    EXPECT_STREQ(fields.rest(), "C:\\x\ty");
}

TEST(ActionLogRecord, KindWordsAreTheStartOfTheirField) {
    EXPECT_TRUE(ActionLog::beginsWithWord("FILE", ActionLog::kFile));
    // Only the start is compared, so a longer word passes as well.
    EXPECT_TRUE(ActionLog::beginsWithWord("FILES", ActionLog::kFile));
    EXPECT_FALSE(ActionLog::beginsWithWord("FIL", ActionLog::kFile));
    EXPECT_FALSE(ActionLog::beginsWithWord("file", ActionLog::kFile));
    EXPECT_FALSE(ActionLog::beginsWithWord("", ActionLog::kFile));
}

TEST(ActionLogRecord, JoinedFieldsReadBackAsTheyWere) {
    EXPECT_EQ(ActionLog::joinFields({ActionLog::kAdded, "PATH", "C:\\bin"}), "ADD\tPATH\tC:\\bin");
    EXPECT_EQ(ActionLog::joinFields({ActionLog::kUnchanged}), "NONE");
    // A null part is written as an empty field. Read back, the two TABs count as one separator and
    // the field is lost.
    EXPECT_EQ(ActionLog::joinFields({ActionLog::kCreated, nullptr, "x"}), "CREATE\t\tx");
    const std::string joined = ActionLog::joinFields({ActionLog::kReplaced, "a.ini", "Section", "Key", "old value"});
    ActionLogFields fields(joined.c_str());
    EXPECT_EQ(fields.next(), ActionLog::kReplaced);
    EXPECT_EQ(fields.next(), "a.ini");
    EXPECT_EQ(fields.next(), "Section");
    EXPECT_EQ(fields.next(), "Key");
    EXPECT_EQ(fields.next(), "old value");
    EXPECT_TRUE(fields.atEnd());
}

}  // namespace

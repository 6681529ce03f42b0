#include "support/tutils/process/ParamList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/Memory.h"

namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

// "(null)" stands for a null String.
void fill(GrowableArray<String>& list, const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        String s;
        if (t != "(null)") s.assign(t.c_str());
        ASSERT_TRUE(list.append(s));
    }
}

Params show(const ParamList& list) {
    Params out;
    for (int32_t i = 0; i < list.count(); ++i) out.emplace_back(list.at(i)->name(), list.at(i)->value());
    return out;
}

std::string join(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : " ") + t;
    return out;
}

int32_t parse(ParamList& list, const std::vector<std::string>& arguments) {
    GrowableArray<String> strings;
    fill(strings, arguments);
    return list.parseArguments(strings);
}

TEST(ParamList, SplitsArguments) {
    struct Case {
        std::vector<std::string> arguments;
        int32_t result;
        Params params;  // what the list holds afterwards, also after a failure
    } cases[] = {
        {{"-a", "b", "-c=d", "-e"}, 0, {{"a", "b"}, {"c", "d"}, {"e", ""}}},
        {{"-a=1", "x"}, -1, {{"a", "1"}}},
        {{"x"}, -1, {}},
        {{"x", "-a"}, -1, {}},
        {{}, 0, {}},
        // The four forms of one name with one value.
        {{"-name=value"}, 0, {{"name", "value"}}},
        {{"--name=value"}, 0, {{"name", "value"}}},
        {{"-name", "value"}, 0, {{"name", "value"}}},
        {{"-name=", "value"}, 0, {{"name", "value"}}},
        {{"--name", "value"}, 0, {{"name", "value"}}},
        // A dashed argument never becomes a value.
        {{"-a", "-b"}, 0, {{"a", ""}, {"b", ""}}},
        {{"-x", "-5"}, 0, {{"x", ""}, {"5", ""}}},
        {{"-x=-5"}, 0, {{"x", "-5"}}},
        // Names: one or two dashes are taken off, no more; the name ends at the first "=".
        {{"-"}, 0, {{"", ""}}},
        {{"--"}, 0, {{"", ""}}},
        {{"---x"}, 0, {{"-x", ""}}},
        {{"-=v"}, 0, {{"", "v"}}},
        {{"-a=b=c"}, 0, {{"a", "b=c"}}},
        {{"-Debug=1"}, 0, {{"Debug", "1"}}},  // the case of the name is kept
        // A value argument loses one leading "="; an empty candidate keeps the parameter pending.
        {{"-x", "=v"}, 0, {{"x", "v"}}},
        {{"-x", "==v"}, 0, {{"x", "=v"}}},
        {{"-x", "=", "v"}, 0, {{"x", "v"}}},
        {{"-x=", "=", "v"}, 0, {{"x", "v"}}},
        {{"=v"}, -1, {}},
        // Missing and empty arguments are skipped and leave the pending parameter as it is.
        {{"-x", "", "(null)", "v"}, 0, {{"x", "v"}}},
        {{"", "(null)"}, 0, {}},
        // Quotes: the outer pair only, and only a pair.
        {{"-path=\"C:\\Program Files\\App\""}, 0, {{"path", "C:\\Program Files\\App"}}},
        {{"-path", "\"/opt/my app\""}, 0, {{"path", "/opt/my app"}}},
        {{"-x=\"a\"b\""}, 0, {{"x", "a\"b"}}},
        {{"-x=\""}, 0, {{"x", "\""}}},
        {{"-x", "\""}, 0, {{"x", "\""}}},
        {{"-x=\"a"}, 0, {{"x", "\"a"}}},
        {{"-x=a\""}, 0, {{"x", "a\""}}},
        {{"-x=\"\"\"\""}, 0, {{"x", "\"\""}}},
        // Two quotes give the empty value, but the parameter has its value and is no longer pending.
        {{"-x=\"\"", "y"}, -1, {{"x", ""}}},
        {{"-x", "\"\"", "y"}, -1, {{"x", ""}}},
        {{"-x=\"\"", "-y", "z"}, 0, {{"x", ""}, {"y", "z"}}},
        // Duplicates stay.
        {{"-debug=1", "-debug=2"}, 0, {{"debug", "1"}, {"debug", "2"}}},
        // UTF-8 passes through as bytes.
        {{"-dir=C:\\Programme\\\xc3\x9c"}, 0, {{"dir", "C:\\Programme\\\xc3\x9c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.arguments));
        ParamList list;
        EXPECT_EQ(parse(list, c.arguments), c.result);
        EXPECT_EQ(show(list), c.params);
    }
}

TEST(ParamList, NewArgumentsAreAppendedAndNothingStaysPendingAcrossCalls) {
    ParamList list;
    ASSERT_EQ(parse(list, {"-a"}), 0);
    EXPECT_EQ(parse(list, {"b"}), -1);  // -a of the earlier call does not take it
    ASSERT_EQ(parse(list, {"-c", "d"}), 0);
    EXPECT_EQ(show(list), (Params{{"a", ""}, {"c", "d"}}));

    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.at(0), nullptr);
    ASSERT_EQ(parse(list, {"-e=f"}), 0);
    EXPECT_EQ(show(list), (Params{{"e", "f"}}));
}

TEST(ParamList, GrowsPastItsStep) {
    std::vector<std::string> arguments;
    for (int i = 0; i < 250; ++i) {
        arguments.push_back("-p" + std::to_string(i));
        arguments.push_back(std::to_string(i));
    }
    ParamList list;
    ASSERT_EQ(parse(list, arguments), 0);
    ASSERT_EQ(list.count(), 250);
    for (int32_t i = 0; i < 250; ++i) {
        EXPECT_EQ(list.at(i)->name(), "p" + std::to_string(i));
        EXPECT_EQ(list.at(i)->value(), std::to_string(i));
    }
}

// Running out of memory anywhere in the split fails it: a list that silently lacks a parameter
// or a value would be taken for the user's command line.
TEST(ParamList, ExhaustedMemoryFailsTheSplit) {
    const std::vector<std::string> arguments = {"-a", "b", "-c=\"d\"", "-e", "--f=g"};
    const Params expected = {{"a", "b"}, {"c", "d"}, {"e", ""}, {"f", "g"}};
    GrowableArray<String> strings;
    fill(strings, arguments);
    bool succeeded = false;
    for (int32_t n = 1; n < 100 && !succeeded; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        ParamList list;
        int32_t result;
        bool failureUsed;
        {
            ScopedAllocationFailure failure(n);
            result = list.parseArguments(strings);
            failureUsed = allocationsUntilFailure() == 0;
        }
        if (failureUsed) {
            EXPECT_EQ(result, -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(show(list), expected);
            succeeded = true;
        }
    }
    EXPECT_TRUE(succeeded);
}

TEST(ParamList, FindIgnoresCaseAndSearchesAfterTheIndex) {
    ParamList list;
    ASSERT_EQ(parse(list, {"-debug=1", "-DEBUG=2", "-other", "-Debug=3", "-", "-debugger"}), 0);
    struct Case {
        const char* name;
        int32_t after;
        int32_t found;
    } cases[] = {
        {"debug", -1, 0},
        {"DEBUG", -1, 0},
        {"debug", 0, 1},
        {"dEbUg", 1, 3},
        {"debug", 3, -1},
        {"debug", -2, -1},
        {"debug", INT32_MIN, -1},
        {"debug", 5, -1},
        {"debug", 6, -1},
        {"debug", INT32_MAX, -1},
        {"debu", -1, -1},  // whole names only
        {"debuggers", -1, -1},
        {"OTHER", -1, 2},
        {"", -1, 4},
        {nullptr, -1, 4},
        {"missing", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " after " + std::to_string(c.after));
        EXPECT_EQ(list.find(c.name, c.after), c.found);
    }

    // The last occurrence, the way the option readers look for it.
    int32_t last = -1;
    for (int32_t i = list.find("debug", -1); i != -1; i = list.find("debug", i)) last = i;
    ASSERT_EQ(last, 3);
    EXPECT_STREQ(list.at(last)->value(), "3");

    ParamList empty;
    EXPECT_EQ(empty.find("debug", -1), -1);
}

ParamInfo withValue(const char* value) {
    ParamInfo info;
    EXPECT_TRUE(info.setName("n", 1));
    if (value != nullptr) {
        EXPECT_TRUE(info.setValue(value, static_cast<int32_t>(std::strlen(value))));
    }
    return info;
}

TEST(ParamInfo, GetInt) {
    struct Case {
        const char* value;  // null: missing
        int32_t result;
        int32_t number;
    } cases[] = {
        {"12", 1, 12},
        {"+12", 1, 12},
        {"-12", 1, -12},
        {"0", 1, 0},
        {"007", 1, 7},
        {"2147483647", 1, INT32_MAX},
        {"-2147483648", 1, INT32_MIN},
        {"2147483648", 0, 0},
        {"-2147483649", 0, 0},
        {"99999999999999999999", 0, 0},
        {"", 0, 0},
        {nullptr, 0, 0},
        {" 12", 0, 0},
        {"12 ", 0, 0},
        {"12a", 0, 0},
        {"0x10", 0, 0},
        {"+", 0, 0},
        {"-", 0, 0},
        {"1.5", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        ParamInfo info = withValue(c.value);
        int32_t number = 4242;
        EXPECT_EQ(info.getInt(number), c.result);
        EXPECT_EQ(number, c.result ? c.number : 4242);  // unchanged on failure
    }
}

TEST(ParamInfo, GetValueIfNamed) {
    std::string longValue(2000, 'v');
    longValue[1558] = 'x';
    longValue[1559] = 'y';
    ParamInfo info;
    ASSERT_TRUE(info.setName("InstallDir", 10));
    ASSERT_TRUE(info.setValue(longValue.c_str(), static_cast<int32_t>(longValue.size())));

    char buffer[1600];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(info.getValueIfNamed("installdir", buffer, 1560), 1);
    EXPECT_EQ(std::strlen(buffer), 1559u);
    EXPECT_EQ(buffer[1558], 'x');
    EXPECT_EQ(buffer[1560], '#');

    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(info.getValueIfNamed("install", buffer, 1560), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(info.getValueIfNamed("INSTALLDIR", buffer, 0), 1);
    EXPECT_EQ(info.getValueIfNamed("INSTALLDIR", buffer, -5), 1);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(info.getValueIfNamed("INSTALLDIR", buffer, 1), 1);
    EXPECT_STREQ(buffer, "");

    // A missing value reads as the empty text.
    ParamInfo missing;
    ASSERT_TRUE(missing.setName("flag", 4));
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(missing.getValueIfNamed("FLAG", buffer, 16), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_TRUE(missing.isNamed("Flag"));
    EXPECT_FALSE(missing.isNamed("flags"));
}

TEST(ParamInfo, SetCopiesTheGivenBytes) {
    ParamInfo info;
    EXPECT_FALSE(info.hasName());
    EXPECT_FALSE(info.hasValue());
    EXPECT_STREQ(info.name(), "");
    EXPECT_STREQ(info.value(), "");

    const char text[] = "name=value";
    ASSERT_TRUE(info.setName(text, 4));
    ASSERT_TRUE(info.setValue(text + 5, 5));
    EXPECT_STREQ(info.name(), "name");
    EXPECT_STREQ(info.value(), "value");

    ASSERT_TRUE(info.setValue("ab", 100));  // stops at the NUL instead of reading past it
    EXPECT_STREQ(info.value(), "ab");
    ASSERT_TRUE(info.setValue(nullptr, 3));
    EXPECT_TRUE(info.hasValue());
    EXPECT_STREQ(info.value(), "");
    ASSERT_TRUE(info.setName("x", 0));
    EXPECT_TRUE(info.hasName());
    EXPECT_STREQ(info.name(), "");

    {
        ScopedAllocationFailure failure(1);
        EXPECT_FALSE(info.setValue("new", 3));
    }
    EXPECT_FALSE(info.hasValue());
}

TEST(ParamInfo, CopiesAreDeepAndKeepAMissingValueMissing) {
    ParamInfo source;
    ASSERT_TRUE(source.setName("gui", 3));
    ParamInfo copy(source);
    EXPECT_STREQ(copy.name(), "gui");
    EXPECT_FALSE(copy.hasValue());

    ASSERT_TRUE(source.setValue("0", 1));
    ASSERT_TRUE(copy.assign(source));
    ASSERT_TRUE(source.setValue("1", 1));
    EXPECT_STREQ(copy.value(), "0");
    EXPECT_NE(copy.name(), source.name());

    ParamInfo blank;
    copy = blank;
    EXPECT_FALSE(copy.hasName());
    EXPECT_FALSE(copy.hasValue());

    copy = source;
    copy = *&copy;  // assigning a record to itself keeps it
    EXPECT_STREQ(copy.name(), "gui");
    EXPECT_STREQ(copy.value(), "1");
}

// The override block keeps records by value; growing the array copies each record, and every
// copy must own its texts (a shared pointer would be freed twice).
TEST(ParamInfo, HeldByValueInAGrowingArray) {
    GrowableArray<ParamInfo> records(2);
    for (int i = 0; i < 7; ++i) {
        ParamInfo info;
        std::string name = "cond" + std::to_string(i);
        ASSERT_TRUE(info.setName(name.c_str(), static_cast<int32_t>(name.size())));
        if (i % 2 == 0) {
            ASSERT_TRUE(info.setValue("v", 1));
        }
        ASSERT_TRUE(records.append(info));
    }
    ASSERT_EQ(records.count(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(records[i].name(), "cond" + std::to_string(i));
        EXPECT_EQ(records[i].hasValue(), i % 2 == 0);
    }
}

}  // namespace

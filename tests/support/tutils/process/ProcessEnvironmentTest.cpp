/*
 * Sets, reads and removes one environment variable through the UTF-8 functions and cross-checks
 * the result through the host layer. All tests share the process environment, so the fixture
 * clears the variable around each of them.
 */
#include "support/tutils/process/ProcessEnvironment.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ShownString.h"
#include "host/Environment.h"

namespace {

constexpr const char* kName = "OSTRA_ENV_TEST_VARIABLE";

class ProcessEnvironment : public testing::Test {
protected:
    void SetUp() override { host::unsetEnv(kName); }
    void TearDown() override { host::unsetEnv(kName); }
};

std::string valueOf(const char* name) {
    // Starts with old text, so an empty result proves that the getter overwrote it.
    String out("stale");
    getEnvironmentVariableUtf8(out, name);
    return ostra_test::shown(out);
}

TEST_F(ProcessEnvironment, SetsReadsAndRemovesVariables) {
    EXPECT_EQ(valueOf(kName), "");  // not set
    EXPECT_EQ(putEnvUtf8(kName, "C:\\Program Files\\Gr\xc3\xbc\xc3\x9f"), 0);
    EXPECT_EQ(host::getEnv(kName), "C:\\Program Files\\Gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(valueOf(kName), "C:\\Program Files\\Gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(putEnvUtf8(kName, "a=b;c"), 0);
    EXPECT_EQ(valueOf(kName), "a=b;c");

    // A null or empty value removes the variable; removing a missing one is no failure.
    EXPECT_EQ(putEnvUtf8(kName, nullptr), 0);
    // Asks the host layer, because valueOf gives "" for a removed variable and for an empty one
    // alike.
    EXPECT_FALSE(host::getEnv(kName));
    EXPECT_EQ(putEnvUtf8(kName, "again"), 0);
    EXPECT_EQ(putEnvUtf8(kName, ""), 0);
    EXPECT_FALSE(host::getEnv(kName));
    EXPECT_EQ(putEnvUtf8(kName, nullptr), 0);
}

// Only the finder tells a variable that is set but empty from one that is not set.
TEST_F(ProcessEnvironment, FindsVariablesThatAreSetEvenWhenEmpty) {
    struct Case {
        const char* name;
        const char* value;  // null: not set
        bool found;
        const char* out;
    };
    const Case cases[] = {
        {kName, "C:\\x y", true, "C:\\x y"},
        {kName, "", true, ""},
        {kName, nullptr, false, "stale"},
        {nullptr, nullptr, false, "stale"},
        {"", nullptr, false, "stale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " = " + (c.value ? c.value : "(not set)"));
        // The value is set through the host layer because putEnvUtf8 removes the variable when
        // given "", which would make the set-but-empty case impossible.
        if (c.value != nullptr)
            ASSERT_TRUE(host::setEnv(kName, c.value).ok());
        else
            host::unsetEnv(kName);
        String out("stale");
        EXPECT_EQ(findEnvironmentVariableUtf8(out, c.name), c.found);
        EXPECT_EQ(ostra_test::shown(out), c.out);
        // Where nothing is found the two readers differ: the finder leaves "stale" in place, the
        // getter empties its output.
        EXPECT_EQ(valueOf(c.name), c.found ? c.out : "");
    }
}

TEST_F(ProcessEnvironment, RefusesNamesThatCannotBeSet) {
    const char* names[] = {nullptr, "", "A=B"};
    for (const char* name : names) {
        EXPECT_EQ(putEnvUtf8(name, "value"), -1) << (name ? name : "(null)");
        EXPECT_EQ(valueOf(name), "");
    }
    // "A=B" with "value" must not end up as a variable A holding "B=value".
    EXPECT_FALSE(host::getEnv("A"));
}

}  // namespace

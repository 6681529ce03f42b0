#include "host/Environment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/ScopedEnvironment.h"

namespace {

using ostra_test::ScopedEnvironment;

TEST(HostEnvironment, ExpandsReferencesAsWindowsDoes) {
    ScopedEnvironment noRoot("SystemRoot", std::nullopt);
    ScopedEnvironment noProfile("USERPROFILE", std::nullopt);
    ScopedEnvironment unknown("OSTRA_TEST_UNKNOWN", std::nullopt);
    ScopedEnvironment set("OSTRA_TEST_VAR", "value");
    ScopedEnvironment empty("OSTRA_TEST_EMPTY", "");
    ScopedEnvironment drive("SystemDrive", "D:");

    std::optional<std::string> profile = host::machineVariable("USERPROFILE");
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->rfind("C:\\Users\\", 0), 0u) << *profile;

    struct Case {
        const char* text;
        std::string expanded;
    } cases[] = {
        {"%SystemRoot%", "C:\\Windows"},
        {"%systemroot%\\System32", "C:\\Windows\\System32"},
        {"%windir%;%ProgramFiles%;%ProgramFiles(x86)%", "C:\\Windows;C:\\Program Files;C:\\Program Files (x86)"},
        {"%ProgramData%|%ALLUSERSPROFILE%|%CommonProgramFiles%",
         "C:\\ProgramData|C:\\ProgramData|C:\\Program Files\\Common Files"},
        {"%APPDATA%", *profile + "\\AppData\\Roaming"},
        {"%TEMP%", *profile + "\\AppData\\Local\\Temp"},
        {"%OSTRA_TEST_UNKNOWN%", "%OSTRA_TEST_UNKNOWN%"},
        {"%OSTRA_TEST_UNKNOWN%SystemRoot%", "%OSTRA_TEST_UNKNOWNC:\\Windows"},
        {"[%OSTRA_TEST_VAR%] [%ostra_test_var%]", "[value] [value]"},
        {"<%OSTRA_TEST_EMPTY%>", "<>"},
        {"%SystemDrive%\\", "D:\\"},  // the process environment comes first
        {"%%", "%%"},
        {"100%", "100%"},
        {"%", "%"},
        {"50% of %OSTRA_TEST_VAR%", "50% of value"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(host::expandEnvironmentStrings(c.text), c.expanded) << c.text;
}

}  // namespace

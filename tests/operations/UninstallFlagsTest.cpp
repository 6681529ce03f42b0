/*
 * Checks how the words of a semicolon-separated attribute become bits: Uninstall gives 1, Cleanup
 * gives 2, and both give 3.
 */
#include "operations/UninstallFlags.h"

#include <gtest/gtest.h>

namespace {

// None clears the result wherever it stands. Words match whole and untrimmed, so "Cleanup " with
// its space adds nothing.
TEST(UninstallFlags, TheWordsOfTheLogAttributeGiveTheirBits) {
    struct Case {
        const char* text;
        int32_t flags;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Uninstall", 1},
        {"Uninstall;Cleanup", 3},
        {"cleanup", 2},
        {"CLEANUP;;uninstall;", 3},
        {"Cleanup;None", 0},
        {"None;Cleanup", 0},
        {"Unknown", 0},
        {";", 0},
        {"Cleanup ;Uninstall", 1},
        {"Uninstalled;Clean", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(parseUninstallFlags(c.text), c.flags) << (c.text ? c.text : "(null)");
}

}  // namespace

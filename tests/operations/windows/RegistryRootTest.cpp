/*
 * Checks how the name of a registry root becomes its number: a table of names runs through
 * getWinRegRoot, letter case does not matter, and a short form, a trailing backslash, an empty or
 * a null name gives kUnknownRegistryPlace.
 */
#include "operations/windows/RegistryRoot.h"

#include <gtest/gtest.h>

#include "host/Registry.h"

namespace {

TEST(RegistryRoot, KnowsTheFourRootsInAnyCaseAndNoShortForms) {
    struct Case {
        const char* place;
        int64_t root;
    } cases[] = {
        {"HKEY_CLASSES_ROOT", static_cast<int64_t>(host::RegRoot::ClassesRoot)},
        {"HKEY_CURRENT_USER", static_cast<int64_t>(host::RegRoot::CurrentUser)},
        {"hkey_local_machine", static_cast<int64_t>(host::RegRoot::LocalMachine)},
        {"HKEY_USERS", static_cast<int64_t>(host::RegRoot::Users)},
        {"Hkey_Users", static_cast<int64_t>(host::RegRoot::Users)},
        {"HKLM", kUnknownRegistryPlace},
        {"HKEY_LOCAL_MACHINE\\", kUnknownRegistryPlace},
        {"", kUnknownRegistryPlace},
        {nullptr, kUnknownRegistryPlace},
    };
    // Null is one of the places, so the message swaps in "(null)" instead of streaming a null
    // pointer.
    for (const Case& c : cases) EXPECT_EQ(getWinRegRoot(c.place), c.root) << (c.place ? c.place : "(null)");
    EXPECT_EQ(kUnknownRegistryPlace, -2);
}

}  // namespace

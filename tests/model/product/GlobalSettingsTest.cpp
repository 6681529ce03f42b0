// The description's global settings, and the rule that turns one into on or off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ShownString.h"
#include "support/strings/String.h"

#include "model/TableInstaller.h"

namespace {

using model_test::TableInstaller;

// Element names are the setting names. There is no element for "Absent" or for lowercase "one",
// and Malformed has a single = where Named has ==.
const char* const kSettings = R"(<OstraGroupInstallation><Installation><GlobalSettings>
  <Empty></Empty>
  <One>1</One>
  <Zero>0</Zero>
  <Malformed>'a' = 'b'</Malformed>
  <Named>'[MODE]'=='repair'</Named>
</GlobalSettings></Installation></OstraGroupInstallation>)";

TEST(GlobalSettings, AnAbsentOrEmptySettingHoldsAndAConditionOnlyAbove0) {
    TableInstaller installer;
    installer.variables = {{"MODE", "repair"}};
    ASSERT_TRUE(installer.describe(kSettings));
    struct Case {
        const char* name;
        std::string text;
        bool holds;
        std::vector<std::string> log;
    } cases[] = {
        {"Absent", "(null)", true, {}},
        {"Empty", "(null)", true, {}},
        {"One", "1", true, {}},
        {"Zero", "0", false, {}},
        {"Named", "'[MODE]'=='repair'", true, {}},
        {"Malformed", "'a' = 'b'", false, {"WARNING: Encountered errors in condition: \"'a' = 'b'\""}},
        {"one", "(null)", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content shows that a missing setting resets the string instead of leaving it
        // alone.
        String setting("stale");
        EXPECT_EQ(installer.getGlobalSetting(&setting, c.name), &setting);
        EXPECT_EQ(ostra_test::shown(setting), c.text);
        // Lines logged by the lookup above are dropped, so the comparison sees just what
        // evaluating the setting logged.
        installer.log.clear();
        EXPECT_EQ(installer.globalSettingHolds(c.name), c.holds);
        EXPECT_EQ(installer.log.lines(), c.log);
    }
    // The description stays the same, but the condition now expands to 'install'=='repair', which
    // is false.
    installer.variables["MODE"] = "install";
    EXPECT_FALSE(installer.globalSettingHolds("Named")) << "read anew on every call";

    // A null or empty name is no error: the string is still reset and handed back. Without a
    // string to fill, the result is null.
    String setting("stale");
    EXPECT_EQ(ostra_test::shown(*installer.getGlobalSetting(&setting, nullptr)), "(null)");
    setting.assign("stale");
    EXPECT_EQ(ostra_test::shown(*installer.getGlobalSetting(&setting, "")), "(null)");
    EXPECT_EQ(installer.getGlobalSetting(nullptr, "One"), nullptr);
}

}  // namespace

/*
 * Writes proxy values into the Internet Settings key of a test registry and checks what
 * readSystemProxySettings makes of them. The function reads through a cache that outlives a single
 * call, so a test that changes the registry must either reset the cache or ask for a refresh to
 * see the change. The tests cover the splitting of the server and bypass texts, values of
 * unexpected types, the reporting of failures, and the sharing of texts between the cache and its
 * copies.
 */
#include "support/tutils/registry/ProxySettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "common/ShownString.h"
#include "host/Registry.h"

namespace {

using ostra_test::shown;

constexpr const char* kSettingsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Turns the bypass list into plain strings so that a mismatch prints readably.
std::vector<std::string> entries(const ProxySettings& settings) {
    std::vector<std::string> out;
    for (const String& entry : settings.bypassList) out.push_back(shown(entry));
    return out;
}

// A fresh machine and a cache that has never been read.
class SystemProxySettings : public testing::Test {
protected:
    // The cache survives from one test to the next in the same process. Without the reset a call
    // that asks for no refresh could answer with the values of an earlier test.
    void SetUp() override { resetSystemProxySettingsCache(); }
    void TearDown() override { resetSystemProxySettingsCache(); }

    // Opens the key anew for each write and expects it to exist already, so the setters cannot be
    // used after a test has deleted it.
    host::RegKey settingsKey() {
        host::RegKey key;
        EXPECT_TRUE(key.open(host::RegKey(host::RegRoot::CurrentUser), kSettingsKey, host::kKeyAllAccess).ok());
        return key;
    }
    void setDword(const char* name, uint32_t value) {
        // A fatal assertion leaves only this helper. The test is marked as failed but its body
        // goes on, and the same holds for setText.
        ASSERT_TRUE(settingsKey().setValue(name, host::kRegDword, host::regDwordData(value)).ok());
    }
    void setText(const char* name, const char* value) {
        ASSERT_TRUE(settingsKey().setValue(name, host::kRegSz, host::regStringData(value)).ok());
    }

    ostra_test::ScopedMachineRoot machine_;
};

// The server text is split at semicolons only if it has one, and later entries replace earlier
// ones: "HTTP=a:1;Ftp=f:1;http=z:9;=x:1;ftp=;gopher=g:1;socks" first sets http to a:1 and then to
// z:9. The empty "ftp=" does not wipe out f:1, and the entries without a known name change
// nothing. A space belongs to the name, so " https" is not recognised.
TEST_F(SystemProxySettings, ReadsTheUsersInternetSettings) {
    struct Case {
        const char* title;
        // Each case fills either this or enableText, never both, since they write the same
        // registry value with different types.
        std::optional<uint32_t> enable;     // ProxyEnable as a number
        const char* enableText;             // or as a string
        const char* server;                 // ProxyServer, null: not set
        const char* bypass;                 // ProxyOverride, null: not set
        int32_t enabled;
        const char* http;
        const char* https;
        const char* ftp;
        std::vector<std::string> bypassList;
    } cases[] = {
        {"disabled: nothing else is read", 0u, nullptr, "host:8080", "local", 0, "(null)", "(null)", "(null)", {}},
        {"enable as a string", std::nullopt, "1", "host:8080", "local", 0, "(null)", "(null)", "(null)", {}},
        {"enabled without a server", 1u, nullptr, nullptr, nullptr, 1, "(null)", "(null)", "(null)", {}},
        {"enabled with an empty server", 2u, nullptr, "", "", 1, "(null)", "(null)", "(null)", {}},
        {"one server for every protocol", 1u, nullptr, "host:8080", nullptr, 1, "http://host:8080",
         "http://host:8080", "http://host:8080", {}},
        {"per protocol", 1u, nullptr, "http=a:1;https=b:2", nullptr, 1, "http://a:1", "http://b:2", "(null)", {}},
        // Without a semicolon the text is one address, name and all.
        {"a single named entry", 1u, nullptr, "ftp=c:3", nullptr, 1, "http://ftp=c:3", "http://ftp=c:3",
         "http://ftp=c:3", {}},
        {"a space before a name", 1u, nullptr, "http=a:1; https=b:2", nullptr, 1, "http://a:1", "(null)", "(null)", {}},
        {"names without case, the last wins, incomplete entries and unknown names are ignored", 1u, nullptr,
         "HTTP=a:1;Ftp=f:1;http=z:9;=x:1;ftp=;gopher=g:1;socks", nullptr, 1, "http://z:9", "(null)", "http://f:1",
         {}},
        // The prefix goes in front of whatever is there.
        {"a scheme already given", 1u, nullptr, "https=https://s:1;", nullptr, 1, "(null)", "http://https://s:1",
         "(null)", {}},
        {"bypass list", 1u, nullptr, "p:1", "localhost;*.local;;<local>;", 1, "http://p:1", "http://p:1",
         "http://p:1", {"localhost", "*.local", "<local>"}},
        {"bypass entries keep their spaces", 1u, nullptr, nullptr, " a ; b", 1, "(null)", "(null)", "(null)",
         {" a ", " b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new root for each case, so no value written by the case before is still there.
        ostra_test::ScopedMachineRoot machine;
        // The calls below ask for no refresh, so without this each later case would get the answer
        // of the first.
        resetSystemProxySettingsCache();
        if (c.enable) setDword("ProxyEnable", *c.enable);
        if (c.enableText) setText("ProxyEnable", c.enableText);
        if (c.server) setText("ProxyServer", c.server);
        if (c.bypass) setText("ProxyOverride", c.bypass);

        ScopedErrorChain error;
        ProxySettings settings;
        readSystemProxySettings(error.out(), settings, false);
        // A missing server or bypass value, or a ProxyEnable stored as a string, is no error; the
        // settings merely stay empty.
        EXPECT_FALSE(error) << errorChainToText(error.get()).c_str();
        // Enabled is given as 0 or 1, not as the stored number: the case that stores 2 expects 1.
        EXPECT_EQ(settings.enabled, c.enabled);
        // An expected "(null)" means that no address was set at all.
        EXPECT_EQ(shown(settings.httpProxy), c.http);
        EXPECT_EQ(shown(settings.httpsProxy), c.https);
        EXPECT_EQ(shown(settings.ftpProxy), c.ftp);
        EXPECT_EQ(entries(settings), c.bypassList);
        // The text is the stored value as it is, with the empty entries that the list drops:
        // "localhost;*.local;;<local>;" keeps its double and final semicolons. It is absent when
        // the list has no entries, even if an empty value was stored.
        EXPECT_EQ(shown(settings.bypassText), c.bypassList.empty() ? "(null)" : c.bypass);
    }
}

TEST_F(SystemProxySettings, ValuesOfOtherTypesConfigureNothing) {
    setDword("ProxyEnable", 1);
    // The number is not turned into the text "8080"; a server of the wrong type is treated like a
    // missing one.
    ASSERT_TRUE(settingsKey().setValue("ProxyServer", host::kRegDword, host::regDwordData(8080)).ok());
    ASSERT_TRUE(settingsKey().setValue("ProxyOverride", host::kRegBinary, "abc").ok());
    ScopedErrorChain error;
    ProxySettings settings;
    readSystemProxySettings(error.out(), settings, false);
    EXPECT_FALSE(error);
    EXPECT_EQ(settings.enabled, 1);
    EXPECT_EQ(shown(settings.httpProxy), "(null)");
    EXPECT_EQ(shown(settings.bypassText), "(null)");
}

// Both cases end with code 2, but the location and message tell which step failed: opening the key
// or reading ProxyEnable. The first message spells the path with "SOFTWARE" although the test
// deletes "Software"; registry key names ignore case.
TEST_F(SystemProxySettings, FailuresOfTheKeyAndOfProxyEnableAreReportedOnce) {
    struct Case {
        const char* title;
        bool deleteKey;
        const char* location;
        const char* message;
    } cases[] = {
        {"no Internet Settings key", true, "TUtils::RegistryKey::open",
         "Failed to open registry sub key: SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"},
        {"no ProxyEnable", false, "TUtils::readRegistryValue",
         "Error in registry value query of ProxyEnable ((2) The system cannot find the file specified.\r\n)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ostra_test::ScopedMachineRoot machine;
        resetSystemProxySettingsCache();
        if (c.deleteKey) {
            ASSERT_TRUE(host::RegKey(host::RegRoot::CurrentUser).deleteSubKey(kSettingsKey).ok());
        } else {
            // A server is present, so the empty httpProxy below shows that reading stops once
            // ProxyEnable cannot be read.
            setText("ProxyServer", "ignored:1");
        }

        ScopedErrorChain error;
        ProxySettings settings;
        readSystemProxySettings(error.out(), settings, false);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.get()->location, c.location);
        EXPECT_STREQ(error.get()->message, c.message);
        EXPECT_EQ(settings.enabled, 0);
        EXPECT_EQ(shown(settings.httpProxy), "(null)");

        // The failed reading counts as done: the next call answers from the emptied cache.
        readSystemProxySettings(error.out(), settings, false);
        // The error object is the one used above, so this also shows that the first report does
        // not linger.
        EXPECT_FALSE(error);
        EXPECT_EQ(settings.enabled, 0);

        // A caller that wants no report gets the same settings.
        readSystemProxySettings(nullptr, settings, true);
        // This call did ask for a refresh, so the registry is read and fails again; a null error
        // output only drops the report.
        EXPECT_EQ(settings.enabled, 0);
        EXPECT_EQ(shown(settings.httpProxy), "(null)");
    }
}

TEST_F(SystemProxySettings, TheCacheIsReadOnceUnlessARefreshIsAsked) {
    setDword("ProxyEnable", 1);
    setText("ProxyServer", "first:1");
    setText("ProxyOverride", "a;b");
    ScopedErrorChain error;
    ProxySettings first;
    readSystemProxySettings(error.out(), first, false);
    ASSERT_EQ(shown(first.httpProxy), "http://first:1");

    // The registry changes from here on, yet the next call must not notice, because it asks for no
    // refresh.
    setText("ProxyServer", "http=second:2;https=second:3");
    setText("ProxyOverride", "c");
    ProxySettings cached;
    readSystemProxySettings(error.out(), cached, false);
    EXPECT_EQ(shown(cached.httpProxy), "http://first:1");
    // Copies share the cache's texts: one block for the cache, the first copy and this one,
    // each holding it three times (one address for all protocols).
    EXPECT_EQ(cached.httpProxy.c_str(), first.httpProxy.c_str());
    EXPECT_EQ(cached.httpsProxy.c_str(), first.httpProxy.c_str());
    EXPECT_EQ(cached.httpProxy.referenceCount(), 9);

    // A refresh reads again and replaces what the output held, the bypass list included.
    readSystemProxySettings(error.out(), cached, true);
    EXPECT_FALSE(error);
    EXPECT_EQ(shown(cached.httpProxy), "http://second:2");
    EXPECT_EQ(shown(cached.httpsProxy), "http://second:3");
    // The new server text names only http and https, so the ftp address left from "first:1" has to
    // disappear.
    EXPECT_EQ(shown(cached.ftpProxy), "(null)");
    EXPECT_EQ(entries(cached), std::vector<std::string>{"c"});
    // The earlier copy keeps what it was given.
    EXPECT_EQ(shown(first.httpProxy), "http://first:1");
    EXPECT_EQ(entries(first), (std::vector<std::string>{"a", "b"}));

    // ProxyServer and ProxyOverride are still in the registry. Switching the proxy off must
    // nevertheless empty the addresses and the list that the output held.
    setDword("ProxyEnable", 0);
    readSystemProxySettings(error.out(), cached, true);
    EXPECT_EQ(cached.enabled, 0);
    EXPECT_EQ(shown(cached.httpProxy), "(null)");
    EXPECT_TRUE(entries(cached).empty());
}

}  // namespace

/*
 * Reads the user's proxy configuration from the registry into a process-wide cache and copies it
 * out to callers. A reading opens the settings key, checks whether the proxy is switched on, and
 * only then looks at the server and the exception list. The first two steps report their errors;
 * the server and the list count as absent when they cannot be read. A failed reading still fills
 * the cache, with everything switched off.
 */
#include "support/tutils/registry/ProxySettings.h"

#include <cstring>

#include "support/strings/CString.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/registry/WinRegistry.h"

namespace {

constexpr const char* kInternetSettingsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* kProxyScheme = "http://";

struct ProxyCache {
    bool read = false;
    ProxySettings settings;
};

ProxyCache& proxyCache() {
    static ProxyCache cache;
    return cache;
}

void clearSettings(ProxySettings& settings) {
    settings.enabled = 0;
    settings.httpProxy.release();
    settings.httpsProxy.release();
    settings.ftpProxy.release();
    settings.bypassText.release();
    settings.bypassList.clear();
}

// The value's text, or null when it cannot be read or is not a string: from here on a value
// that is missing or of another type simply configures nothing.
String readText(const TUtils::RegistryKey& key, const char* name) {
    // The error stays in this local chain and never reaches the caller.
    ScopedErrorChain error;
    TUtils::RegistryValue value;
    TUtils::readRegistryValue(error.out(), key, name, value);
    String text;
    if (!error) value.getString(text);
    return text;
}

// "http=a:1;https=b:2;ftp=c:3": one address per protocol. Names compare without regard to case
// and nothing is trimmed, so " https=b:2" names no protocol we know.
void setProxiesPerProtocol(ProxySettings& settings, const char* server) {
    GrowableArray<StringPair> entries;
    splitKeyValueList(server, entries, ";", '=', 0);
    for (const StringPair& entry : entries) {
        // An entry lacking its protocol or its address is skipped, so "http=;https=b:2" sets only
        // the https proxy.
        if (isEmptyText(entry.first.c_str()) || isEmptyText(entry.second.c_str())) continue;
        String* target = nullptr;
        if (equalsIgnoringCase(entry.first.c_str(), "http")) {
            target = &settings.httpProxy;
        } else if (equalsIgnoringCase(entry.first.c_str(), "https")) {
            target = &settings.httpsProxy;
        } else if (equalsIgnoringCase(entry.first.c_str(), "ftp")) {
            target = &settings.ftpProxy;
        }
        if (target != nullptr) *target = concatStrings(kProxyScheme, entry.second.c_str());
    }
}

void readFromRegistry(ErrorChain** error, ProxySettings& settings) {
    TUtils::RegistryKey user(host::RegRoot::CurrentUser);
    TUtils::RegistryKey key;
    key.open(error, user, kInternetSettingsKey, TUtils::RegistryKey::kOpenRead);
    if (*error != nullptr) return;

    TUtils::RegistryValue enable;
    TUtils::readRegistryValue(error, key, "ProxyEnable", enable);
    if (*error != nullptr) return;
    uint32_t enabled = 0;
    // A value that is not a DWORD counts as switched off, without an error. The server and the
    // exception list are then not read, so their fields stay null even if the registry holds them.
    if (enable.getDword(enabled) != 0 || enabled == 0) return;
    settings.enabled = 1;

    String server = readText(key, "ProxyServer");
    if (!isEmptyText(server.c_str())) {
        if (std::strchr(server.c_str(), ';') != nullptr) {
            setProxiesPerProtocol(settings, server.c_str());
        } else {
            settings.httpProxy = concatStrings(kProxyScheme, server.c_str());
            settings.httpsProxy = settings.httpProxy;
            settings.ftpProxy = settings.httpProxy;
        }
    }

    String bypass = readText(key, "ProxyOverride");
    if (!isEmptyText(bypass.c_str())) {
        settings.bypassText = bypass;
        splitString(bypass.c_str(), ';', settings.bypassList, 0);
    }
}

}  // namespace

void readSystemProxySettings(ErrorChain** error, ProxySettings& settings, bool refresh) {
    ScopedErrorChain unwanted;
    // readFromRegistry dereferences error to see whether a step failed, so a null from the caller
    // needs a chain to stand in for it.
    error = unwanted.standInFor(error);
    // An error left from earlier would make readFromRegistry stop after its first step.
    ErrorChain::release(error);
    ProxyCache& cache = proxyCache();
    if (!cache.read || refresh) {
        // Marked before the registry is touched: a reading that fails is not tried again.
        cache.read = true;
        // The reading may return early and sets only what it finds, so values of an earlier
        // reading must go first.
        clearSettings(cache.settings);
        readFromRegistry(error, cache.settings);
    }
    const ProxySettings& cached = cache.settings;
    settings.enabled = cached.enabled;
    settings.httpProxy = cached.httpProxy;
    settings.httpsProxy = cached.httpsProxy;
    settings.ftpProxy = cached.ftpProxy;
    settings.bypassText = cached.bypassText;
    // The entries are appended one by one, so the caller's old ones have to be removed beforehand.
    settings.bypassList.clear();
    for (const String& entry : cached.bypassList) {
        if (!settings.bypassList.append(entry)) break;
    }
}

void resetSystemProxySettingsCache() {
    ProxyCache& cache = proxyCache();
    cache.read = false;
    clearSettings(cache.settings);
}

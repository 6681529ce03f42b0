// The current user's Internet proxy configuration, read from the registry once per process.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

struct ProxySettings {
    int32_t enabled = 0;
    // Each the proxy's address behind "http://", or null. One address for every protocol
    // shares a single String among the three.
    String httpProxy;
    String httpsProxy;
    String ftpProxy;
    // The exception list as the user wrote it, or null, and its semicolon-separated entries.
    String bypassText;
    GrowableArray<String> bypassList{100};
};

// Fills settings from the process's cache, which is read from the current user's Internet
// Settings on the first call and again when refresh is set. Only the first reading's failure
// to open the key or to read ProxyEnable is reported (with its Windows error number); a later
// call returns the emptied cache with no error. A null error drops the report. Copies share
// the cache's Strings. The cache is not locked: it is read before anything runs in parallel.
void readSystemProxySettings(ErrorChain** error, ProxySettings& settings, bool refresh);

// For tests: forgets the cache, so that the next call reads the registry as the first did.
void resetSystemProxySettingsCache();

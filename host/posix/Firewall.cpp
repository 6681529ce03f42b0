/*
 * Keeps the firewall's lists of allowed applications and open ports as registry values, one value
 * per rule, named by its image path or by its port and protocol. Each public call first asks
 * whether the service is disabled, then checks its arguments, and only then touches a list, so a
 * disabled service is reported ahead of a bad argument. Applications and ports share the same add,
 * read and remove helpers and differ in the list and key they pass. No state is held between
 * calls: the registry is opened anew each time.
 */
#include "host/Firewall.h"

#include "host/PathMapping.h"
#include "host/Registry.h"

namespace host {

namespace {

constexpr const char* kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\SharedAccess";
constexpr const char* kStartValue = "Start";
constexpr uint32_t kStartDisabled = 4;
constexpr const char* kApplicationList =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
    "AuthorizedApplications\\List";
constexpr const char* kPortList =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\StandardProfile\\"
    "GloballyOpenPorts\\List";
constexpr std::string_view kAnyScope = "*";
constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kDisabled = "Disabled";

RegKey localMachine() { return RegKey(RegRoot::LocalMachine); }

// Fails only when the service is marked disabled or its settings cannot be read. A missing service
// key or a missing start value counts as not disabled, so the lists can be used on a registry that
// has never held the service.
Result checkService() {
    RegKey service;
    Result r = service.open(localMachine(), kServiceKey, kKeyQueryValue);
    if (r.code == kErrorFileNotFound) return Result::success();
    RegValue start;
    if (r.ok()) r = service.readValue(kStartValue, start);
    if (r.code == kErrorFileNotFound) return Result::success();
    if (!r.ok()) return r;
    // Type and raw bytes must both match, so a start value of another type, such as the text "4",
    // does not count as disabled.
    if (start.type == kRegDword && start.data == regDwordData(kStartDisabled))
        return Result::error(kErrorServiceDisabled, "the firewall service");
    return Result::success();
}

// One firewall rule as its list keeps it.
struct Entry {
    std::string key;  // the image path, or the port and the protocol's name, as stored
    std::string name;
    bool enabled = false;
};

// Cuts the text before the next ':' off the front of rest and returns it. Without a ':' the whole
// remainder is returned, rest becomes empty and found is false, which lets the caller tell a last
// field from a terminated one.
std::string_view nextField(std::string_view& rest, bool& found) {
    size_t colon = rest.find(':');
    found = colon != std::string_view::npos;
    std::string_view field = rest.substr(0, colon);
    rest.remove_prefix(found ? colon + 1 : rest.size());
    return field;
}

// The entry's text is its key, the scope, the state and the name, each after a ':'. The key may
// hold ':' itself (a drive path) and the name may too, so the key is matched as known.
bool parseEntry(std::string_view key, const RegValue& value, Entry& entry) {
    // Entry is written only after every check has passed, so a false return leaves it as it was.
    // For the key "8080:TCP", the text "8080:TCP:*:Enabled:Web" leaves "*:Enabled:Web" after the
    // key, which gives the scope "*", the state "Enabled" and the name "Web".
    if (value.type != kRegSz) return false;
    std::string_view text(value.data);
    // Stored string data may carry its terminating zero; left in, it would become part of the
    // name.
    if (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // The size test comes first because the last test reads the character just after the key,
    // which must exist.
    if (text.size() <= key.size() || !equalsNoCase(text.substr(0, key.size()), key) || text[key.size()] != ':')
        return false;
    std::string_view rest = text.substr(key.size() + 1);
    bool found = false;
    std::string_view scope = nextField(rest, found);
    if (!found || scope.empty()) return false;
    std::string_view state = nextField(rest, found);
    // The ':' after the state is required even when the name is empty: "8080:TCP:*:Enabled:" is an
    // entry, the same text without its last ':' is not.
    if (!found || (!equalsNoCase(state, kEnabled) && !equalsNoCase(state, kDisabled))) return false;
    // Taken from the stored text rather than the argument, since the two may differ in case.
    entry.key.assign(text.substr(0, key.size()));
    entry.enabled = equalsNoCase(state, kEnabled);
    entry.name.assign(rest);
    return true;
}

std::string detailOf(const char* what, std::string_view key) {
    std::string detail = what;
    detail += ' ';
    detail.append(key);
    return detail;
}

// The entry stored under key in the list: kErrorFileNotFound when there is none,
// kErrorInvalidData when its text is not an entry's.
Result readEntry(const char* list, std::string_view key, const std::string& detail, Entry& entry) {
    RegKey listKey;
    Result r = listKey.open(localMachine(), list, kKeyQueryValue);
    RegValue value;
    if (r.ok()) r = listKey.readValue(key, value);
    if (r.code == kErrorFileNotFound) return Result::error(kErrorFileNotFound, detail);
    if (!r.ok()) return r;
    if (!parseEntry(key, value, entry)) return Result::error(kErrorInvalidData, detail);
    return Result::success();
}

// An entry already enabled is left untouched, with its stored name and scope, even if the caller
// gives another name. One that is missing, disabled or malformed is written afresh as enabled for
// any scope. Existed is not set on failure, so callers clear it beforehand.
Result addEntry(const char* list, std::string_view key, std::string_view name, const std::string& detail,
                bool* existed) {
    Entry present;
    Result r = readEntry(list, key, detail, present);
    if (r.ok() && present.enabled) {
        if (existed) *existed = true;
        return r;
    }
    // Not found and invalid data are the two failures that writing the entry cures; any other
    // error means the list could not be read and ends the call.
    if (!r.ok() && r.code != kErrorFileNotFound && r.code != kErrorInvalidData) return r;
    RegKey listKey;
    // Create rather than open, because the list itself may be what was not found.
    r = listKey.create(localMachine(), list, kKeyAllAccess);
    // The key is both the value's name and the start of its text, as parseEntry expects:
    // "C:\app.exe" named "App" becomes "C:\app.exe:*:Enabled:App".
    std::string text(key);
    text.append(":").append(kAnyScope).append(":").append(kEnabled).append(":").append(name);
    if (r.ok()) r = listKey.setValue(key, kRegSz, regStringData(text));
    if (r.ok() && existed) *existed = false;
    return r;
}

Result removeEntry(const char* list, std::string_view key, const std::string& detail) {
    RegKey listKey;
    Result r = listKey.open(localMachine(), list, kKeySetValue);
    if (r.ok()) r = listKey.deleteValue(key);
    // Reached for a missing list as well as a missing value; both mean there is no such entry, and
    // the detail then names the entry.
    if (r.code == kErrorFileNotFound) return Result::error(kErrorFileNotFound, detail);
    return r;
}

Result checkApplication(std::string_view imagePath, std::string_view name = {}) {
    // The length is given because a view built from the bare literal would stop at the zero and be
    // empty, and an empty pattern is found in every string.
    constexpr std::string_view kZero("\0", 1);
    bool zero = imagePath.find(kZero) != std::string_view::npos || name.find(kZero) != std::string_view::npos;
    if (imagePath.empty() || zero)
        return Result::error(kErrorInvalidParameter, detailOf("firewall application", imagePath));
    return Result::success();
}

// The port's key in its list, "8080:TCP"; empty for a port or protocol the firewall has no rule for.
std::string portKey(uint32_t port, uint32_t protocol) {
    if (port < 1 || port > 65535) return std::string();
    if (protocol == kFirewallTcp) return std::to_string(port) + ":TCP";
    if (protocol == kFirewallUdp) return std::to_string(port) + ":UDP";
    return std::string();
}

Result checkPort(const std::string& key, uint32_t port, uint32_t protocol, std::string_view name = {}) {
    // An empty key is how portKey reports a port outside 1 to 65535 or an unknown protocol, so
    // this test covers both.
    if (key.empty() || name.find('\0') != std::string_view::npos)
        return Result::error(kErrorInvalidParameter,
                             "firewall port " + std::to_string(port) + " of protocol " + std::to_string(protocol));
    return Result::success();
}

}  // namespace

Result addFirewallApplication(std::string_view imagePath, std::string_view name, bool* existed) {
    // Cleared before the checks so that every early return leaves it false.
    if (existed) *existed = false;
    Result r = checkService();
    if (r.ok()) r = checkApplication(imagePath, name);
    if (!r.ok()) return r;
    return addEntry(kApplicationList, imagePath, name, detailOf("firewall application", imagePath), existed);
}

Result findFirewallApplication(std::string_view imagePath, FirewallApplication& application) {
    Result r = checkService();
    if (r.ok()) r = checkApplication(imagePath);
    Entry entry;
    if (r.ok()) r = readEntry(kApplicationList, imagePath, detailOf("firewall application", imagePath), entry);
    if (!r.ok()) return r;
    // Filled only on success; a failed lookup leaves the caller's object unchanged.
    application.imagePath = std::move(entry.key);
    application.name = std::move(entry.name);
    application.enabled = entry.enabled;
    return r;
}

Result removeFirewallApplication(std::string_view imagePath) {
    Result r = checkService();
    if (r.ok()) r = checkApplication(imagePath);
    if (!r.ok()) return r;
    return removeEntry(kApplicationList, imagePath, detailOf("firewall application", imagePath));
}

Result addFirewallPort(uint32_t port, uint32_t protocol, std::string_view name, bool* existed) {
    if (existed) *existed = false;
    std::string key = portKey(port, protocol);
    Result r = checkService();
    if (r.ok()) r = checkPort(key, port, protocol, name);
    if (!r.ok()) return r;
    return addEntry(kPortList, key, name, detailOf("firewall port", key), existed);
}

Result findFirewallPort(uint32_t port, uint32_t protocol, FirewallPort& openPort) {
    std::string key = portKey(port, protocol);
    Result r = checkService();
    if (r.ok()) r = checkPort(key, port, protocol);
    Entry entry;
    if (r.ok()) r = readEntry(kPortList, key, detailOf("firewall port", key), entry);
    if (!r.ok()) return r;
    // Port and protocol come from the arguments, as the key that matched was built from them.
    openPort.port = port;
    openPort.protocol = protocol;
    openPort.name = std::move(entry.name);
    openPort.enabled = entry.enabled;
    return r;
}

Result removeFirewallPort(uint32_t port, uint32_t protocol) {
    std::string key = portKey(port, protocol);
    Result r = checkService();
    if (r.ok()) r = checkPort(key, port, protocol);
    if (!r.ok()) return r;
    return removeEntry(kPortList, key, detailOf("firewall port", key));
}

}  // namespace host

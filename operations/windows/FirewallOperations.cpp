/*
 * Lets programs and ports through the machine's firewall and takes that back, by way of the host's
 * rule store. Adding first asks whether an enabled rule exists and writes only when none does;
 * removing goes straight to the store and accepts that nothing was there. Each answer of the store
 * passes throwIfUnreachable before it is judged, so a stopped service surfaces as NonFatalError
 * and other failures as GenericError.
 */
#include "operations/windows/FirewallOperations.h"

#include "host/Firewall.h"
#include "host/Result.h"
#include "model/InstallerRecords.h"

namespace {

// Stands for TCP and UDP together. storedProtocol refuses it, because a rule is looked up and
// added under a single protocol.
constexpr uint32_t kAnyProtocol = 256;

// Puts the host's error code into the form that the messages print.
int32_t resultCode(const host::Result& result) { return host::resultFromError(result.code); }

// The store answers every call this way while the firewall's service is stopped.
void throwIfUnreachable(const host::Result& result) {
    if (result.code == host::kErrorServiceDisabled) {
        throw NonFatalError("CoCreateInstance failed (Firewall service stopped/unaccessible)! Error(%d)",
                            resultCode(result));
    }
}

// A rule's key in the store: one port and one of the protocols it keeps.
uint32_t storedProtocol(int32_t port, uint8_t protocols) {
    // The protocol is worked out before the port is checked, so a call with port 0 and no protocol
    // fails for the missing protocol.
    const uint32_t protocol = toFirewallProtocol(protocols);
    if (port < 1 || port > kHighestPort) {
        throw GenericError("Putting port failed for port %d! Error(%d)", static_cast<int>(port),
                           host::resultFromError(host::kErrorInvalidParameter));
    }
    if (protocol == kAnyProtocol) {
        throw GenericError("Putting protocol failed for port %ld! Error(%d)", static_cast<long>(port),
                           host::resultFromError(host::kErrorInvalidParameter));
    }
    return protocol;
}

}  // namespace

// Only the TCP and UDP bits count: both give kAnyProtocol, one gives its own number, and neither
// throws, whatever other bits are set.
uint32_t toFirewallProtocol(uint8_t protocols) {
    const bool tcp = (protocols & FirewallPortDesc::kTcp) != 0;
    const bool udp = (protocols & FirewallPortDesc::kUdp) != 0;
    if (tcp && udp) return kAnyProtocol;
    if (tcp) return host::kFirewallTcp;
    if (udp) return host::kFirewallUdp;
    throw GenericError("Invalid firewall protocol or none specified!");
}

// False covers a program without an entry, one with a damaged entry and one whose entry is
// disabled; addApplication writes in all three cases.
bool FirewallOperations::appIsEnabled(const char* path) {
    if (path == nullptr) throw GenericError("Invalid input arguments - FirewallOperations::appIsEnabled()");
    host::FirewallApplication application;
    const host::Result found = host::findFirewallApplication(path, application);
    throwIfUnreachable(found);
    // A damaged entry authorizes nothing; the store replaces it when the program is added.
    if (found.code == host::kErrorFileNotFound || found.code == host::kErrorInvalidData) return false;
    if (!found.ok()) throw GenericError("Getting Application Enabled call failed! Error(%d)", resultCode(found));
    return application.enabled;
}

void FirewallOperations::addApplication(const char* path, const char* name) {
    if (path == nullptr || name == nullptr) {
        throw GenericError("Invalid input arguments - FirewallOperations::addApplication()");
    }
    // An enabled entry is left untouched, so it keeps the name it has even when another is passed.
    if (appIsEnabled(path)) return;
    const host::Result added = host::addFirewallApplication(path, name);
    throwIfUnreachable(added);
    if (!added.ok()) throw GenericError("Adding the application %s failed!", name);
}

void FirewallOperations::removeApplication(const char* path) {
    if (path == nullptr) throw GenericError("Invalid input arguments - FirewallOperations::removeApplication()");
    const host::Result removed = host::removeFirewallApplication(path);
    throwIfUnreachable(removed);
    // A program without an entry counts as removed, so the call can be repeated.
    if (!removed.ok() && removed.code != host::kErrorFileNotFound) throw GenericError("Removing application %s", path);
}

bool FirewallOperations::portIsEnabled(int32_t port, uint8_t protocols) {
    // Even this query throws for a port outside 1 to kHighestPort, and for TCP and UDP asked
    // together; a caller that wants both must ask for each.
    const uint32_t protocol = storedProtocol(port, protocols);
    host::FirewallPort rule;
    const host::Result found = host::findFirewallPort(static_cast<uint32_t>(port), protocol, rule);
    throwIfUnreachable(found);
    if (found.code == host::kErrorFileNotFound || found.code == host::kErrorInvalidData) return false;
    if (!found.ok()) throw GenericError("Retrieving enabled status for port failed! Error(%d)", resultCode(found));
    return rule.enabled;
}

void FirewallOperations::addPort(int32_t port, uint8_t protocols, const char* name) {
    if (name == nullptr) throw GenericError("Invalid input arguments - FirewallOperations::addPort()");
    // This also checks port and protocol, so storedProtocol below gets values that have already
    // passed.
    if (portIsEnabled(port, protocols)) return;
    const host::Result added =
        host::addFirewallPort(static_cast<uint32_t>(port), storedProtocol(port, protocols), name);
    throwIfUnreachable(added);
    if (!added.ok()) {
        throw GenericError("Adding the port %d failed! Error(%d)", static_cast<int>(port), resultCode(added));
    }
}

void FirewallOperations::removePort(int32_t port, uint8_t protocols) {
    // The checks of storedProtocol are not made here: apart from a missing protocol, which throws,
    // the store's own answer decides, and a rule it cannot find counts as removed.
    const host::Result removed = host::removeFirewallPort(static_cast<uint32_t>(port), toFirewallProtocol(protocols));
    throwIfUnreachable(removed);
    if (!removed.ok() && removed.code != host::kErrorFileNotFound) {
        throw GenericError("Removing port %ld! Error (%d)", static_cast<long>(port), resultCode(removed));
    }
}

// The firewall's exceptions as the back end changes them: the authorized applications and the
// globally open ports of the current profile, over the host's store (host/Firewall.h). One
// object serves one back-end call.
//
// Every member throws on failure: NonFatalError when the firewall cannot be reached (its
// service is stopped), which the caller takes as a warning, and GenericError for anything else.
// Where a text carries "Error(%d)", the number is the result code of the host's error
// (host::resultFromError), printed signed.
#pragma once

#include <cstdint>

#include "support/errors/Exceptions.h"

// The highest port a rule may open.
constexpr int32_t kHighestPort = 65535;

// The protocol code of a rule for the protocol bits of FirewallPortDesc: 256 (any) for both, 6
// for TCP, 17 for UDP. No bit throws GenericError "Invalid firewall protocol or none specified!".
uint32_t toFirewallProtocol(uint8_t protocols);

class FirewallOperations {
public:
    // The firewall needs no start-up here: the store is asked at each call.
    FirewallOperations() = default;

    // Authorizes the program under the name; an enabled entry for the path is kept as it is.
    void addApplication(const char* path, const char* name);
    // Whether an enabled entry authorizes the program; a disabled or damaged one does not.
    bool appIsEnabled(const char* path);
    // Removes the program's entry; one that is gone already counts as removed.
    void removeApplication(const char* path);
    // Opens the port for the protocol of the bits (one of them: the store keeps TCP and UDP
    // apart) under the name; an enabled rule for both is kept as it is.
    void addPort(int32_t port, uint8_t protocols, const char* name);
    // Whether an enabled rule opens the port for the protocol of the bits.
    bool portIsEnabled(int32_t port, uint8_t protocols);
    // Closes the port for the protocol of the bits; a rule that is gone already counts as closed.
    void removePort(int32_t port, uint8_t protocols);
};

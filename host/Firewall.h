// The Windows Firewall's exceptions on the emulated machine: the authorized applications and
// the globally open ports of the current profile. They live in the emulated registry, as the
// firewall keeps them, so they persist across processes and a later uninstaller sees and removes
// what an installer added:
//
//     HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy\StandardProfile
//         AuthorizedApplications\List   "C:\App\app.exe" = sz:C:\App\app.exe:*:Enabled:App
//         GloballyOpenPorts\List        "8080:TCP" = sz:8080:TCP:*:Enabled:Web TCP
//
// Each entry is its key (the image path, or the port and protocol name), the scope "*", the
// state "Enabled" or "Disabled" and the rule's name. Image paths compare without regard to case,
// as the registry compares the value names.
//
// The firewall is a service: when HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess holds the
// DWORD "Start" = 4 (disabled), the firewall cannot be reached and every call below fails with
// kErrorServiceDisabled before it looks at its arguments, changing nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// IP protocols of an open port, with their numbers.
enum FirewallProtocol : uint32_t {
    kFirewallTcp = 6,
    kFirewallUdp = 17,
};

struct FirewallApplication {
    std::string imagePath;  // as it was added
    std::string name;
    bool enabled = false;
};

struct FirewallPort {
    uint32_t port = 0;
    uint32_t protocol = kFirewallTcp;
    std::string name;
    bool enabled = false;
};

// Authorizes the program. An entry for the path that is enabled is kept as it is (its name
// too) and *existed is set, so that the caller records only what it made; a disabled or
// damaged entry is replaced by the new enabled one and counts as made. An empty path, or a path
// or name holding a zero byte, is kErrorInvalidParameter.
Result addFirewallApplication(std::string_view imagePath, std::string_view name, bool* existed = nullptr);
// The entry for the path; kErrorFileNotFound when there is none, kErrorInvalidData for one
// whose text is damaged.
Result findFirewallApplication(std::string_view imagePath, FirewallApplication& application);
// kErrorFileNotFound when there is no entry for the path.
Result removeFirewallApplication(std::string_view imagePath);

// Opens the port for the protocol, as addFirewallApplication does for a program. A port outside
// 1 to 65535 or a protocol other than TCP and UDP is kErrorInvalidParameter, here and below.
Result addFirewallPort(uint32_t port, uint32_t protocol, std::string_view name, bool* existed = nullptr);
Result findFirewallPort(uint32_t port, uint32_t protocol, FirewallPort& openPort);
Result removeFirewallPort(uint32_t port, uint32_t protocol);

}  // namespace host

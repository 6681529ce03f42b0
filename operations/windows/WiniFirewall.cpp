// The firewall rules of an installation: the Firewall section's ports and applications, each
// recorded in the action log before it is made, and their undo at the uninstallation.
#include <cstring>
#include <string>

#include "model/ActionLogRecord.h"
#include "model/InstallerRecords.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/windows/FirewallOperations.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr int32_t kDone = 0;
constexpr int32_t kUnreachable = 1;
constexpr int32_t kError = 2;

constexpr const char* kNotSwitchedOnAdding = "Firewall: Service is NOT switched on and no exceptions can be added!";
constexpr const char* kNotSwitchedOnRemoving = "Firewall: Service is NOT switched on and no exceptions can be removed!";

// One back-end call on the firewall: kDone when the call gave kDone, kUnreachable with the
// warning when the firewall cannot be reached, kError with the error line for any other failure
// (and when the call gave kError itself, without a line). The reason of a failed call is kept for
// the failure's line, unless one is kept already.
template <class Call>
int32_t firewallCall(PFileConsole* debugLog, std::string& reason, const char* subject, Call call) {
    try {
        FirewallOperations firewall;
        return call(firewall);
    } catch (const NonFatalError& warning) {
        if (debugLog != nullptr) debugLog->Printf("WARNING: (Firewall %s) %s", subject, warning.getText());
        return kUnreachable;
    } catch (const GenericError& error) {
        if (debugLog != nullptr) debugLog->Printf("ERROR: (Firewall %s) %s", subject, error.getText());
        if (reason.empty()) reason = error.getText();
        return kError;
    }
}

// The protocol bits of a ";" list of "TCP" and "UDP" (with case), and the number of other
// tokens; empty tokens are passed over.
uint8_t readProtocols(const char* list, int32_t& unknown) {
    uint8_t protocols = 0;
    unknown = 0;
    const std::string text = list != nullptr ? list : "";
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string token = text.substr(start, end - start);
        if (token == "TCP") {
            protocols |= FirewallPortDesc::kTcp;
        } else if (token == "UDP") {
            protocols |= FirewallPortDesc::kUdp;
        } else if (!token.empty()) {
            ++unknown;
        }
        start = end + 1;
    }
    return protocols;
}

// The protocol list of a record.
const char* protocolsText(uint8_t protocols) {
    if (protocols == (FirewallPortDesc::kTcp | FirewallPortDesc::kUdp)) return "TCP;UDP";
    return (protocols & FirewallPortDesc::kTcp) != 0 ? "TCP" : "UDP";
}

}  // namespace

int32_t Wini::addFirewallApplication(const char* path, const char* name) {
    if (path == nullptr || name == nullptr) return kError;
    return firewallCall(debugLog_, firewallReason_, "App", [&](FirewallOperations& firewall) {
        firewall.addApplication(path, name);
        return kDone;
    });
}

int32_t Wini::removeFirewallApplication(const char* path) {
    if (path == nullptr) return kError;
    return firewallCall(debugLog_, firewallReason_, "App", [&](FirewallOperations& firewall) {
        firewall.removeApplication(path);
        return kDone;
    });
}

// A rule for both protocols is two rules of the store, one per protocol, named after it.
int32_t Wini::addFirewallPort(const FirewallPortDesc* desc) {
    if (desc == nullptr) return kError;
    const bool tcp = (desc->protocols & FirewallPortDesc::kTcp) != 0;
    const bool udp = (desc->protocols & FirewallPortDesc::kUdp) != 0;
    if (!tcp && !udp) return kError;
    const std::string name(desc->name, strnlen(desc->name, sizeof desc->name));
    return firewallCall(debugLog_, firewallReason_, "Port", [&](FirewallOperations& firewall) {
        if (tcp) firewall.addPort(desc->port, FirewallPortDesc::kTcp, (udp ? name + " TCP" : name).c_str());
        if (udp) firewall.addPort(desc->port, FirewallPortDesc::kUdp, (tcp ? name + " UDP" : name).c_str());
        return kDone;
    });
}

// The entry is the port, a TAB, the protocols and a TAB and the name; the rules are found by the
// port and the protocols alone.
int32_t Wini::undoFirewallPort(const char* entry) {
    if (entry == nullptr) return kError;
    return firewallCall(debugLog_, firewallReason_, "Port", [&](FirewallOperations& firewall) {
        ActionLogFields fields(entry);
        const std::string port(fields.next());
        const bool hasProtocols = !fields.atEnd();
        const std::string protocols(fields.next());
        if (!hasProtocols || fields.atEnd())
            throw GenericError("Invalid firewall port action log entry: \"%s\"", entry);
        int32_t unknown = 0;
        const uint8_t bits = readProtocols(protocols.c_str(), unknown);
        for (int32_t i = 0; i < unknown && debugLog_ != nullptr; ++i) {
            debugLog_->Printf("WARNING: Malformed action log entry for firewall port: \"%s\"", protocols.c_str());
        }
        if (bits == 0) {
            if (firewallReason_.empty()) firewallReason_ = "its record names no protocol that a rule can have";
            return kError;
        }
        const int32_t number = parseIntAtoi(port.c_str());
        if ((bits & FirewallPortDesc::kTcp) != 0) firewall.removePort(number, FirewallPortDesc::kTcp);
        if ((bits & FirewallPortDesc::kUdp) != 0) firewall.removePort(number, FirewallPortDesc::kUdp);
        return kDone;
    });
}

int32_t Wini::updateFirewall(ActionLogWriter& log, InstallerUI* ui) {
    const int32_t section = description_.FindTag("Firewall", -1);
    if (section < 0) return 0;
    GrowableArray<int32_t> children;
    if (description_.GetChildren(section, children) != 0) {
        if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Reading the firewall rules: out of memory");
        return -1;
    }
    bool failed = false;
    for (int32_t c = 0; c < children.count(); ++c) {
        const PXMLTag* tag = description_.GetTag(children[c]);
        if (tag->text == nullptr || tag->text[0] == '\0') continue;
        if (!conditionApplies(*this, description_.GetAttribute(children[c], "Condition"))) continue;
        const std::string name = tag->text;
        if (std::strcmp(tag->name, "Application") == 0) {
            if (!addApplicationRule(log, ui, children[c], name.c_str())) failed = true;
        } else if (std::strcmp(tag->name, "Port") == 0) {
            if (!addPortRule(log, ui, children[c], name.c_str())) failed = true;
        }
    }
    if (ui != nullptr) ui->appendLog(nullptr, true);
    return failed ? -1 : 0;
}

void Wini::showFirewallRule(InstallerUI* ui, int32_t result, const std::string& text) {
    std::string shown = result == kUnreachable ? std::string(kNotSwitchedOnAdding) : text;
    if (result == kError && !firewallReason_.empty()) shown += ": " + firewallReason_;
    firewallReason_.clear();
    if (ui != nullptr) ui->appendLog(shown.c_str(), false);
    if (result != kDone && messageList_ != nullptr) (void)messageList_->add(shown.c_str());
}

bool Wini::recordFirewallRule(ActionLogWriter& log, std::initializer_list<const char*> fields, int64_t* start) {
    ScopedErrorChain error;
    log.record(error.out(), ActionLog::kFirewall, fields, start);
    if (!error) return true;
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Recording a firewall rule: %s", chainLine(error.get()).c_str());
    if (firewallReason_.empty()) firewallReason_ = "the action log could not be written: " + reasonOf(error.get());
    return false;
}

void Wini::takeBackFirewallRule(ActionLogWriter& log, int64_t start) {
    ScopedErrorChain error;
    log.takeBack(error.out(), start);
    if (error && debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Taking back a firewall rule's record: %s", chainLine(error.get()).c_str());
    }
}

// The rule is recorded unless the store holds it enabled already: an uninstallation removes only
// what this installation made.
bool Wini::addApplicationRule(ActionLogWriter& log, InstallerUI* ui, int32_t tag, const char* name) {
    const char* target = description_.GetAttribute(tag, "Target");
    if (target == nullptr) return true;
    char path[kPathSize] = {};
    int32_t result = kDone;
    // A cut path would name another program.
    if (ExpandString(target, path, sizeof path, 0) > static_cast<int32_t>(sizeof path)) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: The firewall rule's Target is longer than 1559 characters: %s", target);
        }
        firewallReason_ = "its Target is longer than 1559 characters";
        result = kError;
    }
    (void)normalizePathInPlace(path);
    bool held = false;
    if (result == kDone) {
        result = firewallCall(debugLog_, firewallReason_, "App", [&](FirewallOperations& firewall) {
            held = firewall.appIsEnabled(path);
            return kDone;
        });
    }
    int64_t start = -1;
    const bool recorded = result == kDone && !held;
    if (recorded && !recordFirewallRule(log, {ActionLog::kApplication, path}, &start)) result = kError;
    if (result == kDone) result = addFirewallApplication(path, name);
    if (result != kDone && recorded && start >= 0) takeBackFirewallRule(log, start);

    showFirewallRule(ui, result,
                     std::string("Firewall: ") + (result == kDone ? "Added" : "FAILED to add") +
                         " exception for application: " + path);
    if (result != kError) return true;
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Adding firewall app: %s (%s)", path, name);
    return false;
}

// The record names the protocols this run opens: those the store holds enabled already stay
// out of it, and so does one whose opening failed.
bool Wini::addPortRule(ActionLogWriter& log, InstallerUI* ui, int32_t tag, const char* name) {
    const char* portText = description_.GetAttribute(tag, "Port");
    if (portText == nullptr) return true;
    FirewallPortDesc desc;
    (void)copyBounded(desc.name, name, sizeof desc.name);
    desc.port = parseIntAtoi(portText);
    const char* protocols = description_.GetAttribute(tag, "Protocol");
    desc.protocols = FirewallPortDesc::kTcp | FirewallPortDesc::kUdp;
    if (protocols != nullptr) {
        int32_t unknown = 0;
        desc.protocols = readProtocols(protocols, unknown);
        for (int32_t i = 0; i < unknown && debugLog_ != nullptr; ++i) {
            debugLog_->Printf("WARNING: (Firewall): Unrecognized attribute token for protocol specification");
        }
    }
    int32_t result = kDone;
    if (desc.port < 1 || desc.port > kHighestPort) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: (Firewall Port) The port is not a number from 1 to 65535: %s", portText);
        }
        firewallReason_ = "the port is not a number from 1 to 65535";
        result = kError;
    } else if (desc.protocols == 0) {
        result = addFirewallPort(&desc);
    } else {
        result = openPorts(log, desc);
    }
    showFirewallRule(ui, result,
                     std::string("Firewall: ") + (result == kDone ? "Added" : "FAILED to add") + " port " +
                         std::to_string(desc.port));
    if (result != kError) return true;
    if (debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Adding firewall port: %ld (%s)", static_cast<long>(desc.port), desc.name);
    }
    return false;
}

int32_t Wini::openPorts(ActionLogWriter& log, const FirewallPortDesc& desc) {
    // The protocols of the rule that the store holds open.
    const auto enabledOf = [&](uint8_t protocols, uint8_t& enabled) {
        enabled = 0;
        return firewallCall(debugLog_, firewallReason_, "Port", [&](FirewallOperations& firewall) {
            for (uint8_t bit : {FirewallPortDesc::kTcp, FirewallPortDesc::kUdp}) {
                if ((protocols & bit) != 0 && firewall.portIsEnabled(desc.port, bit)) enabled |= bit;
            }
            return kDone;
        });
    };
    uint8_t held = 0;
    int32_t result = enabledOf(desc.protocols, held);
    const uint8_t opening = static_cast<uint8_t>(desc.protocols & ~held);
    if (result != kDone || opening == 0) return result == kDone ? addFirewallPort(&desc) : result;

    char port[16];
    (void)intToString(desc.port, port, 10, sizeof port);
    int64_t start = -1;
    if (!recordFirewallRule(log, {ActionLog::kPort, port, protocolsText(opening), desc.name}, &start)) return kError;
    result = addFirewallPort(&desc);
    if (result == kDone) return result;
    // What opened before the failure stays recorded; when the store cannot tell, the record
    // stays whole (closing a rule that is not there does no harm).
    uint8_t opened = 0;
    if (enabledOf(opening, opened) != kDone || opened == opening) return result;
    takeBackFirewallRule(log, start);
    if (opened != 0) (void)recordFirewallRule(log, {ActionLog::kPort, port, protocolsText(opened), desc.name}, nullptr);
    return result;
}

// The entry is the record's text after its kind word: "APP" and the program's path, or "PORT"
// and the rest that undoFirewallPort takes.
bool Wini::removeFirewallExceptions(const char* entry, InstallerUI* ui) {
    if (entry == nullptr) return false;
    ActionLogFields fields(entry);
    const std::string_view kind = fields.next();
    const std::string rest(fields.rest());
    int32_t result = kError;
    std::string shown;
    if (ActionLog::beginsWithWord(kind, ActionLog::kApplication)) {
        result = removeFirewallApplication(rest.c_str());
        shown = std::string(result == kDone ? "Removed" : "FAILED to remove") + " application from firewall: " + rest;
    } else if (ActionLog::beginsWithWord(kind, ActionLog::kPort)) {
        result = undoFirewallPort(rest.c_str());
        shown = std::string(result == kDone ? "Removed" : "FAILED to remove") + " port from firewall: " + rest;
    } else {
        return false;
    }
    if (result == kUnreachable) shown = kNotSwitchedOnRemoving;
    if (result == kError && !firewallReason_.empty()) shown += ": " + firewallReason_;
    firewallReason_.clear();
    if (ui != nullptr) ui->appendLog(shown.c_str(), false);
    if (result == kError && messageList_ != nullptr) (void)messageList_->add(shown.c_str());
    return result != kError;
}

// The machine's environment variables: the installation's Environment sections
// (updateEnvironment), the change of one variable with its action-log entry
// (setEnvironmentVariable), its undo from that entry (undoEnvironmentVariable) and the broadcast
// that tells the running programs.
#include <cstring>
#include <string>
#include <string_view>

#include "host/Registry.h"
#include "host/SettingsBroadcast.h"
#include "model/ActionLogRecord.h"
#include "model/FileSetDesc.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/UninstallFlags.h"
#include "operations/windows/SystemChange.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/StringBuilder.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kEnvironmentTag = "Environment";
constexpr const char* kBroadcastParameter = "Environment";

struct EnvironmentAction {
    const char* tag;
    int32_t kind;
};
constexpr EnvironmentAction kEnvironmentActions[] = {
    {"Replace", Wini::kEnvironmentReplace},
    {"Append", Wini::kEnvironmentAppend},
    {"Insert", Wini::kEnvironmentInsert},
    {"Remove", Wini::kEnvironmentRemove},
};

// The value's room: the expansion must leave a terminator.
constexpr int32_t kValueSize = Wini::kPathSize;
// The front end's texts are cut to this many characters.
constexpr size_t kShownEnvironmentLength = 511;
// The longest kind word and name that an entry to undo may hold.
constexpr size_t kLongestKindWord = 4095;
constexpr size_t kLongestVariableName = 1023;

int32_t actionKind(const char* tag) {
    for (const EnvironmentAction& action : kEnvironmentActions) {
        if (equalsIgnoringCase(tag, action.tag)) return action.kind;
    }
    return 0;
}

// The entry for the caller: the fields joined by TABs.
void fillEntry(StringBuilder* entry, std::initializer_list<const char*> fields) {
    if (entry != nullptr) entry->append(ActionLog::joinFields(fields).c_str());
}

// Records the entry, then writes the variable; the record is taken back when the write fails.
bool recordAndWrite(const SystemChange& change, std::initializer_list<const char*> entry, const char* name,
                    std::string_view text, uint32_t type) {
    if (!change.writeRecord(entry)) return false;
    ScopedErrorChain error;
    if (writeSystemEnvironmentValue(name, text, type, error.out())) return true;
    change.logError("Could not write the environment variable", error.get());
    change.changeFailed();
    return false;
}

// Replace.
bool setSystemEnvironmentValue(const SystemChange& change, const char* name, const char* value, StringBuilder* entry,
                               int32_t flags) {
    change.pumpEvents();
    const bool expandable = (flags & Wini::kEnvironmentExpandable) != 0;
    std::string old;
    uint32_t type = host::kRegNone;
    if (readSystemEnvironmentValue(name, old, &type)) {
        fillEntry(entry, {ActionLog::kReplaced, name, old.c_str()});
        const bool ok = recordAndWrite(change, {ActionLog::kReplaced, name, old.c_str()}, name, value,
                                       expandable ? static_cast<uint32_t>(host::kRegExpandSz) : type);
        change.show(ok, "Replace ", "FAILED to replace ", name, kShownEnvironmentLength);
        return ok;
    }
    fillEntry(entry, {ActionLog::kCreated, name});
    const bool ok =
        recordAndWrite(change, {ActionLog::kCreated, name}, name, value, newEnvironmentValueType(value, expandable));
    change.show(ok, "Create ", "FAILED to create ", name, kShownEnvironmentLength);
    return ok;
}

// Append (the value behind the list) and Insert (in front of it).
bool addToEnvironmentList(const SystemChange& change, const char* name, const char* value, StringBuilder* entry,
                          int32_t flags, bool inFront) {
    change.pumpEvents();
    const bool expandable = (flags & Wini::kEnvironmentExpandable) != 0;
    std::string present;
    uint32_t type = host::kRegNone;
    bool ok = false;
    if (readSystemEnvironmentValue(name, present, &type)) {
        if ((flags & Wini::kEnvironmentIsPath) != 0 && listContainsPath(value, present)) {
            // The directory is listed already; at most the type changes, which is not undone.
            if (expandable && type != host::kRegExpandSz) return recordAndWrite(change, {""}, name, present, host::kRegExpandSz);
            fillEntry(entry, {ActionLog::kUnchanged});
            (void)change.writeRecord({ActionLog::kUnchanged});
            return true;
        }
        // The separator of an insertion belongs to its recorded text; an append's, in front of
        // the item, is taken with the item by the undo (findWholeItems), so a list that ends in a
        // separator of its own is given back as it was.
        const std::string recorded = inFront ? std::string(value) + ";" : std::string(value);
        const std::string list = inFront ? recorded + present : present + ";" + value;
        fillEntry(entry, {ActionLog::kAdded, name, recorded.c_str()});
        ok = recordAndWrite(change, {ActionLog::kAdded, name, recorded.c_str()}, name, list,
                            expandable ? static_cast<uint32_t>(host::kRegExpandSz) : type);
    } else {
        fillEntry(entry, {ActionLog::kAdded, name, value});
        ok = recordAndWrite(change, {ActionLog::kAdded, name, value}, name, value,
                            newEnvironmentValueType(value, expandable));
    }
    change.show(ok, "Add to ", "FAILED to add to ", name, kShownEnvironmentLength);
    return ok;
}

bool removeSystemEnvironmentValue(const SystemChange& change, const char* name) {
    ScopedErrorChain error;
    const bool ok = deleteSystemEnvironmentValue(name, error.out());
    if (!ok) change.logError("Could not remove the environment variable", error.get());
    change.show(ok, "Removed ", "FAILED to remove ", name, kShownEnvironmentLength, false);
    return ok;
}

// The first place where the text stands in the ';' list as whole items: it begins at the list's
// start or behind a ';', and ends at the list's end or before a ';' (a text that ends with its
// own ';', an insertion's, ends where the next item begins). npos when it stands nowhere so.
size_t findWholeItems(std::string_view list, std::string_view text) {
    for (size_t at = list.find(text); at != std::string_view::npos; at = list.find(text, at + 1)) {
        const size_t end = at + text.size();
        const bool starts = at == 0 || list[at - 1] == ';';
        const bool ends = text.back() == ';' || end == list.size() || list[end] == ';';
        if (starts && ends) return at;
    }
    return std::string_view::npos;
}

// Takes the recorded text out of the variable's list and writes the rest back with its type.
bool eraseFromEnvironmentList(const SystemChange& change, const std::string& name, std::string_view text) {
    std::string list;
    uint32_t type = host::kRegNone;
    // A variable without the text, or gone, had it taken out before (by an earlier removal).
    if (!readSystemEnvironmentValue(name.c_str(), list, &type)) {
        change.logLine("Uninstall: The environment variable " + name + " is gone already");
        return true;
    }
    if (text.empty()) return true;
    const size_t at = findWholeItems(list, text);
    if (at == std::string::npos) {
        change.logLine("Uninstall: The environment variable " + name + " holds " + std::string(text) + " no more");
        return true;
    }
    // The installation made the variable with that text alone (an append or an insertion to no
    // variable): it goes, as it was not there before.
    const bool madeWithIt = list.size() == text.size();
    // An item without a separator of its own (an append's) takes the one the installation put in
    // front of it, or, once the items before it are gone, the one behind it: the rest is what the
    // list was, also where it ended in a separator or was empty.
    size_t from = at;
    size_t length = text.size();
    if (text.back() != ';' && !madeWithIt) {
        if (at > 0) {
            --from;
            ++length;
        } else if (at + length < list.size()) {
            ++length;
        }
    }
    list.erase(from, length);
    ScopedErrorChain error;
    if (madeWithIt && text.back() != ';') {
        if (deleteSystemEnvironmentValue(name.c_str(), error.out())) {
            change.logLine("Uninstall: The environment variable " + name + " held only what the installation gave "
                           "it and is removed");
            return true;
        }
        change.logError("Could not remove the environment variable", error.get());
        return false;
    }
    if (writeSystemEnvironmentValue(name.c_str(), list, type, error.out())) return true;
    change.logError("Could not write the environment variable", error.get());
    return false;
}

// An entry to undo: its kind word, its name (up to the next TAB) and the rest behind the TABs.
struct EnvironmentUndo {
    std::string_view kind;
    std::string name;
    std::string_view rest;
    // Whether the kind word and the name are within their limits, so the name is no cut one.
    bool fits() const { return kind.size() <= kLongestKindWord && name.size() <= kLongestVariableName; }
};

EnvironmentUndo parseEnvironmentUndo(const char* entry) {
    EnvironmentUndo parsed;
    ActionLogFields fields(entry);
    parsed.kind = fields.next();
    parsed.name.assign(fields.next());
    parsed.rest = fields.rest();
    return parsed;
}

// The undo of one entry: nothing for an empty name; a kind word or a name over its limit fails
// untouched; else the front end is pumped and the action made. Its outcome is shown.
template <class Action>
bool undoEntry(const SystemChange& change, const EnvironmentUndo& entry, const char* verb, const char* failedVerb,
               Action action) {
    if (entry.name.empty()) return true;
    bool ok = entry.fits();
    if (!ok) change.reason = kDamagedRecord;
    if (ok) {
        change.pumpEvents();
        ok = action();
    }
    change.show(ok, verb, failedVerb, entry.name, kShownEnvironmentLength);
    return ok;
}

// REPLACE: the old value back, with the variable's type at this time, whatever it holds by now.
bool restoreSystemEnvironmentValue(const SystemChange& change, const EnvironmentUndo& entry) {
    return undoEntry(change, entry, "Restore ", "FAILED to restore ", [&] {
        std::string present;
        uint32_t type = host::kRegNone;
        if (!readSystemEnvironmentValue(entry.name.c_str(), present, &type)) {
            type = newEnvironmentValueType(entry.rest, false);
        }
        ScopedErrorChain error;
        if (writeSystemEnvironmentValue(entry.name.c_str(), entry.rest, type, error.out())) return true;
        change.logError("Could not restore the environment variable", error.get());
        return false;
    });
}

// CREATE: the variable goes, whatever it holds by now.
bool undoEnvironmentCreate(const SystemChange& change, const EnvironmentUndo& entry) {
    return undoEntry(change, entry, "Remove ", "FAILED to remove ", [&] {
        ScopedErrorChain error;
        if (deleteSystemEnvironmentValue(entry.name.c_str(), error.out())) return true;
        change.logError("Could not remove the environment variable", error.get());
        return false;
    });
}

// ADD: the recorded text out of the list.
bool undoEnvironmentListAdd(const SystemChange& change, const EnvironmentUndo& entry) {
    return undoEntry(change, entry, "Erase from ", "FAILED to erase from ",
                     [&] { return eraseFromEnvironmentList(change, entry.name, entry.rest); });
}

}  // namespace

bool Wini::setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                  InstallerUI* ui, int32_t flags) {
    if (name == nullptr || name[0] == '\0') return false;
    if (value == nullptr) value = "";
    const SystemChange change{*this, ui, &armedRecord_};
    switch (kind) {
        case kEnvironmentReplace:
            return setSystemEnvironmentValue(change, name, value, entry, flags);
        case kEnvironmentAppend:
            return addToEnvironmentList(change, name, value, entry, flags, false);
        case kEnvironmentInsert:
            return addToEnvironmentList(change, name, value, entry, flags, true);
        case kEnvironmentRemove:
            return removeSystemEnvironmentValue(change, name);
        default:
            fillEntry(entry, {ActionLog::kUnchanged});
            (void)change.writeRecord({ActionLog::kUnchanged});
            return true;
    }
}

bool Wini::undoEnvironmentVariable(const char* entry, InstallerUI* ui) {
    if (entry == nullptr) return false;
    const EnvironmentUndo parsed = parseEnvironmentUndo(entry);
    const SystemChange change{*this, ui, nullptr};
    if (ActionLog::beginsWithWord(parsed.kind, ActionLog::kReplaced))
        return restoreSystemEnvironmentValue(change, parsed);
    if (ActionLog::beginsWithWord(parsed.kind, ActionLog::kCreated)) return undoEnvironmentCreate(change, parsed);
    if (ActionLog::beginsWithWord(parsed.kind, ActionLog::kAdded)) return undoEnvironmentListAdd(change, parsed);
    return false;
}

bool Wini::broadcastEnvironmentChange() {
    // The system sends the message once as narrow and once as wide text, each to its listeners.
    for (int32_t i = 0; i < 2; ++i) {
        const host::Result sent = host::broadcastSettingChange(kBroadcastParameter);
        if (sent.ok()) continue;
        ScopedErrorChain error;
        makeHostError(error.out(), "Wini::broadcastEnvironmentChange", sent);
        debugLine("ERROR: Could not broadcast the environment change: %s", chainLine(error.get()).c_str());
    }
    return true;
}

int32_t Wini::updateEnvironment(ActionLogWriter& log, InstallerUI* ui) {
    bool changed = false;
    bool failed = false;
    StringBuilder entry(StringBuilder::kDefaultBlockSize, 2.0f);
    GrowableArray<int32_t> children;
    for (int32_t tag = description_.FindTag(kEnvironmentTag, -1); tag >= 0;
         tag = description_.FindTag(kEnvironmentTag, tag)) {
        if (!conditionApplies(*this, description_.GetAttribute(tag, "Condition"))) continue;
        children.clear();
        (void)description_.GetChildren(tag, children);
        for (int32_t child : children) {
            const int32_t kind = actionKind(description_.GetTag(child)->name);
            const char* name = description_.GetAttribute(child, "VarName");
            const char* text = description_.GetTag(child)->text;
            if (kind == 0 || name == nullptr || text == nullptr) continue;
            if (!conditionApplies(*this, description_.GetAttribute(child, "Condition"))) continue;

            char value[kValueSize];
            const bool fits = ExpandString(text, value, kValueSize, 0) <= kValueSize;
            bool ok = false;
            if (!fits) {
                const SystemChange change{*this, ui, nullptr};
                change.showFailure(std::string("FAILED to set ") + name + ": its value is longer than " +
                                   std::to_string(kValueSize - 1) + " bytes");
            } else {
                (void)collapseDoubleSeparators(value);
                int32_t flags = 0;
                const char* isPath = description_.GetAttribute(child, "IsPath");
                const char* expandable = description_.GetAttribute(child, "Expandable");
                if (isPath != nullptr && conditionApplies(*this, isPath)) flags |= kEnvironmentIsPath;
                if (expandable != nullptr && conditionApplies(*this, expandable)) flags |= kEnvironmentExpandable;
                const int32_t logged = parseUninstallFlags(description_.GetAttribute(child, "Log"));
                const bool recorded = (logged & InstallFileDesc::kLogUninstall) != 0 && kind != kEnvironmentRemove;
                entry.clear();
                ArmedRecordScope armed(armedRecord_, recorded ? &log : nullptr, ActionLog::kEnvironment);
                ok = setEnvironmentVariable(name, value, kind, &entry, ui, flags);
                if (ok && (logged & InstallFileDesc::kLogCleanup) != 0 && !cleanupLog_.addEnv(name)) {
                    debugLine("ERROR: Could not list %s in the cleanup log: out of memory", name);
                }
            }
            if (ok) {
                changed = true;
            } else {
                debugLine("ERROR: Updating ENV: %s=\"%s\"", name, value);
                failed = true;
            }
        }
        if (ui != nullptr) ui->appendLog(nullptr, true);
    }
    if (failed) return 1;
    if (changed && !broadcastEnvironmentChange()) return 1;
    return 0;
}

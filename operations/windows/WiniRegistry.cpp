// The install description's Registry actions: keys and values made or deleted, each key and
// value that an action makes recorded in the action log before it is made, so that the
// uninstallation deletes it again, and never one that was there before.
#include <cstring>
#include <string>

#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/windows/RegistryChanges.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/String.h"

namespace {

// The room for an expanded value name, terminator included. A name whose expansion needs more than
// 1024 is refused, not shortened. Names that are not expanded go straight into a std::string and
// are not measured against this.
constexpr int32_t kValueNameSize = 1024;
// From this debug level on, a failed action also gets a summary line with its place, path and
// value.
constexpr int32_t kErrorResultDebugLevel = 2;

// One child of a Registry element, its texts as the action uses them.
struct RegistryAction {
    const char* name = nullptr;
    const char* place = nullptr;
    std::string path;
    // Null when the element has no Value attribute.
    const char* value = nullptr;
    std::string valueText;
    bool expand = false;
    bool logged = true;

    // A missing Value attribute and an empty one both give the empty name, which in the registry
    // means the key's default value. Where the difference matters, test value itself for null.
    const char* valueName() const { return value != nullptr ? valueText.c_str() : ""; }
};

}  // namespace

// Runs the children of one Registry element in document order. Failures stay inside
// runRegistryChild, so one failed child does not stop those after it, and the caller gets no
// result.
void Wini::runRegistryAction(InstallerUI* ui, int32_t index) {
    const PXMLTag* element = description_.GetTag(index);
    if (element == nullptr || element->name == nullptr || !equalsIgnoringCase(element->name, "Registry")) return;
    // After the installation the records go to the end of the placed log.
    bool opened = false;
    // A log that is already open belongs to whoever opened it and is left open at the end. If no
    // log can be opened here, the actions still run, but without records.
    if (!actionLog_.isOpen()) {
        char logPath[kPathSize] = {};
        if (GetInstallLogFile(logPath, sizeof logPath) == 0) {
            ScopedErrorChain error;
            actionLog_.openForAppend(error.out(), logPath);
            opened = actionLog_.isOpen();
        }
    }
    GrowableArray<int32_t> children;
    if (description_.GetChildren(index, children) != 0) debugLine("ERROR: Reading the registry actions: out of memory");
    for (int32_t c = 0; c < children.count(); ++c) runRegistryChild(ui, children[c]);
    // Closes only what this call opened. Closing a log that was open on entry would end the
    // recording of later changes.
    if (opened) actionLog_.close();
    if (ui != nullptr) ui->appendLog(nullptr, true);
}

// Reads one child's attributes, settles its texts, performs it and then shows its Log text. A
// child without Place or Path, or whose Condition fails, is passed over silently, before anything
// is changed or shown.
void Wini::runRegistryChild(InstallerUI* ui, int32_t tag) {
    const PXMLTag* child = description_.GetTag(tag);
    if (child == nullptr || child->name == nullptr) return;
    RegistryAction action;
    action.name = child->name;
    action.place = description_.GetAttribute(tag, "Place");
    const char* path = description_.GetAttribute(tag, "Path");
    if (action.place == nullptr || path == nullptr) return;
    if (!conditionApplies(*this, description_.GetAttribute(tag, "Condition"))) return;
    const char* expand = description_.GetAttribute(tag, "Expand");
    // The two switches have opposite defaults: without an Expand attribute nothing is expanded,
    // while without an ActionLog attribute the change is recorded.
    action.expand = expand != nullptr && conditionApplies(*this, expand);
    action.value = description_.GetAttribute(tag, "Value");
    // A path or a value name that was cut would name another key or value.
    bool fits = true;
    if (action.expand) {
        char expanded[kPathSize] = {};
        // The result is compared with the room to detect a cut: for a value name, 1024 still fits
        // and 1025 does not. The action is only refused further down, so that one message serves
        // both texts.
        fits = ExpandString(path, expanded, sizeof expanded, 0) <= static_cast<int32_t>(sizeof expanded);
        action.path = expanded;
        if (action.value != nullptr) {
            char name[kValueNameSize] = {};
            if (ExpandString(action.value, name, sizeof name, 0) > static_cast<int32_t>(sizeof name)) fits = false;
            action.valueText = name;
        }
    } else {
        action.path = path;
        if (action.value != nullptr) action.valueText = action.value;
    }
    const char* logged = description_.GetAttribute(tag, "ActionLog");
    action.logged = logged == nullptr || conditionApplies(*this, logged);

    bool failed = false;
    // This test comes before the choice of action, so it guards the removals too: a shortened path
    // could otherwise delete a key higher up or a different one.
    if (!fits || !winRegKeyPathFits(action.path.c_str())) {
        debugLine("ERROR: The registry key %s\\%s or its value name does not fit: the action is not made", action.place,
                  action.path.c_str());
        failed = true;
    } else if (equalsIgnoringCase(action.name, "AddValue")) {
        // The value's text goes over unexpanded, since addRegistryValue expands it itself. The
        // name is passed as null when there is no Value attribute.
        failed =
            addRegistryValue(action.place, action.path.c_str(), action.value != nullptr ? action.valueName() : nullptr,
                             description_.GetAttribute(tag, "Type"), child->text, action.expand, action.logged);
    } else if (equalsIgnoringCase(action.name, "AddKey")) {
        failed = addRegistryKey(action.place, action.path.c_str(), action.logged);
    } else if (equalsIgnoringCase(action.name, "RemoveValue")) {
        failed = ::deleteWinRegValue(action.place, action.path.c_str(), action.valueName()) != 0;
    } else if (equalsIgnoringCase(action.name, "RemoveKey")) {
        const char* keyCount = description_.GetAttribute(tag, "KeyCount");
        // KeyCount is the number of key levels handed to the deletion, with 1 as the default. Only
        // a result of 0 counts as failure.
        const int32_t levels = keyCount != nullptr ? parseIntAtoi(keyCount) : 1;
        // -1, for a KeyCount of 0, asked for nothing.
        failed = ::deleteWinRegKey(action.place, action.path.c_str(), levels) == 0;
    } else {
        // An unknown name is reported here but does not set failed, so it gets no summary line
        // below, and its Log text is still shown.
        debugLine("ERROR: Usupported registry action \"%s\"", action.name);
    }

    // The Log text appears after the action, whether it succeeded or not. It is expanded only when
    // the action's Expand holds, and a cut is tolerated because the text is only displayed.
    const char* log = description_.GetAttribute(tag, "Log");
    if (ui != nullptr && log != nullptr) {
        if (action.expand) {
            char text[kPathSize] = {};
            (void)ExpandString(log, text, sizeof text, 0);
            ui->appendLog(text, false);
        } else {
            ui->appendLog(log, false);
        }
    }
    if (failed && debugLevel_ >= kErrorResultDebugLevel) {
        debugLine("ERROR: Registry action returned error result: %s (Place: %s|Path: %s|Value: %s)", action.name,
                  action.place, action.path.c_str(), action.value != nullptr ? action.valueText.c_str() : "(null)");
    }
}

// Writes up to two records, the key levels and then the value, and gives in start the position of
// the first one, or -1 when none was written. With levels 2 and value true, start is the position
// of the key record. With levels 0 it is that of the value record.
bool Wini::recordRegistryChange(int32_t levels, const char* place, const char* path, const char* valueName, bool value,
                                int64_t& start) {
    start = -1;
    ScopedErrorChain error;
    if (levels >= 1) {
        const std::string count = std::to_string(levels);
        actionLog_.record(error.out(), ActionLog::kRegistryKey, {count.c_str(), place, path}, &start);
    }
    // The value record is tried only if the key record went well, or none was needed.
    if (!error && value) {
        int64_t valueStart = -1;
        // A default value is recorded with two fields, place and path, instead of a third, empty
        // one.
        if (valueName != nullptr && valueName[0] != '\0') {
            actionLog_.record(error.out(), ActionLog::kRegistryValue, {place, path, valueName}, &valueStart);
        } else {
            actionLog_.record(error.out(), ActionLog::kRegistryValue, {place, path}, &valueStart);
        }
        if (start < 0) start = valueStart;
    }
    if (!error) return true;
    debugLine("ERROR: Recording a registry change: %s", chainLine(error.get()).c_str());
    // Reached with start set when the key record was written but the value record failed: the
    // half-made pair is withdrawn. Resetting start to -1 afterwards keeps the caller from
    // withdrawing it again.
    if (start >= 0) takeBackRegistryChange(start);
    start = -1;
    return false;
}

// A negative start means that nothing was recorded, so callers may call this without checking. A
// failure is only logged and does not change the action's result.
void Wini::takeBackRegistryChange(int64_t start) {
    if (start < 0) return;
    ScopedErrorChain error;
    actionLog_.takeBack(error.out(), start);
    if (error) debugLine("ERROR: Taking back a registry change's record: %s", chainLine(error.get()).c_str());
}

// The records name the levels that are missing before the change; when another writer made
// some of them in between, they are written again with the levels this change made.
bool Wini::addRegistryValue(const char* place, const char* path, const char* value, const char* type, const char* text,
                            bool expand, bool logged) {
    // An empty element has no text to write.
    if (text == nullptr || text[0] == '\0') {
        debugLine("ERROR: No registry value supplied!");
        // In this method true means failure, so nothing to write is not counted as a failed
        // action. The same holds below for an expansion that fails or comes out empty.
        return false;
    }
    // Declared outside the block because text points into it until the value has been written.
    String expanded;
    if (expand) {
        if (ExpandToString(text, &expanded, 0) < 1 || expanded.length() == 0) return false;
        text = expanded.text();
    }
    const char* valueName = value != nullptr ? value : "";
    const bool recording = logged && actionLog_.isOpen();
    // A value that was there before the installation is not the installation's to delete.
    const bool recordValue = !winRegValueExists(place, path, valueName);
    // The number of key levels that do not exist yet. When it is negative there is no count to
    // record in advance, and the record is written after the change from the number of levels
    // made.
    const int32_t missing = missingWinRegKeyLevels(place, path);
    int64_t start = -1;
    // The record comes first, so that an interruption between the two steps cannot leave a change
    // the log does not know. If recording fails, the registry is not touched and the action fails.
    if (recording && missing >= 0 && !recordRegistryChange(missing, place, path, value, recordValue, start)) {
        return true;
    }
    int32_t made = 0;
    const int32_t result = setWinRegValue(place, path, type, valueName, text, &made);
    if (result != 0) {
        takeBackRegistryChange(start);
        return true;
    }
    // Suppose 3 levels were missing and another program made one before the write: made is 2, so
    // the record of 3 is replaced by one of 2, and the other program's key is not counted as ours.
    // recordValue keeps its answer from before the write, since by now the value exists.
    if (recording && (missing < 0 || made != missing)) {
        takeBackRegistryChange(start);
        (void)recordRegistryChange(made, place, path, value, recordValue, start);
    }
    return false;
}

// Follows the same order as addRegistryValue, recording, changing and then correcting the count,
// and likewise returns true on failure. With no missing level there is nothing to record in
// advance.
bool Wini::addRegistryKey(const char* place, const char* path, bool logged) {
    const bool recording = logged && actionLog_.isOpen();
    const int32_t missing = missingWinRegKeyLevels(place, path);
    int64_t start = -1;
    if (recording && missing >= 1 && !recordRegistryChange(missing, place, path, nullptr, false, start)) return true;
    const int32_t made = createWinRegKey(place, path);
    // Fewer than one level made counts as a failure, and the advance record, if there was one, is
    // withdrawn.
    if (made < 1) {
        takeBackRegistryChange(start);
        return true;
    }
    if (recording && made != missing) {
        takeBackRegistryChange(start);
        (void)recordRegistryChange(made, place, path, nullptr, false, start);
    }
    return false;
}

// Running the triggers of a dialog or sub-dialog (and of the DefValues element): which of them
// run on a request, and what each type does.
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextEditing.h"
#include "support/tutils/files/Paths.h"

namespace {

// The room of a value a trigger computes, and of a debug trigger's text.
constexpr int32_t kValueSize = Installer::kPathSize;
constexpr int32_t kDebugTextSize = 2048;

// The window operations of a UI trigger's Value; refresh stands for "update".
constexpr int32_t kRefresh = 0;
// runWindowTrigger tells a refresh from a window command by comparing operation with kRefresh, so
// a window operation added to the table must not have the value 0.
struct WindowWord {
    const char* word;
    int32_t operation;
};
constexpr WindowWord kWindowWords[] = {
    {"show", InstallerUI::kWindowShow},         {"hide", InstallerUI::kWindowHide},
    {"iconize", InstallerUI::kWindowIconize}, {"maximize", InstallerUI::kWindowMaximize},
    {"update", kRefresh},
};

// The result points into the constant table, so it stays valid and needs no release. A word that
// is not in the table gives null. The whole value must match: "show" and "SHOW" are found, "show "
// with a trailing space is not.
const WindowWord* windowWordOf(const char* value) {
    for (const WindowWord& entry : kWindowWords) {
        if (equalsIgnoringCase(entry.word, value)) return &entry;
    }
    return nullptr;
}

}  // namespace

// Runs the triggers of one dialog record that match the kinds asked for. A trigger's action can
// lead back here for the same record, so each field-change run is noted in the list
// fieldChangeRuns_ while it lasts, and a nested field-change request for a record already in that
// list is dropped. Without this, a field-change trigger that causes another field change would
// recurse without end.
void Installer::EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub) {
    const DialogDesc* record = GetDialog(dialog, sub);
    if (record == nullptr) return;
    if ((kind & kTriggerOnFieldChange) != 0) {
        // The whole chain is searched, not just the innermost run, so a cycle through two records
        // is stopped as well: A starts B, B asks for A again, and A is found one step further out.
        for (const FieldChangeRun* run = fieldChangeRuns_; run != nullptr; run = run->outer) {
            if (run->dialog == record) {
                // Only the field-change bit goes. Other kinds asked for in the same call still
                // run, and the call ends early only when no bit is left.
                kind &= ~kTriggerOnFieldChange;
                break;
            }
        }
        if (kind == 0) return;
    }
    if ((kind & kTriggerOnFieldChange) == 0) {
        executeTrigger(ui, kind, record->triggers);
        return;
    }
    // The entry lives in this stack frame and links to the runs around it. It must be taken out of
    // the list again before the function returns, or the list would point at a dead frame.
    FieldChangeRun run{record, fieldChangeRuns_};
    fieldChangeRuns_ = &run;
    executeTrigger(ui, kind, record->triggers);
    fieldChangeRuns_ = run.outer;
}

// Triggers run in the order of the array, and each condition is evaluated just before its own
// trigger. A trigger therefore sees the variables that earlier ones have set, and changing the
// order can change which of them run.
void Installer::executeTrigger(InstallerUI* ui, int32_t kinds, const GrowableArray<DialogTriggerDesc>& triggers) {
    for (const DialogTriggerDesc& trigger : triggers) {
        // Both sides are bit masks: one common bit is enough, and a trigger that matches several
        // of the requested kinds still runs once.
        if ((trigger.kinds & kinds) == 0) continue;
        // A malformed condition (-1) counts as holding.
        if (trigger.condition[0] != '\0' && EvaluateCondition(trigger.condition) == 0) continue;
        runTrigger(ui, trigger);
    }
}

// Nothing is reported back to the caller: a failed action is at most logged, and the triggers
// after it still run. The ui may be null; runWindowTrigger checks for that itself.
void Installer::runTrigger(InstallerUI* ui, const DialogTriggerDesc& trigger) {
    const char* variable = trigger.variable;
    const char* value = trigger.value;
    switch (trigger.type) {
    case kTriggerVarChange: {
        char expanded[kValueSize] = {};
        // The buffer starts out as zeros, so if the expansion writes nothing, the variable is set
        // to the empty text.
        static_cast<void>(ExpandString(value, expanded, kValueSize, 0));
        static_cast<void>(SetVariable(variable, expanded));
        break;
    }
    case kTriggerRunActions:
        static_cast<void>(RunFiles(ui, value));
        break;
    case kTriggerVarReset:
        // The reset stands first in the condition so that it takes place without a debug log too.
        // It also turns recalculation on for the variable, which from then on follows its
        // expression until a value is set by hand.
        if (ResetVariable(variable, kResetRecalculated) != 0 && debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Trying to reset non-existent variable: %s", variable);
        break;
    case kTriggerVarRecalculation: {
        char current[kValueSize] = {};
        Installer* owner = nullptr;
        int32_t index = resolveAliasVariable(variable, current, kValueSize, &owner);
        // An unknown variable, or one outside the table, leaves none out.
        if (owner == nullptr) owner = this;
        // The index counts in the owner's table, so the owner has to do the recalculation. The
        // named variable is left out and keeps its value while those that follow their expressions
        // are recomputed.
        owner->recalculateVariables(index >= 0 ? index : -1);
        break;
    }
    case kTriggerStringReplace:
        replaceInVariable(trigger);
        break;
    case kTriggerFileCheck:
        checkFileTrigger(variable, value);
        break;
    case kTriggerUI:
        runWindowTrigger(ui, value);
        break;
    case kTriggerFreeMemory:
        releasePayloadState();
        break;
    case kTriggerDebugExpression:
        logDebugTrigger(value);
        break;
    case kTriggerDiskSpace:
        updateDiskSpaceTrigger(variable);
        break;
    default:
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Unrecognized trigger type (%d)", trigger.type);
        break;
    }
}

// Value is the text looked for and the trigger's text is what takes its place; both are used as
// written, without expansion. With Value " " and text "_", a variable holding "a b" becomes "a_b".
void Installer::replaceInVariable(const DialogTriggerDesc& trigger) {
    const char* variable = trigger.variable;
    const char* value = trigger.value;
    // The value as GetVariable gives it; the owner's table index tells a table variable, here or
    // in an embedded installer, from the names that cannot be rewritten.
    char current[kValueSize] = {};
    Installer* owner = nullptr;
    int32_t found = resolveAliasVariable(variable, current, kValueSize, &owner);
    if (value[0] == '\0') {
        if (debugLog_ != nullptr)
            debugLog_->Printf("ERROR: Empty source string is invalid for StringReplace triggers! (Variable %s)",
                              variable);
        return;
    }
    // Negative results cover unknown names (-1), names with a value but no record (-2) and
    // variables nested deeper than one embedded installer (-3).
    if (found < 0) {
        if (debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Unknown or predefined variable used for StringReplace trigger: %s", variable);
        return;
    }
    GrowableArray<StringPair> pairs;
    StringPair pair;
    pair.first.assign(value);
    pair.second = trigger.text;
    if (!pairs.append(pair)) return;
    String replaced;
    replaceStrings(replaced, current, pairs);
    // Exhausted memory leaves the variable as it was.
    if (replaced.c_str() != nullptr) static_cast<void>(SetVariable(variable, replaced.c_str()));
}

// Leaves the variable holding the normalized path when that path exists, and its default value
// otherwise. The reset is part of the condition, so it is done whether or not a log is open.
void Installer::checkFileTrigger(const char* variable, const char* value) {
    char path[kValueSize] = {};
    static_cast<void>(ExpandString(value, path, kValueSize, 0));
    static_cast<void>(normalizePathInPlace(path));
    if (pathExists(path)) {
        static_cast<void>(SetVariable(variable, path));
    } else if (ResetVariable(variable, kResetToDefault) != 0 && debugLog_ != nullptr) {
        debugLog_->Printf("WARNING: Trying to reset non-existent variable: %s", variable);
    }
}

void Installer::runWindowTrigger(InstallerUI* ui, const char* value) {
    if (ui == nullptr) {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Attempting UI Action when no UI handle is available");
        return;
    }
    if (value[0] == '\0') {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Attempting UI Action with no action specified");
        return;
    }
    const WindowWord* word = windowWordOf(value);
    if (word == nullptr) {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Unrecognized UI Action: %s", value);
    } else if (word->operation == kRefresh) {
        // A refresh applies to the dialog currently shown, which need not be the one whose trigger
        // is running.
        static_cast<void>(ui->refreshDialog(currentDialog_, currentSubDialog_, InstallerUI::kRefreshEverything, true));
    } else {
        ui->windowCommand(word->operation);
    }
}

void Installer::logDebugTrigger(const char* value) {
    // Leaving before the expansion means that a debug trigger costs nothing when no log is open.
    if (debugLog_ == nullptr) return;
    char text[kDebugTextSize] = {};
    if (ExpandString(value, text, kDebugTextSize, 0) < 1) {
        debugLog_->Printf("WARNING: Empty debug trigger in dialog (%d, %d)", currentDialog_, currentSubDialog_);
    } else {
        debugLog_->Printf("DEBUG: Dlg (%d, %d) trigger expanded value: %s", currentDialog_, currentSubDialog_, text);
    }
}

void Installer::updateDiskSpaceTrigger(const char* variable) {
    // The evaluator needs the value besides the name, so the name is put in brackets and expanded
    // like any reference: DIR becomes "[DIR]".
    String expression = concatThreeStrings("[", variable, "]");
    String expanded;
    static_cast<void>(ExpandToString(expression.c_str(), &expanded, kExpandFailOnUnknown));
    ErrorChain* error = nullptr;
    diskSpaceEvaluator_.onVariableChanged(&error, variable, expanded.c_str());
    if (error != nullptr) {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: %s", error->message);
        // The chain belongs to this function once it is set, and it is released only after its
        // message has been printed.
        ErrorChain::release(&error);
    }
}

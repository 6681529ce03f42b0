// A trigger of a dialog: a small rule that, at given moments, sets, resets or recalculates a
// variable, runs actions or acts on the window, when its condition holds.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

// Evaluation kinds: the moments at which a trigger runs (bits).
constexpr int32_t kTriggerOnEnter = 1;          // "Start", "Set": the dialog or sub-dialog is entered
constexpr int32_t kTriggerOnFieldChange = 2;    // "Dynamic": a field's value has changed
constexpr int32_t kTriggerOnLeave = 4;          // "End": the dialog or sub-dialog is left
constexpr int32_t kTriggerOnSpecialDialog = 8;  // "DlgEval", "EvalDlg": the dialog's special operation starts
constexpr int32_t kTriggerOnButton = 16;        // "Button": a button's action asks for the triggers

// Trigger types.
constexpr int32_t kTriggerVarChange = 0;
constexpr int32_t kTriggerRunActions = 1;
constexpr int32_t kTriggerVarReset = 2;
constexpr int32_t kTriggerVarRecalculation = 3;
constexpr int32_t kTriggerStringReplace = 4;
constexpr int32_t kTriggerFileCheck = 5;
constexpr int32_t kTriggerUI = 6;
constexpr int32_t kTriggerFreeMemory = 7;
constexpr int32_t kTriggerDebugExpression = 8;
// Never read from a Type word: made by the field reader for a field on a disk-space variable.
constexpr int32_t kTriggerDiskSpace = 9;

// Update mask bits: the parts of the dialog to refresh when a variable that the trigger's
// condition names changes. The UpdateList attribute names them in this list's order.
constexpr int32_t kUpdateControls = 1;
constexpr int32_t kUpdateFields = 2;
constexpr int32_t kUpdateTasks = 4;
constexpr int32_t kUpdateButtons = 8;
constexpr const char* kUpdateListItems = "Controls;Fields;Tasks;Buttons";

// The kinds of an EvaluateOn list (";"-separated, empty items dropped, items compared without
// regard to case); items not in the table add nothing and are appended to unknown when given.
int32_t triggerKindsOf(const char* list, GrowableArray<String>* unknown);
// The code of a Type word, compared without regard to case. A null or empty Type is VarChange.
// A word not in the table gives VarChange too, with *known (when given) set false.
int32_t triggerTypeOf(const char* type, bool* known);
// Whether a trigger of that type needs a Value to be kept. The disk-space type always has one.
bool triggerTypeNeedsValue(int32_t type);

struct DialogTriggerDesc {
    static constexpr int32_t kVariableSize = 1024;
    static constexpr int32_t kConditionSize = 512;

    int32_t kinds = 0;
    int32_t type = kTriggerVarChange;
    char variable[kVariableSize] = {};
    char value[kVariableSize] = {};
    // The trigger runs only when it holds.
    char condition[kConditionSize] = {};
    // The Trigger element's own text; copies of the record share it.
    String text;
    int32_t updateMask = 0;

    // Copies the three texts, each cut to its buffer (a null text gives the empty one).
    void set(const char* variable, const char* value, const char* condition);
};

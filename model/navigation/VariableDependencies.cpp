// Which parts of a page a front end refreshes when a variable changes: the fields, controls,
// buttons and tasks whose texts name it, and what the page's triggers on it ask for.
#include <cstring>

#include "model/Installer.h"
#include "support/strings/String.h"

namespace {

bool names(const char* text, const char* name) { return text != nullptr && std::strstr(text, name) != nullptr; }

}  // namespace

bool Installer::recalculatedFrom(const char* variable, const char* reference) {
    // An embedded installer's variable (Alias/name) first, then the own table.
    Installer* owner = nullptr;
    int32_t index = getEmbeddedVariable(variable, nullptr, 0, &owner);
    if (index < 0 || owner == nullptr) {
        owner = this;
        index = findVariable(variable);
    }
    VariablesGuard guard(owner->variablesMutex_);
    if (index < 0 || index >= owner->variables_.count()) return false;
    const InstallVariable& found = owner->variables_[index];
    return (found.flags & InstallVariable::kRecalculate) != 0 && names(found.expression, reference);
}

int32_t Installer::GetVariableDependencies(const char* name, int32_t dialog, int32_t sub) {
    DialogDesc* owner = GetDialog(dialog, -1);
    if (name == nullptr || owner == nullptr) return 0;
    DialogDesc* page = owner;
    if (sub >= 0 && sub < owner->subDialogs.count()) page = &owner->subDialogs[sub];

    int32_t bits = 0;
    String reference = concatStrings("$", name);
    GrowableArray<const char*> validationVariables;
    for (const DialogFieldDesc& field : page->fields) {
        if (field.validationVariable[0] != '\0') (void)validationVariables.append(field.validationVariable);
        if (names(field.condition, name) || names(field.enable, name) ||
            (reference.c_str() != nullptr && recalculatedFrom(field.variable, reference.c_str()))) {
            bits |= kDependsFields;
            break;
        }
    }
    for (const DialogControlDesc& control : page->controls) {
        bool depends = names(control.condition, name);
        for (int32_t i = 0; !depends && i < validationVariables.count(); ++i)
            depends = names(control.condition, validationVariables[i]);
        if (depends) {
            bits |= kDependsControls;
            break;
        }
    }
    for (const DialogButtonDesc& button : page->buttons) {
        if (names(button.enableCondition, name)) {
            bits |= kDependsButtons;
            break;
        }
    }
    // The task list belongs to the dialog, also when one of its sub-dialogs is asked about.
    for (const DialogTaskDesc& task : owner->tasks) {
        if (names(task.enableCondition, name)) {
            bits |= kDependsTasks;
            break;
        }
    }
    for (const DialogTriggerDesc& trigger : page->triggers) {
        if (names(trigger.condition, name)) bits |= trigger.updateMask;
        if (trigger.type == kTriggerDiskSpace && std::strcmp(trigger.variable, name) == 0) bits |= kDependsFields;
    }
    return bits;
}

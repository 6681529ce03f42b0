// The triggers of a dialog: its children named "Trigger" (in any case, like every kind of child).
#include "model/Installer.h"
#include "model/dialogs/AttributeReading.h"
#include "support/strings/CString.h"
#include "support/strings/TextSplitting.h"

// Appends to the dialog's triggers and returns their total, which includes the disk-space triggers
// that readField added before this call.
int32_t Installer::readTrigger(DialogDesc& dialog) {
    GrowableArray<int32_t> children;
    if (!readChildren(description_, dialog.tagIndex, children)) return dialog.triggers.count();
    GrowableArray<String> unknown;
    for (int32_t child : children) {
        const PXMLTag& tag = *description_.GetTag(child);
        if (!equalsIgnoringCase(tag.name, "Trigger")) continue;
        auto attribute = [this, child](const char* name) { return description_.GetAttribute(child, name); };
        DialogTriggerDesc trigger;
        // The list is shared by all children; without clearing it, the unknown words of one
        // trigger would be warned about again for the next.
        unknown.clear();
        trigger.kinds = triggerKindsOf(attribute("EvaluateOn"), &unknown);
        for (const String& item : unknown) {
            if (debugLog_ != nullptr)
                debugLog_->Printf("WARNING: Unrecognized trigger evaluation: %s (Parent dlg name: %s)", item.c_str(),
                                  dialog.name.c_str());
        }
        const char* type = attribute("Type");
        bool known = true;
        trigger.type = triggerTypeOf(type, &known);
        // The type can be printed here because a null one counts as known.
        if (!known && debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Unrecognized trigger type = %s (Parent dlg name: %s)", type, dialog.name.c_str());
        const char* value = attribute("Value");
        // A trigger without kinds has no moment at which to run, so it is dropped whatever its
        // type. Only a null Value counts as missing; an empty one is kept.
        if (trigger.kinds == 0 || (value == nullptr && triggerTypeNeedsValue(trigger.type))) {
            if (debugLog_ != nullptr)
                debugLog_->Printf("WARNING: Extracted a trigger with no type nor specified value (Parent dlg name: %s)",
                                  dialog.name.c_str());
            continue;
        }
        trigger.set(attribute("Variable"), value, attribute("Condition"));
        // Each name sets the bit of its place in kUpdateListItems, so "Controls;Tasks" gives 1 | 4
        // = 5.
        trigger.updateMask = static_cast<int32_t>(matchListMask(attribute("UpdateList"), kUpdateListItems, ';'));
        trigger.text.assign(tag.text);
        static_cast<void>(dialog.triggers.append(trigger));
    }
    return dialog.triggers.count();
}

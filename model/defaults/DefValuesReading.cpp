// Reading a DefValues element (of the install description or of an answer file): every Value
// child defines a variable and takes its value from its data type's source, and the Trigger
// children run once after all values are set.
#include "model/Installer.h"
#include "model/KeywordTable.h"
#include "model/defaults/DefValue.h"
#include "support/console/PFileConsole.h"
#include "support/strings/CString.h"
#include "support/xml/PXML.h"

namespace {

constexpr Keyword kFlagWords[] = {
    {"recalculate", InstallVariable::kRecalculate},
    {"verbatim", InstallVariable::kVerbatim},
    {"temporary", InstallVariable::kTemporary},
};
constexpr KeywordTable kFlags(kFlagWords);

// Every kind at once: the triggers of DefValues run whatever the moment.
constexpr int32_t kAllTriggerKinds = 255;

}  // namespace

bool Installer::defValueConditionHolds(const char* condition) {
    return condition == nullptr || EvaluateCondition(condition) != 0;
}

bool Installer::keepsOldValue(const char* useOld) { return useOld != nullptr && EvaluateCondition(useOld) != 0; }

// The first pass: every variable that the document defines exists before any value is taken, so
// that a reference to one defined further down expands to its empty value instead of failing.
// One kept from a previous installation stays as it is; any other starts empty.
void Installer::registerDefValues(const PXML& document, const GrowableArray<int32_t>& children) {
    for (int32_t child : children) {
        if (!equalsIgnoringCase(document.GetTag(child)->name, "Value")) continue;
        auto attribute = [&](const char* name) { return document.GetAttribute(child, name); };
        if (keepsOldValue(attribute("UseOld")) || !defValueConditionHolds(attribute("Condition"))) continue;
        const char* dataType = attribute("DataType");
        const char* defaultText = document.GetTag(child)->text;
        if (startsWithIgnoringCase(dataType, "registry")) {
            defaultText = attribute("Default");
        } else if (startsWithIgnoringCase(dataType, "checkproc")) {
            defaultText = "0";
        } else if (startsWithIgnoringCase(dataType, "checkfile")) {
            defaultText = attribute("Default") != nullptr ? attribute("Default") : "0";
        }
        const char* name = attribute("Name");
        if (defaultText != nullptr && name != nullptr) static_cast<void>(setVariable(name, "", "", 0, defaultText));
    }
}

void Installer::readDefValue(const PXML& document, int32_t tag, int32_t index) {
    DefValue value;
    value.document = &document;
    value.tag = tag;
    const char* name = value.attribute("Name");
    value.dataType = value.attribute("DataType");
    if (name == nullptr || value.dataType == nullptr) {
        if (debugLog_ != nullptr) {
            const bool neither = name == nullptr && value.dataType == nullptr;
            debugLog_->Printf("WARNING: A variable in <DefValues> is missing %s%s%s attribute! (Value index: %d%s%s)",
                              value.dataType == nullptr ? "\"Type\"" : "", neither ? " and " : "",
                              name == nullptr ? "\"Name\"" : "", index, name != nullptr ? " with name: " : "",
                              name != nullptr ? name : "");
        }
        return;
    }
    if (!defValueConditionHolds(value.attribute("Condition"))) return;
    value.name = name;
    value.text = document.GetTag(tag)->text;
    value.defaultValue = value.attribute("Default");
    value.useOld = value.attribute("UseOld");
    value.recalculate = value.attribute("Recalculate");
    const char* flags = value.attribute("Flags");
    value.flags = flags != nullptr ? kFlags.listBits(flags, ';', nullptr) : 0;
    if (value.recalculate != nullptr && value.recalculate[0] != '\0' && EvaluateCondition(value.recalculate) != 0)
        value.flags |= InstallVariable::kRecalculate;
    value.found = GetVariable(name, value.current, sizeof value.current);
    if (value.found < 0) value.current[0] = '\0';
    value.assign = value.found < 0 || !keepsOldValue(value.useOld);
    value.log = debugLog_;
    value.arguments = arguments_;
    value.fromAnswerFile = readingAnswerFile_ != 0;
    runValueSources(*this, value);
}

bool Installer::readDefValuesTrigger(const PXML& document, int32_t tag, DialogTriggerDesc& trigger) {
    auto attribute = [&](const char* name) { return document.GetAttribute(tag, name); };
    const char* type = attribute("Type");
    if (type == nullptr || equalsIgnoringCase(type, "VarChange")) {
        trigger.type = kTriggerVarChange;
    } else if (equalsIgnoringCase(type, "VarReset")) {
        trigger.type = kTriggerVarReset;
    } else {
        if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Unrecognized trigger type in DefValues: %s", type);
        return false;
    }
    const char* variable = attribute("Variable");
    const char* value = attribute("Value");
    if (variable == nullptr || (trigger.type == kTriggerVarChange && value == nullptr)) {
        if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Insufficient trigger attributes in DefValues!");
        return false;
    }
    trigger.kinds = kAllTriggerKinds;
    trigger.set(variable, value, attribute("Condition"));
    return true;
}

int32_t Installer::readDefValues(const PXML& document) {
    setRecalculationSuspended(true);
    const int32_t element = document.FindTag("DefValues", -1);
    if (element < 0) {
        setRecalculationSuspended(false);
        return -1;
    }
    GrowableArray<int32_t> children;
    static_cast<void>(document.GetChildren(element, children));
    registerDefValues(document, children);

    GrowableArray<DialogTriggerDesc> triggers{DialogDesc::kElementStep};
    for (int32_t i = 0; i < children.count(); ++i) {
        const char* name = document.GetTag(children[i])->name;
        if (equalsIgnoringCase(name, "Value")) {
            readDefValue(document, children[i], i);
        } else if (equalsIgnoringCase(name, "Trigger")) {
            DialogTriggerDesc trigger;
            if (readDefValuesTrigger(document, children[i], trigger)) static_cast<void>(triggers.append(trigger));
        } else if (debugLog_ != nullptr) {
            debugLog_->Printf("WARNING: Unrecognized tag type \"%s\" in <DefValues> tag!", name);
        }
    }
    setRecalculationSuspended(false);
    // Once every value is set, so that a trigger sees them all, and with no screen to refresh.
    if (triggers.count() > 0) executeTrigger(nullptr, kAllTriggerKinds, triggers);
    return 0;
}

// The fields of a dialog: its children named "Field" (in any case, like every kind of child).
#include "model/Installer.h"
#include "model/dialogs/AttributeReading.h"
#include "support/strings/CString.h"

namespace {

// The attributes of the field's colours, by the index of the colour in its style.
struct ColourAttribute {
    int32_t index;
    const char* name;
};
constexpr ColourAttribute kFieldColours[] = {
    {DialogFieldDesc::kLabelColour, "LabelColour"},
    {DialogFieldDesc::kInputBackgroundColour, "InputBkgColour"},
    {DialogFieldDesc::kInputForegroundColour, "InputFgColour"},
    {DialogFieldDesc::kButtonBackgroundColour, "ButtonBkgColour"},
    {DialogFieldDesc::kButtonForegroundColour, "ButtonFgColour"},
    {DialogFieldDesc::kInvalidBackgroundColour, "InvalidBkgColour"},
    {DialogFieldDesc::kInvalidForegroundColour, "InvalidFgColour"},
};

// The trigger that hands the evaluator every new value of a disk-space variable: when the
// dialog is entered, when a field changes and when it is left.
DialogTriggerDesc diskSpaceTrigger(const char* variable) {
    DialogTriggerDesc trigger;
    trigger.kinds = kTriggerOnEnter | kTriggerOnFieldChange | kTriggerOnLeave;
    trigger.type = kTriggerDiskSpace;
    char value[DialogTriggerDesc::kVariableSize];
    static_cast<void>(formatToBuffer(value, sizeof value, "[%s]", variable));
    trigger.set(variable, value, "");
    return trigger;
}

}  // namespace

int32_t Installer::readField(DialogDesc& dialog) {
    GrowableArray<int32_t> children;
    if (!readChildren(description_, dialog.tagIndex, children)) return 0;
    for (int32_t child : children) {
        const PXMLTag& tag = *description_.GetTag(child);
        if (!equalsIgnoringCase(tag.name, "Field")) continue;
        auto attribute = [this, child](const char* name) { return description_.GetAttribute(child, name); };
        DialogFieldDesc field;
        // An InstallParameter field keeps its type; the front end takes its kind from Content.
        field.type = fieldTypeOf(attribute("Type"));
        // Exhausted memory loses the field's tooltip or style text, or the field.
        static_cast<void>(field.set(attribute("Label"), tag.text, attribute("Content"), attribute("Condition"),
                                    attribute("Description"), attribute("Enable"), attribute("ValidationVariable"),
                                    attribute("Tooltip"), attribute("Style")));
        ElementStyle& style = field.style;
        readGeometry(description_, child, -1, style);
        readAlignment(description_, child, true, style);
        for (const ColourAttribute& colour : kFieldColours)
            style.colours[colour.index] = theme_.parseColour(attribute(colour.name), nullptr);
        style.alignPositionX = readNumberAttribute(description_, child, "AlignPositionX", 0);
        readFont(description_, child, debugLog_, style);
        if (tag.text != nullptr && diskSpaceEvaluator_.isTracked(tag.text))
            static_cast<void>(dialog.triggers.append(diskSpaceTrigger(tag.text)));
        static_cast<void>(dialog.fields.append(field));
    }
    return 0;
}

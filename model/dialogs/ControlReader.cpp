// The controls of a dialog: its children named like a control kind (Text, Image, HLine ...).
#include "model/Installer.h"
#include "model/dialogs/AttributeReading.h"

int32_t Installer::readControl(DialogDesc& dialog) {
    GrowableArray<int32_t> children;
    if (!readChildren(description_, dialog.tagIndex, children)) return 0;
    for (int32_t child : children) {
        const PXMLTag& tag = *description_.GetTag(child);
        int32_t type = controlTypeOf(tag.name);
        if (type == 0) continue;
        DialogControlDesc control;
        control.type = type;
        // Exhausted memory loses the control's text or the control; nothing else can fail.
        static_cast<void>(control.set(description_.GetAttribute(child, "Name"),
                                      description_.GetAttribute(child, "Condition"),
                                      description_.GetAttribute(child, "Details"), tag.text));
        ElementStyle& style = control.style;
        readGeometry(description_, child, 0, style);
        readAlignment(description_, child, true, style);
        style.colours[DialogControlDesc::kBackgroundColour] =
            theme_.parseColour(description_.GetAttribute(child, "BkgColour"), nullptr);
        style.colours[DialogControlDesc::kForegroundColour] =
            theme_.parseColour(description_.GetAttribute(child, "FgColour"), nullptr);
        readFont(description_, child, debugLog_, style);
        static_cast<void>(dialog.controls.append(control));
    }
    return 0;
}

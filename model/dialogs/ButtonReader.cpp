// The buttons of a dialog: its children named "Button" (in any case, like every kind of child)
// that have a caption.
#include <cstring>

#include "model/Installer.h"
#include "model/dialogs/AttributeReading.h"
#include "support/strings/CString.h"
#include "support/strings/TextSplitting.h"

namespace {

// Longer actions are cut to this many characters.
constexpr int32_t kActionLength = 511;

// A standard button named by the Name attribute: the flags it adds, and the shift and action
// it puts in place of those read (kKeep: the one read stays).
constexpr int32_t kKeepShift = 0x7fffffff;
struct StandardButton {
    const char* name;
    int32_t flags;
    int32_t shift;
    // Null keeps the action that was read from the tag.
    const char* action;
};
// The flags are added to those read from the tag, never taken away. "Customize" and "Express" both
// run an action and move: one sets CUSTOMIZE to 1 and goes forward, the other sets it to 0 and
// goes back.
constexpr StandardButton kStandardButtons[] = {
    {"Next", DialogButtonDesc::kNavigates | DialogButtonDesc::kDefaultButton, 1, nullptr},
    {"Back", DialogButtonDesc::kNavigates, -1, nullptr},
    {"Cancel", DialogButtonDesc::kHasAction, kKeepShift, "Cancel"},
    {"Help", DialogButtonDesc::kHasAction, kKeepShift, "Help"},
    {"Customize", DialogButtonDesc::kNavigates | DialogButtonDesc::kHasAction, 1, "[CUSTOMIZE]='1'"},
    {"Express", DialogButtonDesc::kNavigates | DialogButtonDesc::kHasAction, -1, "[CUSTOMIZE]='0'"},
};

// A tag without a Name attribute arrives here as null and matches nothing, so it keeps what its
// own attributes say.
const StandardButton* standardButtonOf(const char* name) {
    if (name == nullptr) return nullptr;
    for (const StandardButton& button : kStandardButtons) {
        if (equalsIgnoringCase(button.name, name)) return &button;
    }
    return nullptr;
}

// The style words, compared with case, unlike the other keywords.
int32_t buttonStyleOf(const char* word) {
    // Each word yields one bit of its own, which the test for several styles relies on; "exit" in
    // lower case yields 0, like an unknown word.
    if (std::strcmp(word, "Exit") == 0) return DialogButtonDesc::kStyleExit;
    if (std::strcmp(word, "Iconize") == 0) return DialogButtonDesc::kStyleIconize;
    if (std::strcmp(word, "Back") == 0) return DialogButtonDesc::kStyleBack;
    return 0;
}

// The style bits of a Style list, and whether more than one of them was named.
int32_t buttonStyleFlagsOf(const char* list, bool* several) {
    GrowableArray<String> items;
    // Exhausted memory loses the style.
    static_cast<void>(splitString(list, ';', items, 0));
    // Clearing the lowest set bit leaves something only when two different styles were named:
    // "Exit;Back" gives 2 | 8 = 10, and 10 & 9 = 8. "Back;Back" gives 8, and 8 & 7 = 0, so a
    // repeated word does not count as several.
    int32_t flags = 0;
    for (const String& item : items) flags |= buttonStyleOf(item.c_str());
    *several = (flags & (flags - 1)) != 0;
    return flags;
}

}  // namespace

// Appends to dialog.buttons and returns the array's whole count, which includes buttons that were
// there before the call; when the children can't be read, the count is returned unchanged.
int32_t Installer::readButton(DialogDesc& dialog) {
    GrowableArray<int32_t> children;
    if (!readChildren(description_, dialog.tagIndex, children)) return dialog.buttons.count();
    for (int32_t child : children) {
        const PXMLTag& tag = *description_.GetTag(child);
        // Tested before the coordinates, so a button without a caption is skipped without a
        // warning.
        if (!equalsIgnoringCase(tag.name, "Button") || tag.text == nullptr || tag.text[0] == '\0') continue;
        auto attribute = [this, child](const char* name) { return description_.GetAttribute(child, name); };
        // Presence is tested on the raw attributes because the number reader below falls back to
        // 0, which would make a missing coordinate look like a real 0.
        if (attribute("x") == nullptr || attribute("y") == nullptr) {
            if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Button tag with no specified coordinates");
            continue;
        }
        DialogButtonDesc button;
        // An alias into button: all that is written through it must be there before the append at
        // the end of the loop.
        ElementStyle& style = button.style;
        style.x = readNumberAttribute(description_, child, "x", 0);
        style.y = readNumberAttribute(description_, child, "y", 0);
        style.w = readNumberAttribute(description_, child, "w", 80);
        style.h = readNumberAttribute(description_, child, "h", 30);
        readAlignment(description_, child, false, style);

        // Zero-filled, so a tag without Action hands an empty text to set. The extra character is
        // for the terminator.
        char action[kActionLength + 1] = {};
        const char* actionText = attribute("Action");
        if (actionText != nullptr) {
            copyBounded(action, actionText, sizeof action);
            // An Action attribute that is present but empty still sets this flag.
            button.flags |= DialogButtonDesc::kHasAction;
            // These two actions mark the button as navigating even when its dialog shift is 0.
            if (equalsIgnoringCase(action, "ExitConfirmed") || equalsIgnoringCase(action, "ReturnFromExit"))
                button.flags |= DialogButtonDesc::kNavigates;
        }
        button.dialogShift = readNumberAttribute(description_, child, "DialogShift", 0);
        if (button.dialogShift != 0) button.flags |= DialogButtonDesc::kNavigates;
        // Only exactly 1 switches this and LinkStyle on, while Default accepts any non-zero
        // number.
        if (readNumberAttribute(description_, child, "Disableable", 0) == 1)
            button.flags |= DialogButtonDesc::kDisableable;
        if (readNumberAttribute(description_, child, "LinkStyle", 0) == 1) button.flags |= DialogButtonDesc::kLinkStyle;
        if (readNumberAttribute(description_, child, "Default", 0) != 0)
            button.flags |= DialogButtonDesc::kDefaultButton;

        // Must follow the attribute reads, since the name wins over them. Name "Next" with
        // DialogShift 3 ends with shift 1 but keeps its own Action; Name "Cancel" with DialogShift
        // 2 keeps the 2 and kNavigates, and only its action is replaced.
        if (const StandardButton* standard = standardButtonOf(attribute("Name"))) {
            button.flags |= standard->flags;
            if (standard->shift != kKeepShift) button.dialogShift = standard->shift;
            if (standard->action != nullptr) copyBounded(action, standard->action, sizeof action);
        }
        // The action goes in last, once the standard button has had its chance to replace it.
        button.set(tag.text, attribute("Condition"), attribute("EnableCondition"), action);

        style.colours[DialogButtonDesc::kBackgroundColour] = theme_.parseColour(attribute("BkgColour"), nullptr);
        style.colours[DialogButtonDesc::kForegroundColour] = theme_.parseColour(attribute("FgColour"), nullptr);
        style.colours[DialogButtonDesc::kActiveBackgroundColour] =
            theme_.parseColour(attribute("ActiveBkgColour"), nullptr);
        style.colours[DialogButtonDesc::kActiveForegroundColour] =
            theme_.parseColour(attribute("ActiveFgColour"), nullptr);

        bool several = false;
        style.styleFlags = buttonStyleFlagsOf(attribute("Style"), &several);
        // Only reported: the combined bits stay in styleFlags and the button is still added.
        if (several && debugLog_ != nullptr) {
            debugLog_->Printf(
                "ERROR: A button's style can be only one of the following \"Exit\", \"Iconize\" or \"Back\"");
        }
        readFont(description_, child, debugLog_, style);
        // Exhausted memory loses the button.
        static_cast<void>(dialog.buttons.append(button));
    }
    return dialog.buttons.count();
}

// The engine's reading of the look: the ColourTheme elements, the UIConfiguration element, and
// what the front ends ask of both.
#include <cstring>

#include "model/Installer.h"
#include "model/conditions/ConditionApplies.h"
#include "model/dialogs/AttributeReading.h"

namespace {

constexpr const char* kCustomGroup = "CustomGroup";

bool isCustomGroup(const PXMLTag& tag) { return std::strcmp(tag.name, kCustomGroup) == 0; }

// What one theme's children write into the theme.
struct ThemeReader {
    InstallExchangeInfo& engine;
    const PXML& description;
    ColourTheme& theme;
    PFileConsole* log;

    // Stores one child in the theme, as a group or as an entry. A child whose condition does not
    // hold is passed over before its text is parsed.
    void readChild(int32_t child, const PXMLTag& tag) {
        if (!conditionApplies(engine, description.GetAttribute(child, "Condition"))) return;
        // An element without text is skipped, so it leaves a colour set by an earlier theme in
        // place.
        if (tag.text == nullptr || tag.text[0] == '\0') return;
        // The text of a group is parsed like that of an entry, so a group may take its colour from
        // another group, provided that one was read before it.
        uint32_t colour = theme.parseColour(tag.text, description.GetAttribute(child, "Opacity"));
        if (isCustomGroup(tag)) {
            const char* name = description.GetAttribute(child, "Name");
            if (name != nullptr && name[0] != '\0') {
                // Exhausted memory only loses the group, which then reads as unset.
                static_cast<void>(theme.setGroup(name, colour));
            } else if (log != nullptr) {
                log->Printf("WARNING: Theme custom group tag is missing 'Name' attribute!");
            }
            return;
        }
        int32_t entry = ColourTheme::entryOf(tag.name);
        if (entry >= 0) {
            // An unset result is stored too. An entry that names an unknown group therefore loses
            // any colour an earlier theme gave it.
            theme.setColour(entry, colour);
        } else if (log != nullptr) {
            log->Printf("WARNING: Colour theme tag is not supported by installer: \"%s\"", tag.name);
        }
    }
};

}  // namespace

// Reads every ColourTheme element whose condition holds, in the order of the description, into the
// one theme. Where two of them set the same entry or group, the later one wins.
void Installer::readColourTheme() {
    ThemeReader reader{*this, description_, theme_, debugLog_};
    GrowableArray<int32_t> children;
    for (int32_t theme = description_.FindTag("ColourTheme", -1); theme >= 0;
         theme = description_.FindTag("ColourTheme", theme)) {
        if (!conditionApplies(*this, description_.GetAttribute(theme, "Condition"))) continue;
        // An applicable theme counts as a skin even when it has no usable children.
        // initializeColourTheme later tests this mark to decide whether to fill the dialogs from
        // the theme.
        skin_ = 1;
        // The one array serves all themes, so it is emptied first and nothing of the previous
        // theme remains in it.
        static_cast<void>(children.setCount(0));
        if (description_.GetChildren(theme, children) != 0) continue;
        // The groups first, so that an entry may name a group defined after it.
        for (bool groups : {true, false}) {
            // The whole list is gone through twice. With an entry "Group:Accent" as the first
            // child and the group Accent as the second, the first pass stores the group and the
            // second finds it. This holds within one theme only: an entry cannot name a group that
            // first appears in a later theme.
            for (int32_t child : children) {
                const PXMLTag& tag = *description_.GetTag(child);
                if (isCustomGroup(tag) == groups) reader.readChild(child, tag);
            }
        }
    }
}

void Installer::applyColourTheme(DialogDesc& dialog) { theme_.apply(dialog, uiConfiguration_); }

// Always returns 0, since the element and each of its children are optional. A version whose
// element is missing keeps the value it had.
int32_t Installer::readUIConfiguration() {
    int32_t configuration = description_.FindTag("UIConfiguration", -1);
    if (configuration < 0) return 0;
    int32_t style = description_.FindChild(configuration, "DialogsStyle", -1);
    if (style >= 0) {
        const char* text = description_.GetTag(style)->text;
        // The comparison is exact and with case, so "frameless" gives 0 just as an empty element
        // does.
        uiConfiguration_.dialogsStyle =
            text != nullptr && std::strcmp(text, "Frameless") == 0 ? UIConfiguration::kFrameless : 0;
    }
    struct Version {
        const char* element;
        // A pointer to a member lets one loop fill all the versions. A new version needs only its
        // int32_t field in UIConfiguration and a row in the table.
        int32_t UIConfiguration::*field;
    };
    static constexpr Version kVersions[] = {
        {"DialogButtonsVersion", &UIConfiguration::dialogButtonsVersion},
        {"LinkButtonsVersion", &UIConfiguration::linkButtonsVersion},
        {"CheckBoxVersion", &UIConfiguration::checkBoxVersion},
        {"ProgressBarVersion", &UIConfiguration::progressBarVersion},
        {"RadioButtonVersion", &UIConfiguration::radioButtonVersion},
        {"DirectoryFieldVersion", &UIConfiguration::directoryFieldVersion},
    };
    for (const Version& version : kVersions) {
        int32_t child = description_.FindChild(configuration, version.element, -1);
        if (child < 0) continue;
        uiConfiguration_.*version.field =
            readWholeNumber(debugLog_, version.element, description_.GetTag(child)->text, 0);
    }
    return 0;
}

// The pointer leads to the engine's own member and must not be freed. applyColourTheme reads the
// same object, so versions changed through it affect dialogs coloured afterwards.
UIConfiguration* Installer::GetUIConfiguration() { return &uiConfiguration_; }

// A negative sub asks for the dialog itself, and 0 or more for that sub-dialog. An index out of
// range gives a default ColourPair instead of reaching past the arrays.
ColourPair Installer::GetDialogColours(int32_t dialog, int32_t sub) {
    if (dialog < 0 || dialog >= dialogs_.count()) return ColourPair{};
    const DialogDesc& owner = dialogs_[dialog];
    if (sub >= owner.subDialogs.count()) return ColourPair{};
    const DialogDesc& shown = sub < 0 ? owner : owner.subDialogs[sub];
    return ColourPair{shown.backgroundColour, shown.foregroundColour};
}

// The colour theme of the install description: 30 named colours (the entries) and any number of
// colour groups that the entries and the dialog elements may name. The engine fills it from the
// description's ColourTheme elements; before the dialogs are shown it fills every element colour
// that the description left unset from the entries.
#pragma once

#include <cstdint>

#include "support/containers/StringHashMap.h"

struct DialogDesc;
struct UIConfiguration;

class ColourTheme {
public:
    // The entries, in the order of their indices (GetThemeColour).
    enum Entry : int32_t {
        kDialogBackground,
        kDialogForeground,
        kListBackground,
        kInputBoxBackground,
        kInputBoxText,
        kLinkButtons,
        kButtonsBackground,
        kButtonsText,
        kActiveButtonsBackground,
        kActiveButtonsText,
        kActiveText,
        kInactiveText,
        kHighlightedText,
        kProgressBarForeground,
        kProgressBarBackground,
        kFieldForeground,
        kFieldBackground,
        kInvalidFieldForeground,
        kInvalidFieldBackground,
        kStaticElements,
        kDefaultButtonBackground,
        kDefaultButtonText,
        kDefaultActiveButtonBackground,
        kDefaultActiveButtonText,
        kCheckBoxTextOff,
        kCheckBoxTextOn,
        kCheckBoxPadOff,
        kCheckBoxPadOn,
        kCheckBoxPadHovered,
        kCheckBoxCheckMark,
        kEntryCount
    };

    // The prefix of a colour text that names a group, compared without regard to case.
    static constexpr const char* kGroupPrefix = "Group:";

    // Every entry unset, no groups.
    ColourTheme();
    ColourTheme(const ColourTheme&) = delete;
    ColourTheme& operator=(const ColourTheme&) = delete;

    // The index of the entry with that name, compared without regard to case; -1 for none.
    static int32_t entryOf(const char* name);

    // The entry's colour; unset for an index outside 0 to 29.
    uint32_t colour(int32_t index) const;
    // An index outside 0 to 29 changes nothing.
    void setColour(int32_t index, uint32_t colour);

    // The group's colour, unset when there is no such group (group names compare with case).
    uint32_t groupColour(const char* name) const;
    // Defines the group or replaces its colour; false when memory runs out.
    bool setGroup(const char* name, uint32_t colour);
    int32_t groupCount() const { return static_cast<int32_t>(groups_.count()); }

    // A colour text of the description: unset for null; "Group:" and a group's name gives that
    // group's colour (unset when it does not exist); anything else is a literal with the opacity.
    uint32_t parseColour(const char* text, const char* opacity) const;

    // Fills the colours of the dialog that are unset: its own, then each sub-dialog's (with its
    // elements), then those of its controls, fields and buttons. The check box, radio button
    // and dialog button versions of the configuration select how fields and buttons are
    // filled. An entry that is itself unset leaves the colour unset.
    void apply(DialogDesc& dialog, const UIConfiguration& configuration) const;

private:
    void applyToControls(DialogDesc& dialog) const;
    void applyToFields(DialogDesc& dialog, const UIConfiguration& configuration) const;
    void applyToButtons(DialogDesc& dialog, const UIConfiguration& configuration) const;

    uint32_t colours_[kEntryCount];
    StringHashMap<uint32_t> groups_{kHashTableDefaultSize};
};

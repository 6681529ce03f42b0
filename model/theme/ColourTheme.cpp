/*
 * Holds the colours of the theme and spreads them over the dialogs. While the description is read,
 * entryOf turns an element name into an index, parseColour turns its text into a colour, and
 * setColour or setGroup stores the result. Later apply goes through a dialog and its sub-dialogs
 * and gives the theme's colours to whatever is still unset. Everything rests on kUnsetColour: an
 * element's own colour wins over the theme, and an unset entry changes nothing. Reading must
 * therefore be finished before apply is called, since colours already filled in are not replaced
 * by a later call.
 */
#include "model/theme/ColourTheme.h"

#include <cstring>

#include "model/Colour.h"
#include "model/KeywordTable.h"
#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/UIConfiguration.h"
#include "support/strings/CString.h"
#include "support/strings/ColourText.h"

namespace {

// Each name is paired with its index explicitly, so the order of the rows does not matter to
// entryOf.
constexpr Keyword kEntryNames[] = {
    {"DialogBackground", ColourTheme::kDialogBackground},
    {"DialogForeground", ColourTheme::kDialogForeground},
    {"ListBackground", ColourTheme::kListBackground},
    {"InputBoxBackground", ColourTheme::kInputBoxBackground},
    {"InputBoxText", ColourTheme::kInputBoxText},
    {"LinkButtons", ColourTheme::kLinkButtons},
    {"ButtonsBackground", ColourTheme::kButtonsBackground},
    {"ButtonsText", ColourTheme::kButtonsText},
    {"ActiveButtonsBackground", ColourTheme::kActiveButtonsBackground},
    {"ActiveButtonsText", ColourTheme::kActiveButtonsText},
    {"ActiveText", ColourTheme::kActiveText},
    {"InactiveText", ColourTheme::kInactiveText},
    {"HighlightedText", ColourTheme::kHighlightedText},
    {"ProgressBarForeground", ColourTheme::kProgressBarForeground},
    {"ProgressBarBackground", ColourTheme::kProgressBarBackground},
    {"FieldForeground", ColourTheme::kFieldForeground},
    {"FieldBackground", ColourTheme::kFieldBackground},
    {"InvalidFieldForeground", ColourTheme::kInvalidFieldForeground},
    {"InvalidFieldBackground", ColourTheme::kInvalidFieldBackground},
    {"StaticElements", ColourTheme::kStaticElements},
    {"DefaultButtonBackground", ColourTheme::kDefaultButtonBackground},
    {"DefaultButtonText", ColourTheme::kDefaultButtonText},
    {"DefaultActiveButtonBackground", ColourTheme::kDefaultActiveButtonBackground},
    {"DefaultActiveButtonText", ColourTheme::kDefaultActiveButtonText},
    {"CheckBoxTextOff", ColourTheme::kCheckBoxTextOff},
    {"CheckBoxTextOn", ColourTheme::kCheckBoxTextOn},
    {"CheckBoxPadOff", ColourTheme::kCheckBoxPadOff},
    {"CheckBoxPadOn", ColourTheme::kCheckBoxPadOn},
    {"CheckBoxPadHovered", ColourTheme::kCheckBoxPadHovered},
    {"CheckBoxCheckMark", ColourTheme::kCheckBoxCheckMark},
};
// Compares the number of rows only. An entry added to the enumeration without a name here stops
// the build, but a row that pairs a name with the wrong entry does not.
static_assert(sizeof kEntryNames / sizeof kEntryNames[0] == ColourTheme::kEntryCount, "one name per entry");

// The element keeps a colour of its own; only an unset one takes the theme's.
void fill(uint32_t& colour, uint32_t fromTheme) {
    if (colour == kUnsetColour) colour = fromTheme;
}

// The first colour when it is set, else the second.
uint32_t setOr(uint32_t colour, uint32_t fallback) { return colour != kUnsetColour ? colour : fallback; }

// A field's colours in the check box style 1, which draws a pad and a text for each state.
constexpr int32_t kPadOff = 0;
constexpr int32_t kTextOff = 1;
constexpr int32_t kPadOn = 2;
constexpr int32_t kTextOn = 3;
constexpr int32_t kCheckMark = 4;
constexpr int32_t kPadHovered = 5;

}  // namespace

ColourTheme::ColourTheme() {
    // Filling a colour from an unset entry leaves it unset, so a theme that defines nothing
    // changes no dialog.
    for (uint32_t& colour : colours_) colour = kUnsetColour;
}

// The -1 for an unknown name lets the reader of the description warn about the element instead of
// storing its colour under some index.
int32_t ColourTheme::entryOf(const char* name) { return KeywordTable(kEntryNames).codeOf(name, -1); }

uint32_t ColourTheme::colour(int32_t index) const {
    if (index < 0 || index >= kEntryCount) return kUnsetColour;
    return colours_[index];
}

void ColourTheme::setColour(int32_t index, uint32_t colour) {
    if (index < 0 || index >= kEntryCount) return;
    colours_[index] = colour;
}

uint32_t ColourTheme::groupColour(const char* name) const {
    if (name == nullptr) return kUnsetColour;
    // find answers with the table's capacity when the name is absent, so that value must be ruled
    // out before entryAt is used.
    uint32_t index = groups_.find(name);
    return index != groups_.capacity() ? groups_.entryAt(index).value() : kUnsetColour;
}

// Also returns false for a null name, not only when the insertion fails. A second definition of a
// group replaces the first.
bool ColourTheme::setGroup(const char* name, uint32_t colour) {
    if (name == nullptr) return false;
    auto position = groups_.insert(name, colour);
    if (!position.valid()) return false;
    // insert keeps the value of a name already there.
    position.entry().value() = colour;
    return true;
}

// A group is looked up at once and its colour is returned as a plain number. The group must
// therefore be defined before the text is parsed, and redefining it later does not change an entry
// that has already taken its colour.
uint32_t ColourTheme::parseColour(const char* text, const char* opacity) const {
    if (text == nullptr) return kUnsetColour;
    // The opacity plays no part for a group. With a group "Accent", the text "group:Accent" finds
    // it, since the prefix ignores case, but "Group:accent" does not, since the name after the six
    // characters is compared with case.
    if (startsWithIgnoringCase(text, kGroupPrefix)) return groupColour(text + std::strlen(kGroupPrefix));
    // The leading :: selects the free function. Without it the name would mean this method, which
    // would call itself without end.
    return ::parseColour(text, opacity);
}

// The dialog's own two colours must come first, because its controls and fields fall back on its
// background.
void ColourTheme::apply(DialogDesc& dialog, const UIConfiguration& configuration) const {
    fill(dialog.backgroundColour, colours_[kDialogBackground]);
    fill(dialog.foregroundColour, colours_[kDialogForeground]);
    // A sub-dialog goes through the same steps with its own colours. It takes unset ones from the
    // theme's entries and not from the dialog that contains it.
    for (DialogDesc& sub : dialog.subDialogs) apply(sub, configuration);
    applyToControls(dialog);
    applyToFields(dialog, configuration);
    applyToButtons(dialog, configuration);
}

// Each type of control takes only the colours named in its case; other slots that are unset stay
// unset.
void ColourTheme::applyToControls(DialogDesc& dialog) const {
    for (DialogControlDesc& control : dialog.controls) {
        uint32_t* colours = control.style.colours;
        uint32_t& background = colours[DialogControlDesc::kBackgroundColour];
        uint32_t& foreground = colours[DialogControlDesc::kForegroundColour];
        switch (control.type) {
            case kControlText:
                fill(foreground, colours_[kActiveText]);
                // Text and pictures take the background of the dialog they stand on, already
                // filled by apply, so a dialog with a colour of its own passes that on instead of
                // the theme's.
                fill(background, dialog.backgroundColour);
                break;
            case kControlImage:
            case kControlSlideShow:
                fill(background, dialog.backgroundColour);
                break;
            case kControlHLine:
            case kControlBorder:
                fill(foreground, colours_[kStaticElements]);
                break;
            case kControlRichEditText:
            case kControlTaskLB:
            case kControlHtmlEditText:
            case kControlPlainEditText:
                fill(background, colours_[kListBackground]);
                break;
            case kControlProgress:
                fill(foreground, colours_[kProgressBarForeground]);
                fill(background, colours_[kProgressBarBackground]);
                break;
            case kControlList:
                fill(foreground, colours_[kActiveText]);
                fill(background, colours_[kListBackground]);
                break;
            default:
                break;
        }
    }
}

// Fills each field in one of two ways. The type and the configured version choose between the
// check box layout and the ordinary one, which give different meanings to the same array of
// colours.
void ColourTheme::applyToFields(DialogDesc& dialog, const UIConfiguration& configuration) const {
    for (DialogFieldDesc& field : dialog.fields) {
        uint32_t* colours = field.style.colours;
        // Check boxes and radio buttons each follow their own version. With checkBoxVersion 1 and
        // radioButtonVersion 0, check boxes take the check box entries and radio buttons are
        // filled like any other field.
        bool checkBoxStyle = (field.type == kFieldCheckBox && configuration.checkBoxVersion == 1) ||
                             (field.type == kFieldRadioButtons && configuration.radioButtonVersion == 1);
        if (checkBoxStyle) {
            fill(colours[kTextOff], colours_[kCheckBoxTextOff]);
            fill(colours[kPadOff], colours_[kCheckBoxPadOff]);
            fill(colours[kTextOn], colours_[kCheckBoxTextOn]);
            fill(colours[kPadOn], colours_[kCheckBoxPadOn]);
            fill(colours[kPadHovered], colours_[kCheckBoxPadHovered]);
            fill(colours[kCheckMark], colours_[kCheckBoxCheckMark]);
            // The ordinary fills must not follow. Slot 0 is the pad when off in this layout but
            // the background in the other, so an unset pad would wrongly receive the field
            // background.
            continue;
        }
        // Three steps decide the background: the field's own colour, then the FieldBackground
        // entry, then the dialog's. If the first two are unset and the dialog has 0x202020, the
        // field gets 0x202020; if the dialog's is unset as well, so is the field's.
        fill(colours[0], setOr(colours_[kFieldBackground], dialog.backgroundColour));
        fill(colours[DialogFieldDesc::kLabelColour], setOr(colours_[kFieldForeground], colours_[kActiveText]));
        fill(colours[DialogFieldDesc::kInputBackgroundColour], colours_[kInputBoxBackground]);
        fill(colours[DialogFieldDesc::kInputForegroundColour], colours_[kInputBoxText]);
        fill(colours[DialogFieldDesc::kButtonBackgroundColour], colours_[kButtonsBackground]);
        fill(colours[DialogFieldDesc::kButtonForegroundColour], colours_[kButtonsText]);
        fill(colours[DialogFieldDesc::kInvalidBackgroundColour], colours_[kInvalidFieldBackground]);
        fill(colours[DialogFieldDesc::kInvalidForegroundColour], colours_[kInvalidFieldForeground]);
    }
}

// With dialogButtonsVersion 1 the colours depend on whether the button is the default one; in
// other versions they depend on whether its text is drawn as a link. The active colours fall back
// on the normal ones only in those other versions.
void ColourTheme::applyToButtons(DialogDesc& dialog, const UIConfiguration& configuration) const {
    constexpr int32_t kAnyStyle =
        DialogButtonDesc::kStyleExit | DialogButtonDesc::kStyleIconize | DialogButtonDesc::kStyleBack;
    for (DialogButtonDesc& button : dialog.buttons) {
        uint32_t* colours = button.style.colours;
        uint32_t& background = colours[DialogButtonDesc::kBackgroundColour];
        uint32_t& text = colours[DialogButtonDesc::kForegroundColour];
        uint32_t& activeBackground = colours[DialogButtonDesc::kActiveBackgroundColour];
        uint32_t& activeText = colours[DialogButtonDesc::kActiveForegroundColour];
        if (configuration.dialogButtonsVersion == 1) {
            bool isDefault = (button.flags & DialogButtonDesc::kDefaultButton) != 0;
            fill(text, colours_[isDefault ? kDefaultButtonText : kButtonsText]);
            // Any one of the three style bits is enough. Such a button takes the InactiveText
            // entry as its background even when it is the default button, while its text still
            // follows the default flag.
            if ((button.style.styleFlags & kAnyStyle) != 0) {
                fill(background, colours_[kInactiveText]);
            } else {
                fill(background, colours_[isDefault ? kDefaultButtonBackground : kButtonsBackground]);
            }
            fill(activeText, colours_[isDefault ? kDefaultActiveButtonText : kActiveButtonsText]);
            fill(activeBackground, colours_[isDefault ? kDefaultActiveButtonBackground : kActiveButtonsBackground]);
            continue;
        }
        bool linkStyle = (button.flags & DialogButtonDesc::kLinkStyle) != 0;
        // The normal colours have to be filled before the active ones. text and background are
        // references into the button's own array, so the fallbacks below read the values just
        // stored: with no ActiveButtonsText entry, a link button's active text becomes its
        // LinkButtons colour.
        fill(text, colours_[linkStyle ? kLinkButtons : kButtonsText]);
        fill(background, colours_[kButtonsBackground]);
        // Without active entries a button looks the same when active.
        fill(activeText, setOr(colours_[kActiveButtonsText], text));
        fill(activeBackground, setOr(colours_[kActiveButtonsBackground], background));
    }
}

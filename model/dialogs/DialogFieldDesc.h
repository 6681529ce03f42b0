// A field of a dialog page: an element that shows and sets one installer variable (a
// directory, a check box, radio buttons, an edit box ...). The kind comes from the Field
// element's Type attribute.
#pragma once

#include <cstdint>

#include "model/dialogs/ElementStyle.h"
#include "support/strings/BoundedText.h"
#include "support/strings/String.h"

// Field type codes. 0 is a field without Type or with a Type that no front end knows; 35 is
// never a Type word, only the kind of an InstallParameter field whose content is "Info".
constexpr int32_t kFieldNone = 0;
constexpr int32_t kFieldDirectory = 30;
constexpr int32_t kFieldCheckBox = 31;
constexpr int32_t kFieldRadioButtons = 32;
constexpr int32_t kFieldInstallParameter = 34;
constexpr int32_t kFieldInfo = 35;
constexpr int32_t kFieldEditBox = 36;
constexpr int32_t kFieldPassword = 37;
constexpr int32_t kFieldDiskSpace = 38;
constexpr int32_t kFieldTextWithLinks = 40;

// The code of a Type word, compared without regard to case; kFieldNone for a null word or one
// not in the table.
int32_t fieldTypeOf(const char* type);
// The kind of an InstallParameter field from its content ("RadioButtons", "Directory",
// "CheckBox", "Info", "EditBox"), compared without regard to case; kFieldNone for any other
// content, an empty one and null.
int32_t installParameterKindOf(const char* content);

// Its texts take the room they need, within the sizes below.
struct DialogFieldDesc {
    static constexpr int32_t kNameSize = 200;
    static constexpr int32_t kTextSize = 512;

    // Indices of the style's colours; 0 is unused.
    static constexpr int32_t kLabelColour = 1;
    static constexpr int32_t kInputBackgroundColour = 2;
    static constexpr int32_t kInputForegroundColour = 3;
    static constexpr int32_t kButtonBackgroundColour = 4;
    static constexpr int32_t kButtonForegroundColour = 5;
    static constexpr int32_t kInvalidBackgroundColour = 6;
    static constexpr int32_t kInvalidForegroundColour = 7;

    DialogFieldDesc() = default;
    DialogFieldDesc(const DialogFieldDesc& other);
    DialogFieldDesc& operator=(const DialogFieldDesc& other);
    ~DialogFieldDesc() = default;

    // Copies the seven texts, each cut to its size (a null text gives the empty one), and makes
    // the two Strings from their texts (null gives the empty String); any of them may be one of
    // this field's own. False when memory ran out (a text that found no room is empty).
    bool set(const char* label, const char* variable, const char* content, const char* condition,
             const char* description, const char* enable, const char* validationVariable, const char* tooltip,
             const char* styleText);
    // Copies the source's texts, type code and style; the two Strings are made anew from the
    // source's texts, so the copy shares no block with it. False as for set.
    bool assign(const DialogFieldDesc& source);

    BoundedText<kNameSize> label;
    // The installer variable that the field shows and sets.
    BoundedText<kNameSize> variable;
    int32_t type = kFieldNone;
    // The choices of a radio-buttons field, the kind of an InstallParameter field, and the like.
    BoundedText<kTextSize> content;
    // When the field is shown.
    BoundedText<kTextSize> condition;
    BoundedText<kTextSize> description;
    BoundedText<kTextSize> enable;
    BoundedText<kTextSize> validationVariable;
    String tooltip;
    // The text style keyword that the front ends interpret.
    String styleText;
    ElementStyle style;
};

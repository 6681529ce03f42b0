// A control of a dialog page: a static element (text, image, line, list, progress bar ...)
// that shows something and edits no variable. The kind comes from the element's tag name.
#pragma once

#include <cstdint>

#include "model/dialogs/ElementStyle.h"
#include "support/strings/BoundedText.h"

// Control type codes.
constexpr int32_t kControlText = 10;
constexpr int32_t kControlImage = 11;
constexpr int32_t kControlHLine = 12;
constexpr int32_t kControlRichEditText = 13;
constexpr int32_t kControlProgress = 14;
constexpr int32_t kControlList = 15;
constexpr int32_t kControlTaskLB = 16;
constexpr int32_t kControlBorder = 17;
constexpr int32_t kControlSlideShow = 18;
constexpr int32_t kControlHtmlEditText = 19;
constexpr int32_t kControlPlainEditText = 20;

// The type code of a control element's tag name, compared without regard to case; 0 when the
// element is no control (and for a null name).
int32_t controlTypeOf(const char* tagName);

// Its texts take the room they need, within the sizes below.
class DialogControlDesc {
public:
    static constexpr int32_t kNameSize = 200;
    static constexpr int32_t kTextSize = 512;

    // Indices of the style's colours; 2 to 7 are unused.
    static constexpr int32_t kBackgroundColour = 0;
    static constexpr int32_t kForegroundColour = 1;

    DialogControlDesc() = default;
    // A copy owns a text of its own: two records freeing one text would free it twice.
    DialogControlDesc(const DialogControlDesc& other);
    DialogControlDesc& operator=(const DialogControlDesc& other);
    ~DialogControlDesc();

    // Copies the three texts, each cut to its size (a null text gives the empty one), and replaces the control's text with a copy of text in which every backslash
    // followed by "n" has become CR LF; a null text leaves the control without text. Any of them
    // may be one of this control's own. False when memory ran out: a text that found no room is
    // empty, and the control has no text when its copy found none.
    bool set(const char* name, const char* condition, const char* details, const char* text);
    // Takes the source's texts through set, and its type code and style. False as for set.
    bool assign(const DialogControlDesc& source);

    // The control's own text, of any length; null when the element had none.
    const char* text() const { return text_; }

    int32_t type = 0;
    BoundedText<kNameSize> name;
    BoundedText<kTextSize> condition;
    BoundedText<kTextSize> details;
    ElementStyle style;

private:
    char* text_ = nullptr;
};

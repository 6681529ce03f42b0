// A button of a dialog page.
#pragma once

#include <cstdint>

#include "model/dialogs/ElementStyle.h"
#include "support/strings/BoundedText.h"

// Its texts take the room they need, within the sizes below.
struct DialogButtonDesc {
    static constexpr int32_t kLabelSize = 200;
    static constexpr int32_t kConditionSize = 512;
    static constexpr int32_t kActionSize = 2048;

    // Flags.
    static constexpr int32_t kNavigates = 1;  // a non-zero dialog shift, or ExitConfirmed / ReturnFromExit
    static constexpr int32_t kHasAction = 2;
    static constexpr int32_t kLinkStyle = 4;
    static constexpr int32_t kDisableable = 8;
    static constexpr int32_t kDefaultButton = 16;

    // Style flags (ElementStyle::styleFlags).
    static constexpr int32_t kStyleExit = 2;
    static constexpr int32_t kStyleIconize = 4;
    static constexpr int32_t kStyleBack = 8;

    // Indices of the style's colours; 4 to 7 are unused.
    static constexpr int32_t kBackgroundColour = 0;
    static constexpr int32_t kForegroundColour = 1;
    static constexpr int32_t kActiveBackgroundColour = 2;
    static constexpr int32_t kActiveForegroundColour = 3;

    // The caption.
    BoundedText<kLabelSize> label;
    // When the button is shown.
    BoundedText<kConditionSize> condition;
    BoundedText<kConditionSize> enableCondition;
    BoundedText<kActionSize> action;
    // Dialogs the button moves: positive forward, negative back, 0 none.
    int32_t dialogShift = 0;
    int32_t flags = 0;
    ElementStyle style;

    // Copies the texts, each cut to its size (a null text gives the empty one); any of them may
    // be one of this button's own. False when memory ran out: a text that found no room is empty.
    bool set(const char* label, const char* condition, const char* enableCondition, const char* action);
};

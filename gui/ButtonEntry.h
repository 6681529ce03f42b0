// One button of the page on screen, as the button factory fills it from the dialog's button
// record and the main window keeps it in its button lists: its window id and window, the record's
// flags (DialogButtonDesc::kNavigates ...), its rectangle on the content panel in pixels with the
// anchors it was placed by, and the texts and shift that its press acts on.
//
// A plain record, copied byte for byte by the lists: make one value-initialised
// (ButtonEntry entry{};).
#pragma once

#include <cstdint>

#include "model/dialogs/DialogButtonDesc.h"

class wxWindow;

struct ButtonEntry {
    int32_t id;
    // Null when no window could be made; the toolkit's window tree owns it.
    wxWindow* window;
    int32_t flags;
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
    // The record's horizontal and vertical alignment (kAlignRight, kAlignBottom ...).
    int32_t horizontalAnchor;
    int32_t verticalAnchor;
    char label[DialogButtonDesc::kLabelSize];
    char condition[DialogButtonDesc::kConditionSize];
    char enableCondition[DialogButtonDesc::kConditionSize];
    char action[DialogButtonDesc::kActionSize];
    int32_t dialogShift;
};

// The records of the control factory that the main window keeps for the page on screen: one
// control (ControlEntry) and one row of the task list (TaskRow).
#pragma once

#include <cstdint>

#include <wx/bitmap.h>

#include "model/dialogs/DialogControlDesc.h"
#include "model/dialogs/DialogTaskDesc.h"

class wxWindow;

struct ControlEntry {
    // The picture of an Image or SlideShow control whose image was loaded; invalid otherwise.
    wxBitmap bitmap;
    int32_t id = 0;
    // The control type code (kControlText ...).
    int32_t type = 0;
    // The rectangle on the content panel, in pixels.
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    // Null while there is none (a picture gets its window when it is first shown); the toolkit's
    // window tree owns it.
    wxWindow* window = nullptr;
    char name[DialogControlDesc::kNameSize] = {};
    char condition[DialogControlDesc::kTextSize] = {};
    // The record's alignments, kept for placing the control again (MainFrame::placeControl).
    int32_t horizontalAnchor = 0;
    int32_t verticalAnchor = 0;
};

// A plain record, copied byte for byte: make one value-initialised (TaskRow row{};).
struct TaskRow {
    // The task element's tag name.
    char name[DialogTaskDesc::kNameSize];
    char label[DialogTaskDesc::kTextSize];
    // The task's state as shown (DialogTaskDesc::kStateAhead ... kStateDisabled), which is also
    // the row's image index.
    int32_t state;
};

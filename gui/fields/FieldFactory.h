// The factory of the page's fields: one field record becomes the field class of its type, which
// makes its controls on the main window's content panel.
#pragma once

#include <cstdint>

#ifdef OSTRA_TEST_HOOKS
#include <functional>
#endif

#include "model/dialogs/DialogFieldDesc.h"

class DialogField;
class MainFrame;

// The field of the record (taken by value: the field keeps its own copy) placed at x and the
// running y, its controls' window ids taken from nextId on and advancing it, shown only when
// show is true; y moves below a shown field. index is the record's place in its list. Null for a
// type without a class, using no id.
// The record's width, height and AlignPositionX reach the field at the GUI scale, the width
// made absolute (below -1 from the page's right edge, -1 and 0 up to the page's margin).
//
// This build makes the edit-box and password fields; every other type gives null.
DialogField* createField(MainFrame* frame, DialogFieldDesc desc, int32_t x, int32_t& y, int32_t& nextId, int32_t index,
                         bool show);

#ifdef OSTRA_TEST_HOOKS
// What createField calls in place of its classes while a test has put a factory in (the tests of
// the pages place fields of their own); an empty function puts the classes back. Returns the
// factory replaced.
using FieldFactory = std::function<DialogField*(MainFrame* frame, const DialogFieldDesc& desc, int32_t x, int32_t& y,
                                                int32_t& nextId, int32_t index, bool show)>;
FieldFactory replaceFieldFactory(FieldFactory factory);
#endif

// The field of one line of text in which the parts written between braces are links: Content is
// the line ("Read the {licence} or visit {our site}."), Description the links' actions in their
// order, separated by ";", each run as a dialog button's action is. The field has no value of its
// own: it reads and writes no variable and is always valid. The pieces stand side by side on one
// row and never wrap.
#pragma once

#include <cstdint>

#include "gui/ButtonEntry.h"
#include "gui/fields/DialogField.h"
#include "support/containers/GrowableArray.h"

class TextWithLinksField : public DialogField {
public:
    // The pixel height of both fonts, before the GUI scale.
    static constexpr int32_t kFontSize = 15;

    TextWithLinksField(int32_t spacing, int32_t index) : DialogField(spacing, index) {}

    // Runs the action of every link with that id.
    void onControlEvent(int32_t controlId) override;
    // One static text per plain piece and one link button per braced piece, from x along the
    // running y, each taking an id; a link with an action is routed to this field. The controls
    // are shown whatever show says, and y advances by the row's height either way.
    void createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) override;
    void loadValue() override {}
    void storeValue() override {}
    // Hidden when the show condition is false; otherwise every piece moves to the row's y, keeping
    // its x, and is shown.
    void layout(int32_t& y) override;
    bool validate() override { return true; }
    void show(bool shown) override;

    // The static texts of the plain pieces, in order. The field owns them and the links' windows:
    // taken down, the texts go at once and the links, which may be the source of the event being
    // handled, are hidden and deleted when the toolkit is next idle; the entries stay, without
    // windows.
    GrowableArray<wxWindow*> texts;
    // One entry per link: of a button entry only the id, the window (the link button) and the
    // action (empty for a link without one) are used.
    GrowableArray<ButtonEntry> links;

private:
    // The action on every text and then every link that has a window.
    template <class Action>
    void eachPiece(Action action) {
        for (wxWindow* text : texts) {
            if (text != nullptr) action(text);
        }
        for (const ButtonEntry& link : links) {
            if (link.window != nullptr) action(link.window);
        }
    }
};

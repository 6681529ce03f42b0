/*
 * Keeps the state behind an owner-drawn control. Construction blends the colour pairs with the
 * owner's background; the handlers then turn focus and mouse events into flags, and a forced
 * repaint shows them through the subclass's draw. A mouse release and the Space key both end in
 * sendClickEvent, which queues the click at the owner. The mnemonic flag belongs to the whole
 * class, so a change of Alt refreshes the owner window and not just this control.
 */
#include "gui/controls/CustomControl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "gui/controls/ColourBlend.h"
#include "model/Colour.h"

bool wxCustomControl::showMnemonics = false;

wxCustomControl::wxCustomControl(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size, const uint32_t* normalPair, const uint32_t* hoverPair,
                                 long style, int32_t extraFlags, const wxFont* font)
    : wxPanel(parent, id, pos, size, style, "panel"),
      creationPos(pos),
      creationSize(size),
      font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)),
      extraFlags(extraFlags),
      ownerWindow(parent),
      controlId(id) {
    if (normalPair != nullptr) {
        // The blend is taken once, so a later change of the owner's background does not reach the
        // stored colours.
        normalColours[0] = blendThemeColour(normalPair[0], ownerWindow->GetBackgroundColour());
        normalColours[1] = blendThemeColour(normalPair[1], ownerWindow->GetBackgroundColour());
    }
    if (hoverPair != nullptr) {
        hoverColours[0] = blendThemeColour(hoverPair[0], ownerWindow->GetBackgroundColour());
        hoverColours[1] = blendThemeColour(hoverPair[1], ownerWindow->GetBackgroundColour());
        // An unset word is wholly transparent: such a face would be the owner's background, and
        // the button would vanish into the page while pressed.
        if (hoverPair[0] == kUnsetColour && normalPair != nullptr) hoverColours[0] = normalColours[0];
    }

    Bind(wxEVT_PAINT, &wxCustomControl::onPaint, this);
    Bind(wxEVT_SET_FOCUS, &wxCustomControl::onSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &wxCustomControl::onKillFocus, this);
    Bind(wxEVT_ENTER_WINDOW, &wxCustomControl::onEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxCustomControl::onLeave, this);
    Bind(wxEVT_KEY_DOWN, &wxCustomControl::onKeyDownEvent, this);
    Bind(wxEVT_KEY_UP, &wxCustomControl::onKeyUp, this);
    Bind(wxEVT_LEFT_DOWN, &wxCustomControl::onLeftDown, this, id);
    Bind(wxEVT_LEFT_UP, &wxCustomControl::onLeftUp, this, id);

    if (label.Find('&') == wxNOT_FOUND) {
        // Only the whole label is stored here; the three pieces stay empty until a later setLabel
        // fills them.
        hasMnemonic = false;
        this->label = label;
    } else {
        hasMnemonic = true;
        setLabel(label);
    }
    showMnemonics = false;
    // The parameter hides the member of the same name, hence this->. The system font from the
    // initialiser list is replaced in either case.
    this->font = font != nullptr ? *font : ownerWindow->GetFont();
}

// Returns the stored state, so Enable(false) gives false even when it changed something; the
// panel's own result, which tells whether the state changed, is dropped.
bool wxCustomControl::Enable(bool enable) {
    enabled = enable;
    wxPanel::Enable(enable);
    repaint();
    return enabled;
}

void wxCustomControl::SetLabel(const wxString& text) {
    setLabel(text);
    repaint();
}

// "&Next" becomes "", "N" and "ext" with the label "Next". Only the first "&" is taken out:
// "A&B&C" gives the label "AB&C".
void wxCustomControl::setLabel(const wxString& text) {
    int at = text.Find('&');
    if (at == wxNOT_FOUND) {
        labelBefore = text;
        mnemonicChar.clear();
        labelAfter.clear();
    } else {
        size_t mnemonic = static_cast<size_t>(at) + 1;
        labelBefore = text.Left(static_cast<size_t>(at));
        mnemonicChar = text.Mid(mnemonic, 1);
        // With the "&" in last place, mnemonic equals the length and the rest would start past the
        // end of the text.
        labelAfter = mnemonic < text.length() ? text.Mid(mnemonic + 1) : wxString();
    }
    label = labelBefore + mnemonicChar + labelAfter;
}

void wxCustomControl::sendClickEvent(int id) {
    if (ownerWindow == nullptr) return;
    wxCommandEvent click(wxEVT_BUTTON, id);
    // AddPendingEvent queues a clone, so the local event may go out of scope before the owner
    // handles it.
    ownerWindow->GetEventHandler()->AddPendingEvent(click);
}

void wxCustomControl::onKeyDown(wxKeyEvent& event) {
    // Alt is read at key presses only, since onKeyUp does nothing: after Alt is released the flag
    // stays set until a key press without Alt or a newly made control clears it.
    if (event.AltDown() != showMnemonics) {
        showMnemonics = event.AltDown();
        if (ownerWindow != nullptr) ownerWindow->Refresh();
    }
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
        sendClickEvent(controlId);
        // Returning without Skip ends the key's handling here, as it does for the arrows below.
        return;
    case WXK_LEFT:
    case WXK_UP:
        Navigate(wxNavigationKeyEvent::IsBackward);
        return;
    case WXK_RIGHT:
    case WXK_DOWN:
        Navigate(wxNavigationKeyEvent::IsForward);
        return;
    default:
        // Key events stay with their window unless told otherwise; the dialog's handlers for
        // Enter, Escape and Tab sit on the windows above.
        event.ResumePropagation(wxEVENT_PROPAGATE_MAX);
        event.Skip();
        return;
    }
}

void wxCustomControl::repaint() {
    Refresh(true);
    Update();
}

void wxCustomControl::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this);
    draw(dc);
}

// The focus events go on to the panel's own handling, which remembers the focused window for
// the keyboard navigation of its parent.
void wxCustomControl::onSetFocus(wxFocusEvent& event) {
    focused = true;
    repaint();
    event.Skip();
}

void wxCustomControl::onKillFocus(wxFocusEvent& event) {
    focused = false;
    repaint();
    event.Skip();
}

void wxCustomControl::onEnter(wxMouseEvent& event) {
    hovered = true;
    // A pointer that comes back with the button still held shows the pressed face again.
    pressed = event.LeftIsDown();
    repaint();
}

void wxCustomControl::onLeave(wxMouseEvent&) {
    hovered = false;
    pressed = false;
    repaint();
}

void wxCustomControl::onKeyDownEvent(wxKeyEvent& event) { onKeyDown(event); }

void wxCustomControl::onKeyUp(wxKeyEvent&) {}

void wxCustomControl::onLeftDown(wxMouseEvent&) {
    // Entering with the button held may have set the flag already; then there is nothing new to
    // paint.
    if (pressed) return;
    pressed = true;
    repaint();
}

void wxCustomControl::onLeftUp(wxMouseEvent& event) {
    pressed = false;
    repaint();
    // The position alone decides: in a client area of 80 × 24 a release at (79, 23) clicks and one
    // at (80, 23) does not.
    if (wxRect(GetClientSize()).Contains(event.GetPosition())) sendClickEvent(event.GetId());
}

// The base of the front end's own controls, drawn by the program in the theme's colours in
// place of the toolkit's native buttons and check boxes. It keeps the label (with an optional
// "&" mnemonic), the font, two colour pairs blended over the owner's background and the
// focused, hovered and pressed flags; it turns mouse, focus and key events into those flags,
// repaints through an off-screen buffer, and reports a click by queueing a wxEVT_BUTTON command
// event with its id at the window that created it. A subclass draws; a check box or radio
// button also replaces the click and key handling.
//
// A click is a release of the left button inside the control. X delivers a release to the
// window where the press began, also when the pointer has left it (with coordinates outside
// it), so "press inside, drag out, release outside" must not click; a press that began
// elsewhere never delivers its release here.
#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/string.h>

class wxDC;

class wxCustomControl : public wxPanel {
public:
    // Whether mnemonic characters are drawn underlined: shared by every owner-drawn control,
    // set from the Alt key at each key press, false again whenever a control is made.
    static bool showMnemonics;

    // A borderless panel named "panel" on the parent, which owns it and gets its clicks.
    // normalPair and hoverPair are two theme colour words each, or null for invalid colours; a
    // highlighted face (hoverPair[0]) left unset is the normal face, so that a theme without
    // active colours leaves the button as it is under the pointer and pressed. Without a font the
    // control takes the parent's.
    wxCustomControl(wxWindow* parent, int id, const wxString& label, const wxPoint& pos, const wxSize& size,
                    const uint32_t* normalPair, const uint32_t* hoverPair, long style, int32_t extraFlags,
                    const wxFont* font);

    // The stored state; the panel and its children are enabled or disabled with it. A disabled
    // control gets no input from the toolkit; the flag changes only its look.
    bool Enable(bool enable = true) override;
    // The new label, split and repainted; hasMnemonic stays as construction set it.
    void SetLabel(const wxString& label) override;

    // Queues a wxEVT_BUTTON command event with the id and no event object at the owner, so the
    // click is handled after the current mouse or key event has returned.
    virtual void sendClickEvent(int id);
    // Alt shows or hides the mnemonics; Space clicks; the arrows move the focus among the
    // parent's children; every other key goes on to the parents (Enter, Escape, Tab).
    virtual void onKeyDown(wxKeyEvent& event);
    // Paints the whole control, within creationSize, into the device context.
    virtual void draw(wxDC& dc) = 0;

    // Splits the text at its first "&": the piece before, the one character after it (the
    // mnemonic; none when the "&" is last, and "&" itself for "&&") and the rest.
    void setLabel(const wxString& text);

    bool focused = false;
    bool hovered = false;
    // The left button went down on the control and was neither released nor taken outside.
    bool pressed = false;
    wxPoint creationPos;
    wxSize creationSize;
    // The label given at construction had an "&".
    bool hasMnemonic = false;
    wxString label;
    wxString labelBefore;
    wxString mnemonicChar;
    wxString labelAfter;
    wxFont font;
    // Handed through from the creator for the subclass that reads it.
    int32_t extraFlags = 0;
    bool enabled = true;
    // [0] background, [1] text; normalColours the usual look, hoverColours the highlighted one.
    wxColour normalColours[2];
    wxColour hoverColours[2];
    wxWindow* ownerWindow = nullptr;
    int controlId = 0;

protected:
    // Refresh with erasure and the paint at once, so a state change never waits for idle time.
    void repaint();

private:
    void onPaint(wxPaintEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onEnter(wxMouseEvent& event);
    void onLeave(wxMouseEvent& event);
    void onKeyDownEvent(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
};

/*
 * Creates static texts, plain or with their own disabled colour, and derives label fonts from a
 * window's font. The custom text shows its state by swapping the foreground colour: DoEnable saves
 * it on disabling and puts it back on enabling.
 */
#include "gui/controls/StaticText.h"

#include <wx/settings.h>

#include "gui/GuiScale.h"

namespace {

wxColour colourOfWord(uint32_t word) {
    // The word 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
    return wxColour(static_cast<unsigned char>(word & 0xFF), static_cast<unsigned char>((word >> 8) & 0xFF),
                    static_cast<unsigned char>((word >> 16) & 0xFF));
}

}  // namespace

wxCustomStaticText::wxCustomStaticText(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                       const wxSize& size, long style, uint32_t disabledWord, const wxString& name)
    : wxStaticText(parent, id, label, pos, size, style, name), disabledColour(colourOfWord(disabledWord)) {}

void wxCustomStaticText::DoEnable(bool enable) {
    // Without this test a second disable would save the disabled colour over the real one, and
    // enabling could not bring it back.
    if (enable == enabledState) return;
    enabledState = enable;
    if (!enable) {
        savedColour = GetForegroundColour();
        SetForegroundColour(disabledColour);
    } else {
        // A foreground colour set while the text was disabled is lost here.
        SetForegroundColour(savedColour);
    }
}

wxStaticText* createStaticText(bool custom, wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                               const wxSize& size, long style, uint32_t disabledWord) {
    if (custom) return new wxCustomStaticText(parent, id, label, pos, size, style, disabledWord, "staticText");
    return new wxStaticText(parent, id, label, pos, size, style, "staticText");
}

wxFont makeFont(int pixelSize, int weightCode, const wxWindow* window) {
    wxFont font = window != nullptr ? window->GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (pixelSize != kDefaultFontSize) font.SetPixelSize(wxSize(0, guiScaled(pixelSize)));
    switch (weightCode) {
        // Keeps the base font's weight, so a bold window font stays bold, whereas an unknown code
        // forces normal.
        case kFontWeightNone: break;
        case kFontWeightLight: font.SetWeight(wxFONTWEIGHT_LIGHT); break;
        case kFontWeightBold: font.SetWeight(wxFONTWEIGHT_BOLD); break;
        default: font.SetWeight(wxFONTWEIGHT_NORMAL); break;
    }
    return font;
}

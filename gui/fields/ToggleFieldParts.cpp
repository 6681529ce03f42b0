/*
 * Turns a field's record into what an owner-drawn toggle draws with: a font, its colour words and
 * the pixel size of a label. Values the record leaves unset are filled from the page's colours or
 * the system's. The colour words build on one another, so their order in the constructor matters:
 * later fallbacks read earlier results.
 */
#include "gui/fields/ToggleFieldParts.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/window.h>

#include "gui/controls/ColourBlend.h"
#include "gui/controls/ReadableColour.h"
#include "gui/controls/StaticText.h"
#include "model/Colour.h"

namespace {

constexpr int32_t kToggleFontSize = 15;
// The opacity of the highlight in the hover square when no colour is given for it: a tint.
constexpr unsigned char kHoverTint = 0x40;

// Only the unset word is replaced; a given colour is kept even where it hardly shows on the page.
uint32_t givenOr(uint32_t word, uint32_t fallback) { return word != kUnsetColour ? word : fallback; }

}  // namespace

wxFont toggleFieldFont(const DialogFieldDesc& desc, const wxWindow* page) {
    const int32_t size = desc.style.fontSize == kDefaultFontSize ? kToggleFontSize : desc.style.fontSize;
    const int32_t weight = desc.style.fontWeight == kFontWeightNone ? kFontWeightNormal : desc.style.fontWeight;
    return makeFont(size, weight, page);
}

wxSize measureText(wxWindow* window, const wxFont& font, const wxString& text) {
    // The font is set on the context alone, so the window keeps its own.
    wxClientDC dc(window);
    dc.SetFont(font);
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    return wxSize(width, height);
}

ToggleWords::ToggleWords(const DialogFieldDesc& desc, const wxWindow* page) {
    const uint32_t* colours = desc.style.colours;
    const wxColour pageText =
        page != nullptr ? page->GetForegroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour pageGround =
        page != nullptr ? page->GetBackgroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour systemHighlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);

    normalPair[0] = colours[kBackgroundColour];
    normalPair[1] = givenOr(colours[DialogFieldDesc::kLabelColour], colourWord(pageText));
    hoverPair[0] = givenOr(colours[DialogFieldDesc::kInputBackgroundColour], colourWord(systemHighlight));
    // Falls back on the label's resolved colour, so normalPair[1] has to be set first.
    hoverPair[1] = givenOr(colours[DialogFieldDesc::kInputForegroundColour], normalPair[1]);
    highlight = givenOr(colours[DialogFieldDesc::kButtonForegroundColour], colourWord(systemHighlight, kHoverTint));
    // The mark stands on the ticked box, whichever colour that has.
    const wxColour ticked = blendThemeColour(hoverPair[0], pageGround);
    // The fallback is judged against the ticked box as blended into the page, since that is the
    // ground the mark is seen on; hoverPair[0] must therefore be final here.
    mark = givenOr(colours[DialogFieldDesc::kButtonBackgroundColour],
                   colourWord(readableColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT), ticked)));
}

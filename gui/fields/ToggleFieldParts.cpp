#include "gui/fields/ToggleFieldParts.h"

#include <wx/dcclient.h>
#include <wx/window.h>

#include "gui/controls/StaticText.h"

namespace {

constexpr int32_t kToggleFontSize = 15;

}  // namespace

wxFont toggleFieldFont(const DialogFieldDesc& desc, const wxWindow* page) {
    const int32_t size = desc.style.fontSize == kDefaultFontSize ? kToggleFontSize : desc.style.fontSize;
    const int32_t weight = desc.style.fontWeight == kFontWeightNone ? kFontWeightNormal : desc.style.fontWeight;
    return makeFont(size, weight, page);
}

wxSize measureText(wxWindow* window, const wxFont& font, const wxString& text) {
    wxClientDC dc(window);
    dc.SetFont(font);
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    return wxSize(width, height);
}

ToggleWords::ToggleWords(const DialogFieldDesc& desc)
    : normalPair{desc.style.colours[kBackgroundColour], desc.style.colours[DialogFieldDesc::kLabelColour]},
      hoverPair{desc.style.colours[DialogFieldDesc::kInputBackgroundColour],
                desc.style.colours[DialogFieldDesc::kInputForegroundColour]},
      highlight(desc.style.colours[DialogFieldDesc::kButtonForegroundColour]),
      mark(desc.style.colours[DialogFieldDesc::kButtonBackgroundColour]) {}

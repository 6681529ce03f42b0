// The button factory of the page: the rectangle of a button record on the page, and its window.
//
// This build makes every button as the toolkit's native button, labelled, in the system's look;
// the owner-drawn kinds (links, title-bar buttons, the themed dialog buttons) take its place when
// they come. The entry, the rectangle and the binding are what the pages rely on.
#include <wx/button.h>
#include <wx/font.h>

#include <cstdint>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"
#include "support/strings/CString.h"

namespace {

// The pixel size and weight of a button's label, as the description gives them.
constexpr int32_t kUnsetFontSize = -1;
constexpr int32_t kThemedButtonFontSize = 16;
constexpr int32_t kThemedLinkFontSize = 15;
// The room around a label measured for a button without its own size, in design units.
constexpr int32_t kButtonMargin = 10;
constexpr int32_t kLinkMargin = 4;

// The window's font at the pixel height (scaled; -1 keeps the size) and the weight code.
wxFont labelFont(const wxWindow& window, int32_t pixelSize, int32_t weight) {
    wxFont font = window.GetFont();
    if (pixelSize != kUnsetFontSize) font.SetPixelSize(wxSize(0, guiScaled(pixelSize)));
    switch (weight) {
        case kFontWeightNone:
            break;
        case kFontWeightLight:
            font.SetWeight(wxFONTWEIGHT_LIGHT);
            break;
        case kFontWeightBold:
            font.SetWeight(wxFONTWEIGHT_BOLD);
            break;
        default:
            font.SetWeight(wxFONTWEIGHT_NORMAL);
            break;
    }
    return font;
}

// A negative extent ends that many design units before the page's far edge (a button has no
// extra pixel, unlike a control); 0 is the label's measure and the margin.
int32_t buttonExtent(int32_t value, int32_t position, int32_t pageExtent, int32_t measured, int32_t margin) {
    if (value < 0) return clampedPixels(int64_t{pageExtent} + guiScaled(value) - position);
    if (value == 0) return clampedPixels(int64_t{measured} + guiScaled(margin));
    return guiScaled(value);
}

}  // namespace

void MainFrame::createButton(ButtonEntry& entry, const DialogButtonDesc& record, int32_t& nextId) {
    copyBounded(entry.label, record.label, DialogButtonDesc::kLabelSize);
    copyBounded(entry.condition, record.condition, DialogButtonDesc::kConditionSize);
    copyBounded(entry.enableCondition, record.enableCondition, DialogButtonDesc::kConditionSize);
    copyBounded(entry.action, record.action, DialogButtonDesc::kActionSize);
    entry.flags = record.flags;

    const UIConfiguration* configuration = installer != nullptr ? installer->GetUIConfiguration() : nullptr;
    const bool themedButtons = configuration != nullptr && configuration->dialogButtonsVersion == 1;
    const bool themedLinks = configuration != nullptr && configuration->linkButtonsVersion == 1;
    const bool link = (record.flags & DialogButtonDesc::kLinkStyle) != 0;
    const ElementStyle& style = record.style;
    int32_t fontSize = style.fontSize;
    int32_t fontWeight = style.fontWeight;
    if (themedButtons && !link) {
        if (fontSize == kUnsetFontSize) fontSize = kThemedButtonFontSize;
        if (fontWeight == kFontWeightNone) fontWeight = kFontWeightBold;
    }
    if (themedLinks && link) {
        if (fontSize == kUnsetFontSize) fontSize = kThemedLinkFontSize;
        if (fontWeight == kFontWeightNone) fontWeight = kFontWeightBold;
    }
    const wxFont font = labelFont(*contentPanel, fontSize, fontWeight);

    int pageWidth = 0;
    int pageHeight = 0;
    getPageSize(&pageWidth, &pageHeight);
    entry.x = pagePosition(style.x, style.horizontalAlignment == kAlignRight, pageWidth);
    entry.y = pagePosition(style.y, style.verticalAlignment == kAlignBottom, pageHeight);
    int textWidth = 0;
    int textHeight = 0;
    if (style.w == 0 || style.h == 0) GetTextExtent(wxString::FromUTF8(record.label), &textWidth, &textHeight, nullptr, nullptr, &font);
    const int32_t margin = link ? kLinkMargin : kButtonMargin;
    entry.w = buttonExtent(style.w, entry.x, pageWidth, textWidth, margin);
    entry.h = buttonExtent(style.h, entry.y, pageHeight, textHeight, margin);
    entry.horizontalAnchor = style.horizontalAlignment;
    entry.verticalAnchor = style.verticalAlignment;
    entry.dialogShift = record.dialogShift;
    entry.id = nextId++;

    entry.window = new wxButton(contentPanel, entry.id, wxString::FromUTF8(entry.label), wxPoint(entry.x, entry.y),
                                wxSize(entry.w, entry.h), 0, wxDefaultValidator, "button");
    // Once per id, however many pages have had a button with it, so that the frame's table of
    // handlers does not grow with every page.
    Unbind(wxEVT_BUTTON, &MainFrame::onButton, this, entry.id);
    Bind(wxEVT_BUTTON, &MainFrame::onButton, this, entry.id);
    if (installer != nullptr && installer->HasColourTheme()) {
        const uint32_t background = style.colours[DialogButtonDesc::kBackgroundColour];
        const uint32_t foreground = style.colours[DialogButtonDesc::kForegroundColour];
        if (foreground != kUnsetColour) entry.window->SetForegroundColour(opaqueColour(foreground));
        if (background != kUnsetColour) entry.window->SetBackgroundColour(opaqueColour(background));
    }
    if ((record.flags & DialogButtonDesc::kDisableable) != 0) entry.window->Disable();
}

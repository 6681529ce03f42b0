// The button factory of the page: the rectangle of a button record on the page, its font, and its
// window: a link, a caption button, a themed or skinned dialog button, or, without a colour
// theme, the toolkit's native button in the system's look.
#include <wx/button.h>
#include <wx/font.h>

#include <cstdint>
#include <new>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/StaticText.h"
#include "gui/controls/TitleBarButtons.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"
#include "model/theme/ColourTheme.h"
#include "support/strings/CString.h"

namespace {

// The pixel sizes of the labels of skinned buttons and links that do not give their own.
constexpr int32_t kThemedButtonFontSize = 16;
constexpr int32_t kThemedLinkFontSize = 15;
// The room around a label measured for a button without its own size, in design units.
constexpr int32_t kButtonMargin = 10;
constexpr int32_t kLinkMargin = 4;
// A skinned dialog button's extra flag: it is not the page's default button (which has no white
// outline).
constexpr int32_t kNotTheDefault = 1;

// A negative extent ends that many design units before the page's far edge (a button has no
// extra pixel, unlike a control); 0 is the label's measure and the margin.
int32_t buttonExtent(int32_t value, int32_t position, int32_t pageExtent, int32_t measured, int32_t margin) {
    if (value < 0) return clampedPixels(int64_t{pageExtent} + guiScaled(value) - position);
    if (value == 0) return clampedPixels(int64_t{measured} + guiScaled(margin));
    return guiScaled(value);
}

// What decides a button's kind, and what its window is made with.
struct ButtonKind {
    bool link;
    bool themedButtons;
    bool themedLinks;
    bool colourTheme;
    // The record's style flags, with kNotTheDefault for skinned buttons.
    int32_t styleFlags;
    wxFont font;
    // {background, text} and {active background, active text}, as theme colour words.
    uint32_t normalPair[2];
    uint32_t activePair[2];
};

template <class CaptionButton>
wxWindow* captionButton(wxWindow* panel, const ButtonEntry& entry, const wxString& label, ButtonKind& kind) {
    auto* button = new (std::nothrow) CaptionButton(panel, entry.id, label, wxPoint(entry.x, entry.y),
                                                    wxSize(entry.w, entry.h), kind.normalPair, kind.activePair, 0, 0);
    if (button != nullptr) button->renderStateImages();
    return button;
}

// The first kind that applies: a link (skinned, or plain), a caption button by its style, a
// skinned or a themed dialog button, and without a colour theme the native button, which takes
// neither the font nor the pairs.
wxWindow* makeButtonWindow(wxWindow* panel, Installer* installer, const ButtonEntry& entry, ButtonKind& kind) {
    const wxString label = wxString::FromUTF8(entry.label);
    const wxPoint position(entry.x, entry.y);
    const wxSize size(entry.w, entry.h);
    if (kind.link && kind.themedLinks)
        return new (std::nothrow) wxSpecialLinkButton(panel, entry.id, label, position, size, kind.normalPair,
                                                      kind.activePair, wxTAB_TRAVERSAL, kind.styleFlags, &kind.font);
    if (kind.link)
        return new (std::nothrow) wxLinkStyledButton(panel, entry.id, label, position, size, kind.normalPair,
                                                     kind.activePair, wxTAB_TRAVERSAL, &kind.font);
    if ((kind.styleFlags & DialogButtonDesc::kStyleExit) != 0)
        return captionButton<wxExitButton>(panel, entry, label, kind);
    if ((kind.styleFlags & DialogButtonDesc::kStyleIconize) != 0)
        return captionButton<wxIconizeButton>(panel, entry, label, kind);
    if ((kind.styleFlags & DialogButtonDesc::kStyleBack) != 0)
        return captionButton<wxBackButton>(panel, entry, label, kind);
    if (kind.colourTheme && kind.themedButtons)
        return new (std::nothrow) wxSpecialDialogButton(panel, entry.id, label, position, size, kind.normalPair,
                                                        kind.activePair, wxTAB_TRAVERSAL, kind.styleFlags, &kind.font);
    if (kind.colourTheme) {
        // A themed button's disabled text is the theme's inactive text.
        const uint32_t pair[2] = {kind.normalPair[0], installer->GetThemeColour(ColourTheme::kInactiveText)};
        return new (std::nothrow) wxDialogButton(panel, entry.id, label, position, size, pair, kind.activePair,
                                                 wxTAB_TRAVERSAL, kind.styleFlags, &kind.font);
    }
    return new (std::nothrow) wxButton(panel, entry.id, label, position, size, 0, wxDefaultValidator, "button");
}

}  // namespace

void MainFrame::createButton(ButtonEntry& entry, const DialogButtonDesc& record, int32_t& nextId) {
    copyBounded(entry.label, record.label, DialogButtonDesc::kLabelSize);
    copyBounded(entry.condition, record.condition, DialogButtonDesc::kConditionSize);
    copyBounded(entry.enableCondition, record.enableCondition, DialogButtonDesc::kConditionSize);
    copyBounded(entry.action, record.action, DialogButtonDesc::kActionSize);
    entry.flags = record.flags;

    const UIConfiguration* configuration = installer != nullptr ? installer->GetUIConfiguration() : nullptr;
    const ElementStyle& style = record.style;
    ButtonKind kind{};
    kind.link = (record.flags & DialogButtonDesc::kLinkStyle) != 0;
    kind.themedButtons = configuration != nullptr && configuration->dialogButtonsVersion == 1;
    kind.themedLinks = configuration != nullptr && configuration->linkButtonsVersion == 1;
    kind.colourTheme = installer != nullptr && installer->HasColourTheme();
    kind.styleFlags = style.styleFlags;
    kind.normalPair[0] = style.colours[DialogButtonDesc::kBackgroundColour];
    kind.normalPair[1] = style.colours[DialogButtonDesc::kForegroundColour];
    kind.activePair[0] = style.colours[DialogButtonDesc::kActiveBackgroundColour];
    kind.activePair[1] = style.colours[DialogButtonDesc::kActiveForegroundColour];
    int32_t fontSize = style.fontSize;
    int32_t fontWeight = style.fontWeight;
    if (kind.themedButtons && !kind.link) {
        if ((record.flags & DialogButtonDesc::kDefaultButton) == 0) kind.styleFlags |= kNotTheDefault;
        if (fontSize == kDefaultFontSize) fontSize = kThemedButtonFontSize;
        if (fontWeight == kFontWeightNone) fontWeight = kFontWeightBold;
    }
    if (kind.themedLinks && kind.link) {
        if (fontSize == kDefaultFontSize) fontSize = kThemedLinkFontSize;
        if (fontWeight == kFontWeightNone) fontWeight = kFontWeightBold;
    }
    kind.font = makeFont(fontSize, fontWeight, contentPanel);

    int pageWidth = 0;
    int pageHeight = 0;
    getPageSize(&pageWidth, &pageHeight);
    entry.x = pagePosition(style.x, style.horizontalAlignment == kAlignRight, pageWidth);
    entry.y = pagePosition(style.y, style.verticalAlignment == kAlignBottom, pageHeight);
    int textWidth = 0;
    int textHeight = 0;
    if (style.w == 0 || style.h == 0)
        GetTextExtent(wxString::FromUTF8(record.label), &textWidth, &textHeight, nullptr, nullptr, &kind.font);
    const int32_t margin = kind.link ? kLinkMargin : kButtonMargin;
    entry.w = buttonExtent(style.w, entry.x, pageWidth, textWidth, margin);
    entry.h = buttonExtent(style.h, entry.y, pageHeight, textHeight, margin);
    entry.horizontalAnchor = style.horizontalAlignment;
    entry.verticalAnchor = style.verticalAlignment;
    entry.dialogShift = record.dialogShift;
    entry.id = nextId++;

    entry.window = makeButtonWindow(contentPanel, installer, entry, kind);
    // Once per id, however many pages have had a button with it, so that the frame's table of
    // handlers does not grow with every page.
    Unbind(wxEVT_BUTTON, &MainFrame::onButton, this, entry.id);
    Bind(wxEVT_BUTTON, &MainFrame::onButton, this, entry.id);
    if (entry.window == nullptr) return;
    if (kind.colourTheme) {
        const uint32_t background = style.colours[DialogButtonDesc::kBackgroundColour];
        const uint32_t foreground = style.colours[DialogButtonDesc::kForegroundColour];
        if (foreground != kUnsetColour) entry.window->SetForegroundColour(opaqueColour(foreground));
        if (background != kUnsetColour) entry.window->SetBackgroundColour(opaqueColour(background));
    }
    if ((record.flags & DialogButtonDesc::kDisableable) != 0) entry.window->Disable();
}

#include "gui/fields/TextWithLinksField.h"

#include <algorithm>
#include <cstring>

#include <wx/font.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/DialogButtons.h"
#include "gui/controls/ReadableColour.h"
#include "gui/controls/StaticText.h"
#include "model/Colour.h"
#include "model/Installer.h"
#include "model/theme/ColourTheme.h"
#include "support/strings/CString.h"
#include "support/strings/TextEditing.h"
#include "support/strings/TextSplitting.h"

namespace {

// The word a link's text is drawn in, on the page: the theme's button text while it stands out
// from the page, else the system's colour of links (or black or white where that does not show
// either). Without a theme the button text is unset, which the link would blend into the page.
uint32_t linkTextWord(uint32_t buttonText, const wxWindow* page) {
    const wxColour ground = page->GetBackgroundColour();
    if (buttonText != kUnsetColour && reads(blendThemeColour(buttonText, ground), ground)) return buttonText;
    return colourWord(readableColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT), ground));
}

}  // namespace

void TextWithLinksField::createControls(int32_t x, int32_t& y, int32_t& nextId, bool show) {
    if (frame == nullptr || frame->installer == nullptr) return;
    Installer* installer = frame->installer;
    wxPanel* panel = frame->contentPanel;
    setVisibleFlag(show);

    // The pieces alternate between plain text and link text, the first being plain: a line that
    // begins with a brace begins with an empty plain piece.
    GrowableArray<String> pieces;
    static_cast<void>(splitByChars(desc.content, "{}", pieces, kSplitKeepEmpty));
    GrowableArray<String> actions;
    static_cast<void>(splitString(desc.description, ';', actions, kSplitKeepEmpty));
    const wxFont textFont = makeFont(kFontSize, kFontWeightLight, panel);
    const wxFont linkFont = makeFont(kFontSize, kFontWeightBold, panel);
    const uint32_t normalPair[2] = {installer->GetThemeColour(ColourTheme::kButtonsBackground),
                                    linkTextWord(installer->GetThemeColour(ColourTheme::kButtonsText), panel)};
    const uint32_t hoverPair[2] = {installer->GetThemeColour(ColourTheme::kActiveButtonsBackground),
                                   installer->GetThemeColour(ColourTheme::kActiveButtonsText)};

    int32_t rowHeight = 0;
    int32_t cursor = x;
    int32_t usedActions = 0;
    for (int32_t n = 0; n < pieces.count(); ++n) {
        const char* piece = pieces[n].c_str();
        if (piece == nullptr || piece[0] == '\0') continue;
        const wxString text = wxString::FromUTF8(piece);
        int width = 0;
        int height = 0;
        const bool link = n % 2 == 1;
        panel->GetTextExtent(text, &width, &height, nullptr, nullptr, link ? &linkFont : &textFont);
        if (!link) {
            wxStaticText* label = createStaticText(themed(), panel, nextId, text, wxPoint(cursor, y),
                                                   wxSize(width, height), 0,
                                                   installer->GetThemeColour(ColourTheme::kInactiveText));
            ++nextId;
            label->SetFont(textFont);
            // The toolkit fits a static text to its new font: the piece keeps the room measured.
            label->SetSize(cursor, y, width, height);
            if (!texts.append(label)) label->Destroy();
        } else {
            ButtonEntry entry{};
            entry.id = nextId;
            entry.window = new wxSpecialLinkButton(panel, nextId, text, wxPoint(cursor, y), wxSize(width, height),
                                                   normalPair, hoverPair, wxTAB_TRAVERSAL, 0, &linkFont);
            ++nextId;
            if (usedActions < actions.count()) {
                const char* action = actions[usedActions++].c_str();
                copyBounded(entry.action, action != nullptr ? action : "", DialogButtonDesc::kActionSize);
                static_cast<void>(trimWhitespace(entry.action));
                if (entry.action[0] != '\0') registerControl(wxEVT_BUTTON, entry.id);
            }
            // Without room for its entry the link could never be found again.
            if (!links.append(entry)) entry.window->Destroy();
        }
        cursor += width;
        rowHeight = std::max(rowHeight, height);
    }
    // Owned once the lists stand, texts first: the windows' pointers stay where they are.
    for (wxWindow*& text : texts) windows.own(text);
    for (ButtonEntry& link : links) windows.own(link.window, FieldWindows::kRetire);
    height = rowHeight;
    y += height;
}

void TextWithLinksField::onControlEvent(int32_t controlId) {
    if (frame == nullptr || frame->installer == nullptr) return;
    MainFrame* owner = frame;
    wxWindow* clicked = nullptr;
    for (const ButtonEntry& link : links) {
        if (link.id != controlId || link.action[0] == '\0') continue;
        owner->installer->DoButtonAction(owner->frontEnd, link.action);
        clicked = link.window;
    }
    // As after a button's action: the page shows what the action changed (a variable it set),
    // and the focus comes back to the link. Nothing of this field is read after the refresh.
    if (clicked == nullptr || owner->frontEnd == nullptr) return;
    owner->rememberedFocus = clicked;
    owner->frontEnd->refreshDialog(owner->installer->GetCurrentDialog(), owner->installer->GetCurrentSubDialog(),
                                   InstallerUI::kRefreshEverything, true);
}

void TextWithLinksField::layout(int32_t& y) {
    int32_t rowY = y;
    if (!layoutRow(y, rowY)) {
        show(false);
        return;
    }
    eachPiece([rowY](wxWindow* window) {
        window->Move(window->GetPosition().x, rowY);
        window->Show();
    });
    y += height;
}

void TextWithLinksField::show(bool shown) {
    setVisibleFlag(shown);
    windows.showAll(shown);
}

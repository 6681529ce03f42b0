// The control factory of the page: the entry of a control record, placed on the page, with its
// window.
//
// This build makes the windows of the kinds that need nothing but the toolkit: the line, the log
// list, the frame, and the text label (a panel holding one static text with the control's text,
// the shape the text controls keep). The pictures, the progress bars, the task list and the
// formatted texts get an entry without a window until their kinds come.
#include <wx/panel.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>

#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "model/Installer.h"
#include "support/strings/CString.h"
#include "support/strings/CharSet.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"

namespace {

// Read-only, multi-line, a vertical scroll bar and a static border.
constexpr long kLogListStyle = wxTE_READONLY | wxTE_MULTILINE | wxVSCROLL | wxBORDER_STATIC;
static_assert(static_cast<uint32_t>(kLogListStyle) == 0x81000030u, "the log list's style bits");
constexpr long kTextPanelStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;
static_assert(kTextPanelStyle == 0x280000, "the text label panel's style bits");

bool takesForeground(int32_t type) {
    return type != kControlRichEditText && type != kControlTaskLB && type != kControlHtmlEditText &&
           type != kControlPlainEditText;
}

// The text a label shows: its variables expanded, and only printable bytes and line feeds kept
// (an expanded value may bring control characters, carriage returns and tabs).
std::string labelText(InstallExchangeInfo* installer, const char* text) {
    String expanded;
    if (installer != nullptr) static_cast<void>(installer->ExpandToString(text, &expanded, 0));
    CharSet shown = getPrintableCharSet();
    shown.addAll("\n");
    StringBuilder kept(StringBuilder::kDefaultBlockSize, 0.0f);
    kept.appendFiltered(installer != nullptr ? expanded.text() : text, shown, '\0');
    return kept.c_str() != nullptr ? kept.c_str() : "";
}

}  // namespace

ControlEntry MainFrame::createControl(const DialogControlDesc& record, int32_t& nextId) {
    ControlEntry entry;
    copyBounded(entry.name, record.name, DialogControlDesc::kNameSize);
    copyBounded(entry.condition, record.condition, DialogControlDesc::kTextSize);
    entry.type = record.type;
    entry.id = nextId;
    placeControl(record, entry);
    const wxPoint position(entry.x, entry.y);
    const wxSize size(entry.w, entry.h);

    switch (record.type) {
        case kControlHLine:
            entry.window = new wxStaticLine(contentPanel, entry.id, position, size, wxLI_HORIZONTAL, "staticLine");
            break;
        case kControlList: {
            auto* list = new wxTextCtrl(contentPanel, entry.id, wxEmptyString, position, size, kLogListStyle,
                                        wxDefaultValidator, "text");
            list->Hide();
            wxFont font = list->GetFont();
            font.SetPointSize(font.GetPointSize() - 1);
            list->SetFont(font);
            entry.window = list;
            break;
        }
        case kControlBorder:
            entry.window = new wxStaticBox(contentPanel, entry.id, wxEmptyString, position, size, 0, "groupBox");
            break;
        case kControlText: {
            if (isEmptyText(record.text())) break;
            auto* panel = new wxPanel(contentPanel, entry.id, position, size, kTextPanelStyle, "panel");
            panel->Hide();
            auto* text = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(labelText(installer, record.text())),
                                          wxDefaultPosition, size, 0, "staticText");
            bindDragHandlers(text);
            entry.window = panel;
            break;
        }
        default:
            break;
    }
    ++nextId;

    if (entry.window == nullptr) return entry;
    entry.window->Hide();
    if (installer == nullptr || !installer->HasColourTheme()) return entry;
    const uint32_t foreground = record.style.colours[DialogControlDesc::kForegroundColour];
    const uint32_t background = record.style.colours[DialogControlDesc::kBackgroundColour];
    if (foreground != kUnsetColour && takesForeground(record.type))
        entry.window->SetForegroundColour(opaqueColour(foreground));
    if (background != kUnsetColour && record.type != kControlTaskLB)
        entry.window->SetBackgroundColour(opaqueColour(background));
    return entry;
}

void MainFrame::createBitmapControl(ControlEntry& entry) {
    if (!entry.bitmap.IsOk()) return;
    int x = entry.x;
    int y = entry.y;
    const int width = entry.bitmap.GetWidth();
    const int height = entry.bitmap.GetHeight();
    // A picture smaller than its rectangle sits in it as the anchors say.
    if (x >= 0 && y >= 0 && width < entry.w && height < entry.h) {
        if (entry.verticalAnchor == kAlignCenter) y += (entry.h - height) / 2;
        if (entry.verticalAnchor == kAlignBottom) y += entry.h - height - 1;
        if (entry.horizontalAnchor == kAlignCenter) x += (entry.w - width) / 2;
        if (entry.horizontalAnchor == kAlignRight) x += entry.w - width - 1;
    }
    entry.window = new wxStaticBitmap(contentPanel, entry.id, entry.bitmap, wxPoint(x, y),
                                      wxSize(width, height), 0, "staticBitmap");
    bindDragHandlers(entry.window);
}

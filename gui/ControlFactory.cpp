// The control factory of the page: the entry of a control record, placed on the page, with its
// window.
//
// This build makes the windows of the line, the log list, the frame and the controls that carry
// text (gui/text/). The pictures, the progress bars and the task list get an entry without a
// window until their kinds come.
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <cstdint>

#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "model/Installer.h"
#include "support/strings/CString.h"

namespace {

// Read-only, multi-line, a vertical scroll bar and a static border.
constexpr long kLogListStyle = wxTE_READONLY | wxTE_MULTILINE | wxVSCROLL | wxBORDER_STATIC;
static_assert(static_cast<uint32_t>(kLogListStyle) == 0x81000030u, "the log list's style bits");

bool takesForeground(int32_t type) {
    return type != kControlRichEditText && type != kControlTaskLB && type != kControlHtmlEditText &&
           type != kControlPlainEditText;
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
        case kControlText:
            entry.window = createTextLabel(record, entry.id, position, size);
            break;
        case kControlRichEditText:
            entry.window = createRichText(record, entry.id, position, size);
            break;
        case kControlHtmlEditText:
            entry.window = createHtmlText(record, entry.id, position, size);
            break;
        case kControlPlainEditText:
            entry.window = createPlainText(record, entry.id, position, size);
            break;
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

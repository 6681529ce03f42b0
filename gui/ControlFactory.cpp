// The control factory of the page: the entry of a control record, placed on the page, with its
// window (or, for a picture, its bitmap). Every window is a child of the content panel with the
// entry's id and rectangle, and leaves the factory hidden: the front end shows it when its
// condition holds.
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/CustomProgressBar.h"
#include "gui/controls/NativeProgressBar.h"
#include "gui/images/DecodeImage.h"
#include "gui/images/ImageScaling.h"
#include "gui/images/PictureColours.h"
#include "model/Installer.h"
#include "model/dialogs/UIConfiguration.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"

namespace {

// Read-only, multi-line, a vertical scroll bar and a static border.
constexpr long kLogListStyle = wxTE_READONLY | wxTE_MULTILINE | wxVSCROLL | wxBORDER_STATIC;
static_assert(static_cast<uint32_t>(kLogListStyle) == 0x81000030u, "the log list's style bits");

constexpr int kProgressRange = 100;
// The owned-drawn bars of this version take the control's colours as their track and bar.
constexpr int32_t kSpecialProgressBarVersion = 1;

// A slide show reads its count from this many characters of its text at most.
constexpr size_t kSlideCountLength = 127;

bool takesForeground(int32_t type) {
    return type != kControlRichEditText && type != kControlTaskLB && type != kControlHtmlEditText &&
           type != kControlPlainEditText;
}

// The picture of one payload file, fitted into the entry's rectangle and made opaque over the
// background word, as the entry's bitmap. Nothing when the file cannot be had or holds no
// picture: the page is built without it.
void preparePicture(Installer* installer, const char* alias, uint32_t background, ControlEntry& entry) {
    if (installer == nullptr || alias == nullptr) return;
    PayloadData payload;
    ScopedErrorChain error;
    installer->GetAliasData(error.out(), alias, &payload);
    HeapBlock<uint8_t> data(payload.buffer);
    if (error || data == nullptr || payload.size == 0) return;
    wxImage image = decodeImage(data.get(), payload.size);
    if (!image.IsOk() || image.GetWidth() < 1 || image.GetHeight() < 1) return;
    image = scaleImageToFit(image, entry.w, entry.h);
    if (!image.IsOk()) return;
    if (image.HasAlpha()) {
        // An unset colour is white.
        compositeOverColour(image, opaqueColour(background));
    } else {
        replaceGrey240(image);
    }
    entry.bitmap = wxBitmap(image);
}

// The slide shown before, so that the next page shows another; -1 before the first.
int32_t lastSlideIndex = -1;
bool slidesSeeded = false;

// The index of the slide to show of count (at least 1): random, and never the last one shown
// while there are others.
int32_t drawSlide(int32_t count) {
    if (!slidesSeeded) {
        srandom(static_cast<unsigned>(std::time(nullptr)));
        slidesSeeded = true;
    }
    int32_t index = static_cast<int32_t>(random() % count);
    while (lastSlideIndex != -1 && index == lastSlideIndex && count > 1)
        index = static_cast<int32_t>(random() % count);
    lastSlideIndex = index;
    return index;
}

// A slide show names its count of pictures in its text; the pictures are the payload files
// Name0, Name1 ...
void prepareSlide(Installer* installer, const DialogControlDesc& record, ControlEntry& entry) {
    if (record.name[0] == '\0' || record.text() == nullptr) return;
    char countText[kSlideCountLength + 1] = {};
    copyBounded(countText, record.text(), sizeof countText);
    const int32_t count = parseIntAtoi(countText);
    if (count < 1) return;
    char alias[DialogControlDesc::kNameSize] = {};
    formatToBuffer(alias, sizeof alias, "%s%d", record.name.c_str(), static_cast<int>(drawSlide(count)));
    preparePicture(installer, alias, record.style.colours[DialogControlDesc::kBackgroundColour], entry);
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
    const uint32_t foreground = record.style.colours[DialogControlDesc::kForegroundColour];
    const uint32_t background = record.style.colours[DialogControlDesc::kBackgroundColour];

    switch (record.type) {
        case kControlText:
            entry.window = createTextLabel(record, entry.id, position, size);
            break;
        case kControlImage:
            if (!isEmptyText(record.text())) preparePicture(installer, record.text(), background, entry);
            break;
        case kControlHLine:
            entry.window = new wxStaticLine(contentPanel, entry.id, position, size, wxLI_HORIZONTAL, "staticLine");
            break;
        case kControlRichEditText:
            entry.window = createRichText(record, entry.id, position, size);
            break;
        case kControlProgress:
            entry.window = createProgressBar(record, entry);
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
        case kControlTaskLB:
            entry.window = createTaskList(record, entry);
            break;
        case kControlBorder:
            entry.window = new wxStaticBox(contentPanel, entry.id, wxEmptyString, position, size, 0, "groupBox");
            break;
        case kControlSlideShow:
            prepareSlide(installer, record, entry);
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
    if (foreground != kUnsetColour && takesForeground(record.type))
        entry.window->SetForegroundColour(opaqueColour(foreground));
    if (background != kUnsetColour && record.type != kControlTaskLB)
        entry.window->SetBackgroundColour(opaqueColour(background));
    return entry;
}

wxWindow* MainFrame::createProgressBar(const DialogControlDesc& record, const ControlEntry& entry) {
    const wxPoint position(entry.x, entry.y);
    const wxSize size(entry.w, entry.h);
    wxWindow* window = nullptr;
    ProgressBarInterface* bar = nullptr;
    if (installer == nullptr || !installer->HasColourTheme()) {
        auto* gauge = new NativeWxProgressBar(contentPanel, entry.id, position, size);
        window = gauge;
        bar = gauge;
    } else {
        const int cornerRadius = static_cast<int>(4 * guiScale);
        const UIConfiguration* configuration = installer->GetUIConfiguration();
        wxCustomProgressBar* drawn = nullptr;
        if (configuration != nullptr && configuration->progressBarVersion == kSpecialProgressBarVersion) {
            drawn = new wxSpecialProgressBar(contentPanel, entry.id, kProgressRange, position, size, 0, cornerRadius,
                                             record.style.colours[DialogControlDesc::kBackgroundColour],
                                             record.style.colours[DialogControlDesc::kForegroundColour]);
        } else {
            drawn = new wxCustomProgressBar(contentPanel, entry.id, kProgressRange, position, size, 0, cornerRadius);
        }
        window = drawn;
        bar = drawn;
    }
    if (std::strcmp(record.name, kOverallProgressName) == 0) overallProgress = bar;
    return window;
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

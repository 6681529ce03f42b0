// The task list of a dialog with sub-dialogs: one row per shown task, labelled, with the image
// of its state (not started, current, finished well or badly, inactive). The list only shows:
// it takes neither the focus nor the mouse.
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/settings.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/controls/ColourBlend.h"
#include "gui/images/DecodeImage.h"
#include "gui/images/ImageScaling.h"
#include "gui/images/PictureColours.h"
#include "model/Installer.h"
#include "model/dialogs/DialogTaskDesc.h"
#include "model/theme/ColourTheme.h"
#include "support/containers/GrowableArray.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"

namespace {

// The payload files of the step images, in state order.
constexpr const char* kStepIconAliases[MainFrame::kStepIconCount] = {
    "icon_not_started", "icon_current", "icon_good_finish", "icon_bad_finish", "icon_inactive"};

// Report view without a column header, left-aligned, without border.
constexpr long kTaskListStyle = wxLC_REPORT | wxLC_NO_HEADER | wxLC_ALIGN_LEFT | wxBORDER_NONE;
static_assert(static_cast<uint32_t>(kTaskListStyle) == 0x2008A0u, "the task list's style bits");

// The mouse events that the list would act on; they are swallowed.
const wxEventTypeTag<wxMouseEvent> kSwallowedMouseEvents[] = {
    wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,   wxEVT_LEFT_DCLICK,  wxEVT_MIDDLE_DOWN,  wxEVT_MIDDLE_UP,
    wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
    wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL};

void ignoreMouse(wxMouseEvent&) {}

// The icon size that the control's Details give: "size=N" sets both sides, "width=N" and
// "height=N" one each; keys are compared exactly, others ignored; 0 where none is given.
void iconSizeOf(const char* details, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
    GrowableArray<StringPair> tokens;
    splitKeyValueList(details, tokens, ";", '=', 0);
    for (const StringPair& token : tokens) {
        const char* key = token.first.text();
        const int32_t value = parseIntAtoi(token.second.text());
        if (std::strcmp(key, "size") == 0) {
            *width = value;
            *height = value;
        } else if (std::strcmp(key, "width") == 0) {
            *width = value;
        } else if (std::strcmp(key, "height") == 0) {
            *height = value;
        }
    }
}

// The icon on a canvas of exactly the list's size, centred, the rest of the background colour: the
// image list takes only images of its own size, and scaling to fit may leave a side smaller (or,
// within its slack, a pixel or two larger).
wxImage onCanvas(const wxImage& icon, int32_t width, int32_t height, const wxColour& background) {
    if (icon.GetWidth() == width && icon.GetHeight() == height) return icon;
    wxImage canvas = icon.Size(wxSize(width, height),
                               wxPoint((width - icon.GetWidth()) / 2, (height - icon.GetHeight()) / 2),
                               background.Red(), background.Green(), background.Blue());
    return canvas;
}

}  // namespace

void MainFrame::loadStepIcons() {
    delete[] stepIcons;
    stepIcons = new wxImage[kStepIconCount];
    for (int32_t i = 0; i < kStepIconCount; ++i) {
        int64_t size = 0;
        HeapBlock<uint8_t> data = fileData(kStepIconAliases[i], &size);
        if (data != nullptr) stepIcons[i] = decodeImage(data.get(), size);
        // An image that is no picture would make no image of the list. Without every icon the
        // task list shows its rows without images.
        if (data == nullptr || !stepIcons[i].IsOk()) {
            delete[] stepIcons;
            stepIcons = nullptr;
            return;
        }
    }
}

wxImageList* MainFrame::createTaskImageList(const wxColour& background, int32_t width, int32_t height) {
    if (stepIcons == nullptr) return nullptr;
    const int32_t iconWidth = width > 0 ? guiScaled(width) : stepIcons[0].GetWidth();
    const int32_t iconHeight = height > 0 ? guiScaled(height) : stepIcons[0].GetHeight();
    if (iconWidth < 1 || iconHeight < 1) return nullptr;
    auto* images = new wxImageList(iconWidth, iconHeight, false, kStepIconCount);
    for (int32_t i = 0; i < kStepIconCount; ++i) {
        wxImage icon = scaleImageToFit(stepIcons[i], iconWidth, iconHeight);
        if (!icon.IsOk()) icon = stepIcons[i];
        icon = onCanvas(icon, iconWidth, iconHeight, background);
        // An icon without alpha is opaque as it is.
        compositeOverColour(icon, background);
        images->Add(wxBitmap(icon));
    }
    return images;
}

wxColour MainFrame::taskTextColour(int32_t state) const {
    const bool inactive = state == DialogTaskDesc::kStateDisabled;
    if (installer != nullptr && installer->HasColourTheme())
        return opaqueColour(installer->GetThemeColour(inactive ? ColourTheme::kInactiveText : ColourTheme::kActiveText));
    return wxSystemSettings::GetColour(inactive ? wxSYS_COLOUR_GRAYTEXT : wxSYS_COLOUR_WINDOWTEXT);
}

wxWindow* MainFrame::createTaskList(const DialogControlDesc& record, const ControlEntry& entry) {
    auto* list = new wxListCtrl(contentPanel, entry.id, wxPoint(entry.x, entry.y), wxSize(entry.w, entry.h),
                                kTaskListStyle, wxDefaultValidator, "listCtrl");
    // The toolkit's list may draw its items in an inner window, which then gets the focus (the
    // list hands it on) and the mouse; passing the focus on from both would move it twice.
    std::vector<wxWindow*> receivers(list->GetChildren().begin(), list->GetChildren().end());
    if (receivers.empty()) receivers.push_back(list);
    for (wxWindow* receiver : receivers) {
        receiver->Bind(wxEVT_SET_FOCUS, &MainFrame::passFocusOn, this);
        for (const auto& type : kSwallowedMouseEvents) receiver->Bind(type, ignoreMouse);
    }
    const bool themed = installer != nullptr && installer->HasColourTheme();
    const uint32_t background = record.style.colours[DialogControlDesc::kBackgroundColour];
    if (background != kUnsetColour) list->SetBackgroundColour(opaqueColour(background));

    if (installer != nullptr) {
        const int32_t dialog = installer->GetCurrentDialog();
        const int32_t count = installer->GetTaskCount(dialog);
        for (int32_t i = 0; i < count; ++i) {
            const DialogTaskDesc* task = installer->GetTask(dialog, i);
            if (task == nullptr || installer->EvaluateCondition(task->showCondition) == 0) continue;
            TaskRow row{};
            copyBounded(row.name, task->name, DialogTaskDesc::kNameSize);
            copyBounded(row.label, task->unreachedLabel[0] != '\0' ? task->unreachedLabel : task->currentLabel,
                        DialogTaskDesc::kTextSize);
            row.state = installer->EvaluateCondition(task->enableCondition) == 0 ? DialogTaskDesc::kStateDisabled
                                                                                 : task->state;
            static_cast<void>(taskRows.append(row));
        }
    }

    int32_t iconWidth = 0;
    int32_t iconHeight = 0;
    iconSizeOf(record.details, &iconWidth, &iconHeight);
    const wxColour iconGround = themed && background != kUnsetColour ? opaqueColour(background)
                                                                     : contentPanel->GetBackgroundColour();
    wxImageList* images = createTaskImageList(iconGround, iconWidth, iconHeight);
    if (images != nullptr) list->AssignImageList(images, wxIMAGE_LIST_SMALL);

    list->InsertColumn(0, wxEmptyString, wxLIST_FORMAT_LEFT);
    list->SetColumnWidth(0, entry.w - 1);
    for (int32_t i = 0; i < taskRows.count(); ++i) {
        const TaskRow& row = taskRows[i];
        wxListItem item;
        item.SetId(i);
        item.SetText(wxString::FromUTF8(row.label));
        item.SetImage(row.state);
        item.SetWidth(entry.w - 1);
        item.SetTextColour(taskTextColour(row.state));
        list->InsertItem(item);
    }
    list->Show();
    list->Update();
    list->Refresh();
    return list;
}

// The graphical front end's pages: the main window made for the first dialog, and each dialog
// and sub-dialog built into it from the dialog model through the factories, taken down again,
// and left.
#include <wx/app.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "gui/GuiScale.h"
#include "gui/MainFrame.h"
#include "gui/PageProbe.h"
#include "gui/WxGUI.h"
#include "gui/fields/FieldFactory.h"
#include "model/Installer.h"
#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/UIConfiguration.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"

namespace {

// The title and version, as the window's caption.
constexpr int32_t kTitleSize = 400;
// The page's margins for fields without a place of their own, in design units: the left edge,
// the first row when a page is built, and the first row when it is laid out again.
constexpr int32_t kFieldLeft = 25;
constexpr int32_t kFieldsTop = 65;
constexpr int32_t kFieldsLayoutTop = 60;
// The record's coordinate that means "none of its own".
constexpr int32_t kNoPlace = -1;

// The controls the front end writes its progress into, by name.
constexpr const char* kLogWindowName = "Destfilelist";
constexpr const char* kStatusTextName = "Destination";

// A size of the system's window decorations; without a window manager the toolkit knows none
// (-1), and the frame is then exactly the page.
int32_t frameMetric(wxSystemMetric metric) {
    const int value = wxSystemSettings::GetMetric(metric);
    return value > 0 ? value : 0;
}

// The frame's size around a page of that size: the system's frame, and the caption when asked.
wxSize frameSizeAround(int32_t pageWidth, int32_t pageHeight, bool withCaption) {
    const int64_t width = int64_t{pageWidth} + frameMetric(wxSYS_FRAMESIZE_X);
    const int64_t height =
        int64_t{pageHeight} + (withCaption ? frameMetric(wxSYS_CAPTION_Y) : 0) + frameMetric(wxSYS_FRAMESIZE_Y);
    return wxSize(clampedPixels(width), clampedPixels(height));
}

// The running y that a field record with a y of its own puts the page at.
int32_t fieldRow(const DialogFieldDesc& record, int32_t pageHeight) {
    return pagePosition(record.style.y, record.style.verticalAlignment == kAlignBottom, pageHeight);
}

bool isOverallProgress(const ControlEntry& entry) {
    return entry.type == kControlProgress && std::strcmp(entry.name, MainFrame::kOverallProgressName) == 0;
}

// The buttons go when the toolkit is next idle: the page may change from one's own click.
void scheduleButtons(GrowableArray<ButtonEntry>& buttons) {
    for (ButtonEntry& button : buttons) {
        if (button.window == nullptr) continue;
        button.window->Hide();
        wxTheApp->ScheduleForDestruction(button.window);
    }
    buttons.release();
}

// The entries of the table that name one of the fields, which are going; the others keep their
// order, in which the first entry of an id wins.
void forgetFieldControls(GrowableArray<FieldControlEntry>& table, const GrowableArray<DialogField*>& fields) {
    int32_t kept = 0;
    for (int32_t i = 0; i < table.count(); ++i) {
        bool going = false;
        for (const DialogField* field : fields) going = going || table[i].field == field;
        if (!going) table[kept++] = table[i];
    }
    static_cast<void>(table.setCount(kept));
}

void destroyAndDeleteFields(GrowableArray<DialogField*>& fields) {
    for (DialogField* field : fields) {
        field->destroyControls();
        delete field;
    }
    fields.release();
}

}  // namespace

void WxGUI::createMainFrame() {
    if (installer_ == nullptr) return;
    char title[kTitleSize] = {};
    installer_->GetTitle(title, sizeof title);
    const UIConfiguration* configuration = installer_->GetUIConfiguration();
    const bool frameless = configuration != nullptr && configuration->dialogsStyle == UIConfiguration::kFrameless;
    const wxSize size =
        frameSizeAround(guiScaled(installer_->GetDialogWidth(0)), guiScaled(installer_->GetDialogHeight(0)), true);
    mainFrame_ = new MainFrame(this, wxString::FromUTF8(title), size,
                               frameless ? MainFrame::kFramelessStyle : MainFrame::kCaptionedStyle);
    // The wizard runs without the exit-confirmation page when it cannot be made.
    ScopedErrorChain error;
    createExitConfirmationControls(error.out());
    installer_->StartDialogs(this);
}

int32_t WxGUI::showDialog(int32_t dialog) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    leaveExitPage();
    const DialogDesc* record = installer_->GetDialog(dialog, -1);
    const bool noCaption = record != nullptr && (record->specialFlags & kSpecialNoCaption) != 0;
    const long style = noCaption ? MainFrame::kFramelessStyle : MainFrame::kCaptionedStyle;
    if (frame->GetWindowStyleFlag() != style) frame->SetWindowStyleFlag(style);

    const int32_t pageWidth = guiScaled(installer_->GetDialogWidth(dialog));
    const int32_t pageHeight = guiScaled(installer_->GetDialogHeight(dialog));
    const UIConfiguration* configuration = installer_->GetUIConfiguration();
    if (configuration != nullptr && configuration->dialogsStyle == UIConfiguration::kFrameless) {
        frame->SetClientSize(pageWidth, pageHeight);
    } else {
        frame->SetSize(frameSizeAround(pageWidth, pageHeight, !noCaption));
    }

    frame->rememberedFocus = nullptr;
    createButtons(dialog, -1, frame->dialogButtons);
    createControls(dialog, -1, frame->dialogControls);
    createFields(dialog, -1, frame->dialogFields);
    installer_->SetState(frame->getNavigationState());
    updateNavigation(dialog, -1);
    bindProgressControls();
    pageProbe::pageBuilt(*this);
    return 0;
}

int32_t WxGUI::showSubDialog(int32_t dialog, int32_t sub) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    leaveExitPage();
    frame->rememberedFocus = nullptr;
    createButtons(dialog, sub, frame->subDialogButtons);
    createControls(dialog, sub, frame->subDialogControls);
    createFields(dialog, sub, frame->subDialogFields);
    installer_->SetState(frame->getNavigationState());
    updateNavigation(dialog, sub);
    bindProgressControls();
    pageProbe::pageBuilt(*this);
    return 0;
}

void WxGUI::createButtons(int32_t dialog, int32_t sub, GrowableArray<ButtonEntry>& list) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    scheduleButtons(list);
    int32_t nextId = sub < 0 ? MainFrame::kFirstDialogButtonId : MainFrame::kFirstSubDialogButtonId;
    const int32_t count = installer_->GetButtonCount(dialog, sub);
    for (int32_t i = 0; i < count; ++i) {
        const DialogButtonDesc* record = installer_->GetButton(dialog, i, sub);
        if (record == nullptr) continue;
        ButtonEntry entry{};
        frame->createButton(entry, *record, nextId);
        if (entry.window != nullptr && entry.condition[0] != '\0')
            entry.window->Show(installer_->EvaluateCondition(entry.condition) != 0);
        if (list.append(entry)) continue;
        // Without room in the list nothing could find or press the button.
        if (entry.window != nullptr) entry.window->Destroy();
    }
    if (installer_->HasColourTheme()) frame->buildAccelerators();
}

void WxGUI::createControls(int32_t dialog, int32_t sub, GrowableArray<ControlEntry>& list) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    for (ControlEntry& entry : list) {
        if (entry.window != nullptr) entry.window->Destroy();
        if (isOverallProgress(entry)) frame->overallProgress = nullptr;
    }
    list.clear();
    int32_t nextId = sub < 0 ? MainFrame::kFirstDialogControlId : MainFrame::kFirstSubDialogControlId;

    // A sub-dialog takes up what the one before it kept; the new controls are numbered above them.
    int32_t taken = 0;
    if (sub >= 0) {
        for (const ControlEntry& kept : frame->retainedControls) {
            if (!list.append(kept)) {
                if (kept.window != nullptr) kept.window->Destroy();
                continue;
            }
            if (kept.id >= nextId) nextId = kept.id + 1;
        }
        frame->retainedControls.clear();
        taken = list.count();
    }

    const int32_t count = installer_->GetControlCount(dialog, sub);
    for (int32_t i = 0; i < count; ++i) {
        const DialogControlDesc* record = installer_->GetControl(dialog, i, sub);
        if (record == nullptr) continue;
        ControlEntry* same = nullptr;
        for (int32_t k = 0; k < taken && same == nullptr; ++k) {
            if (equalsIgnoringCase(list[k].name, record->name)) same = &list[k];
        }
        if (same != nullptr) {
            copyBounded(same->condition, record->condition, DialogControlDesc::kTextSize);
            frame->placeControl(*record, *same);
            continue;
        }
        ControlEntry entry = frame->createControl(*record, nextId);
        if (list.append(entry)) continue;
        if (entry.window != nullptr) entry.window->Destroy();
    }
}

void WxGUI::createFields(int32_t dialog, int32_t sub, GrowableArray<DialogField*>& list) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    // A sub-dialog's build keeps the dialog's fields in the table: their controls still work.
    if (sub < 0) {
        frame->fieldControlTable.release();
    } else {
        forgetFieldControls(frame->fieldControlTable, list);
    }
    destroyAndDeleteFields(list);

    int32_t y = guiScaled(kFieldsTop);
    int pageWidth = 0;
    int pageHeight = 0;
    frame->getPageSize(&pageWidth, &pageHeight);
    int32_t nextId = sub < 0 ? MainFrame::kFirstFieldId : std::max(MainFrame::kFirstFieldId, subDialogFirstFieldId_);
    const int32_t count = installer_->GetFieldCount(dialog, sub);
    for (int32_t i = 0; i < count; ++i) {
        const DialogFieldDesc* record = installer_->GetField(dialog, i, sub);
        if (record == nullptr) continue;
        const bool shown = installer_->EvaluateCondition(record->condition) != 0;
        const ElementStyle& style = record->style;
        if (style.y != kNoPlace) y = fieldRow(*record, pageHeight);
        const int32_t x = style.x == kNoPlace ? guiScaled(kFieldLeft)
                                              : pagePosition(style.x, style.horizontalAlignment == kAlignRight, pageWidth);
        // The field starts from its record: the description's texts, type and geometry, and the
        // colours the description gave it or the theme filled in. A colour that neither set
        // stays unset, and the field keeps the toolkit's own for it.
        DialogFieldDesc copy;
        static_cast<void>(copy.assign(*record));
        DialogField* field = createField(frame, copy, x, y, nextId, i, shown);
        if (field == nullptr || list.append(field)) continue;
        field->destroyControls();
        delete field;
    }
    if (sub < 0) subDialogFirstFieldId_ = nextId;
}

void WxGUI::layoutFields(GrowableArray<DialogField*>& list) {
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr) return;
    int32_t y = guiScaled(kFieldsLayoutTop);
    int pageWidth = 0;
    int pageHeight = 0;
    frame->getPageSize(&pageWidth, &pageHeight);
    for (DialogField* field : list) {
        const int32_t own = field->desc.style.y;
        if (own != kNoPlace && own != 0 && field->frame != nullptr) y = fieldRow(field->desc, pageHeight);
        field->layout(y);
    }
}

void WxGUI::bindProgressControls() {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    const ControlEntry* log = frame->findControl(kLogWindowName);
    logWindow_ = log != nullptr ? dynamic_cast<wxTextCtrl*>(log->window) : nullptr;

    // A text label is a panel around its static text: that text is the one to write.
    const ControlEntry* status = frame->findControl(kStatusTextName);
    wxStaticText* text = nullptr;
    if (status != nullptr && status->window != nullptr) {
        text = dynamic_cast<wxStaticText*>(status->window);
        if (text == nullptr && status->type == kControlText && dynamic_cast<wxPanel*>(status->window) != nullptr) {
            for (wxWindow* child : status->window->GetChildren()) {
                text = dynamic_cast<wxStaticText*>(child);
                if (text != nullptr) break;
            }
        }
    }
    statusText_ = text;
    progress_ = frame->overallProgress;
}

int32_t WxGUI::finishDialog(int32_t) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (DialogField* field : frame->dialogFields) field->storeValue();
    frame->fieldControlTable.release();
    return finishPage();
}

int32_t WxGUI::finishSubDialog(int32_t, int32_t) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (DialogField* field : frame->subDialogFields) field->storeValue();
    // The dialog's fields stay on the page, and their controls keep working.
    forgetFieldControls(frame->fieldControlTable, frame->subDialogFields);
    return finishPage();
}

int32_t WxGUI::finishPage() {
    // What the page's controls queued is handled now, while no field of the table is gone.
    if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr) return -1;
    frame->rememberedFocus = nullptr;
    frame->mnemonicsShown = 0;
    frame->textInputFocused = 0;
    frame->defaultButtonId = MainFrame::kFirstDialogButtonId;
    return 0;
}

int32_t WxGUI::commitFields(int32_t) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (DialogField* field : frame->dialogFields) field->storeValue();
    return 0;
}

int32_t WxGUI::commitSubDialogFields(int32_t dialog, int32_t sub) {
    if (sub < 0) return commitFields(dialog);
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    for (DialogField* field : frame->subDialogFields) field->storeValue();
    return 0;
}

int32_t WxGUI::clearTasks() {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    frame->taskRows.release();
    return 0;
}

int32_t WxGUI::destroySubDialog() {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    leaveExitPage();
    for (ControlEntry& entry : frame->subDialogControls) {
        if (entry.window != nullptr) entry.window->Destroy();
        if (isOverallProgress(entry)) frame->overallProgress = nullptr;
    }
    frame->subDialogControls.clear();
    scheduleButtons(frame->subDialogButtons);
    forgetFieldControls(frame->fieldControlTable, frame->subDialogFields);
    destroyAndDeleteFields(frame->subDialogFields);
    return 0;
}

int32_t WxGUI::retainControl(const char* name) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return -1;
    GrowableArray<ControlEntry>& list = frame->subDialogControls;
    int32_t i = 0;
    while (i < list.count()) {
        if (!equalsIgnoringCase(list[i].name, name)) {
            ++i;
            continue;
        }
        // Without room to keep it the control stays where it is, and goes with its sub-dialog.
        if (!frame->retainedControls.append(list[i])) return -1;
        const int32_t last = list.count() - 1;
        if (i != last) list[i] = list[last];
        list[last] = ControlEntry();
        static_cast<void>(list.setCount(last));
    }
    return 0;
}

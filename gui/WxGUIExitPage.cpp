// The exit-confirmation page of the graphical wizard. It is no window of its own: its buttons and
// controls are made once, hidden, with the main window, and "ConfirmExit" lays them over the page
// on screen in the same window while that page waits aside (MainFrame::savePage), whole, with its
// fields' typed values; "ReturnFromExit" puts the page back as it was. The page aside holds one
// page, so a second "ConfirmExit" while the exit-confirmation page is shown is ignored.
#include <wx/window.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "gui/MainFrame.h"
#include "gui/WxGUI.h"
#include "gui/PageProbe.h"
#include "model/Installer.h"
#include "model/dialogs/DialogDesc.h"
#include "support/errors/ErrorChain.h"

namespace {

constexpr const char* kNoExitPage = "Exit confirmation dialog does not exist";

bool isPicture(const ControlEntry& entry) { return entry.type == kControlImage || entry.type == kControlSlideShow; }

// Each of the list's controls with a window is shown when its condition is empty or holds (a
// condition that cannot be evaluated counts as holding); a picture first gets its window.
void showByCondition(MainFrame& frame, Installer& installer, GrowableArray<ControlEntry>& controls) {
    for (ControlEntry& entry : controls) {
        if (entry.condition[0] != '\0' && installer.EvaluateCondition(entry.condition) == 0) continue;
        wxWindow* window = frame.windowToShow(entry);
        if (window != nullptr) window->Show();
    }
}

template <class Entry>
void hideWindows(GrowableArray<Entry>& entries) {
    for (Entry& entry : entries) {
        if (entry.window != nullptr) entry.window->Hide();
    }
}

void showWindows(GrowableArray<ButtonEntry>& buttons) {
    for (ButtonEntry& button : buttons) {
        if (button.window != nullptr) button.window->Show();
    }
}

}  // namespace

void MainFrame::savePage() {
    // Empty already: nothing else fills the page aside, and it is emptied when the page returns.
    savedPage.dialogFields.release();
    savedPage.subDialogFields.release();
    savedPage.fieldControlTable.release();
    savedPage.dialogControls.clear();
    savedPage.subDialogControls.clear();
    savedPage.dialogButtons.release();
    savedPage.subDialogButtons.release();

    std::swap(dialogFields, savedPage.dialogFields);
    std::swap(subDialogFields, savedPage.subDialogFields);
    std::swap(fieldControlTable, savedPage.fieldControlTable);
    std::swap(dialogControls, savedPage.dialogControls);
    std::swap(subDialogControls, savedPage.subDialogControls);
    std::swap(dialogButtons, savedPage.dialogButtons);
    std::swap(subDialogButtons, savedPage.subDialogButtons);
    savedPage.defaultButtonId = defaultButtonId;

    for (DialogField* field : savedPage.dialogFields) field->show(false);
    for (DialogField* field : savedPage.subDialogFields) field->show(false);
    hideWindows(savedPage.dialogControls);
    hideWindows(savedPage.subDialogControls);
    hideWindows(savedPage.dialogButtons);
    hideWindows(savedPage.subDialogButtons);
}

void WxGUI::createExitConfirmationControls(ErrorChain** error) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr) return;
    const DialogDesc* dialog = installer_->GetExitConfirmationDialog();
    if (dialog == nullptr) {
        makeError(error, "WxGUI::createExitConfirmationControls", -1, "%s", kNoExitPage);
        return;
    }
    int32_t nextId = MainFrame::kFirstExitButtonId;
    frame->exitButtons.release();
    for (const DialogButtonDesc& record : dialog->buttons) {
        ButtonEntry entry{};
        frame->createButton(entry, record, nextId);
        if (entry.window != nullptr) entry.window->Hide();
        if (frame->exitButtons.append(entry)) continue;
        // Without room in the list nothing could show or press the button.
        if (entry.window != nullptr) entry.window->Destroy();
    }
    nextId = MainFrame::kFirstExitControlId;
    frame->exitControls.clear();
    for (const DialogControlDesc& record : dialog->controls) {
        ControlEntry entry = frame->createControl(record, nextId);
        if (isPicture(entry) && entry.bitmap.IsOk()) frame->createBitmapControl(entry);
        if (entry.window != nullptr) entry.window->Hide();
        if (frame->exitControls.append(entry)) continue;
        if (entry.window != nullptr) entry.window->Destroy();
    }
}

void WxGUI::setExitConfirmationDialog(ErrorChain** error) {
    if (installer_ == nullptr || installer_->GetExitConfirmationDialog() == nullptr) {
        makeError(error, "WxGUI::setExitConfirmationDialog", -1, "%s", kNoExitPage);
        return;
    }
    MainFrame* frame = mainFrame_.get();
    if (frame == nullptr || frame->exitPageShown != 0) return;
    frame->savePage();
    frame->exitPageShown = 1;

    for (const ButtonEntry& button : frame->exitButtons) {
        if (!frame->dialogButtons.append(button)) continue;
        if (button.window == nullptr) continue;
        button.window->Show(button.condition[0] == '\0' || installer_->EvaluateCondition(button.condition) != 0);
    }
    // A picture's window is made on the kept entry, so that the next showing finds it.
    for (ControlEntry& entry : frame->exitControls) {
        const bool shown = entry.condition[0] == '\0' || installer_->EvaluateCondition(entry.condition) != 0;
        if (shown) frame->windowToShow(entry);
        if (!frame->dialogControls.append(entry)) continue;
        if (entry.window != nullptr) entry.window->Show(shown);
    }

    // The native buttons' mnemonics are the toolkit's; the drawn ones' are the frame's table.
    if (installer_->HasColourTheme()) frame->buildAccelerators();
    frame->rememberedFocus = nullptr;
    frame->focusDefault(false);
    frame->Refresh();
    frame->Update();
    pageProbe::pageBuilt(*this);
}

void WxGUI::returnFromExitConfirmationDialog(ErrorChain**) {
    MainFrame* frame = mainFrame_.get();
    if (installer_ == nullptr || frame == nullptr || frame->exitPageShown == 0) return;

    hideWindows(frame->dialogButtons);
    frame->dialogButtons.release();
    // A picture that a refresh showed for the first time made its window on the live copy.
    const int32_t shared = std::min(frame->dialogControls.count(), frame->exitControls.count());
    for (int32_t i = 0; i < shared; ++i) {
        if (frame->exitControls[i].window == nullptr) frame->exitControls[i].window = frame->dialogControls[i].window;
    }
    hideWindows(frame->dialogControls);
    frame->dialogControls.clear();
    // A sub-dialog's lists are empty while the exit-confirmation page is shown.
    hideWindows(frame->subDialogButtons);
    frame->subDialogButtons.release();
    hideWindows(frame->subDialogControls);
    frame->subDialogControls.clear();
    frame->rememberedFocus = nullptr;
    frame->exitPageShown = 0;

    std::swap(frame->dialogFields, frame->savedPage.dialogFields);
    layoutFields(frame->dialogFields);
    std::swap(frame->subDialogFields, frame->savedPage.subDialogFields);
    layoutFields(frame->subDialogFields);
    std::swap(frame->fieldControlTable, frame->savedPage.fieldControlTable);

    std::swap(frame->dialogControls, frame->savedPage.dialogControls);
    showByCondition(*frame, *installer_, frame->dialogControls);
    std::swap(frame->subDialogControls, frame->savedPage.subDialogControls);
    showByCondition(*frame, *installer_, frame->subDialogControls);

    // The buttons' own conditions wait for the next refresh of the buttons.
    std::swap(frame->dialogButtons, frame->savedPage.dialogButtons);
    std::swap(frame->subDialogButtons, frame->savedPage.subDialogButtons);
    showWindows(frame->dialogButtons);
    showWindows(frame->subDialogButtons);
    if (installer_->HasColourTheme()) frame->buildAccelerators();

    // The exit-confirmation page's Default button is not the page's.
    frame->defaultButtonId = frame->savedPage.defaultButtonId;
    frame->focusDefault(false);
    frame->Refresh();
    frame->Update();
    pageProbe::pageBuilt(*this);
}

void WxGUI::leaveExitPage() {
    MainFrame* frame = mainFrame_.get();
    if (frame != nullptr && frame->exitPageShown != 0) returnFromExitConfirmationDialog(nullptr);
}

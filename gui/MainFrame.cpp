/*
 * Runs the wizard's window: it sets up the frame, its content panel and its handlers, then turns
 * clicks, keys, timer ticks and idle time into calls on the installer and the front end. A button
 * press, whether by mouse, accelerator or Enter, ends in onButton, which runs the button's action
 * and refreshes the page or shifts the dialog. Idle events and the poll timer share idleWork,
 * which destroys the frame once the installer is done. Calls into the installer or the front end
 * may rebuild the page's lists, so pointers into them must not be used after such calls.
 */
#include "gui/MainFrame.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/settings.h>

#include <cstdint>
#include <initializer_list>

#include "gui/GuiScale.h"
#include "gui/PageProbe.h"
#include "gui/WxGUI.h"
#include "gui/controls/ColourBlend.h"
#include "gui/controls/SettableControl.h"
#include "gui/fields/DialogField.h"
#include "gui/images/DecodeImage.h"
#include "model/Installer.h"
#include "model/dialogs/DialogControlDesc.h"
#include "model/dialogs/DialogTriggerDesc.h"
#include "model/theme/ColourTheme.h"
#include "payload/PayloadData.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

// A negative extent ends that many scaled pixels before the far edge; 0 stays 0.
int extent(int32_t value, int position, int pageExtent) {
    // The + 1 counts the last pixel in: on a page of 500 at scale 1.0, value -10 at position 20
    // gives 500 - 10 - 20 + 1 = 471, which covers pixels 20 to 490. The sum is made in 64 bits,
    // since the position may be any int32_t.
    if (value < 0) return clampedPixels(int64_t{pageExtent} + guiScaled(value) - position + 1);
    if (value >= 1) return guiScaled(value);
    return 0;
}

// The window that the mouse event concerns, for its position on the screen.
wxPoint pointerOnScreen(const wxMouseEvent& event, wxWindow* fallback) {
    // The position is relative to the window that sent the event, so that window must do the
    // conversion; the fallback serves an event whose object is not a window.
    wxWindow* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (window == nullptr) window = fallback;
    return window->ClientToScreen(event.GetPosition());
}

bool takesFocus(const ButtonEntry& button) {
    return button.window != nullptr && button.window->IsShown() && button.window->IsEnabled();
}

// Whether pressing the button asks to leave the installation, or leaves it: a Space meant for
// the page would open the cancel question.
bool leaves(const ButtonEntry& button) {
    // As in onButton, the action text counts only when this flag is set.
    if ((button.flags & DialogButtonDesc::kHasAction) == 0) return false;
    GrowableArray<String> items;
    (void)splitString(button.action, ';', items, 0);
    for (const String& item : items) {
        const char* text = item.c_str();
        if (text == nullptr) continue;
        // Only the start of each item is compared, so "Refresh;cancelAll" leaves as well: its
        // second item begins with "Cancel" when case is ignored.
        for (const char* action : {"Cancel", "ConfirmExit", "ExitConfirmed"})
            if (startsWithIgnoringCase(text, action)) return true;
    }
    return false;
}

// The first field of the list whose control can take the keyboard focus.
wxWindow* firstFocusableField(const GrowableArray<DialogField*>& fields) {
    for (DialogField* field : fields) {
        // Both the field's own flags and the state of its window must allow the focus; a field
        // ruled out by its flags is not asked for a window.
        if ((field->flags & DialogField::kVisible) == 0 || (field->flags & DialogField::kEnabled) == 0) continue;
        wxWindow* window = field->focusWindow();
        if (window != nullptr && window->IsShown() && window->IsEnabled() && window->AcceptsFocus()) return window;
    }
    return nullptr;
}

void deleteFields(GrowableArray<DialogField*>& fields) {
    // The list holds plain pointers, so the fields are deleted one by one before it is emptied.
    for (DialogField* field : fields) delete field;
    fields.release();
}

}  // namespace

// A side of 0 means that no usable size is known yet, which sends getPageSize to the installer's
// dialog size.
wxSize MainFrame::rememberedPageSize(0, 0);

DesktopStopwatch& MainFrame::refreshStopwatch() {
    static DesktopStopwatch stopwatch;
    return stopwatch;
}

// Without a front end the installer is null too, so a set installer implies a set front end. The
// handlers onButton, idleWork and onTimer rely on this and test only the installer before using
// both.
MainFrame::MainFrame(WxGUI* frontEnd, const wxString& title, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, style, "frame"),
      frontEnd(frontEnd),
      installer(frontEnd != nullptr ? frontEnd->getInstaller() : nullptr),
      pollTimer(this, kPollTimerId) {
    Centre(wxBOTH);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));

    contentPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                               "panel");
    contentPanel->SetFont(GetFont());
    bindDragHandlers(contentPanel);
    // Measured after the panel has its font, because the height depends on it.
    lineHeight = contentPanel->GetTextExtent(kMeasuringSentence).GetHeight();

    loadAppIcon();
    loadStepIcons();
    if (installer != nullptr && installer->HasColourTheme()) applyThemeColours();

    Bind(wxEVT_MENU, &MainFrame::onShow, this, kShowCommand);
    pollTimer.SetOwner(this, kPollTimerId);
    pollTimer.Start(kPollMilliseconds, wxTIMER_CONTINUOUS);
    Bind(wxEVT_TIMER, &MainFrame::onTimer, this, kPollTimerId);
    Bind(wxEVT_ACTIVATE, &MainFrame::onActivate, this);
    Bind(wxEVT_IDLE, &MainFrame::onIdle, this);
    Bind(wxEVT_BUTTON, &MainFrame::onButton, this, kDefaultButtonCommand);
    Bind(wxEVT_MENU, &MainFrame::onButton, this, kDefaultButtonCommand);
    Bind(wxEVT_MENU, &MainFrame::onMnemonicKey, this, kMnemonicCommand);
    Bind(wxEVT_CLOSE_WINDOW, &MainFrame::onClose, this);

    // This makes Enter work before a page has buttons. A later buildAccelerators replaces the
    // whole table, which is why acceleratorEntries lists Enter again.
    if (installer != nullptr && installer->HasColourTheme()) {
        wxAcceleratorEntry enter(wxACCEL_NORMAL, WXK_RETURN, kDefaultButtonCommand);
        SetAcceleratorTable(wxAcceleratorTable(1, &enter));
    }

    // Navigation events do not travel up to parent windows, so the frame and the panel each need
    // the handler.
    Bind(wxEVT_NAVIGATION_KEY, &MainFrame::rememberNavigationDirection, this);
    contentPanel->Bind(wxEVT_NAVIGATION_KEY, &MainFrame::rememberNavigationDirection, this);
    // GTK moves the focus on Tab itself, without a navigation event: the key tells the direction.
    Bind(wxEVT_CHAR_HOOK, &MainFrame::rememberTabDirection, this);
    // Enter in a text input is seen before the toolkit's own handling and the accelerators, so it
    // works alike with and without a colour theme.
    Bind(wxEVT_CHAR_HOOK, &MainFrame::pressDefaultOnEnter, this);
    bindDragHandlers(this);
    // The toolkit insists that a window which captures the mouse hears when it loses it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MainFrame::onCaptureLost, this);
    SetDoubleBuffered(true);
}

MainFrame::~MainFrame() {
    pollTimer.Stop();
    delete[] stepIcons;
    stepIcons = nullptr;
    // The lists own the fields (the page's build deletes those it replaces), not their controls.
    deleteFields(dialogFields);
    // A field may stand in only one of the four lists, or it would be deleted twice. Setting a
    // page aside must therefore move its lists, not copy them.
    deleteFields(subDialogFields);
    deleteFields(savedPage.dialogFields);
    deleteFields(savedPage.subDialogFields);
}

HeapBlock<uint8_t> MainFrame::fileData(const char* alias, int64_t* size) {
    *size = 0;
    if (installer == nullptr) return nullptr;
    ScopedErrorChain error;
    HeapBlock<uint8_t> data;
    // An uninstallation reads the file that was installed under the alias; otherwise the bytes
    // come from the payload.
    if (installer->IsUninstallation()) {
        char path[Installer::kPathSize] = {};
        if (installer->GetFileSetDest(alias, path, sizeof path) != 0 || !pathExists(path)) return nullptr;
        char* buffer = nullptr;
        InstallerFileUtils::readFileBuf(error.out(), path, size, &buffer);
        // The block takes the buffer before the error is examined, so a buffer delivered along
        // with an error is released on return.
        data.reset(reinterpret_cast<uint8_t*>(buffer));
    } else {
        PayloadData payload;
        installer->GetAliasData(error.out(), alias, &payload);
        data.reset(payload.buffer);
        *size = payload.size;
    }
    // After an error the size may still hold what the reader wrote, so callers must judge by the
    // returned block and not by the size.
    if (error || data == nullptr || *size < 1) return nullptr;
    return data;
}

void MainFrame::loadAppIcon() {
    int64_t size = 0;
    HeapBlock<uint8_t> data = fileData(kIconAlias, &size);
    // A window without an icon is no failure.
    if (data == nullptr) return;
    wxImage image = decodeImage(data.get(), size);
    if (!image.IsOk()) return;
    appIcon.CopyFromBitmap(wxBitmap(image));
    // An icon that could not be converted is not set, and the window keeps the toolkit's default.
    if (appIcon.IsOk()) SetIcon(appIcon);
}

void MainFrame::applyThemeColours() {
    // The installer and the content panel must exist here; the constructor calls this after making
    // the panel and only with an installer that has a theme. A colour the theme leaves unset keeps
    // the panel's default.
    const uint32_t background = installer->GetThemeColour(ColourTheme::kDialogBackground);
    const uint32_t text = installer->GetThemeColour(ColourTheme::kActiveText);
    if (background != kUnsetColour) contentPanel->SetBackgroundColour(opaqueColour(background));
    if (text != kUnsetColour) contentPanel->SetForegroundColour(opaqueColour(text));
}

ButtonEntry* MainFrame::findButton(int id) {
    // The dialog's buttons come first, so they win over a sub-dialog button with the same id. The
    // result points into the list and is valid only until that list changes.
    for (ButtonEntry& button : dialogButtons) {
        if (button.id == id) return &button;
    }
    for (ButtonEntry& button : subDialogButtons) {
        if (button.id == id) return &button;
    }
    return nullptr;
}

ControlEntry* MainFrame::findControl(const char* name) {
    // The kept controls are searched last, so a control of the present page hides a kept one of
    // the same name.
    for (GrowableArray<ControlEntry>* list : {&dialogControls, &subDialogControls, &retainedControls}) {
        for (ControlEntry& entry : *list) {
            if (equalsIgnoringCase(entry.name, name)) return &entry;
        }
    }
    return nullptr;
}

wxWindow* MainFrame::windowToShow(ControlEntry& entry) {
    const bool picture = entry.type == kControlImage || entry.type == kControlSlideShow;
    if (entry.window == nullptr && picture && entry.bitmap.IsOk()) createBitmapControl(entry);
    return entry.window;
}

void MainFrame::getPageSize(int* width, int* height) {
    const wxSize client = GetClientSize();
    // One positive side is enough to store the size. A client area of 0 by 300 is remembered as it
    // is, but once the client area is 0 by 0 the zero width makes the stored size count as
    // unknown.
    if (client.x > 0 || client.y > 0) {
        rememberedPageSize = client;
    } else if (rememberedPageSize.x <= 0 || rememberedPageSize.y <= 0) {
        // Cleared first, so that without an installer the result is 0 by 0 and not half of an old
        // size.
        rememberedPageSize = wxSize(0, 0);
        if (installer != nullptr) {
            const int32_t dialog = installer->GetCurrentDialog();
            rememberedPageSize = wxSize(installer->GetDialogWidth(dialog), installer->GetDialogHeight(dialog));
        }
    }
    *width = rememberedPageSize.x;
    *height = rememberedPageSize.y;
}

int32_t MainFrame::getNavigationState() {
    // Both lists are validated: each field's validity variable is kept up to date.
    const bool dialogInvalid = validateFields(dialogFields);
    const bool subDialogInvalid = validateFields(subDialogFields);
    if (dialogInvalid || subDialogInvalid) return Installer::kStateFieldInvalid;
    const int32_t state = installer != nullptr ? installer->GetState() : Installer::kStateReady;
    // The fields have just been found valid, so a field-invalid state reported by the installer is
    // overruled by that check.
    return state == Installer::kStateFieldInvalid ? Installer::kStateReady : state;
}

// The loop does not stop at the first invalid field, because the variables of the later ones must
// be written too. An empty list counts as valid.
bool MainFrame::validateFields(GrowableArray<DialogField*>& fields) {
    bool invalid = false;
    for (DialogField* field : fields) {
        const bool valid = field->validate();
        if (!valid) invalid = true;
        if (installer != nullptr && field->desc.validationVariable[0] != '\0')
            installer->SetVariable(field->desc.validationVariable, valid ? "1" : "0");
    }
    return invalid;
}

void MainFrame::focusDefault(bool force) {
    // Unless forced, a refresh in the background must not pull the focus away from another window.
    if (!force && !IsActive()) return;
    wxWindow* remembered = rememberedFocus.get();
    // This early return also leaves defaultButtonId as it was, because the passes below do not
    // run.
    if (remembered != nullptr && remembered->IsShown() && remembered->IsEnabled()) {
        remembered->SetFocus();
        return;
    }
    // The passes in order; a Default button counts wherever it is met, also when a field takes
    // the focus, so that Enter presses it.
    const struct {
        GrowableArray<ButtonEntry>* buttons;
        bool defaultsOnly;
    } passes[] = {
        {&dialogButtons, true}, {&subDialogButtons, true}, {&dialogButtons, false}, {&subDialogButtons, false}};
    wxWindow* target = nullptr;
    for (const auto& pass : passes) {
        for (const ButtonEntry& button : *pass.buttons) {
            const bool isDefault = (button.flags & DialogButtonDesc::kDefaultButton) != 0;
            if (pass.defaultsOnly && !isDefault) continue;
            // Set before the focus test, so even a disabled Default button becomes the one that
            // Enter presses. When several are met, the last one wins.
            if (isDefault) defaultButtonId = button.id;
            // Take a dialog with Back, which is enabled, and Next, which is Default but disabled.
            // The first pass makes Next the default button but cannot focus it, and the third pass
            // stops at Back, so Back is the target while Enter stays with Next.
            if (!takesFocus(button) || leaves(button)) continue;
            target = button.window;
            break;
        }
        if (target != nullptr) break;
    }
    // The page starts at its first field, as a form does.
    wxWindow* field = firstFocusableField(dialogFields);
    if (field == nullptr) field = firstFocusableField(subDialogFields);
    // A field replaces the button found above, but the default button chosen on the way stays in
    // force.
    if (field != nullptr) target = field;
    // Else a control of the page (a text box, a list), rather than the toolkit's pick, its first
    // child, which may be Cancel.
    if (target == nullptr) target = firstFocusableControl();
    if (target != nullptr) target->SetFocus();
}

wxWindow* MainFrame::firstFocusableControl() const {
    if (contentPanel == nullptr) return nullptr;
    for (wxWindow* child : contentPanel->GetChildren()) {
        // The cast drops plain windows such as the panels that hold static text, so only real
        // controls are considered.
        if (dynamic_cast<wxControl*>(child) == nullptr || !child->IsShown() || !child->IsEnabled() ||
            !child->AcceptsFocus())
            continue;
        // Buttons are children of the panel too, so each candidate is looked up in both button
        // lists, and one whose action leaves is passed over.
        bool leaving = false;
        for (const GrowableArray<ButtonEntry>* buttons : {&dialogButtons, &subDialogButtons}) {
            for (const ButtonEntry& button : *buttons)
                if (button.window == child && leaves(button)) leaving = true;
        }
        if (!leaving) return child;
    }
    return nullptr;
}

std::vector<wxAcceleratorEntry> MainFrame::acceleratorEntries() const {
    std::vector<wxAcceleratorEntry> entries;
    for (const GrowableArray<ButtonEntry>* buttons : {&dialogButtons, &subDialogButtons}) {
        for (const ButtonEntry& button : *buttons) {
            const wxString label = wxString::FromUTF8(button.label);
            const int at = label.Find('&');
            // A label without "&", or with its first "&" at the very end, gives no shortcut.
            // "&Next" on button 100 gives Alt+N for command 100.
            if (at == wxNOT_FOUND || static_cast<size_t>(at) + 1 >= label.length()) continue;
            const int character = static_cast<int>(label[static_cast<size_t>(at) + 1].GetValue());
            entries.emplace_back(wxACCEL_ALT, character, button.id);
        }
    }
    entries.emplace_back(wxACCEL_NORMAL, WXK_RETURN, kDefaultButtonCommand);
    entries.emplace_back(wxACCEL_ALT, WXK_ALT, kMnemonicCommand);
    return entries;
}

void MainFrame::buildAccelerators() {
    const std::vector<wxAcceleratorEntry> entries = acceleratorEntries();
    for (const wxAcceleratorEntry& entry : entries) {
        const int id = entry.GetCommand();
        // These two commands were bound in the constructor for the life of the frame; only the ids
        // of the page's buttons are bound here.
        if (id == kDefaultButtonCommand || id == kMnemonicCommand) continue;
        // Once per id, however many pages have had a button with it.
        Unbind(wxEVT_MENU, &MainFrame::onButton, this, id);
        Bind(wxEVT_MENU, &MainFrame::onButton, this, id);
    }
    wxAcceleratorTable table(static_cast<int>(entries.size()), entries.data());
    // A table that could not be made leaves the previous one in place.
    if (table.IsOk()) SetAcceleratorTable(table);
}

void MainFrame::placeControl(const DialogControlDesc& description, ControlEntry& entry) {
    int pageWidth = 0;
    int pageHeight = 0;
    getPageSize(&pageWidth, &pageHeight);
    const ElementStyle& style = description.style;
    // The position must be worked out before the extent, which depends on it. On a page 600 wide
    // at scale 1.0, a right-aligned x of 150 gives 450, and a width of -10 then gives 600 - 10 -
    // 450 + 1 = 141.
    entry.x = pagePosition(style.x, style.horizontalAlignment == kAlignRight, pageWidth);
    entry.y = pagePosition(style.y, style.verticalAlignment == kAlignBottom, pageHeight);
    entry.w = extent(style.w, entry.x, pageWidth);
    entry.h = extent(style.h, entry.y, pageHeight);
    entry.horizontalAnchor = style.horizontalAlignment;
    entry.verticalAnchor = style.verticalAlignment;
    if (entry.window != nullptr) entry.window->SetSize(entry.x, entry.y, entry.w, entry.h, wxSIZE_AUTO);
}

void MainFrame::onFieldControl(wxCommandEvent& event) {
    const int id = event.GetId();
    for (const FieldControlEntry& entry : fieldControlTable) {
        if (entry.controlId != id) continue;
        // The field may rebuild the page, and the table with it: nothing of it is read after.
        entry.field->onControlEvent(id);
        return;
    }
}

void MainFrame::onButton(wxCommandEvent& event) {
    if (installer == nullptr) return;
    int id = event.GetId();
    // Enter sends the general command, which is turned into the id of the present default button
    // before the lookup.
    if (id == kDefaultButtonCommand) id = defaultButtonId;
    const ButtonEntry* found = findButton(id);
    // The enabled test is needed because a press may come from an accelerator or from Enter,
    // neither of which depends on the state of the button's window.
    if (found == nullptr || found->window == nullptr || !found->window->IsEnabled()) return;
    // The action may rebuild the page's lists: the press works on its own copy of the entry.
    const ButtonEntry button = *found;
    if ((button.flags & DialogButtonDesc::kHasAction) != 0) {
        installer->DoButtonAction(frontEnd, button.action);
        if ((button.flags & DialogButtonDesc::kNavigates) == 0) {
            // The refresh may hide, disable or destroy the button. The weak reference turns null
            // with the window, and focusDefault then chooses another target.
            rememberedFocus = button.window;
            frontEnd->refreshDialog(installer->GetCurrentDialog(), installer->GetCurrentSubDialog(),
                                    InstallerUI::kRefreshEverything, true);
            focusDefault(false);
            return;
        }
    }
    // Reached by a button without an action, or with one that also navigates; in the second case
    // the action has run before the dialog shifts.
    if ((button.flags & DialogButtonDesc::kNavigates) == 0) return;
    // The move leaves the page the engine knows, not the exit-confirmation page over it.
    if (button.dialogShift != 0) frontEnd->leaveExitPage();
    installer->ShiftDialog(frontEnd, button.dialogShift);
}

void MainFrame::idleWork() {
    // Destroyed frames wait for the toolkit's idle time to go.
    if (installer == nullptr || wxTheApp->IsScheduledForDestruction(this)) return;
    // Checked before the time limit below, so the frame goes at the first idle event or tick after
    // the end, without waiting for a refresh to fall due.
    if (installer->IsExitConfirmed() != 0 || installer->IsFinished() != 0) {
        Destroy();
        return;
    }
    DesktopStopwatch& stopwatch = refreshStopwatch();
    // Both callers share this limit: at 1000 ms the refresh still waits, at 1001 ms it runs. The
    // restart comes before the refresh, so the interval counts from the beginning of one refresh
    // to the next.
    if (stopwatch.elapsed() <= kRefreshMilliseconds) return;
    stopwatch.start();
    // Controls whose conditions changed appear or disappear.
    frontEnd->refreshDialog(installer->GetCurrentDialog(), installer->GetCurrentSubDialog(), kUpdateControls, false);
}

void MainFrame::onIdle(wxIdleEvent& event) {
    idleWork();
    // Skipping lets the toolkit do its own idle processing as well.
    event.Skip();
}

void MainFrame::onTimer(wxTimerEvent&) {
    // The timer keeps this work going while no idle events arrive. If it destroys the frame,
    // deletion is only scheduled, so the members may still be read below.
    idleWork();
    if (installer != nullptr && installer->GetState() != Installer::kStateOperation) frontEnd->processEvents();
}

void MainFrame::onShow(wxCommandEvent&) {
    Show(true);
    Raise();
    SetFocus();
    // Forced, because the frame may not be active yet right after it is shown.
    focusDefault(true);
}

void MainFrame::onActivate(wxActivateEvent& event) {
    if (event.GetActive() && contentPanel != nullptr) {
        contentPanel->SetFocus();
        // Refresh only marks the window for painting; Update paints it at once.
        Refresh();
        Update();
    }
    event.Skip();
}

void MainFrame::onClose(wxCloseEvent& event) {
    // The cancel question is asked only when the close can be refused. Without a front end, a
    // close that can be vetoed is always refused.
    if (!event.CanVeto() || (frontEnd != nullptr && frontEnd->confirmCancel())) {
        Destroy();
        return;
    }
    event.Veto();
}

void MainFrame::rememberNavigationDirection(wxNavigationKeyEvent& event) {
    navigationForward = event.GetDirection() ? 1 : 0;
    event.Skip();
}

void MainFrame::rememberTabDirection(wxKeyEvent& event) {
    // Shift+Tab stores 0 and plain Tab 1; Ctrl+Tab is left out. The key is then passed on, since
    // this only notes the direction.
    if (event.GetKeyCode() == WXK_TAB && !event.ControlDown()) navigationForward = event.ShiftDown() ? 0 : 1;
    event.Skip();
}

void MainFrame::pressDefaultOnEnter(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // On a check box or a radio button Enter presses the default button as in a text input;
    // Space is the key that toggles them.
    const bool toggleFocused = dynamic_cast<wxSettableControl*>(FindFocus()) != nullptr;
    // Keys that do not qualify are skipped, so they reach rememberTabDirection and the toolkit. An
    // Enter that qualifies is not skipped, which keeps it from being handled a second time further
    // on.
    if ((textInputFocused == 0 && !toggleFocused) || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) ||
        event.GetModifiers() != wxMOD_NONE) {
        event.Skip();
        return;
    }
    // Pressed once the key has been handled: the press may take the page, and the input, away.
    GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, kDefaultButtonCommand));
}

void MainFrame::passFocusOn(wxFocusEvent& event) {
    wxWindow* focused = FindFocus();
    if (focused != nullptr) {
        // The navigation event sent here carries the stored direction, so recording it again
        // changes nothing.
        focused->Navigate(navigationForward != 0 ? wxNavigationKeyEvent::IsForward : wxNavigationKeyEvent::IsBackward);
    }
    event.Skip();
}

void MainFrame::onMnemonicKey(wxCommandEvent&) {
    // The state flips even when no default button is found below, so the next Alt flips it back.
    mnemonicsShown = mnemonicsShown != 0 ? 0 : 1;
    pageProbe::pageTouched();
    const ButtonEntry* button = findButton(defaultButtonId);
    if (button == nullptr || button->window == nullptr) return;
    // Made on the heap because the queue takes ownership of the event and deletes it after
    // delivery.
    auto* press = new wxKeyEvent(wxEVT_KEY_DOWN);
    press->m_keyCode = WXK_ALT;
    press->SetAltDown(mnemonicsShown != 0);
    press->SetEventObject(button->window);
    press->SetId(button->window->GetId());
    wxQueueEvent(button->window->GetEventHandler(), press);
}

// Mouse events do not travel up to parent windows, so every window that should drag the frame
// needs its own three handlers.
void MainFrame::bindDragHandlers(wxWindow* window) {
    window->Bind(wxEVT_LEFT_DOWN, &MainFrame::onDragStart, this);
    window->Bind(wxEVT_LEFT_UP, &MainFrame::onDragEnd, this);
    window->Bind(wxEVT_MOTION, &MainFrame::onDragMove, this);
}

void MainFrame::onDragStart(wxMouseEvent& event) {
    // Capturing twice is an error in the toolkit. The capture keeps the motion events coming when
    // the pointer leaves the window.
    if (!HasCapture()) CaptureMouse();
    // Screen coordinates are used because client coordinates shift as the frame moves. With the
    // pointer at (130, 110) and the frame at (100, 100) the offset is (30, 10); a pointer at (200,
    // 150) then puts the frame at (170, 140).
    dragOffset = pointerOnScreen(event, this) - GetPosition();
    dragging = 1;
    event.Skip();
}

void MainFrame::onDragMove(wxMouseEvent& event) {
    if (event.GetEventType() == wxEVT_MOTION && event.LeftIsDown() && dragging != 0)
        Move(pointerOnScreen(event, this) - dragOffset);
    event.Skip();
}

void MainFrame::onDragEnd(wxMouseEvent& event) {
    // Releasing a capture that is not held is an error in the toolkit, so a release of the button
    // after the capture was lost does nothing here.
    if (HasCapture() && dragging != 0) {
        ReleaseMouse();
        dragging = 0;
    }
    event.Skip();
}

// The capture is already gone, so only the flag is cleared, and further motion no longer moves the
// frame.
void MainFrame::onCaptureLost(wxMouseCaptureLostEvent&) { dragging = 0; }

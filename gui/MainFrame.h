// The one top-level window of the graphical wizard. Its content panel is the parent of every
// button, control and field of the page on screen, whose lists it keeps (the front end and the
// factories fill them); it handles the wizard's keyboard (Enter presses the default button, Alt
// shows the mnemonics, the buttons' accelerators), the button presses and their actions, the
// periodic refresh of the page and the poll of the installer, closing, and moving a frameless
// window by dragging any empty part of the page.
//
// Every handler is bound at run time; the frame adds no virtual operations of its own. It lives
// until the installer's exit is confirmed or the installer has finished (its idle work destroys
// it) or a close is confirmed; the toolkit's event loop ends with the last top-level window.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "gui/ButtonEntry.h"
#include "gui/ControlEntry.h"
#include "gui/DesktopCalls.h"
#include "gui/fields/DialogField.h"
#include "support/Memory.h"
#include "support/containers/GrowableArray.h"

class DialogControlDesc;
class Installer;
class ProgressBarInterface;
class WxGUI;
class wxImageList;
class wxPanel;

class MainFrame : public wxFrame {
public:
    // Command ids of the frame.
    static constexpr int kDefaultButtonCommand = 400;
    static constexpr int kMnemonicCommand = 401;
    static constexpr int kPollTimerId = 403;
    static constexpr int kShowCommand = 405;
    // The id of the first dialog button, the default button's until a page names its own.
    static constexpr int kFirstDialogButtonId = 100;
    static constexpr int kPollMilliseconds = 1000;
    // The idle work refreshes the page's controls at most this often.
    static constexpr uint64_t kRefreshMilliseconds = 1000;
    // The sentence whose height in the page's font is lineHeight.
    static constexpr const char* kMeasuringSentence = "The quick brown fox jumps over the lazy dog";
    // The payload file (the installed file, in an uninstallation) of the window's icon.
    static constexpr const char* kIconAlias = "AppIcon";
    static constexpr int32_t kStepIconCount = 5;
    // The Progress control that becomes overallProgress (compared with regard to case).
    static constexpr const char* kOverallProgressName = "Overall";
    // The frame's two styles: with a caption, a system menu, a close and a minimise box (no
    // maximise box, no resizable border); and without caption or border, for the frameless
    // wizard and the pages marked NoCaption.
    static constexpr long kCaptionedStyle = wxCAPTION | wxCLIP_CHILDREN | wxCLOSE_BOX | wxSYSTEM_MENU | wxMINIMIZE_BOX;
    static constexpr long kFramelessStyle = wxCLIP_CHILDREN | wxSYSTEM_MENU;
    // The first window ids of a page's elements; each counter starts afresh for every build.
    static constexpr int32_t kFirstSubDialogButtonId = 150;
    static constexpr int32_t kFirstFieldId = 200;
    static constexpr int32_t kFirstDialogControlId = 300;
    static constexpr int32_t kFirstSubDialogControlId = 350;
    // The exit-confirmation page's elements, made once, are numbered above every page's.
    static constexpr int32_t kFirstExitButtonId = 500;
    static constexpr int32_t kFirstExitControlId = 600;

    // The lists of a page that the exit-confirmation page keeps aside while it is shown.
    struct SavedPage {
        GrowableArray<DialogField*> dialogFields;
        GrowableArray<DialogField*> subDialogFields;
        GrowableArray<FieldControlEntry> fieldControlTable;
        GrowableArray<ControlEntry> dialogControls;
        GrowableArray<ControlEntry> subDialogControls;
        GrowableArray<ButtonEntry> dialogButtons;
        GrowableArray<ButtonEntry> subDialogButtons;
        // The page's default button, which Enter presses again once the page is back.
        int defaultButtonId = kFirstDialogButtonId;
    };

    // A frame without parent, centred on the screen, named "frame", in the default GUI font, with
    // its content panel ("panel"), the window icon, the theme's page colours, its handlers and
    // the poll timer running; the front end's installer is the one it drives. Not shown.
    MainFrame(WxGUI* frontEnd, const wxString& title, const wxSize& size, long style);
    // Stops the timer, frees the step images, the lists and the fields they hold; the windows
    // belong to the toolkit's window tree.
    ~MainFrame() override;

    // The dialog's button with the id, else the sub-dialog's; null when neither has one.
    ButtonEntry* findButton(int id);
    // The control of that name (without regard to case) among the dialog's controls, else the
    // sub-dialog's, else the kept ones; null when none has it.
    ControlEntry* findControl(const char* name);
    // The size the page is laid out in: the client size while it has one; before the first
    // layout the size last seen, else the installer's current dialog's (unscaled).
    void getPageSize(int* width, int* height);
    // 4 when a field of the dialog or of the sub-dialog is invalid; else the installer's state,
    // with 4 read as 0.
    int32_t getNavigationState();
    // Validates every field of the list, writing "1" or "0" to the variable that a field names
    // for its validity; true when a field is invalid.
    bool validateFields(GrowableArray<DialogField*>& fields);
    // The keyboard focus goes to the window remembered for it when that is shown and enabled,
    // else to the first field of the dialog, then of the sub-dialog, that can take it (its
    // focusWindow shown and enabled), else to the first shown and enabled of: the dialog's
    // Default buttons, the sub-dialog's, every dialog button, every sub-dialog button, never one
    // that cancels or leaves; else to firstFocusableControl. Every Default button met on the way
    // to the button becomes the default button, whatever takes the focus. Nothing while the
    // frame is not active, unless forced.
    void focusDefault(bool force);
    // The first control of the page that can take the focus and does not cancel or leave (a text
    // box, a list); null for none.
    wxWindow* firstFocusableControl() const;
    // Sets the keyboard table of the page's buttons (acceleratorEntries) and binds each button's
    // command to onButton; called with a colour theme after each button list is made.
    void buildAccelerators();
    // Alt with the character after the first "&" of each button's label, the dialog's buttons
    // first; Enter for the default button; Alt alone for the mnemonics.
    std::vector<wxAcceleratorEntry> acceleratorEntries() const;
    // Places and sizes the entry after the description, scaled, and keeps the description's
    // anchors in it; its window, when it has one, is moved there.
    void placeControl(const DialogControlDesc& description, ControlEntry& entry);
    // Fills stepIcons with the five step images in state order ("icon_not_started" ...
    // "icon_inactive"), from the payload or, in an uninstallation, from the installed files. When
    // any of them cannot be had or decoded, stepIcons is null and nothing is reported.
    void loadStepIcons();
    // The step images at the icon size (each side scaled by the GUI scale when positive, else the
    // first image's), made opaque over the background; null without step images. The caller owns
    // the list.
    wxImageList* createTaskImageList(const wxColour& background, int32_t width, int32_t height);
    // The colour of a task row's text in that state: the theme's active or, for a disabled task,
    // inactive text colour; without a theme the system's window text or grey text.
    wxColour taskTextColour(int32_t state) const;
    // The page on screen goes aside for the exit-confirmation page: each of its lists moves
    // into savedPage (which is emptied first) and leaves its live list empty, and what moved is
    // hidden; nothing is destroyed.
    void savePage();

    // The factories of a page's elements, which the front end calls for every record of a page
    // it builds (gui/ButtonFactory.cpp, gui/ControlFactory.cpp; the fields' is createField in
    // gui/fields/FieldFactory.h). Each takes the running window id and advances it by one per
    // record, whatever it could make; the caller starts it (kFirstDialogButtonId ...) and appends
    // the entry to its list.
    // Fills the entry from the record (texts, flags, the rectangle on the page at the GUI scale,
    // the anchors and the shift) and makes its window on the content panel, shown, with its click
    // bound to onButton; a Disableable button starts disabled. Showing it by its condition is the
    // caller's. A window that cannot be made leaves the entry's window null.
    void createButton(ButtonEntry& entry, const DialogButtonDesc& record, int32_t& nextId);
    // The entry of the record, placed (placeControl), with its window when its kind has one,
    // hidden: the front end shows it when its condition holds. Pictures (Image, SlideShow) get
    // only their bitmap here, and their window from createBitmapControl when first shown.
    ControlEntry createControl(const DialogControlDesc& record, int32_t& nextId);
    // The windows of the controls that carry text (gui/text/TextControls.cpp), each on the
    // content panel with the id, position and size, or null when the control has none on this
    // page. The label of a Text control: a hidden panel holding its static text; none for an
    // empty text.
    wxWindow* createTextLabel(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                              const wxSize& size);
    // The payload file that the control's text names as a page of HTML, from the file or from
    // its markup (an empty page when the markup cannot be read), in the theme's text colour. None
    // when the control's condition does not hold or the file cannot be had.
    wxWindow* createHtmlText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                             const wxSize& size);
    // The payload file that the control's text names, in a hidden read-only text box, shown as it
    // is less its carriage returns, or as the markup's plain text (empty when the markup cannot
    // be read). None when the control's condition does not hold or the file cannot be had.
    wxWindow* createPlainText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                              const wxSize& size);
    // The same in a read-only rich-text box (shown) from RTF or from the markup.
    wxWindow* createRichText(const DialogControlDesc& record, int32_t id, const wxPoint& position,
                             const wxSize& size);
    // The task list of the current dialog (a display-only list of the task rows with the step
    // images), filling taskRows with the rows it shows.
    wxWindow* createTaskList(const DialogControlDesc& record, const ControlEntry& entry);
    // The progress bar of a Progress control: the native gauge without a colour theme, else the
    // owner-drawn bar of the UI configuration's version. The one named "Overall" becomes
    // overallProgress.
    wxWindow* createProgressBar(const DialogControlDesc& record, const ControlEntry& entry);
    // The picture window of an entry that has a bitmap, aligned in its rectangle by its anchors;
    // nothing for an entry without one.
    void createBitmapControl(ControlEntry& entry);
    // The entry's window to show: a picture without one first gets it (createBitmapControl).
    // Null when there is none.
    wxWindow* windowToShow(ControlEntry& entry);

    // The handlers.
    // Command 400 presses the default button; a button's id presses that button: its action, then a refresh of the page or the dialog
    // shift. Disabled buttons do nothing.
    void onButton(wxCommandEvent& event);
    // A control that a field entered in fieldControlTable was used: the field of the first entry
    // with the event's id hears of it; an id without an entry is ignored. Each field binds it for
    // its controls' command events.
    void onFieldControl(wxCommandEvent& event);
    void onIdle(wxIdleEvent& event);
    // The idle work, then the front end's event pump unless an installation operation runs
    // (which pumps itself).
    void onTimer(wxTimerEvent& event);
    // Command 405: shows the frame, raises and focuses it and gives the default button the
    // focus.
    void onShow(wxCommandEvent& event);
    void onActivate(wxActivateEvent& event);
    // A close that cannot be vetoed destroys the frame; any other only when the front end's
    // cancel is confirmed.
    void onClose(wxCloseEvent& event);
    // Keep the direction of the last Tab navigation, from the toolkit's navigation event or from
    // the Tab key itself; the toolkit then moves the focus.
    void rememberNavigationDirection(wxNavigationKeyEvent& event);
    void rememberTabDirection(wxKeyEvent& event);
    // Enter (or the keypad's) without modifiers while a one-line text input, a check box or a
    // radio button has the focus presses the default button, themed or not (the toggles keep
    // Space); every other key goes on.
    void pressDefaultOnEnter(wxKeyEvent& event);
    // Bound to a window that must not keep the focus (the task list): the focus moves on in the
    // last navigation's direction.
    void passFocusOn(wxFocusEvent& event);
    // Command 401 (Alt alone): toggles the mnemonics and tells the default button, by a key
    // press whose Alt state is the new one.
    void onMnemonicKey(wxCommandEvent& event);
    // A left press on an empty part of the page starts moving the frame with the pointer,
    // until the release. Bound on the frame, the page and the page's pictures and texts.
    void bindDragHandlers(wxWindow* window);
    void onDragStart(wxMouseEvent& event);
    void onDragMove(wxMouseEvent& event);
    void onDragEnd(wxMouseEvent& event);

    // The size getPageSize keeps for a frame without a client area yet; process-wide.
    static wxSize rememberedPageSize;
    // The stopwatch of the idle work's refresh, shared by every frame; started at first use.
    static DesktopStopwatch& refreshStopwatch();

    // The id that command 400 presses; kFirstDialogButtonId until a page names its own.
    int defaultButtonId = kFirstDialogButtonId;
    // The height of kMeasuringSentence in the page's font, in pixels.
    int lineHeight = 0;
    // 1 when the last Tab navigation went forward.
    uint8_t navigationForward = 1;
    uint8_t mnemonicsShown = 0;
    // 1 while a field's one-line text input has the keyboard focus: Enter there presses the
    // default button.
    uint8_t textInputFocused = 0;
    // The window that gets the focus back after a refresh; forgotten when it is destroyed.
    wxWeakRef<wxWindow> rememberedFocus;
    // Both borrowed.
    WxGUI* frontEnd = nullptr;
    Installer* installer = nullptr;
    // Invalid when the payload has no icon that can be read.
    wxIcon appIcon;
    wxPanel* contentPanel = nullptr;
    // kStepIconCount images in state order (new[]), or null.
    wxImage* stepIcons = nullptr;
    wxTimer pollTimer;
    GrowableArray<TaskRow> taskRows;
    GrowableArray<DialogField*> dialogFields;
    GrowableArray<DialogField*> subDialogFields;
    GrowableArray<FieldControlEntry> fieldControlTable;
    GrowableArray<ControlEntry> dialogControls;
    GrowableArray<ControlEntry> subDialogControls;
    // Controls kept across sub-dialogs until the next sub-dialog takes them up.
    GrowableArray<ControlEntry> retainedControls;
    GrowableArray<ButtonEntry> dialogButtons;
    GrowableArray<ButtonEntry> subDialogButtons;
    // The page's "Overall" progress bar, or null.
    ProgressBarInterface* overallProgress = nullptr;
    // The exit-confirmation page's buttons and controls, made hidden with the frame and kept for
    // the whole run; while the page is shown the live dialog lists hold copies of them (the
    // windows shared).
    GrowableArray<ControlEntry> exitControls;
    GrowableArray<ButtonEntry> exitButtons;
    // The page that the exit-confirmation page stands over; empty while that page is not shown.
    SavedPage savedPage;
    // 1 while the exit-confirmation page is shown.
    uint8_t exitPageShown = 0;
    int dragging = 0;
    // The pointer's position on the screen minus the frame's, at the start of a drag.
    wxPoint dragOffset;

private:
    // The bytes of the payload file of that alias or, in an uninstallation, of its installed
    // file, NUL-terminated; null when the file cannot be had or is empty.
    HeapBlock<uint8_t> fileData(const char* alias, int64_t* size);
    void loadAppIcon();
    void applyThemeColours();
    void idleWork();
    void onCaptureLost(wxMouseCaptureLostEvent& event);
};

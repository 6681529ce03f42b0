// What a front end may ask of the engine: the product's texts, the dialog model, variables and
// condition results, and the moves between dialogs. The engine (Installer) implements it; a
// front end holds the engine only as a pointer to this interface.
//
// Every operation has a neutral default here, so an engine that implements only part of it
// stays usable: a front end that sees nothing but the defaults sees an empty product (texts
// -1, counts 0, records null).
//
// Conventions: texts are UTF-8. A text result goes into the caller's buffer (buffer, size in
// bytes), always terminated. Integer results are 0 for success and -1 for failure unless an
// operation says otherwise. A dialog is addressed by its index; a sub-dialog by (dialog, sub),
// where a sub below 0 means the dialog itself. Colours are as in model/Colour.h.
#pragma once

#include <cstdint>

#include "model/Colour.h"

class DialogControlDesc;
class DiskSpaceEvaluator;
class InstallerUI;
class String;
struct DialogButtonDesc;
struct DialogDesc;
struct DialogFieldDesc;
struct DialogTaskDesc;
struct ErrorChain;
struct PayloadData;
struct UIConfiguration;

class InstallExchangeInfo {
public:
    // A flag of ExpandString and ExpandToString: a reference to an unknown variable makes the
    // expansion fail (result 0, nothing expanded) instead of staying in the text as written.
    static constexpr int32_t kExpandFailOnUnknown = 1;

    // Run states (SetState, GetState); the front ends enable their buttons by them.
    static constexpr int32_t kStateReady = 0;
    static constexpr int32_t kStateOperation = 1;     // an installation or uninstallation operation runs
    static constexpr int32_t kStateCheckFailed = 3;   // the current dialog's check failed: no going on
    static constexpr int32_t kStateFieldInvalid = 4;  // a field of the graphical front end does not validate
    static constexpr int32_t kStateBusy = 5;          // a dialog flagged Busy runs its operation

    // The parts of a page that GetVariableDependencies reports as referring to a variable.
    static constexpr int32_t kDependsControls = 1;
    static constexpr int32_t kDependsFields = 2;
    static constexpr int32_t kDependsTasks = 4;
    static constexpr int32_t kDependsButtons = 8;

    // What a run the user cancelled (a confirmed exit) ends with, on every front end and as the
    // exit code, unless the engine stored another code.
    static constexpr int32_t kCancelledRun = 1;

    InstallExchangeInfo() = default;
    InstallExchangeInfo(const InstallExchangeInfo&) = delete;
    InstallExchangeInfo& operator=(const InstallExchangeInfo&) = delete;
    virtual ~InstallExchangeInfo();

    // Product texts.
    virtual int32_t GetFullName(char* buffer, int32_t size);
    virtual int32_t GetTitle(char* buffer, int32_t size);
    virtual int32_t GetMajorVersion(char* buffer, int32_t size);
    virtual int32_t GetVersion(char* buffer, int32_t size);
    virtual int32_t GetWebsite(char* buffer, int32_t size);
    virtual int32_t GetSupportEmail(char* buffer, int32_t size);
    virtual int32_t GetInstallLogFile(char* buffer, int32_t size);
    virtual int32_t GetInstallBackupFile(char* buffer, int32_t size);
    virtual int32_t GetUninstallCmd(char* buffer, int32_t size);
    virtual int32_t GetUninstallXmlFile(char* buffer, int32_t size);
    virtual int32_t GetTempFileName(char* buffer, int32_t size);
    virtual int32_t GetInstallHelpURL(char* buffer, int32_t size);
    virtual int32_t GetPreviousInstallationState();
    virtual bool IsUninstallation();
    // The text to show when the user asks to cancel in the given run state, into *out, and
    // whether to skip asking (*skip). Returns out.
    virtual String* GetAbortMessage(String* out, int32_t state, int32_t* skip);
    // The payload file with the alias, into *data (the caller frees the buffer).
    virtual void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data);
    virtual int32_t GetFileSetDest(const char* alias, char* buffer, int32_t size);

    // The dialog model. The records belong to the engine and live as long as it does.
    virtual DialogDesc* GetExitConfirmationDialog();
    virtual DialogDesc* GetDialog(int32_t dialog, int32_t sub);
    virtual int32_t GetDialogCount();
    virtual int32_t GetDialogWidth(int32_t dialog);
    virtual int32_t GetDialogHeight(int32_t dialog);
    virtual int32_t GetSubDialogCount(int32_t dialog);
    virtual int32_t GetCurrentDialog();
    virtual int32_t GetCurrentSubDialog();
    // The parts of the page (a bit set) that refer to the variable.
    virtual int32_t GetVariableDependencies(const char* name, int32_t dialog, int32_t sub);
    virtual DialogControlDesc* GetControl(int32_t dialog, int32_t index, int32_t sub);
    virtual int32_t GetControlCount(int32_t dialog, int32_t sub);
    virtual DialogButtonDesc* GetButton(int32_t dialog, int32_t index, int32_t sub);
    virtual int32_t GetButtonCount(int32_t dialog, int32_t sub);
    virtual DialogFieldDesc* GetField(int32_t dialog, int32_t index, int32_t sub);
    virtual int32_t GetTaskCount(int32_t dialog);
    virtual DialogTaskDesc* GetTask(int32_t dialog, int32_t index);
    virtual int32_t GetFieldCount(int32_t dialog, int32_t sub);
    virtual int32_t IsExitConfirmed();
    virtual int32_t IsFinished();
    virtual int32_t HasErrors();
    // The output path. The interface's own answer is 1.
    virtual int32_t SetPath(const char* path);
    virtual int32_t GetPath(char* buffer, int32_t size);
    virtual DiskSpaceEvaluator* GetDiskSpaceEvaluator();
    // 2 when the current page has no condition object, else whether it may be left (1 or 0).
    virtual int32_t CheckDialogCondition(InstallerUI* ui);
    virtual int32_t SetState(int32_t state);
    virtual int32_t GetState();

    // Variables and conditions.
    virtual int32_t ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags);
    virtual int32_t ExpandToString(const char* expression, String* out, int32_t flags);
    virtual int32_t GetVariableDefault(const char* name, char* buffer, int32_t size);
    virtual int32_t GetVariable(const char* name, char* buffer, int32_t size);
    virtual int32_t SetVariable(const char* name, const char* value);
    virtual int32_t EvaluateCondition(const char* expression);

    // Moving between dialogs.
    virtual void DoButtonAction(InstallerUI* ui, const char* action);
    virtual void ShiftDialog(InstallerUI* ui, int32_t steps);
    virtual int32_t OpenHelpURL(InstallerUI* ui);
    virtual int32_t ShiftDialogBack(InstallerUI* ui, int32_t steps);
    virtual int32_t ShiftDialogNext(InstallerUI* ui, int32_t steps);
    virtual int32_t ConfirmExit(InstallerUI* ui);
    virtual int32_t SetDialog(int32_t dialog, InstallerUI* ui);
    virtual int32_t SetSubDialog(int32_t dialog, int32_t sub, InstallerUI* ui);
    virtual int32_t StartDialogs(InstallerUI* ui);
    virtual void EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub);
    virtual int32_t UpdateTasks(InstallerUI* ui);
    virtual int32_t SetTaskState(InstallerUI* ui, int32_t dialog, int32_t task, int32_t state);

    // The look.
    virtual bool HasColourTheme();
    virtual uint32_t GetThemeColour(int32_t index);
    virtual ColourPair GetDialogColours(int32_t dialog, int32_t sub);
    virtual UIConfiguration* GetUIConfiguration();
};

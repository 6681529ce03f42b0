/*
 * Supplies the default body of every operation in the interface, so an engine overrides just those
 * it supports. The answers hold no state and depend on no argument; what differs is the value that
 * means "nothing here" for each kind of result. A front end has to read that value before it uses
 * a buffer or a record, because the defaults leave buffers as they were and return null records.
 */
#include "model/InstallExchangeInfo.h"

#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

// The neutral answers: nothing is written to a caller's buffer, nothing changes.

InstallExchangeInfo::~InstallExchangeInfo() = default;

// The text getters fail without even terminating the buffer, so its content may be read only after
// a result other than -1.
int32_t InstallExchangeInfo::GetFullName(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetTitle(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetMajorVersion(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetVersion(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetWebsite(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetSupportEmail(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetInstallLogFile(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetInstallBackupFile(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetUninstallCmd(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetUninstallXmlFile(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetTempFileName(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetInstallHelpURL(char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetPreviousInstallationState() { return 0; }
bool InstallExchangeInfo::IsUninstallation() { return false; }

// Empties the text and clears skip, which means the user is still asked, though with no message.
// Either pointer may be null.
String* InstallExchangeInfo::GetAbortMessage(String* out, int32_t, int32_t* skip) {
    if (out != nullptr) out->release();
    if (skip != nullptr) *skip = 0;
    return out;
}

// The one default that reports an error object. The data record is not touched, so the caller must
// test the error before reading or freeing its buffer.
void InstallExchangeInfo::GetAliasData(ErrorChain** error, const char*, PayloadData*) {
    makeError(error, "InstallExchangeInfo::GetAliasData", -1, "Not implemented");
}

int32_t InstallExchangeInfo::GetFileSetDest(const char*, char*, int32_t) { return -1; }
DialogDesc* InstallExchangeInfo::GetExitConfirmationDialog() { return nullptr; }
DialogDesc* InstallExchangeInfo::GetDialog(int32_t, int32_t) { return nullptr; }
int32_t InstallExchangeInfo::GetDialogCount() { return 0; }
int32_t InstallExchangeInfo::GetDialogWidth(int32_t) { return 0; }
int32_t InstallExchangeInfo::GetDialogHeight(int32_t) { return 0; }
int32_t InstallExchangeInfo::GetSubDialogCount(int32_t) { return 0; }
// -1 and not 0, because 0 is the index of the first dialog.
int32_t InstallExchangeInfo::GetCurrentDialog() { return -1; }
int32_t InstallExchangeInfo::GetCurrentSubDialog() { return -1; }
// An empty bit set: no part of the page refers to the variable.
int32_t InstallExchangeInfo::GetVariableDependencies(const char*, int32_t, int32_t) { return 0; }
DialogControlDesc* InstallExchangeInfo::GetControl(int32_t, int32_t, int32_t) { return nullptr; }
int32_t InstallExchangeInfo::GetControlCount(int32_t, int32_t) { return 0; }
DialogButtonDesc* InstallExchangeInfo::GetButton(int32_t, int32_t, int32_t) { return nullptr; }
int32_t InstallExchangeInfo::GetButtonCount(int32_t, int32_t) { return 0; }
DialogFieldDesc* InstallExchangeInfo::GetField(int32_t, int32_t, int32_t) { return nullptr; }
int32_t InstallExchangeInfo::GetTaskCount(int32_t) { return 0; }
DialogTaskDesc* InstallExchangeInfo::GetTask(int32_t, int32_t) { return nullptr; }
int32_t InstallExchangeInfo::GetFieldCount(int32_t, int32_t) { return 0; }
int32_t InstallExchangeInfo::IsExitConfirmed() { return 0; }
int32_t InstallExchangeInfo::IsFinished() { return 0; }
int32_t InstallExchangeInfo::HasErrors() { return 0; }
int32_t InstallExchangeInfo::SetPath(const char*) { return 1; }
int32_t InstallExchangeInfo::GetPath(char*, int32_t) { return 1; }
DiskSpaceEvaluator* InstallExchangeInfo::GetDiskSpaceEvaluator() { return nullptr; }
// 2 keeps "no condition object" apart from a condition that forbids leaving the page (0) or allows
// it (1).
int32_t InstallExchangeInfo::CheckDialogCondition(InstallerUI*) { return 2; }
int32_t InstallExchangeInfo::SetState(int32_t) { return -1; }
// Lies outside the run states, where 0 would read as kStateReady.
int32_t InstallExchangeInfo::GetState() { return -1; }

// For the expansions 0 means that nothing was expanded and the output was left alone;
// DiskSpaceEvaluator, for one, uses the text only when the result is above 0.
int32_t InstallExchangeInfo::ExpandString(const char*, char*, int32_t, int32_t) { return 0; }
int32_t InstallExchangeInfo::ExpandToString(const char*, String*, int32_t) { return 0; }
int32_t InstallExchangeInfo::GetVariableDefault(const char*, char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::GetVariable(const char*, char*, int32_t) { return -1; }
int32_t InstallExchangeInfo::SetVariable(const char*, const char*) { return -1; }
// 0 is a condition that does not hold. An erroneous one is -1, which callers testing for non-zero
// take as holding, so the two must not be swapped.
int32_t InstallExchangeInfo::EvaluateCondition(const char*) { return 0; }

// The moves do nothing and leave the ui pointer unused, so a null one is accepted here.
void InstallExchangeInfo::DoButtonAction(InstallerUI*, const char*) {}
void InstallExchangeInfo::ShiftDialog(InstallerUI*, int32_t) {}
int32_t InstallExchangeInfo::OpenHelpURL(InstallerUI*) { return 0; }
// The two shifts answer -1, a failure, while the neighbouring moves answer 0.
int32_t InstallExchangeInfo::ShiftDialogBack(InstallerUI*, int32_t) { return -1; }
int32_t InstallExchangeInfo::ShiftDialogNext(InstallerUI*, int32_t) { return -1; }
int32_t InstallExchangeInfo::ConfirmExit(InstallerUI*) { return 0; }
int32_t InstallExchangeInfo::SetDialog(int32_t, InstallerUI*) { return 0; }
int32_t InstallExchangeInfo::SetSubDialog(int32_t, int32_t, InstallerUI*) { return 0; }
int32_t InstallExchangeInfo::StartDialogs(InstallerUI*) { return 0; }
void InstallExchangeInfo::EvaluateTriggers(InstallerUI*, int32_t, int32_t, int32_t) {}
int32_t InstallExchangeInfo::UpdateTasks(InstallerUI*) { return 0; }
int32_t InstallExchangeInfo::SetTaskState(InstallerUI*, int32_t, int32_t, int32_t) { return 0; }

bool InstallExchangeInfo::HasColourTheme() { return false; }
// The unset value and not 0, since 0 would be a colour of its own, black with no opacity.
uint32_t InstallExchangeInfo::GetThemeColour(int32_t) { return kUnsetColour; }
// Both members start as kUnsetColour through their initialisers.
ColourPair InstallExchangeInfo::GetDialogColours(int32_t, int32_t) { return ColourPair{}; }
UIConfiguration* InstallExchangeInfo::GetUIConfiguration() { return nullptr; }

// The engine: one object per installation or uninstallation run, and one more for each embedded
// installation and each integrated uninstallation of another product. It owns everything the
// engine knows about the run: the payload reader, the parsed install description and what was
// read from it, the variables, the dialog model, the navigation and run state, the message list,
// the disk-space evaluator and the lists of temporary files. It answers the front end's
// questions (InstallExchangeInfo) and declares the operations that touch the machine, which the
// platform back end supplies; the back end also holds the action log an installation writes.
// The engine overrides an interface operation once its own body exists; until then the
// interface's neutral answer stands.
//
// The back-end block, in slot order. Operations without a body here are the back end's alone;
// the others have the engine's own body, which a back end may replace.
//
// One thread uses the object at a time (with the graphical front end the initialisation worker
// fills it and then hands it to the main thread), but for the console's Ctrl+C: the console
// control thread reads the run state and the abort texts, which are made of variables and
// conditions, while the main thread runs the dialogs. So the run state and the exit
// confirmation are atomic, and one lock guards the variables and the condition buffer.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "model/CleanupLog.h"
#include "model/ControlVariable.h"
#include "model/DiskSpaceEvaluator.h"
#include "model/FileSetDesc.h"
#include "model/InstallExchangeInfo.h"
#include "model/InstallVariable.h"
#include "model/InstallerRecords.h"
#include "model/dialogs/DialogDesc.h"
#include "model/dialogs/UIConfiguration.h"
#include "model/theme/ColourTheme.h"
#include "payload/DecompressManager.h"
#include "support/Memory.h"
#include "support/console/PFileConsole.h"
#include "support/containers/CountedPtr.h"
#include "support/containers/GrowableArray.h"
#include "support/containers/StringHashMap.h"
#include "support/strings/String.h"
#include "support/xml/PXML.h"
#include "support/xml/XmlDocumentCache.h"

class MessageList;
class ParamList;
class StringBuilder;
class StringHashSet;
struct InstallationEntry;
struct PayloadData;
struct RunProgramDesc;

class Installer : public InstallExchangeInfo {
public:
    static constexpr int32_t kPathSize = 1560;
    // The room of the product's full name as the back end reads it (GetFullName).
    static constexpr int32_t kFullNameSize = 512;
    static constexpr int32_t kThemeColourCount = ColourTheme::kEntryCount;
    static constexpr int32_t kConditionBufferSize = 2048;
    // Room reserved at construction in the file-set and file lists.
    static constexpr int32_t kReservedFileSets = 64;
    static constexpr int32_t kReservedFiles = 256;
    // Bits of the init flags, which init takes as its mode.
    // The result of a run that found another run of its product going on.
    static constexpr int32_t kAnotherRunOfProduct = -6;
    static constexpr uint8_t kInitUninstallation = 1;  // initialised from an action log
    static constexpr uint8_t kInitBackup = 2;          // the backup option, for the installation operations
    static constexpr uint8_t kInitProductFiles = 4;    // the product files are loaded with the installer files
    // The largest install description the parser takes.
    static constexpr int64_t kMaxDescriptionSize = 0x7FFFFFFF;
    // The payload entry that holds the install description.
    static constexpr const char* kDescriptionAlias = "install.xml";

    // Made and destroyed (model/Installer.cpp). Every member as a new run finds it: no dialogs, no
    // current dialog (-1), run state 0, an exit-confirmation dialog of 760 x 520 that is not shown,
    // every theme colour unset, a new empty message list of its own. An installer that cannot get
    // its message list or its condition buffer is not made: the constructor throws std::bad_alloc,
    // and the members made before are destroyed, the last made first.
    Installer();
    // Deletes the message list when it is the installer's own and every embedded installer,
    // then the members, the last made first and the payload reader last. Closes no file and
    // deletes no temporary file: the end of the run does that first.
    ~Installer() override;

    // Variables in texts and conditions (model/conditions/). ExpandString replaces each [name]
    // by the variable's value (GetVariable); an unknown one stays as written, or with
    // kExpandFailOnUnknown makes the expansion fail (0, the destination emptied). Otherwise the
    // result is the size the whole expansion needs (its length plus 1) whatever the size given;
    // output beyond size - 1 characters is dropped, and a destination is always terminated. An
    // empty text gives 0.
    int32_t ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags) override;
    // ExpandString into the String; 0, leaving the String unchanged, when it gives nothing.
    int32_t ExpandToString(const char* expression, String* out, int32_t flags) override;
    // The condition expanded into the condition buffer, which grows as needed, then evaluated:
    // 1 holds (an empty condition too), 0 does not hold, -1 a malformed one, with a warning.
    int32_t EvaluateCondition(const char* expression) override;

    // The product description (model/product/), read from the parsed description on every
    // call. The copies give -1 without the element or its text, else 0 with at most size - 2
    // characters.
    int32_t GetFullName(char* buffer, int32_t size) override;
    int32_t GetMajorVersion(char* buffer, int32_t size) override;
    int32_t GetWebsite(char* buffer, int32_t size) override;
    int32_t GetSupportEmail(char* buffer, int32_t size) override;
    int32_t GetInstallHelpURL(char* buffer, int32_t size) override;
    // The Title expanded; without one the full name, followed by " - ver. " and the version
    // when there is one, or "Unknown title" and -1 without a full name.
    int32_t GetTitle(char* buffer, int32_t size) override;
    // Major.Minor, and .Minest when it has a text; -1 without the major or the minor version.
    int32_t GetVersion(char* buffer, int32_t size) override;
    // The uninstallation's paths and command, expanded: 0; 1 when the expansion gives nothing;
    // -1 without the element or its text, and when the expansion does not fit the buffer.
    int32_t GetInstallLogFile(char* buffer, int32_t size) override;
    int32_t GetInstallBackupFile(char* buffer, int32_t size) override;
    int32_t GetUninstallCmd(char* buffer, int32_t size) override;
    int32_t GetUninstallXmlFile(char* buffer, int32_t size) override;
    // The expanded text of AbortBusy (run state 5), AbortInstall (1) or Cancel (any other);
    // *skip is the result of its Skip condition when it has one, else 0. Returns out.
    String* GetAbortMessage(String* out, int32_t state, int32_t* skip) override;
    // The payload reader's bytes of the alias, with the reader's error.
    void GetAliasData(ErrorChain** error, const char* alias, PayloadData* data) override;
    // Where the file of the alias is installed: its Dest expanded, a backslash, the file's own
    // name. -1, the buffer unchanged, for an unknown alias and for a path that does not fit whole.
    int32_t GetFileSetDest(const char* alias, char* buffer, int32_t size) override;
    // The text of Installation/GlobalSettings/<name>; an empty handle without a name, a setting
    // or its text. Returns out.
    String* getGlobalSetting(String* out, const char* name);
    // Whether a global setting is on: when it is absent or empty, or when its condition gives
    // more than 0. A malformed setting (-1) is off.
    bool globalSettingHolds(const char* name);
    // Shows the image of Installation/SplashScreen through a graphical front end; a warning in
    // the debug log for an image that cannot be had and for a width or height below 1.
    void readSplashScreen(InstallerUI* ui);
    // -1 when the description has no ProductDesc element anywhere, else 0.
    int32_t readProductDesc();

    // The description's CommandLineOverrides against the argument list (model/overrides/):
    // none of them stopping the run gives no error; a stop after an exit code was stored (a
    // rejected name: -2; an Argument's ExitCode) gives a record of code 1 without location; a
    // description or an argument list that is missing gives an error (-1). Records whether the
    // front end is graphical.
    void executeCommandLineOverrides(ErrorChain** error, InstallerUI* ui);
    // One Argument rule (its tag): adds its names to the allowed names when there are any, then
    // prints its message or verifies the argument's value. Its stop as above.
    void applyCommandLineOverride(ErrorChain** error, InstallerUI* ui, int32_t argument, StringHashSet* allowedNames);
    // Shows the message expanded (information, or an error), without a title when the details
    // carry the untitled bit (1); an ExitCode that is not empty is stored and stops the run.
    void showOverrideMessage(ErrorChain** error, InstallerUI* ui, const char* text, const char* title,
                             const char* exitCode, uint64_t details, bool isError);

    // Loading (model/InstallerLoading.cpp; getAppXMLData in model/InstalledApplicationXml.cpp,
    // the embedded installations in model/embedded/, the message list in model/Installer.cpp).
    // Makes the list the installer's message list, not owned (an integrated uninstallation
    // writes into its parent's); the list held before is deleted when it was the installer's own.
    void setMessageList(MessageList* list);
    MessageList* messageList() const { return messageList_; }
    // Loading. An installation (mode without kInitUninstallation) opens the payload of the file
    // at path, whose overlay begins at offset, and parses its install description; an
    // uninstallation opens the action log at path and leaves the description for
    // unpackAndParseXML. Errors under "Installer::init", the newest of every failure negative.
    void init(ErrorChain** error, const char* path, int64_t offset, uint8_t mode);
    // The product files and the embedded installations of the payload that init opened; the
    // newest record of a failure is negative.
    void loadPayload(ErrorChain** error);
    // Reads and parses the install description: the payload's, or the file named by the first
    // line of the open action log. Nothing happens once a description is parsed. Errors under
    // "Installer::unpackAndParseXML".
    void unpackAndParseXML(ErrorChain** error);
    // Frees the loaded blobs and the file-set and file lists; the payload's header stays read.
    void releasePayloadState();
    // The payload file with the alias into *data (its previous buffer freed; the bytes are
    // NUL-terminated), and its MD5 into digest (16 bytes) when given; the payload reader's
    // error passes unchanged.
    void decompressAlias(ErrorChain** error, const char* alias, PayloadData* data, uint8_t* digest);
    // The end of a run: releases the payload state, closes the action log an uninstallation
    // opened, and deletes the backups of the earlier installations it removed and the copies it
    // set aside (the lists emptied); 0.
    int32_t cleanupTempFiles();
    // The text of the element at the XML path in the install description of another installed
    // application, found through its action log; the empty text and no error when the
    // application has none. Its descriptions are parsed once a run. Errors under
    // "Installer::getAppXMLData".
    void getAppXMLData(ErrorChain** error, const char* application, const char* xmlPath, String* out);
    // One embedded installer for every InstallationBinary element (model/embedded/), made by the
    // back end from its record in the payload's installations; the first failure ends the walk,
    // the installers made before it stay. Errors under "Installer::initEmbeddedInstallations".
    void initEmbeddedInstallations(ErrorChain** error);
    // Initialises the new installer in the holder for one embedded installation from its overlay
    // inside this installer's payload, with this installer's debug log and graphical flag, and
    // takes it over; the holder's creator deletes an installer that is still in it afterwards.
    // Errors under "Installer::commonInitEmbeddedInstaller".
    void commonInitEmbeddedInstaller(ErrorChain** error, std::unique_ptr<Installer>& holder,
                                     const InstallationEntry& entry);
    // Installs the embedded installation of the alias with the front end: its installation
    // (run state 1 meanwhile, and left at 1 when it fails), its entry in the list of installed
    // programs, its postInstall and the end of its run. Errors under "Installer::installEmbedded".
    void installEmbedded(ErrorChain** error, const char* alias, InstallerUI* ui);

    // For tests (model/InstallerLoading.cpp): the size that the description's limit is checked
    // against, given the real one, so both sides of the limit can be tried without descriptions of
    // gigabytes. Null: the real size.
    using DescriptionSizeSeam = int64_t (*)(int64_t size);
    static void setDescriptionSizeSeam(DescriptionSizeSeam seam);

    // The control variables' names (model/ControlVariableReading.cpp), from the description's
    // InstallerControlVariables, each
    // cut to 199 characters; a tag that is missing or has no text leaves its name empty, and the
    // engine then never writes that variable. 1 without the element (every name empty), else 0.
    int32_t readControlVariables();
    // The configured name; empty when the description names none.
    const char* controlVariableName(ControlVariable variable) const;

    // The run's context and the start-up (model/startup/; setDebugLog in model/Installer.cpp).
    // The console that gets the engine's progress, error and warning lines (not owned; none:
    // they go nowhere) and the debug level.
    void setDebugLog(PFileConsole* log, int32_t level);
    // The command line; not owned.
    void setCommandLineArguments(ParamList* arguments);
    // The output path offered to the front ends, cut at 1559 characters; 1 for a null path,
    // else 0.
    int32_t SetPath(const char* path) override;
    // The output path, else the program's directory with its trailing separator, cut to the
    // buffer; 1 for a null buffer or a size below 1, else 0.
    int32_t GetPath(char* buffer, int32_t size) override;
    // 0 none, 1 the product's entry is in the list of installed programs, 2 its action log was
    // found; set by the searches of the start-up sequence.
    int32_t GetPreviousInstallationState() override;
    // The installer was initialised from an action log.
    bool IsUninstallation() override;
    // Writes the variable of every Directory field of every dialog and sub-dialog back as a
    // normalised Windows path (trimmed, backslashes, no doubled or trailing separator) when
    // that changes it.
    void normalizeDirectoryVariables();
    // The start-up, once per installer: the description parsed and read into the model (product
    // description, disk-space tracking, file sets, theme, dialogs, control variables, exclusions),
    // the checks for earlier installations unless the global setting PreviousInstallationCheck
    // is off, every variable's start value, and, on the console or in an uninstallation, the
    // front end's dialogs. Every step is logged to the debug log; 0, or the failing step's result
    // (-1 for a description that cannot be read, whatever its reason's code).
    int32_t initializeAndStartUI(InstallerUI* ui);
    // Once per installer, after its installation: the PostInstall actions, the action log's
    // variables rewritten (a failure only logged), then, on the console of a top-level installer
    // run without -configFile and unless the global setting CreateConfigFile is off, the answer
    // file "config.xml" in the output path (GetPath), reported through the front end's log. A
    // path that does not fit whole is not written. Always 0.
    int32_t postInstall(InstallerUI* ui);

    // The variables (model/variables/). Names compare without regard to case over their first
    // 1024 characters, the record made last winning; values are copied bounded by the size.
    // GetVariable: the record's index; -1 unknown (the buffer left as it was); -2 a predefined
    // name, an environment variable or an existence test; -3 a variable of an embedded
    // installer. A name may carry a substring modifier (name:start:length).
    int32_t GetVariable(const char* name, char* buffer, int32_t size) override;
    // setVariable with the keep request alone: the value changes, the expression, the default
    // and the verbatim flag stay, and the recalculate flag is cleared.
    int32_t SetVariable(const char* name, const char* value) override;
    // The default of the variable, the embedded installers asked first; for a predefined name,
    // an environment variable or a test, its value. The lookup's code.
    int32_t GetVariableDefault(const char* name, char* buffer, int32_t size) override;
    // -2 for a name of the fixed set (its value written when a buffer is given), -1 for any
    // other name or when the value cannot be had.
    int32_t getPredefinedVariable(const char* name, char* buffer, int32_t size);
    // The index of the last record of that name, or -1.
    int32_t findVariable(const char* name) const;
    // A flag of setVariable, never stored: the record keeps its own flags.
    static constexpr int32_t kKeepFlags = 65536;
    // Creates or updates a record (null texts are not given); 0 when it was stored, -1 for a
    // name that cannot be set. A name Alias/name goes to that embedded installer, a name $NAME
    // sets the process environment (and gives -1).
    int32_t setVariable(const char* name, const char* value, const char* expression, int32_t flags,
                        const char* defaultValue);
    // Recomputes every recalculated variable but the one that changed (-1: none), each after
    // the variables its expression names; nothing while recalculation is suspended.
    void recalculateVariables(int32_t changed);
    // While suspended, recalculateVariables does nothing; the DefValues are read meanwhile.
    void setRecalculationSuspended(bool suspended) { readingDefaults_ = suspended ? 1 : 0; }
    // The text with each $name replaced by its value; false when a name is unknown or the
    // result and its terminator do not fit into size bytes (the destination's text is then
    // not defined).
    bool expandVariables(const char* text, char* destination, int32_t size);
    // The places of isVariableIncluded's mask, and the bit of an exclusion whose variable holds
    // a secret (a password), which no log shows.
    static constexpr int32_t kActionLog = 1;
    static constexpr int32_t kAnswerFile = 2;
    static constexpr int32_t kSecret = 4;
    // Whether the variable may be written to the places of the mask: not a temporary one, and
    // not excluded from one of them (an exclusion names its variable with case, a secret one in
    // any case).
    bool isVariableIncluded(const char* name, int32_t mask) const;
    // Whether an exclusion marks the variable secret: its value is shown masked wherever it is
    // shown at all.
    bool isVariableSecret(const char* name) const;
    // The embedded installer of the alias (compared with case; null: the first without an
    // alias), or -1.
    int32_t findEmbeddedInstaller(const char* alias) const;
    // For Alias/name, that embedded installer's GetVariable of the name, with the installer in
    // *owner; -1 (and no owner) when there is no such installer.
    int32_t getEmbeddedVariable(const char* text, char* buffer, int32_t length, Installer** owner);
    // getEmbeddedVariable, falling back to this installer's GetVariable of the whole text when
    // that gives -1.
    int32_t resolveAliasVariable(const char* text, char* buffer, int32_t length, Installer** owner);

    // Where the variables get their values (model/defaults/). The sources, each overriding the
    // earlier: a previous installation's variables, the description's DefValues, the answer
    // file's (not in an uninstallation), the VARIABLE_ arguments.
    // The exclusions: the variables of some control variables, every field's validation
    // variable (set to "1"), the description's InstallerExcludeVariables, the temporary
    // variables, and every Password field's variable, marked secret (for Alias/name also the
    // name in that embedded installer's list).
    void readExcludeVariables();
    // Reads the document's first DefValues element (at any depth, the name with case), with
    // recalculation suspended meanwhile: first every Value whose UseOld does not keep an old
    // value is registered with its default, then each Value takes its value from its data
    // type's source, and the Trigger children run once at the end. What cannot be read is
    // reported in the debug log and passed over. 0; -1 without a DefValues element.
    int32_t readDefValues(const PXML& document);
    // Every variable's start value: the description's DefValues; unless an action log is open
    // (an uninstallation) and only when they were read, the DefValues of the configFile answer
    // file, whose failure (a file that cannot be parsed, a missing one included, or one
    // without DefValues) the front end shows before the result becomes -1; the VARIABLE_
    // arguments always. An answer file's value whose $name expansion fails keeps its text as
    // written (a warning names the variable), so the run is repeated with the same settings.
    // At debug level 2 the variables are listed, the secret ones masked.
    // 0; -1 without DefValues in the description or for an answer file that cannot be used.
    int32_t initVariables(InstallerUI* ui);
    // Appends an exclusion; nothing for a null or empty name.
    void addExclusion(const char* name, int32_t flags);
    // Every argument VARIABLE_<name> sets the variable (its value, "1" when it has none), the
    // first of one name (with case) winning; a name that no description defines is kept out
    // of the action log and the answer file, a predefined one is passed over. 0.
    int32_t readCommandLineVariables();
    // The answer file: DefValues with one Value (Name, DataType "value", the value as text) per
    // variable that may go to it, in table order, replacing the file whole. -1 for no path and
    // when the file cannot be made, 1 when the document cannot be built or written, else 0.
    int32_t writeConfigFile(const char* path);

    // The interface operations that read the installer's state as it stands (model/Installer.cpp;
    // the dialog colours and the UI configuration in model/theme/ThemeReading.cpp).
    DialogDesc* GetExitConfirmationDialog() override;
    int32_t GetDialogCount() override;
    int32_t GetCurrentDialog() override;
    int32_t GetCurrentSubDialog() override;
    DiskSpaceEvaluator* GetDiskSpaceEvaluator() override;
    // Stores any state; 0.
    int32_t SetState(int32_t state) override;
    int32_t GetState() override;
    bool HasColourTheme() override;
    // The theme entry for 0 to 29, unset for any other index.
    uint32_t GetThemeColour(int32_t index) override;
    // Both unset for a dialog out of range or a sub-dialog not below its count; the dialog's
    // own pair for a sub below 0.
    ColourPair GetDialogColours(int32_t dialog, int32_t sub) override;
    UIConfiguration* GetUIConfiguration() override;

    // The dialog model as a front end reads it (model/navigation/). Out of range: width and
    // height -1, the task count -1, the other counts 0, the records null.
    int32_t GetDialogWidth(int32_t dialog) override;
    int32_t GetDialogHeight(int32_t dialog) override;
    int32_t GetSubDialogCount(int32_t dialog) override;
    int32_t GetControlCount(int32_t dialog, int32_t sub) override;
    int32_t GetButtonCount(int32_t dialog, int32_t sub) override;
    int32_t GetFieldCount(int32_t dialog, int32_t sub) override;
    DialogControlDesc* GetControl(int32_t dialog, int32_t index, int32_t sub) override;
    DialogButtonDesc* GetButton(int32_t dialog, int32_t index, int32_t sub) override;
    DialogFieldDesc* GetField(int32_t dialog, int32_t index, int32_t sub) override;
    int32_t GetTaskCount(int32_t dialog) override;
    DialogTaskDesc* GetTask(int32_t dialog, int32_t index) override;
    int32_t IsExitConfirmed() override;
    int32_t IsFinished() override;
    int32_t HasErrors() override;
    // The parts of the page that refer to the variable: 1 controls, 2 fields, 4 tasks (the
    // dialog's own list), 8 buttons, and the update bits of the page's triggers whose Condition
    // names it; 0 for a null name or a dialog out of range.
    int32_t GetVariableDependencies(const char* name, int32_t dialog, int32_t sub) override;

    // The moves (model/navigation/). SetDialog, SetSubDialog, the shifts and ConfirmExit give
    // -1 and do nothing for a null front end. Entering a page runs, in order: the retained
    // controls of the page left, its commit, its leaving triggers, the new position, the
    // entering triggers, the front end's finish and show, and enterSpecialDialog, whose result
    // (1: pass on at once) is the result.
    int32_t StartDialogs(InstallerUI* ui) override;
    int32_t SetDialog(int32_t dialog, InstallerUI* ui) override;
    int32_t SetSubDialog(int32_t dialog, int32_t sub, InstallerUI* ui) override;
    void ShiftDialog(InstallerUI* ui, int32_t steps) override;
    // Forward by accepted steps: pages whose Condition is 0 are skipped, a page whose condition
    // object holds or that passes on does not take a step, one whose condition object fails
    // ends the move there. Leaving a page whose condition object fails (without WeakCondition)
    // enters it again and refuses with -1 when it still fails. Past the end: errors and
    // finished set.
    int32_t ShiftDialogNext(InstallerUI* ui, int32_t steps) override;
    // Back by accepted steps, skipping pages whose Condition is 0; before the first dialog:
    // errors and finished set.
    int32_t ShiftDialogBack(InstallerUI* ui, int32_t steps) override;
    int32_t ConfirmExit(InstallerUI* ui) override;
    // 0 for a position out of range, 2 for a page without a condition object, else its check
    // (1 or 0), also written into the DlgCondition control variable.
    int32_t CheckDialogCondition(InstallerUI* ui) override;
    // Runs the ";"-separated items of a button's action.
    void DoButtonAction(InstallerUI* ui, const char* action) override;
    // Runs the operation named by the entered page (sub -1: the dialog itself); 1 when the
    // navigation is to pass on at once (an AutoNext page whose AutoCondition is empty or holds),
    // else 0. Nothing, and 0, for a null front end or record.
    int32_t enterSpecialDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record);

    // The task list on screen (model/dialogs/). SetTaskState stores the state in the dialog's
    // task (never the disabled state 4) and shows it with its label, a task ahead whose
    // EnableCondition gives 0 as disabled: -1 for no front end or a dialog out of range, 0
    // without effect for a task out of range, else 0. UpdateTasks shows again every task ahead
    // of the current sub-dialog that has an EnableCondition, disabled while it gives 0; 0.
    int32_t SetTaskState(InstallerUI* ui, int32_t dialog, int32_t task, int32_t state) override;
    int32_t UpdateTasks(InstallerUI* ui) override;

    // The look, read from the description before the dialogs (model/theme/). Every applicable
    // ColourTheme element, in document order; a later one overwrites what it names.
    void readColourTheme();
    // Fills the colours of the dialog, its sub-dialogs and their elements that the description
    // left unset from the theme.
    void applyColourTheme(DialogDesc& dialog);
    // The first UIConfiguration element; always 0.
    int32_t readUIConfiguration();
    const ColourTheme& colourTheme() const { return theme_; }

    // The readers of one dialog's or sub-dialog's content (model/dialogs/), from the children
    // of its element (the dialog's tag index). A dialog without an element has none.
    // Appends a control for every child named like a control kind; 0.
    int32_t readControl(DialogDesc& dialog);
    // Appends a field for every child named "Field", each field on a disk-space variable first
    // adding its disk-space trigger; 0.
    int32_t readField(DialogDesc& dialog);
    // The tasks of a dialog with sub-dialogs: the children of its TaskList, else of its
    // SubDialogs. 0; -1 without the HasSubDialogs flag or without either child.
    int32_t readTaskList(DialogDesc& dialog);
    // Appends every child named "Trigger" that has an evaluation kind and, where its type needs
    // one, a Value; the dialog's trigger count.
    int32_t readTrigger(DialogDesc& dialog);

    // The dialogs (model/dialogs/), read once at start-up after the theme and the UI
    // configuration. Every child of the first Dialogs element (UninstallDialogs in an
    // uninstallation) is appended as a dialog, then the first ExitConfirmation element gives
    // the exit confirmation its controls and buttons. 0; -1 without the element, or the
    // negative result of a dialog's sub-dialogs (the dialogs after it are not read).
    int32_t readDialogs(bool uninstallation);
    // A new dialog from the attributes of the element (the name is its tag name); an empty one
    // for a tag outside the description.
    void readDialogAttributes(DialogDesc& dialog, int32_t tag);
    // The task list, then the sub-dialog of each task: the first child of the SubDialogs
    // element named like the task (in any case). The number of their buttons; -1 without the
    // HasSubDialogs flag or without SubDialogs, or the task list's negative result.
    int32_t readSubDialogs(DialogDesc& dialog);
    // Appends every child named "Button" that has a caption and both coordinates; the dialog's
    // button count.
    int32_t readButton(DialogDesc& dialog);

    // The dialog (sub below 0) or its sub-dialog; null out of range (model/Installer.cpp).
    DialogDesc* GetDialog(int32_t dialog, int32_t sub) override;
    // The triggers (model/triggers/). Runs the triggers of the dialog or sub-dialog that ask for
    // one of the kinds. While the
    // field-change triggers of a record run, a request from inside them for the same record
    // leaves that kind out: an update trigger refreshes the page, which asks for them again.
    void EvaluateTriggers(InstallerUI* ui, int32_t kind, int32_t dialog, int32_t sub) override;
    // Runs, in array order, every trigger whose kinds share a bit with the kinds and whose
    // Condition holds (empty or malformed ones hold); each sees what the earlier ones did.
    void executeTrigger(InstallerUI* ui, int32_t kinds, const GrowableArray<DialogTriggerDesc>& triggers);

    // The back-end block: pure ones are the back end's alone (operations/windows/Wini.h); the
    // engine's own bodies are in model/Installer.cpp, AssignVariable and ResetVariable in
    // model/variables/VariableAssignment.cpp, modifyFile and undoFileModification in
    // model/modifications/FileModifications.cpp.
    // A new back end for one embedded installation, initialised from its record and taken over
    // by this installer.
    virtual void createEmbeddedInstaller(ErrorChain** error, const InstallationEntry& entry) = 0;
    // The run of this product on the machine, begun before its first change and ended with the
    // process: one run of a product at a time, and what an interrupted run of it left undone
    // first. An uninstallation names the action log it follows (null for an installation). An
    // error ends the run before it changed anything; kAnotherRunOfProduct when another run of the
    // product held on. Engine: nothing.
    virtual void beginProductRun(ErrorChain** error, InstallerUI* ui, const char* uninstallationLog);
    // After beginProductRun of an uninstallation: whether undoing the interrupted run was the
    // whole of it (the journal's own log, named by hand, recorded no change), so that nothing is
    // left to replay. Engine: false.
    virtual bool interruptedRunWasTheRun() const { return false; }
    // Whether the run succeeded, at its end. Engine: nothing.
    virtual void endProductRun(bool succeeded);
    // Removes another installed application inside this process; 0 on success. Engine: -1.
    virtual int32_t uninstallOtherApplication(InstallerUI* ui, const char* applicationName, const char* actionLogPath,
                                              bool backup);
    // Sets a variable from an assignment text "[NAME]='value'": SetVariable's result, or -1.
    virtual int32_t AssignVariable(const char* assignment);
    // The kinds of ResetVariable; any other kind expands the expression and clears the
    // recalculate flag.
    static constexpr int32_t kResetRecalculated = 1;  // expands the expression, sets the flag
    static constexpr int32_t kResetToDefault = 2;     // the value becomes the default
    // Resets a table variable (Alias/name reaching an embedded installer); 0, or -1 when the
    // name is no table variable. The variables that depend on it are not recalculated.
    virtual int32_t ResetVariable(const char* name, int32_t kind);
    // Whether the system's list of installed programs has an entry of that name (null: this
    // product); flag bit 0 selects the 32-bit view. Engine: false.
    virtual bool hasUninstallEntry(const char* name, int32_t flags);
    // The entries of that publisher into *out (when given); their number. Engine: 0.
    virtual int32_t findApplicationsByPublisher(GrowableArray<String>* out, const char* nameFilter,
                                                const char* publisher, int32_t flags);
    // Runs an installed application's registered uninstaller. Engine: true.
    virtual bool runExternalUninstaller(const char* name, int32_t flags, InstallerUI* ui, const char* arguments);
    // Writes the product's entry in the list of installed programs. Engine: succeeds, doing
    // nothing.
    virtual void registerApplication(ErrorChain** error);
    virtual int32_t countInstalledApplications() = 0;
    // Removes an entry of the list of installed programs. Engine: true.
    virtual bool unregisterApplication(const char* name);
    virtual bool isAppRunning(const char* executable, const char* directory) = 0;
    // Stops a running program of that executable (from the directory, when given): mode
    // kStopAtOnce terminates it, kStopAsService first runs its executable with "-stop" and waits
    // for that run to end.
    static constexpr int32_t kStopAtOnce = 0;
    static constexpr int32_t kStopAsService = 1;
    virtual bool stopApp(const char* executable, int32_t mode, const char* directory) = 0;
    // Kinds 1 replace, 2 append, 3 insert, 4 remove; the action-log entry goes to *entry.
    virtual bool setEnvironmentVariable(const char* name, const char* value, int32_t kind, StringBuilder* entry,
                                        InstallerUI* ui, int32_t flags) = 0;
    virtual bool undoEnvironmentVariable(const char* entry, InstallerUI* ui) = 0;
    // Tells running programs that the environment changed.
    virtual bool broadcastEnvironmentChange() = 0;
    // A plain INI write, recorded nowhere.
    virtual bool writeIniFile(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                              const char* positionKey) = 0;
    // An INI change whose undo record goes to entry.
    virtual bool setIniValue(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                             char* entry, int32_t entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) = 0;
    virtual bool undoIniValue(const char* entry, InstallerUI* ui) = 0;
    // The kind of text-file modification there is: the insert blocks of a modification source
    // after their anchor blocks.
    static constexpr int32_t kModifyAddAfter = 1;
    // Modifies the target after the pairs of the source. False only for an error (the source
    // missing or not valid, the target missing or not replaceable), with the target as it was.
    // Otherwise the entry (cut to its size) gets the record's text "ADDAFTER", TAB, target, TAB,
    // source; a pair whose anchor block was not found does not make it fail. A kind other than
    // kModifyAddAfter does nothing and succeeds. With a front end: "ERROR modifying ", "Missing
    // modification source " (not every pair done) or "Modifying ", and the target; the error
    // text also goes to the message list.
    virtual bool modifyFile(const char* target, const char* source, int32_t kind, char* entry, int32_t entrySize,
                            InstallerUI* ui);
    // Takes a modification out again from its record's text: the kind, the target and the source,
    // separated by TABs. Insert lines that no longer equal the source's (edited since) are kept.
    // False only for an error; a kind other than "ADDAFTER" (any case), such as the empty entry
    // of a failed modification, does nothing and succeeds. The texts are those of modifyFile:
    // "ERROR undoing modifications to ", "Missing modification source in ", "Undoing
    // modifications to ".
    virtual bool undoFileModification(const char* entry, InstallerUI* ui);
    // Types 2 file, 3 URL, 4 uninstall; flag bit 0 runs the target as administrator.
    virtual bool createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                                const char* arguments, const char* startDirectory, const char* icon, char* entry,
                                int32_t entrySize, int32_t flags, InstallerUI* ui) = 0;
    virtual bool removeShortcut(const char* entry, InstallerUI* ui) = 0;
    // The flags of runProgram.
    static constexpr int32_t kRunDocument = 0x01;      // open the program text with the shell's "open" verb
    static constexpr int32_t kRunWait = 0x02;          // wait for the program; a non-zero exit code is an error
    static constexpr int32_t kRunAsAdministrator = 0x04;
    static constexpr int32_t kRunAsynchronous = 0x08;  // run on a worker while the caller keeps the front end alive
    static constexpr int32_t kRunProgress = 0x10;      // move the progress bar meanwhile
    static constexpr int32_t kRunNoErrorOutput = 0x20;
    static constexpr int32_t kRunUnquoted = 0x40;      // the program text goes into the command line as it is
    static constexpr int32_t kRunCapture = 0x80;       // with an output string: the program's standard output
    // Runs a program or, with kRunDocument, opens a document through the shell's "open" verb.
    virtual void runProgram(ErrorChain** error, const char* program, const char* arguments, int32_t flags,
                            const char* workingDirectory, InstallerUI* ui, int32_t pollMilliseconds, String* output,
                            RunProgramDesc* extended) = 0;
    virtual bool copyFile(const char* from, const char* to);
    // The -configFile path.
    virtual void setConfigFilePath(const char* path) = 0;
    virtual bool getConfigFilePath(char* buffer, int32_t size) = 0;
    // Called after each installed file. Engine: does nothing.
    virtual void afterFileInstalled(const char* path, const InstallFileDesc& file);
    // The action-log path of an installed application: 1 when found, 0 when not, 4096 (the
    // size to provide) for a null name or buffer. Engine: 0.
    virtual int32_t getActionLogPath(const char* name, char* buffer, int32_t size);
    // The firewall: 0 success, 1 a non-fatal failure, 2 an error.
    virtual int32_t addFirewallApplication(const char* path, const char* name) = 0;
    virtual int32_t removeFirewallApplication(const char* path) = 0;
    virtual int32_t addFirewallPort(const FirewallPortDesc* port) = 0;
    virtual int32_t undoFirewallPort(const char* entry) = 0;

    // The machine's services that the engine reaches through the back end (operations/windows/).
    // A registry value as text (place HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
    // or HKEY_USERS; flag non-zero: the 32-bit view): 0, else a Windows error number or -1.
    virtual int32_t readWinRegValue(const char* place, const char* keyPath, const char* valueName, char* buffer,
                                    int32_t size, int32_t flags) = 0;
    // The same from the preferred key (when given), else from the keys that the wildcard
    // segments of the key pattern match: 0 when a value was found.
    virtual int32_t readWinRegValueWildcard(const char* place, const char* keyPattern, const char* valueName,
                                            char* buffer, int32_t size, const char* preferredKey, char wildcard,
                                            int32_t flags) = 0;
    // The string value of the first subkey of place\keyPath and value that match the regular
    // expressions; code 2 when none matches.
    virtual void getWinRegStrMatch(ErrorChain** error, String* out, const char* place, const char* keyPath,
                                   const char* subkeyPattern, const char* valueName, const char* matchValueName,
                                   const char* matchValuePattern) = 0;
    // The system folder of that name (PROGRAM_FILES, APPDATA, ...; compared with case) into
    // path, without making it.
    virtual void getSystemDirectory(ErrorChain** error, const char* name, String* path) = 0;
    // The value of the variable of that name in the action log at the path.
    virtual bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) = 0;
    // The path of the maker's shared cleanup log; empty when it cannot be told.
    virtual String getCleanupLogPath() = 0;
    // The description's file sets and their files into the file-set and file lists; 0.
    virtual int32_t readFileSets() = 0;
    // The installation itself; 0 on success.
    virtual int32_t install(InstallerUI* ui) = 0;
    // The uninstallation: replays the open action log, the backup at the path restored first
    // (null: the one the log names); 0 when everything was undone, else -1 (and UninstallError
    // set).
    virtual int32_t uninstall(InstallerUI* ui, const char* backupPath) = 0;
    // Once per installer, before an uninstallation's own dialogs: the backup's path fixed and
    // the PreUninstall actions run; 0.
    virtual int32_t prepareUninstall(InstallerUI* ui, const char* backupPath) = 0;
    // Prepares an uninstaller from the action log that init opened: the description it names
    // read and parsed, the product, the file sets and the log's variables (the defaults when
    // those cannot be read). Progress lines go to the debug log given (none: nowhere). Throws
    // InstallerError.
    virtual void initUninstall(InstallerUI* ui, PFileConsole* debugLog) = 0;
    // Puts back the files of the earlier installations that the legacy removal took away
    // (their backups and set-aside copies): 1 when a backup was restored, else 0; 0 when the
    // removal took nothing.
    virtual int32_t revertUninstall(InstallerUI* ui) = 0;
    // The shared cleanup log shown in the front end's log, and its items removed: 0 on success.
    virtual void showCleanupLog(InstallerUI* ui) = 0;
    virtual int32_t processCleanupLog(InstallerUI* ui) = 0;
    // Removes the earlier and legacy installations of the product inside this process, once per
    // installer (the legacy-removal flag); non-zero when a removal failed. Throws InstallerError.
    virtual int32_t uninstallLegacyApplications(InstallerUI* ui) = 0;
    // Runs the action lists of the description's elements named by the tag; 0 on success.
    virtual int32_t RunFiles(InstallerUI* ui, const char* tag) = 0;
    // Replaces the variable block of the action log; throws InstallerError.
    virtual void rewriteActionLogVariables() = 0;

    // The searches for earlier installations of the product (model/startup/PreviousInstallations.cpp),
    // which the start-up sequence runs, through the back end's queries of the list of installed
    // programs; and the reading of their variables (the engine's bodies in model/Installer.cpp
    // say that it is not available).
    // The LegacyApplication entries in the list of installed programs (counted, LegacyInstallation
    // "1") and the product's own entry (previous-installation state 1, PreviousInstallation "1");
    // 1 for state 1, else 0; 0 in an uninstallation, -1 once the removal ran or without a full
    // name.
    virtual int32_t findLegacyApplications(InstallerUI* ui, bool uninstallation);
    // Fills the list of earlier installations: without state 1 the product's own action log
    // (InstallLogFile, when it exists: state 2), then every LegacyInstallLogFile that exists and
    // every ManualUninstall whose Condition holds (counted as legacy logs). 1 for state 2, else
    // 0; 0 in an uninstallation.
    virtual int32_t findPreviousInstallations(bool uninstallation);
    // The installed ExternalLegacyApplication products (by name, or with "substring" in Details
    // by Publisher and a part of the name; "x86": the 32-bit view), with ExternalLegacyInstallation
    // "1" when there are any; their number.
    virtual int32_t findExternalLegacyApplications();
    // The variables of the action log an uninstallation opened; 0, or -1.
    virtual int32_t loadActionLogVariables();
    // Whether the action log an uninstallation opened (at the path) is whole enough to be
    // replayed: an error that names it when not, so that nothing is changed (the engine's body
    // finds nothing to refuse).
    virtual void checkActionLog(ErrorChain** error, const char* path);
    // The variables of the action log at the path (null: the installed product's); throws
    // InstallerError.
    virtual void loadPreviousInstallationVariables(const char* actionLogPath);

protected:
    // The table's own (model/variables/VariableTable.cpp). Appends a record of the name's first
    // 1023 characters, without flags and with empty texts,
    // and indexes it under its name; null when memory runs out.
    InstallVariable* appendVariable(const char* name);

    // The operations not in this build (model/Installer.cpp). What an operation of this build
    // that cannot do its work yet reports, named by its
    // qualified name ("Wini::registerApplication"): the line "ERROR: <operation> is not
    // available in this build" to the debug log and the message list; the second form also
    // gives that text as an error chain (code -1, the operation as its location), the third
    // throws it as an InstallerError.
    // Every report is counted (unavailableReports_), so that a run during which one was made
    // can fail: a log whose records reached an operation this build lacks is not undone.
    void reportUnavailable(const char* operation);
    void reportUnavailable(ErrorChain** error, const char* operation);
    [[noreturn]] void throwUnavailable(const char* operation);
    int32_t unavailableReports_ = 0;
    // The size that the description's limit of kMaxDescriptionSize is checked against: the
    // real one, or the test seam's answer for it (setDescriptionSizeSeam).
    static int64_t descriptionSizeForLimit(int64_t size);
    // A failure's line, formatted (cut at the message list's entry size), to the debug log and
    // the message list.
    void reportFailure(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The text of a text-file modification's outcome (model/modifications/FileModifications.cpp:
    // 0 done, 1 failed, 2 not every pair done) for the target, at the installation or when
    // undoing: with a front end pumpEvents and appendLog without flush; a failure's text also to
    // the message list.
    void reportModification(InstallerUI* ui, int32_t outcome, bool undoing, const char* target);

    // Parts of the navigation's special dialogs (model/navigation/: DialogNavigation.cpp,
    // SpecialDialogs.cpp, RunningAppsDialog.cpp, ExternalUninstallDialog.cpp).
    // Sets the control variable when the description names one; nothing otherwise.
    void setControlVariable(int32_t which, const char* value);
    // The operation of the special dialog's name run for enterSpecialDialog, which gets whether
    // its controls were shown (or left hidden on purpose) by it; true when it was the
    // post-installation and that succeeded.
    bool runSpecialOperation(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record, bool& controlsDecided);
    // The running-programs check of a "RunningApps" page, its children in document order: a
    // TerminateApp stops its program, a TerminateSequence runs its RunFiles tag, a TestApp
    // lists its program in the process's one running-programs condition, which the page then
    // holds; while a listed program runs the controls are shown and the navigation blocked (run
    // state 3). A Directory whose expansion does not fit a path is an error, and its child is
    // passed over.
    void runRunningAppsDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record,
                              bool& controlsDecided);
    // The removal of other products of an "ExternalUninstall" page: at its first entry each
    // ExternalLegacyApplication child that is installed goes into the page's condition and its
    // uninstaller runs; at every entry, while one is still installed, the controls are shown and
    // the navigation blocked (run state 3).
    void runExternalUninstallDialog(int32_t dialog, int32_t sub, InstallerUI* ui, DialogDesc* record,
                                    bool& controlsDecided);

    // The state, in the order of construction.
    DecompressManager payload_;
    DiskSpaceEvaluator diskSpaceEvaluator_;
    PXML description_;
    // Both grow by doubling.
    GrowableArray<FileSetDesc> fileSets_{0};
    GrowableArray<InstallFileDesc> files_{0};
    // Held around every read and write of variables_, its index and the condition buffer
    // (conditionBuffer_): the console control thread expands the abort texts and evaluates their
    // Skip conditions while the main thread sets variables. Recursive, as a lookup expands,
    // recalculates and evaluates through the others; an installer takes its embedded
    // installers' locks after its own, never the other way.
    mutable std::recursive_mutex variablesMutex_;
    using VariablesGuard = std::lock_guard<std::recursive_mutex>;
    // Grows by doubling: a description may define many thousand variables.
    GrowableArray<InstallVariable> variables_{0};
    // Every name of variables_ (its ASCII letters in lower case, as names compare) and the record
    // made last of that name; kept by appendVariable. A name changes only in spelling.
    StringHashMap<int32_t> variableIndex_;
    // An entry of the index could not be made: findVariable scans the table instead.
    bool variableIndexIncomplete_ = false;
    char controlVariableNames_[kControlVariableCount][kControlVariableNameSize] = {};
    // The front end is graphical.
    int32_t graphical_ = 0;
    // Set while the DefValues are read; recalculation waits meanwhile.
    uint8_t readingDefaults_ = 0;
    // Set while the DefValues of an answer file are read: a value that cannot be expanded keeps
    // its text.
    uint8_t readingAnswerFile_ = 0;
    uint8_t initFlags_ = kInitBackup;
    // The command line; not owned.
    ParamList* arguments_ = nullptr;
    // Install descriptions of other installed products; made on first use and shared with the
    // embedded installers.
    CountedPtr<XmlDocumentCache> documentCache_;
    char outputPath_[kPathSize] = {};
    // The file that holds the payload, and where in it the payload begins.
    char payloadPath_[kPathSize] = {};
    int64_t payloadOffset_ = 0;
    // The alias under which this installer is embedded in its parent.
    String embeddedAlias_;
    // Owned: deleted with this installer.
    GrowableArray<Installer*> embeddedInstallers_;
    // Grows by doubling, each dialog moved: a description may hold many thousand dialogs.
    GrowableArray<DialogDesc> dialogs_{0};
    UIConfiguration uiConfiguration_;
    // The description defines an exit confirmation.
    uint8_t hasExitConfirmation_ = 0;
    DialogDesc exitConfirmationDialog_;
    // The action log read in an uninstallation.
    FILE* openActionLog_ = nullptr;
    char uninstallBackupPath_[kPathSize] = {};
    CleanupLog cleanupLog_;
    MessageList* messageList_ = nullptr;
    bool ownsMessageList_ = false;
    int32_t currentDialog_ = -1;
    int32_t currentSubDialog_ = -1;
    // Read by the console control thread as well (GetState, for the Ctrl+C answer).
    std::atomic<int32_t> runState_{0};
    // Set by the console control thread as well (ConfirmExit), read by the thread of the run.
    std::atomic<int32_t> exitConfirmed_{0};
    int32_t finished_ = 0;
    // The run's error state: a failure of no operation dialog (a bad move), and each operation
    // dialog whose last run failed, by its place, with that run's result (the newest last).
    // HasErrors gives the newest failure that still counts, else errors_.
    int32_t errors_ = 0;
    struct OperationFailure {
        int32_t dialog;
        int32_t sub;
        int32_t result;
    };
    GrowableArray<OperationFailure> operationFailures_{0};
    // A step of the installation failed.
    uint8_t installError_ = 0;
    // The uninstallation's replay did not get through: the uninstall entry stays.
    bool removalIncomplete_ = false;
    int32_t previousInstallationState_ = 0;
    // Legacy applications in the list of installed programs, legacy action logs, external legacy
    // applications.
    int32_t legacyApplications_ = 0;
    int32_t legacyActionLogs_ = 0;
    int32_t externalLegacyApplications_ = 0;
    GrowableArray<PreviousInstallationEntry> previousInstallations_;
    // The legacy applications were uninstalled: the legacy check does nothing more.
    int32_t legacyUninstalled_ = 0;
    // Each runs once per installer.
    int32_t postInstallDone_ = 0;
    int32_t uninstallPrepared_ = 0;
    int32_t preUninstallDone_ = 0;
    GrowableArray<UninstallTempFiles> uninstallTempFiles_;
    GrowableArray<BackupCopy> backupCopies_;
    // Variables kept out of the answer file.
    GrowableArray<NameFlagPair> exclusions_;
    // The theme's colours and its colour groups.
    ColourTheme theme_;
    // The description has a colour theme of its own.
    uint8_t skin_ = 0;
    // Scratch text of condition evaluation.
    HeapBlock<char> conditionBuffer_;
    int32_t conditionBufferSize_ = 0;
    // Every progress and error line of the engine goes here when set; not owned.
    PFileConsole* debugLog_ = nullptr;
    int32_t debugLevel_ = 0;
    // The records whose field-change triggers are running, the innermost first.
    struct FieldChangeRun {
        const DialogDesc* dialog;
        const FieldChangeRun* outer;
    };
    const FieldChangeRun* fieldChangeRuns_ = nullptr;

private:
    // A line of the debug log, when there is one (model/startup/StartupSequence.cpp).
    void logLine(const char* text);
    // The walk of a text-file modification over the target, or its undo
    // (model/modifications/FileModifications.cpp): the FileModifier's result, 1 also for a
    // source that is missing or not valid; why it failed goes to the debug log.
    int32_t walkModification(const char* target, const char* source, bool undoing);
    // Parts of the start-up (model/startup/StartupSequence.cpp): the disk-space evaluator's
    // tracked variables, the theme applied to the dialogs (or the skin flag from their own
    // colours), and the searches for earlier installations before and after the variables get
    // their values.
    void readDiskSpaceTracking();
    void initializeColourTheme();
    void runInstallationChecks(InstallerUI* ui, bool uninstallation);
    void recordPreviousInstallations(bool uninstallation);
    // Parts of the special dialogs (model/navigation/SpecialDialogs.cpp): the run pattern around
    // an operation (the controls shown, run state 1 and back to 0, the navigation updated each
    // time; its result given back), the record of an operation dialog's result in the error
    // state (a failure counts until the same dialog's operation succeeds; InstallError, or
    // UninstallError in uninstall mode, set to "1" when the state becomes failed and to "0"
    // when it is clear again), and the operation of "EmbeddedInstall", whose failure is logged
    // and gives the code of its newest record.
    template <class Operation>
    int32_t runOperation(InstallerUI* ui, int32_t dialog, int32_t sub, bool& controlsDecided, Operation operation);
    void recordOperation(int32_t dialog, int32_t sub, int32_t result);
    int32_t installEmbeddedOf(InstallerUI* ui, const DialogDesc& record);
    // The operations of the other operation dialogs (model/navigation/OperationDialogs.cpp),
    // each giving its result, non-zero when it failed: "Uninstall" (the legacy removal, once per
    // installer; an exception counts as a failure), "CopyProgress" (the installation, or the
    // uninstallation when an action log is open), "RevertInstallation" (the installation just
    // made undone through a copy of its log, or-ed with the revert of the legacy removal),
    // "RegisterApplication" and "UnregisterApplication" (0 on success, and outside their mode).
    int32_t removeLegacyApplicationsOf(InstallerUI* ui);
    int32_t copyProgressOf(InstallerUI* ui);
    int32_t revertInstallationOf(InstallerUI* ui);
    int32_t registerApplicationOf();
    int32_t unregisterApplicationOf();
    // Parts of the start values (model/defaults/).
    // The answer file at the path read as DefValues: 0, or -1 after the front end (when there
    // is one) showed why it cannot be used.
    int32_t readAnswerFile(InstallerUI* ui, const char* path);
    // At debug level 2, every variable with its value, and its default when that differs.
    void logVariables();
    // The parts of readDefValues. A condition of a Value holds when absent or not 0; UseOld
    // keeps an old value when present and not 0.
    bool defValueConditionHolds(const char* condition);
    bool keepsOldValue(const char* useOld);
    void registerDefValues(const PXML& document, const GrowableArray<int32_t>& children);
    // The Value at the tag, the index-th child of its DefValues.
    void readDefValue(const PXML& document, int32_t tag, int32_t index);
    // False, with the reason in the debug log, for a Trigger that cannot run.
    bool readDefValuesTrigger(const PXML& document, int32_t tag, DialogTriggerDesc& trigger);
    // The exclusions of a dialog's or sub-dialog's fields: the Password fields' variables, and
    // the validation variables when asked.
    void excludeFieldVariables(const DialogDesc& dialog, bool validation);
    // Parts of the variable lookup (model/variables/): whether an existence test holds (?name), the
    // lookup of a name without its modifier, and the predefined forms that ask the description, the
    // machine's folders and its proxy settings (the text stays valid while holder lives).
    bool variableExists(const char* name);
    int32_t lookUpVariable(const char* name, char* buffer, int32_t size);
    int32_t getDescriptionText(const char* path, char* buffer, int32_t size);
    int32_t getShellFolder(const char* folder, char* buffer, int32_t size);
    const char* proxyFor(bool https, String& holder);
    // The attributes and content of a dialog or sub-dialog element; its button count
    // (model/dialogs/DialogReader.cpp).
    int32_t readDialogElement(DialogDesc& dialog, int32_t tag);
    // One trigger (model/triggers/), and the kinds that take more than a line: the text replaced
    // in a variable, the variable set to a file's path or reset, the window command, the debug
    // line, the disk space of a Directory field's variable evaluated again.
    void runTrigger(InstallerUI* ui, const DialogTriggerDesc& trigger);
    void replaceInVariable(const DialogTriggerDesc& trigger);
    void checkFileTrigger(const char* variable, const char* value);
    void runWindowTrigger(InstallerUI* ui, const char* value);
    void logDebugTrigger(const char* value);
    void updateDiskSpaceTrigger(const char* variable);
    // Whether the Condition attribute of a CommandLineOverrides element holds (missing: yes)
    // (model/overrides/).
    bool overrideConditionHolds(int32_t tag);
    // Parts of the navigation (model/navigation/): whether a page's Condition lets it be entered,
    // the current sub-dialog's record (null without one), whether the current page is flagged
    // Finish, and the retained controls of the page being left.
    bool dialogConditionHolds(const DialogDesc* dialog);
    DialogDesc* currentSubDialogRecord();
    bool currentPageIsFinish();
    void retainControlsOfCurrentPage(InstallerUI* ui);
    // Whether the variable (Alias/name reaching an embedded installer) is recalculated from an
    // expression that contains the reference.
    bool recalculatedFrom(const char* variable, const char* reference);
};

// The action lists of the install description (RunFiles): each child of an element named by
// the tag is one small action, named by its element name: a document or URL opened, a program
// run, a file copied, written from the payload or removed, a directory removed, a registry
// change. A failing action never stops the list; its result goes to its ResultVariable.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/File.h"
#include "model/InstallerRecords.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/TreeRemoval.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

// The room of an action's text and working directory, and of its arguments.
constexpr int32_t kTextSize = Installer::kPathSize;
// Arguments whose expansion does not fit this room with its terminator cause the action to be
// refused, as a cut command line could mean something else.
constexpr int32_t kArgumentsSize = 4096;
// How often a document's opening is looked at; it is handed over at once.
constexpr int32_t kDocumentPollMilliseconds = 100;
// The mode the log line of a CreateFile shows when no FileMod is given.
constexpr uint32_t kDefaultFileMode = 0444;

// A new action needs a value here, a row in kRunActions and a case in perform. If it has no text
// of its own, it must also join the ownChildren test in run, or run will skip it.
enum class RunAction {
    kOpenDocument,
    kOpenUrl,
    kRunProgram,
    kRunProgramEx,
    kCopyFile,
    kRegistry,
    kRemoveFile,
    kRemoveDir,
    kCreateFile,
    kChangeOwner,
    kUnknown
};

struct RunActionName {
    const char* name;
    RunAction action;
};
constexpr RunActionName kRunActions[] = {
    {"OpenDocument", RunAction::kOpenDocument}, {"OpenURL", RunAction::kOpenUrl},
    {"RunProgram", RunAction::kRunProgram},     {"RunProgramEx", RunAction::kRunProgramEx},
    {"CopyFile", RunAction::kCopyFile},         {"Registry", RunAction::kRegistry},
    {"RemoveFile", RunAction::kRemoveFile},     {"RemoveDir", RunAction::kRemoveDir},
    {"CreateFile", RunAction::kCreateFile},     {"ChangeOwner", RunAction::kChangeOwner},
};

// Compares without regard to case. A name that is not in the table gives kUnknown, which run
// reports and skips.
RunAction actionOf(const char* name) {
    for (const RunActionName& entry : kRunActions) {
        if (equalsIgnoringCase(name, entry.name)) return entry.action;
    }
    return RunAction::kUnknown;
}

// The words of the Details list, one bit each.
constexpr uint32_t kNoExpansion = 1;
// Leaves the action's text as written instead of normalizing it as a path. WorkDir is normalized
// regardless.
constexpr uint32_t kNoPathCorrection = 2;
// Lowercase and Uppercase apply to the action's text alone, not to WorkDir or Arguments. Given
// together, they cancel each other with a warning.
constexpr uint32_t kLowercase = 4;
constexpr uint32_t kUppercase = 8;
// Passed on to logProgramStart, so it matters only to RunProgram and RunProgramEx.
constexpr uint32_t kLessDebug = 16;
// Read only by removeDirectory, where it turns the removal of empty directories into the removal
// of a whole tree.
constexpr uint32_t kRecursive = 32;
struct DetailsWord {
    const char* word;
    uint32_t bit;
};
constexpr DetailsWord kDetailsWords[] = {
    {"NoExpansion", kNoExpansion}, {"NoPathCorrection", kNoPathCorrection}, {"Lowercase", kLowercase},
    {"Uppercase", kUppercase},     {"LessDebug", kLessDebug},               {"Recursive", kRecursive},
};

}  // namespace

// One child of a tag element, run as its action: its attributes read, its texts expanded, the
// action done and its result given to its ResultVariable.
class RunFilesAction {
public:
    // Keeps references and pointers, not copies, so the Wini, its description and the tag text
    // must outlive the action. RunFiles makes one object per child and runs it once, so flags and
    // texts start empty each time.
    RunFilesAction(Wini& wini, InstallerUI* ui, const char* tag, int32_t index)
        : wini_(wini), description_(wini.description_), ui_(ui), tag_(tag), index_(index) {}

    // Runs the action when its Condition holds; true when a CreateFile could not write its file.
    bool run();

private:
    const char* attribute(const char* name) const { return description_.GetAttribute(index_, name); }
    // A condition attribute that is there and holds; an empty one holds.
    bool holds(const char* name) {
        // An absent attribute does not hold. This suits switches that are off by default;
        // readFlags must therefore ask separately whether ErrorOutput is there at all.
        const char* condition = attribute(name);
        return condition != nullptr && wini_.EvaluateCondition(condition) > 0;
    }
    void readDetails();
    void readFlags();
    // The text, working directory and arguments; false, with an error line, when one does not
    // fit its room whole.
    bool readTexts(bool usesText);
    // The expansion of the text into the room; false when it was cut.
    bool expandInto(const char* text, char* room, int32_t size);
    // Does the chosen action and returns its result, 0 when there is no failure to report. It
    // relies on readFlags and readTexts having filled the members.
    int32_t perform();
    int32_t openDocument();
    int32_t runProgram();
    int32_t runProgramEx();
    int32_t copyFile();
    int32_t removeFile();
    int32_t removeDirectory();
    int32_t createFile();

    Wini& wini_;
    const PXML& description_;
    InstallerUI* ui_;
    const char* tag_;
    int32_t index_;
    const char* name_ = "";
    RunAction action_ = RunAction::kUnknown;
    uint32_t details_ = 0;
    int32_t flags_ = 0;
    // The progress interval in milliseconds, where 0 means that no progress was asked for.
    int32_t poll_ = 0;
    char text_[kTextSize] = {};
    char workDir_[kTextSize] = {};
    // Tells a WorkDir that expands to nothing from one that is absent: only the absent one is
    // passed to the program start as null.
    bool hasWorkDir_ = false;
    char arguments_[kArgumentsSize] = {};
    // Set only when the extraction in createFile throws. It is kept apart from the numeric result
    // because it alone decides what run returns.
    bool creationFailed_ = false;
};

// The early returns leave the ResultVariable untouched, so after a skipped action it keeps its
// former value. Once the texts are being read, a result is stored even if the action is refused.
bool RunFilesAction::run() {
    const PXMLTag* element = description_.GetTag(index_);
    if (element == nullptr || element->name == nullptr || element->name[0] == '\0') return false;
    if (!conditionApplies(wini_, attribute("Condition"))) return false;
    name_ = element->name;
    // Needs name_, which its warnings print, so it comes after the name is set.
    readDetails();
    const char* log = attribute("Log");
    // The Log text is shown before the action is done, and even for an unknown one, unlike the Log
    // of a registry child, which follows its action.
    if (ui_ != nullptr && log != nullptr && log[0] != '\0') {
        String shown;
        (void)wini_.ExpandToString(log, &shown, 0);
        ui_->appendLog(shown.c_str() != nullptr ? shown.c_str() : "", true);
    }
    action_ = actionOf(name_);
    if (action_ == RunAction::kUnknown) {
        wini_.debugLine("WARNING: Unknown action (skipped): %s", name_);
        return false;
    }
    readFlags();
    // These two read their own children and attributes; every other action needs its text.
    const bool ownChildren = action_ == RunAction::kRunProgramEx || action_ == RunAction::kRegistry;
    if (!ownChildren && (element->text == nullptr || element->text[0] == '\0')) return false;
    // When a text does not fit, nothing is performed and the result is -1, which the
    // ResultVariable shows as 1.
    const int32_t result = readTexts(!ownChildren) ? perform() : -1;
    const char* variable = attribute("ResultVariable");
    if (variable != nullptr && variable[0] != '\0') {
        // The variable receives the result without its sign. Widening first matters for INT32_MIN,
        // whose magnitude, 2147483648, does not fit 32 bits.
        const long long magnitude = std::llabs(static_cast<long long>(result));
        (void)wini_.SetVariable(variable, std::to_string(magnitude).c_str());
    }
    return creationFailed_;
}

void RunFilesAction::readDetails() {
    const char* list = attribute("Details");
    if (list == nullptr) return;
    const std::string all = list;
    // Moving start past the separator, or past the end, ends the loop. For "Lowercase;LessDebug",
    // 19 characters long, the words begin at 0 and 10, start then becomes 20, and details_ is 4 |
    // 16 = 20.
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string word = all.substr(start, end - start);
        start = end + 1;
        // Doubled or trailing semicolons give empty words, which are ignored. Blanks are not
        // trimmed, so they count as part of a word.
        if (word.empty()) continue;
        uint32_t bit = 0;
        for (const DetailsWord& known : kDetailsWords) {
            if (equalsIgnoringCase(word.c_str(), known.word)) bit = known.bit;
        }
        if (bit == 0) wini_.debugLine("WARNING: Unrecognized details flag (%s) for tag %s", word.c_str(), name_);
        details_ |= bit;
    }
}

void RunFilesAction::readFlags() {
    if (holds("Wait")) flags_ |= Installer::kRunWait;
    if (holds("AsRoot")) flags_ |= Installer::kRunAsAdministrator;
    if (holds("Asynchronous")) flags_ |= Installer::kRunAsynchronous;
    // Tens of milliseconds; a negative interval means no pause, as 0 does.
    const int64_t interval = static_cast<int64_t>(parseIntAtoi(attribute("ProgressUpdate"))) * 10;
    // The attribute counts in tens: 5 gives 50 ms and -3 gives 0. The product is computed in 64
    // bits, so 300000000 becomes 3000000000 and is then limited to INT32_MAX instead of wrapping
    // to a negative number.
    poll_ = interval <= 0 ? 0 : interval > INT32_MAX ? INT32_MAX : static_cast<int32_t>(interval);
    if (poll_ != 0) flags_ |= Installer::kRunProgress;
    // Error output is on by default, so it is switched off only when the attribute is present and
    // its condition does not hold.
    if (attribute("ErrorOutput") != nullptr && !holds("ErrorOutput")) flags_ |= Installer::kRunNoErrorOutput;
}

// A result equal to the size still fits. The room may hold a shortened text after a false return,
// so callers must not act on it.
bool RunFilesAction::expandInto(const char* text, char* room, int32_t size) {
    return wini_.ExpandString(text, room, size, 0) <= size;
}

// Fills text_, workDir_ and arguments_ for perform. NoExpansion concerns the text only; WorkDir
// and Arguments are expanded in any case.
bool RunFilesAction::readTexts(bool usesText) {
    const char* text = description_.GetTag(index_)->text;
    if (text == nullptr) text = "";
    // A text cut to fit names another file or program: it is not acted on.
    bool fits = true;
    if ((details_ & kNoExpansion) != 0) {
        // Strictly less, because strlen does not count the terminator that must fit as well.
        fits = std::strlen(text) < sizeof text_;
        (void)copyBounded(text_, text, sizeof text_);
    } else {
        fits = expandInto(text, text_, sizeof text_);
    }
    // RunProgramEx and Registry do not use the element's own text, so one that is too long does
    // not stop them.
    if (!fits && usesText) {
        wini_.debugLine("ERROR: The text of %s in <%s> is longer than %d characters; the action is passed over",
                        name_, tag_, kTextSize - 1);
        return false;
    }
    // A URL is not a file path and stays as it is, even without NoPathCorrection. The case change
    // below still applies to it.
    if (action_ != RunAction::kOpenUrl && (details_ & kNoPathCorrection) == 0) (void)normalizePathInPlace(text_);
    const bool lower = (details_ & kLowercase) != 0;
    const bool upper = (details_ & kUppercase) != 0;
    if (lower && upper) {
        wini_.debugLine("WARNING: Encountered Details attribute containing both Lowercase and Uppercase (tag: %s, "
                        "child: %s)!",
                        tag_, name_);
    } else if (lower || upper) {
        for (char* c = text_; *c != '\0'; ++c) {
            // The character functions are undefined for negative values other than EOF, which a
            // plain char above 127 may be, hence the unsigned byte.
            const auto byte = static_cast<unsigned char>(*c);
            *c = static_cast<char>(lower ? std::tolower(byte) : std::toupper(byte));
        }
    }
    if (const char* workDir = attribute("WorkDir"); workDir != nullptr) {
        hasWorkDir_ = true;
        if (!expandInto(workDir, workDir_, sizeof workDir_)) {
            wini_.debugLine("ERROR: The WorkDir of %s in <%s> is longer than %d characters; the action is passed over",
                            name_, tag_, kTextSize - 1);
            return false;
        }
        (void)normalizePathInPlace(workDir_);
    }
    // Arguments are only expanded: path normalization or a change of case could alter what the
    // program receives.
    if (const char* arguments = attribute("Arguments"); arguments != nullptr) {
        if (!expandInto(arguments, arguments_, sizeof arguments_)) {
            wini_.debugLine("ERROR: The Arguments of %s in <%s> are longer than %d characters; the action is passed "
                            "over",
                            name_, tag_, kArgumentsSize - 1);
            return false;
        }
    }
    return true;
}

int32_t RunFilesAction::perform() {
    switch (action_) {
        case RunAction::kOpenDocument:
        case RunAction::kOpenUrl:
            return openDocument();
        case RunAction::kRunProgram:
            return runProgram();
        case RunAction::kRunProgramEx:
            return runProgramEx();
        case RunAction::kCopyFile:
            return copyFile();
        case RunAction::kRegistry:
            // The registry action returns nothing, so the ResultVariable gets 0 even when one of
            // its children failed. Those failures are found in the log.
            wini_.runRegistryAction(ui_, index_);
            return 0;
        case RunAction::kRemoveFile:
            return removeFile();
        case RunAction::kRemoveDir:
            return removeDirectory();
        case RunAction::kCreateFile:
            return createFile();
        case RunAction::kChangeOwner:
            wini_.debugLine("WARNING: Change file owner is NOT implemented on Windows!");
            return -1;
        // run returns before perform for an unknown action; the case is here so that the switch
        // names every value.
        case RunAction::kUnknown:
            break;
    }
    return 0;
}

// Serves documents and URLs alike, since kRunDocument has text_ opened rather than run as a
// program. Polling uses the fixed document interval, not the ProgressUpdate one.
int32_t RunFilesAction::openDocument() {
    ScopedErrorChain error;
    wini_.runProgram(error.out(), text_, nullptr, flags_ | Installer::kRunDocument, nullptr, nullptr,
                     kDocumentPollMilliseconds, nullptr, nullptr);
    const bool failed = static_cast<bool>(error);
    const std::string chain = failed ? " | " + Wini::chainLine(error.get()) : "";
    wini_.debugLine("%s%s was %sopened: (%d%s) \"%s\"", failed ? "ERROR: " : "",
                    action_ == RunAction::kOpenUrl ? "URL" : "Document", failed ? "NOT " : "", error.code(),
                    chain.c_str(), text_);
    return error.code();
}

// start only points into this object's buffers and is used for this one call. The returned code
// comes from the error chain.
int32_t RunFilesAction::runProgram() {
    Wini::ProgramStart start;
    start.program = text_;
    start.arguments = arguments_;
    start.workingDirectory = hasWorkDir_ ? workDir_ : nullptr;
    start.flags = flags_;
    ScopedErrorChain error;
    wini_.logProgramStart(error.out(), start, nullptr, ui_, poll_, "RunProgram", (details_ & kLessDebug) != 0);
    return error.code();
}

// Takes the program from the element's own description instead of its text, while Arguments,
// WorkDir and the flags are read as for RunProgram. If that description cannot be read, nothing is
// started and its error code is the result.
int32_t RunFilesAction::runProgramEx() {
    RunProgramDesc desc;
    String fileName;
    ScopedErrorChain error;
    wini_.readRunProgramEx(error.out(), &desc, &fileName, index_);
    if (error) {
        wini_.debugLine("ERROR: Failed to extract extended run program params: %s",
                        Wini::chainLine(error.get()).c_str());
        return error.code();
    }
    Wini::ProgramStart start;
    // The file name's c_str may be null, so an empty text is passed in its place.
    start.program = fileName.c_str() != nullptr ? fileName.c_str() : "";
    start.arguments = arguments_;
    start.workingDirectory = hasWorkDir_ ? workDir_ : nullptr;
    start.flags = flags_;
    wini_.logProgramStart(error.out(), start, &desc, ui_, poll_, "RunProgramEx", (details_ & kLessDebug) != 0);
    return error.code();
}

int32_t RunFilesAction::copyFile() {
    const char* dest = attribute("Dest");
    if (dest == nullptr || dest[0] == '\0') {
        wini_.debugLine("ERROR: Copy file without Dest attribute!");
        return 1;
    }
    char target[kTextSize] = {};
    bool copied = false;
    // A Dest that does not fit skips the copy, leaves copied false and so ends in the same failure
    // line and result 1. Dest is expanded even with NoExpansion.
    if (expandInto(dest, target, sizeof target)) {
        (void)collapseDoubleSeparators(target);
        copied = wini_.copyFile(text_, target);
    }
    wini_.debugLine("%sAdditional copy %s: \"%s\"", copied ? "" : "ERROR: ", copied ? "" : "FAILED ", target);
    return copied ? 0 : 1;
}

int32_t RunFilesAction::removeFile() {
    if (InstallerFileUtils::removeFile(text_) == 0) {
        wini_.debugLine("Additionally removed file : \"%s\"", text_);
        return 0;
    }
    // Asked only after the removal failed, to tell a file that resists, result 1, from one that is
    // not there. The latter counts as success, because the wanted state is already reached.
    if (pathExists(text_)) {
        wini_.debugLine("ERROR: Remove file could not remove file \"%s\"!", text_);
        return 1;
    }
    wini_.debugLine("WARNING: Tried to remove a file that doesn't exist \"%s\".", text_);
    return 0;
}

int32_t RunFilesAction::removeDirectory() {
    const bool recursive = (details_ & kRecursive) != 0;
    // The check comes before anything is deleted, and before the existence test, so a refused tree
    // gives 1 even if it does not exist. Without Recursive it is not needed, as only empty
    // directories are removed.
    if (recursive && !isRemovableTree(text_)) {
        wini_.reportFailure("ERROR: Remove dir refused to remove the tree \"%s\"!", text_);
        return 1;
    }
    if (!isDirectory(text_)) {
        wini_.debugLine("WARNING: Tried to remove a directory that doesn't exist \"%s\".", text_);
        return 0;
    }
    const int32_t removed = recursive ? InstallerFileUtils::deleteMatchingRecursive(text_, "*", true)
                                      : InstallerFileUtils::removeEmptyDirectoryChain(text_);
    // An empty folder removed with its tree counts no match, yet it is gone.
    if (removed > 0 || !pathExists(text_)) {
        wini_.debugLine("Additionally removed dir : \"%s\"", text_);
        return 0;
    }
    wini_.debugLine("ERROR: Remove dir could not remove directories \"%s\"!", text_);
    return 1;
}

// text_ names the payload alias and Dest the directory to write into. The result is 1 for each
// failure, but a missing or overlong Dest does not set creationFailed_.
int32_t RunFilesAction::createFile() {
    const char* dest = attribute("Dest");
    if (dest == nullptr || dest[0] == '\0') {
        wini_.debugLine("ERROR: Create file without Dest attribute (alias: \"%s\")!", text_);
        return 1;
    }
    char directory[kTextSize] = {};
    if (!expandInto(dest, directory, sizeof directory)) {
        wini_.debugLine("ERROR: The Dest of %s in <%s> is longer than %d characters; the action is passed over",
                        name_, tag_, kTextSize - 1);
        return 1;
    }
    (void)collapseDoubleSeparators(directory);
    uint32_t mode = kDefaultFileMode;
    const char* modeText = attribute("FileMod");
    bool modeGiven = false;
    if (modeText != nullptr) {
        modeGiven = parseUnsignedInteger(mode, modeText, 0) != 0;
        if (!modeGiven) {
            // Set again because the failed parse may have changed mode.
            mode = kDefaultFileMode;
            wini_.debugLine("WARNING: Failed to parse file modification - provided string: %s", modeText);
        }
    }
    // Receives the path of the file actually written, which the mode change needs, since Dest
    // gives only the directory.
    String written;
    try {
        wini_.extractAlias(written, text_, directory, holds("ExpandVarsInFile"), holds("StripExeExt"),
                           static_cast<int32_t>(mode));
    } catch (const GenericError& failure) {
        wini_.debugLine("%s", failure.getText());
        // The exception is turned into a result here so that the remaining actions still run. The
        // flag makes RunFiles return 1.
        creationFailed_ = true;
        return 1;
    }
    // Without a FileMod the file keeps the mode the installation gives it (a program's name is
    // runnable), since descriptions made for Windows never set one.
    if (modeGiven) {
        const host::Result set = host::setFileMode(written.c_str(), mode);
        if (!set.ok()) {
            wini_.debugLine("ERROR: Could not give %s the mode 0%o: %s", written.c_str(), mode, set.message.c_str());
            return 1;
        }
    }
    wini_.debugLine("Created a file from alias(%s) : \"%s\" (0%o)", text_, directory, mode);
    return 0;
}

// Returns -1 for a null tag, 1 when at least one CreateFile could not write its file, and
// otherwise 0, even if other actions failed or no such tag exists.
int32_t Wini::RunFiles(InstallerUI* ui, const char* tag) {
    if (tag == nullptr) return -1;
    debugLine("Running Files for installation tag: <%s>", tag);
    int32_t result = 0;
    bool found = false;
    GrowableArray<int32_t> children;
    // Each search continues from the element found last, so all elements with this tag are run, in
    // the order FindTag gives them.
    for (int32_t element = description_.FindTag(tag, -1); element >= 0; element = description_.FindTag(tag, element)) {
        // Set before the condition is tested: an element whose Condition fails still counts as
        // found and brings no warning.
        found = true;
        if (!conditionApplies(*this, description_.GetAttribute(element, "Condition"))) continue;
        // The array is reused, and without clearing it the previous element's actions could run
        // again.
        children.clear();
        if (description_.GetChildren(element, children) != 0) {
            debugLine("ERROR: Reading the actions of <%s>: out of memory", tag);
            continue;
        }
        for (int32_t child : children) {
            // The result is only ever raised to 1, so a later success does not hide an earlier
            // failure.
            if (RunFilesAction(*this, ui, tag, child).run()) result = 1;
        }
        if (ui != nullptr) ui->appendLog(nullptr, true);
    }
    if (!found) debugLine("WARNING: No <%s> tag found in installation.", tag);
    return result;
}

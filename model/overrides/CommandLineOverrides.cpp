// The install description's rules for the command line (CommandLineOverrides): the names it
// allows, the arguments it answers with a message (and perhaps an exit code), and the values it
// accepts for an argument. They act on the argument list right after the description is parsed.
#include <cstring>

#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "support/containers/GrowableArray.h"
#include "support/containers/StringHashSet.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/String.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/process/ParamList.h"

namespace {

constexpr const char* kOverridesPath = "OstraGroupInstallation/CommandLineOverrides";
constexpr const char* kDefaultRejection = "Unrecognized command line arguments: ";
// The one name the description cannot refuse: the payload's own file.
constexpr const char* kAlwaysAllowed = "bin";
// Bits of an Argument's Details, in the order of this list.
constexpr const char* kDetailWords = "untitled;required";
// The bit follows the word's place in kDetailWords: the first word gives 1, the second 2. Details
// of "untitled;required" therefore reads as 3, and reordering the words means reordering these
// values.
constexpr uint64_t kDetailUntitled = 1;
constexpr uint64_t kDetailRequired = 2;

// The text of the first child of that name (with case); null when there is none or it is empty.
const char* childText(const PXML& description, int32_t parent, const char* name) {
    // The index goes to GetTag unchecked. A missing child is caught by the null test on the tag.
    int32_t child = description.FindChild(parent, name, -1);
    const PXMLTag* tag = description.GetTag(child);
    return tag != nullptr && !isEmptyText(tag->text) ? tag->text : nullptr;
}

// An orderly stop: the exit code is stored, the run ends without an error.
void stopInOrder(ErrorChain** error) { makeError(error, nullptr, 1, nullptr); }

}  // namespace

// Filter and Argument elements share this test. One without a Condition applies, and only a result
// of 0 switches an element off.
bool Installer::overrideConditionHolds(int32_t tag) {
    const char* condition = description_.GetAttribute(tag, "Condition");
    // A malformed condition (-1) counts as holding, like every test for non-zero.
    return condition == nullptr || EvaluateCondition(condition) != 0;
}

// Works in three steps whose order matters: the Filters collect allowed names, the Argument
// elements act and add their own names, and only then is the command line checked against the set.
// Checking earlier would refuse arguments that an Argument element declares. On return, an empty
// error lets the run go on. A stop and a failure both come back through error.
void Installer::executeCommandLineOverrides(ErrorChain** error, InstallerUI* ui) {
    ErrorChain::release(error);
    if (description_.GetTagCount() == 0 || arguments_ == nullptr) {
        makeError(error, "Installer::executeCommandLineOverrides", -1,
                  "Incomplete initialization for command line overrides.");
        return;
    }
    int32_t overrides = description_.FindPath(kOverridesPath, -1, nullptr);
    if (overrides < 0) return;
    // postInstall falls back on this value when it is called without a ui. Without a ui here it
    // becomes 0.
    graphical_ = ui != nullptr ? ui->isGraphical() : 0;

    // The set exists only once a Filter applies: without one every name is allowed.
    StringHashSet allowedNames;
    // Kept apart from the set's contents: a Filter that applies but lists no usable Arg still
    // turns the check on, and then only "bin" and the names of Argument elements pass.
    bool filtered = false;
    String title;
    String body(kDefaultRejection);
    bool listNames = true;
    // Filters that apply add up their names, but their texts replace one another. A later Title or
    // Body wins only if it isn't empty, whereas List is decided anew each time: after a Filter
    // whose List gives 0, a second one without List turns the listing of names on again.
    for (int32_t filter = description_.FindChild(overrides, "Filter", -1); filter >= 0;
         filter = description_.FindChild(overrides, "Filter", filter)) {
        if (!overrideConditionHolds(filter)) continue;
        filtered = true;
        for (int32_t arg = description_.FindChild(filter, "Arg", -1); arg >= 0;
             arg = description_.FindChild(filter, "Arg", arg)) {
            const char* name = description_.GetTag(arg)->text;
            if (isEmptyText(name)) {
                if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Empty argument filter passed.");
                continue;
            }
            (void)allowedNames.insert(name, true);
        }
        if (const char* text = childText(description_, filter, "Title")) title.assign(text);
        if (const char* text = childText(description_, filter, "Body")) body.assign(text);
        const char* list = description_.GetAttribute(filter, "List");
        listNames = list == nullptr || EvaluateCondition(list) != 0;
    }

    GrowableArray<int32_t> children;
    if (description_.GetChildren(overrides, children) != 0) return;
    for (int32_t child : children) {
        const char* name = description_.GetTag(child)->name;
        if (equalsIgnoringCase(name, "Argument")) {
            // A fresh chain for each child. The first Argument that stops the run hands its chain
            // to the caller, so the remaining children and the filter check are skipped.
            ScopedErrorChain stop;
            applyCommandLineOverride(stop.out(), ui, child, filtered ? &allowedNames : nullptr);
            if (stop) {
                stop.handTo(error);
                // Filter elements were handled above and Static needs nothing here, so both pass
                // silently. Any other tag is logged and skipped.
                return;
            }
        } else if (!equalsIgnoringCase(name, "Static") && !equalsIgnoringCase(name, "Filter")) {
            if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Unrecognized tag in <CommandLineOverrides>: %s", name);
        }
    }
    if (!filtered) return;

    // A null text means that nothing has been rejected so far. It keeps the separator away from
    // the first name (foo and bar give "foo, bar") and ends the check below when every argument
    // passed.
    String rejected;
    for (int32_t i = 0; i < arguments_->count(); ++i) {
        const char* name = arguments_->at(i)->name();
        if (name[0] == '\0' || strcmp(name, kAlwaysAllowed) == 0 || allowedNames.contains(name)) continue;
        if (rejected.c_str() != nullptr) rejected.append(", ");
        rejected.append(name);
    }
    if (rejected.c_str() == nullptr) return;
    String shownTitle;
    String message;
    (void)ExpandToString(title.c_str(), &shownTitle, 0);
    (void)ExpandToString(body.c_str(), &message, 0);
    // The names are added after the expansion, so text typed on the command line is not itself
    // expanded.
    if (listNames) {
        message.append("\n  ");
        message.append(rejected.c_str());
    }
    // Without a ui there is no message and no exit code, but the run still stops.
    if (ui != nullptr) {
        ui->showMessage(message.c_str() != nullptr ? message.c_str() : "", shownTitle.c_str(),
                        InstallerUI::kMessageError, 0);
        ui->setExitCode(-2);
    }
    stopInOrder(error);
}

// Applies one Argument element. The error stays empty unless showOverrideMessage stops the run. A
// null allowedNames means that no Filter applies and no names need collecting.
void Installer::applyCommandLineOverride(ErrorChain** error, InstallerUI* ui, int32_t argument,
                                         StringHashSet* allowedNames) {
    ErrorChain::release(error);
    if (!overrideConditionHolds(argument)) return;
    const char* name = description_.GetAttribute(argument, "Name");
    const char* action = description_.GetAttribute(argument, "Action");
    if (isEmptyText(name) || isEmptyText(action)) return;
    const char* shortName = description_.GetAttribute(argument, "ShortName");
    // Done before the argument is looked up and the action is examined, so even an unknown action
    // leaves the name allowed. An Argument whose Condition fails has already returned and adds
    // nothing.
    if (allowedNames != nullptr) {
        (void)allowedNames->insert(name, true);
        if (!isEmptyText(shortName)) (void)allowedNames->insert(shortName, true);
    }
    uint64_t details = matchListMask(description_.GetAttribute(argument, "Details"), kDetailWords, ';');
    const char* exitCode = description_.GetAttribute(argument, "ExitCode");

    // The message: the Body and Title children, else the element's own text without a title.
    const char* text = nullptr;
    const char* title = nullptr;
    int32_t bodyTag = description_.FindChild(argument, "Body", -1);
    if (bodyTag >= 0) {
        text = description_.GetTag(bodyTag)->text;
        title = childText(description_, argument, "Title");
    } else {
        text = description_.GetTag(argument)->text;
    }

    // The full name goes first; ShortName is tried only when that isn't on the command line.
    int32_t found = arguments_ != nullptr ? arguments_->find(name, -1) : -1;
    if (found < 0 && !isEmptyText(shortName) && arguments_ != nullptr) found = arguments_->find(shortName, -1);
    if (found < 0) {
        // A missing required argument is reported whatever the Action says, and stops the run only
        // if there is an ExitCode.
        if ((details & kDetailRequired) != 0) showOverrideMessage(error, ui, text, title, exitCode, details, true);
        return;
    }
    if (equalsIgnoringCase(action, "print")) {
        // Returning here also passes over ExitCode: a print without text never stops the run.
        if (isEmptyText(text)) {
            if (debugLog_ != nullptr)
                debugLog_->Printf("WARNING: Empty message for command line override with name: %s", name);
            return;
        }
        showOverrideMessage(error, ui, text, title, exitCode, details, false);
    } else if (equalsIgnoringCase(action, "verify")) {
        const char* values = description_.GetAttribute(argument, "Values");
        if (isEmptyText(values)) {
            if (debugLog_ != nullptr) debugLog_->Printf("WARNING: Argument verification is missing Values attribute!");
            return;
        }
        const char* value = arguments_->at(found)->value();
        // With Values "a;b;c", the value "b" gives a non-zero mask and is accepted. An empty value
        // is refused without consulting the list.
        if (value[0] != '\0' && matchListMask(value, values, ';') != 0) return;
        showOverrideMessage(error, ui, text, title, exitCode, details, true);
    } else if (debugLog_ != nullptr) {
        debugLog_->Printf("WARNING: Unknown action was passed to a command line override: %s (arg: %s)", action, name);
    }
}

void Installer::showOverrideMessage(ErrorChain** error, InstallerUI* ui, const char* text, const char* title,
                                    const char* exitCode, uint64_t details, bool isError) {
    ErrorChain::release(error);
    String message;
    String shownTitle;
    (void)ExpandToString(text, &message, 0);
    (void)ExpandToString(title, &shownTitle, 0);
    // The presence of ExitCode decides, not its number: "0" stops the run with exit code 0, while
    // an absent or empty one shows the message and lets the run continue.
    bool stops = !isEmptyText(exitCode);
    if (ui != nullptr) {
        ui->showMessage(message.c_str() != nullptr ? message.c_str() : "", shownTitle.c_str(),
                        isError ? InstallerUI::kMessageError : InstallerUI::kMessageInformation,
                        (details & kDetailUntitled) != 0 ? InstallerUI::kMessageUntitled : 0);
        if (stops) ui->setExitCode(parseIntLoose(exitCode));
    }
    if (stops) stopInOrder(error);
}

// The program of a RunProgramEx action, read from its children (its file, environment, standard
// streams, arguments and error mode), and the debug line of every program an action starts.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "model/InstallerRecords.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/Paths.h"

namespace {

// Turns the child tags of an action's element into a program's file name and a RunProgramDesc, and
// runs programs with a debug line about the result. readRunProgramEx walks the children and lets
// one helper per kind fill a fresh entry, which joins the description only if it was read without
// an error. Just the element itself, its child list and the file name can fail the whole reading;
// trouble with another child becomes a warning in the debug log. logProgramStart passes a
// description on to runProgram first and logs afterwards, because the line tells how the run went
// and must have its secrets masked.
constexpr const char* kReaderLocation = "RunProgramEx";
constexpr const char* kEnvironmentLocation = "Environment";
constexpr const char* kPipeSetupLocation = "Pipe";
// The Flags words of an Environment child, in the order of their bits.
constexpr const char* kEnvironmentFlagWords = "KeepCurrent;Append;Prepend";
// What a secret variable's value is shown as.
constexpr const char* kMaskedValue = "********";

// The expansion of the text as a std::string; empty when it gives nothing (or, strict, names an
// unknown variable).
std::string expanded(Installer& installer, const char* text, int32_t flags) {
    if (text == nullptr || text[0] == '\0') return "";
    String out;
    (void)installer.ExpandToString(text, &out, flags);
    // The expansion's own result is dropped, so callers know a failure only by the empty text. A
    // text that properly expands to nothing looks the same to them.
    return out.text();
}

// On an error the entry may be half filled, for instance with a name and flags but no value; the
// caller must then drop it.
void readEnvironment(ErrorChain** error, RunProgramEnvironment* out, Installer& installer, const PXML& description,
                     int32_t element) {
    const char* name = description.GetAttribute(element, "Name");
    // Strict, because a name with an unresolved variable in it would set some other environment
    // variable.
    const std::string expandedName = expanded(installer, name, InstallExchangeInfo::kExpandFailOnUnknown);
    if (expandedName.empty()) {
        makeError(error, kEnvironmentLocation, -1, "Could not expand environment variable name: %s",
                  name != nullptr ? name : "<unknown>");
        return;
    }
    out->name.assign(expandedName.c_str());
    out->flags =
        static_cast<int32_t>(matchListMask(description.GetAttribute(element, "Flags"), kEnvironmentFlagWords, ';'));
    // KeepCurrent needs no value, so this return comes before the value check and leaves the value
    // unset.
    if ((out->flags & RunProgramEnvironment::kKeepCurrent) != 0) return;
    // The value is required: an element without text (or an empty one) has none.
    const char* text = description.GetTag(element)->text;
    if (text == nullptr || text[0] == '\0') {
        makeError(error, kEnvironmentLocation, -1, "Environment variable tag is missing a value");
        return;
    }
    // Only the raw text must be non-empty. One that expands to nothing is accepted and gives the
    // variable an empty value.
    out->value.assign(expanded(installer, text, 0).c_str());
}

void readPipe(ErrorChain** error, RunProgramPipe* out, Installer& installer, const PXML& description,
              int32_t element) {
    const char* type = description.GetAttribute(element, "Type");
    if (type == nullptr || type[0] == '\0') {
        makeError(error, kPipeSetupLocation, -1, "Pipes require \"Type\" attribute");
        return;
    }
    // The stream is settled before the destination, so a void pipe also carries its stream number.
    if (equalsIgnoringCase(type, "stdout")) {
        out->stream = RunProgramPipe::kStdout;
    } else if (equalsIgnoringCase(type, "stderr")) {
        out->stream = RunProgramPipe::kStderr;
    } else if (equalsIgnoringCase(type, "stdin")) {
        out->stream = RunProgramPipe::kStdin;
    } else {
        makeError(error, kPipeSetupLocation, -1, "Unknown pipe type %s", type);
        return;
    }
    const char* dest = description.GetAttribute(element, "Dest");
    // A void pipe returns before the element's text is read, so it needs no file name.
    if (dest != nullptr && equalsIgnoringCase(dest, "void")) {
        out->destination = RunProgramPipe::kVoid;
        return;
    }
    // A missing or empty Dest means a file, the same as the word "file".
    if (dest != nullptr && dest[0] != '\0' && !equalsIgnoringCase(dest, "file")) {
        makeError(error, kPipeSetupLocation, -1, "Specified pipe destination is not supported: %s", dest);
        return;
    }
    out->destination = RunProgramPipe::kFile;
    const std::string file = expanded(installer, description.GetTag(element)->text, 0);
    if (file.empty()) {
        makeError(error, kPipeSetupLocation, -1, "Invalid or no pipe destination file name provided");
        return;
    }
    out->file.assign(file.c_str());
}

// Never fails: an empty text is an empty argument.
void addArgument(String* out, Installer& installer, const PXML& description, int32_t element) {
    out->assign(expanded(installer, description.GetTag(element)->text, 0).c_str());
}

// Every occurrence of a value in the text becomes the mask; the longest values first, so a
// secret that holds another is masked whole.
std::string masked(std::string text, const std::vector<std::string>& values) {
    // The values must not be empty: an empty one is found at every position, and the text would
    // grow without end.
    const size_t maskLength = std::strlen(kMaskedValue);
    for (const std::string& value : values) {
        // The search goes on behind the inserted mask, not inside it. With the value "*", "a*b"
        // becomes "a********b" and the next look starts at 1 + 8 = 9, on the "b"; starting at 1
        // again would never end.
        for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, at + maskLength)) {
            text.replace(at, value.size(), kMaskedValue);
        }
    }
    return text;
}

}  // namespace

// Without a FileName child this gives no error and leaves fileName as it was; with several, the
// last one wins. Entries are appended to desc, and those read before a failure stay in it.
void Wini::readRunProgramEx(ErrorChain** error, RunProgramDesc* desc, String* fileName, int32_t element) {
    ErrorChain::release(error);
    if (description_.GetTag(element) == nullptr) {
        makeError(error, kReaderLocation, -1, "Invalid input node index");
        return;
    }
    GrowableArray<int32_t> children;
    if (description_.GetChildren(element, children) != 0) {
        makeError(error, kReaderLocation, -2, "Unable to enumerate node children");
        return;
    }
    for (int32_t index : children) {
        const PXMLTag* child = description_.GetTag(index);
        // A child whose condition does not apply is skipped before its text is expanded, so it can
        // neither fail nor warn.
        if (!conditionApplies(*this, description_.GetAttribute(index, "Condition"))) continue;
        const char* name = child->name != nullptr ? child->name : "";
        // A new chain for each child, so one child's warning neither stops nor colours the next.
        ScopedErrorChain warning;
        if (equalsIgnoringCase(name, "FileName")) {
            std::string file = expanded(*this, child->text, kExpandFailOnUnknown);
            if (file.empty()) {
                makeError(error, kReaderLocation, -3, "Could not expand the FileName tag data (missing variables?)");
                return;
            }
            (void)normalizePathInPlace(&file[0]);
            // Assigned as a C string: the path was normalised in place, which can move its end
            // without changing the std::string's size.
            fileName->assign(file.c_str());
        } else if (equalsIgnoringCase(name, "Environment")) {
            RunProgramEnvironment entry;
            readEnvironment(warning.out(), &entry, *this, description_, index);
            // The append is tried only for an entry read without a warning, so a half-filled one
            // never reaches the program's start.
            if (!warning && !desc->environment.append(entry)) {
                ErrorChain::assign(warning.out(), ErrorChain::outOfMemory());
            }
        } else if (equalsIgnoringCase(name, "Pipe")) {
            RunProgramPipe entry;
            readPipe(warning.out(), &entry, *this, description_, index);
            if (!warning && !desc->pipes.append(entry)) ErrorChain::assign(warning.out(), ErrorChain::outOfMemory());
        } else if (equalsIgnoringCase(name, "Argument")) {
            String argument;
            addArgument(&argument, *this, description_, index);
            if (!desc->arguments.append(argument)) ErrorChain::assign(warning.out(), ErrorChain::outOfMemory());
        } else if (equalsIgnoringCase(name, "SystemErrorHandling")) {
            uint32_t mode = 0;
            if (child->text == nullptr || child->text[0] == '\0') {
                debugLine("WARNING: SystemErrorHandling requires node data");
            } else if (parseUnsignedInteger(mode, child->text, 16) == 0) {
                debugLine("WARNING: SystemErrorHandling data must be a number");
            } else {
                // The cast keeps the bits, and ErrorModeScope casts them back. The separate flag
                // is needed because 0 is a mode too and could not stand for "not given".
                desc->errorMode = static_cast<int32_t>(mode);
                desc->errorModeGiven = true;
            }
        } else {
            debugLine("WARNING: Unrecognized child tag in %s encountered (%s)", kReaderLocation, name);
        }
        if (warning) debugLine("WARNING: [%s] %s", kReaderLocation, chainLine(warning.get()).c_str());
    }
}

void Wini::logProgramStart(ErrorChain** error, const ProgramStart& start, RunProgramDesc* extended, InstallerUI* ui,
                           int32_t pollMilliseconds, const char* label, bool shortForm) {
    ScopedErrorChain unwanted;
    error = unwanted.standInFor(error);
    // No output string is passed, so the run is never captured, even if the flags ask for it.
    runProgram(error, start.program, start.arguments, start.flags, start.workingDirectory, ui, pollMilliseconds,
               nullptr, extended);
    if (debugLog_ == nullptr) return;
    // This covers more than a failed start: when the flags ask to wait, createProcess also reports
    // a nonzero exit code as an error, and the line then says "NOT started" for a program that did
    // run.
    const bool failed = *error != nullptr;
    const int32_t code = getErrorCode(*error);
    if (shortForm) {
        // The short form names no program, argument or error text, so it needs no masking.
        debugLog_->Printf("%s%s was %sstarted: (%d)", failed ? "ERROR: " : "", label, failed ? "NOT " : "", code);
        return;
    }
    // The expanded texts may hold what a user typed into a password field, which no log shows.
    std::vector<std::string> secrets;
    {
        // The lock is held just while the values are copied; masking and printing work on the
        // copies. Empty values are left out because masked() cannot take them.
        VariablesGuard guard(variablesMutex_);
        for (const InstallVariable& variable : variables_) {
            if (variable.value[0] != '\0' && isVariableSecret(variable.name)) secrets.emplace_back(variable.value.c_str());
        }
    }
    // With "abc" before "abc123", the text "abc123" would become "********123" and show the rest
    // of the longer secret.
    std::sort(secrets.begin(), secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    const std::string program = masked(start.program != nullptr ? start.program : "", secrets);
    const std::string arguments = masked(start.arguments != nullptr ? start.arguments : "", secrets);
    std::string list;
    if (extended != nullptr) {
        for (int32_t i = 0; i < extended->arguments.count(); ++i) {
            if (i > 0) list += ' ';
            list += extended->arguments[i].text();
        }
    }
    // Masked after joining, so a secret with a blank in it is found even when it is spread over
    // two arguments.
    list = masked(list, secrets);
    // Error texts can quote the program's path, as the time limit message of runAsynchronously
    // does, so the chain is masked too.
    const std::string chain = failed ? " | " + masked(chainLine(*error), secrets) : "";
    const bool hasList = extended != nullptr && extended->arguments.count() > 0;
    // A failure with code 5 reads: ERROR: label was NOT started: (5 | chain) "program arguments
    // list". The blanks before the arguments and the list appear only when there are some.
    debugLog_->Printf("%s%s was %sstarted: (%d%s) \"%s%s%s%s%s\"", failed ? "ERROR: " : "", label, failed ? "NOT " : "",
                      code, chain.c_str(), program.c_str(), arguments.empty() ? "" : " ", arguments.c_str(),
                      hasList ? " " : "", list.c_str());
}

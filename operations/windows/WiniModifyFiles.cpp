// The text-file modifications of an installation: the ModifyFiles sections' files, each
// recorded in the action log before its target is changed (the change itself is the engine's
// modifyFile).
#include <string>

#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "model/modifications/FileModifier.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kSectionTag = "ModifyFiles";
constexpr const char* kModifiedFileTag = "File";              // without case
constexpr const char* kAddAfterCommand = "AddAfter";  // without case
// The room of a modification's paths, and of its entry.
constexpr int32_t kModificationPathSize = 512;
constexpr int32_t kModificationEntrySize = 4096;

}  // namespace

// Takes the sections in document order, each search going on from the section found before, and
// skips those whose Condition does not hold. A failure does not stop the run: the remaining files
// and sections are still handled, and the result is 1 if anything failed. With no section at all
// the result is 0.
int32_t Wini::modifyFiles(ActionLogWriter& log, InstallerUI* ui) {
    bool failed = false;
    GrowableArray<int32_t> children;
    for (int32_t section = description_.FindTag(kSectionTag, -1); section >= 0;
         section = description_.FindTag(kSectionTag, section)) {
        if (!conditionApplies(*this, description_.GetAttribute(section, "Condition"))) continue;
        children.clear();
        // A section whose children cannot be read is given up as a whole, but later sections still
        // get their turn.
        if (description_.GetChildren(section, children) != 0) {
            if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Reading the file modifications: out of memory");
            failed = true;
            continue;
        }
        for (int32_t c = 0; c < children.count(); ++c) {
            const PXMLTag* child = description_.GetTag(children[c]);
            const char* path = description_.GetAttribute(children[c], "Path");
            const char* command = description_.GetAttribute(children[c], "Command");
            // Anything but a File child with a Path, some text and the AddAfter command is passed
            // over without counting as a failure: "addafter" is accepted, while a command
            // "Replace" leaves the result at 0. The null tests must stay ahead of the comparison
            // of the command.
            if (!equalsIgnoringCase(child->name, kModifiedFileTag) || path == nullptr || command == nullptr ||
                child->text == nullptr || child->text[0] == '\0' || !equalsIgnoringCase(command, kAddAfterCommand)) {
                continue;
            }
            const std::string source = child->text;
            if (!modifyOneFile(log, ui, path, source.c_str())) failed = true;
        }
        if (ui != nullptr) ui->appendLog(nullptr, true);
    }
    return failed ? 1 : 0;
}

// The record goes to the log before the target changes, and is taken back when the change
// failed; a failed modification leaves a record with an empty entry.
bool Wini::modifyOneFile(ActionLogWriter& log, InstallerUI* ui, const char* pathExpression,
                         const char* sourceExpression) {
    // Zeroed because source is not expanded at all when target does not fit, yet both buffers go
    // through collapseDoubleSeparators afterwards.
    char target[kModificationPathSize] = {};
    char source[kModificationPathSize] = {};
    // A cut path names another file.
    const bool fits = ExpandString(pathExpression, target, sizeof target, 0) <= static_cast<int32_t>(sizeof target) &&
                      ExpandString(sourceExpression, source, sizeof source, 0) <= static_cast<int32_t>(sizeof source);
    (void)collapseDoubleSeparators(target);
    (void)collapseDoubleSeparators(source);
    bool modified = false;
    // A length of 512 still passes and 513 does not, so the terminator is counted in. Nothing has
    // been recorded or changed at this point.
    if (!fits) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: A path of the modification of %s is longer than 511 bytes", pathExpression);
        }
        reportModification(ui, FileModifier::kFailed, false, target);
    } else {
        ScopedErrorChain error;
        int64_t start = -1;
        // When this fails the target is left alone, so no change is made that the log does not
        // know of. start receives the record's place, which takeBack needs later.
        log.record(error.out(), ActionLog::kModifiedFile, {ActionLog::kAddAfter, target, source}, &start);
        if (error) {
            if (debugLog_ != nullptr) {
                debugLog_->Printf("ERROR: Recording the modification of %s: %s", target,
                                  chainLine(error.get()).c_str());
            }
            reportModification(ui, FileModifier::kFailed, false, target);
        } else {
            char entry[kModificationEntrySize] = {};
            modified = modifyFile(target, source, kModifyAddAfter, entry, sizeof entry, ui);
            // The error chain is still empty when this branch begins, so an error seen after this
            // line comes from taking the record back.
            if (!modified) log.takeBack(error.out(), start);
            if (error && debugLog_ != nullptr) {
                debugLog_->Printf("ERROR: Taking back the record of the modification of %s: %s", target,
                                  chainLine(error.get()).c_str());
            }
        }
    }
    // A path that is too long, a record that could not be written and a change that failed all go
    // on from here.
    if (modified) return true;
    if (debugLog_ != nullptr) debugLog_->Printf("ERROR: Modifying files: \"%s\"", target);
    ScopedErrorChain error;
    // If this record fails too, that is only logged; the result is false either way.
    log.record(error.out(), ActionLog::kModifiedFile, {""});
    if (error && debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Recording the failed modification of %s: %s", target, chainLine(error.get()).c_str());
    }
    return false;
}

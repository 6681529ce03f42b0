// The engine's text-file modifications: one target changed after the pairs of a modification
// source (ModificationSource.h, FileModifier.h), and changed back at the uninstallation.
#include <string>

#include "model/ActionLogRecord.h"
#include "model/Installer.h"
#include "model/InstallerUI.h"
#include "model/modifications/FileModifier.h"
#include "model/modifications/ModificationSource.h"
#include "support/errors/MessageList.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"

namespace {

// The source's lines as the platform's text mode gives them (see ModificationSource.h).
std::FILE* openSource(const char* path) { return path != nullptr ? fopenUtf8(path, "rb") : nullptr; }

}  // namespace

void Installer::reportModification(InstallerUI* ui, int32_t outcome, bool undoing, const char* target) {
    const char* text = nullptr;
    if (outcome == FileModifier::kFailed) {
        text = undoing ? "ERROR undoing modifications to " : "ERROR modifying ";
    } else if (outcome == FileModifier::kIncomplete) {
        text = undoing ? "Missing modification source in " : "Missing modification source ";
    } else {
        text = undoing ? "Undoing modifications to " : "Modifying ";
    }
    const std::string line = std::string(text) + (target != nullptr ? target : "");
    if (ui != nullptr) {
        ui->pumpEvents();
        ui->appendLog(line.c_str(), false);
    }
    if (outcome == FileModifier::kFailed && messageList_ != nullptr) (void)messageList_->add(line.c_str());
}

int32_t Installer::walkModification(const char* target, const char* source, bool undoing) {
    // The source goes with the installation's files: an undo that finds it gone follows a
    // removal that undid the modification and deleted the source before.
    if (undoing && source != nullptr && source[0] != '\0' && !pathExists(source)) {
        if (debugLog_ != nullptr) debugLog_->Printf("Uninstall: The modification source %s is gone already", source);
        return FileModifier::kIncomplete;
    }
    ModificationSource pairs(openSource(source));
    if (!pairs.read()) {
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: The modification source %s cannot be used: %s", source != nullptr ? source : "",
                              pairs.fault());
        }
        return FileModifier::kFailed;
    }
    FileModifier modifier(target);
    const int32_t outcome = undoing ? modifier.revert(pairs) : modifier.apply(pairs);
    if (outcome == FileModifier::kFailed && debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Cannot change %s: %s", target != nullptr ? target : "", modifier.fault().c_str());
    }
    return outcome;
}

bool Installer::modifyFile(const char* target, const char* source, int32_t kind, char* entry, int32_t entrySize,
                           InstallerUI* ui) {
    int32_t outcome = FileModifier::kIncomplete;
    if (kind == kModifyAddAfter) {
        outcome = walkModification(target, source, false);
        if (outcome != FileModifier::kFailed && entry != nullptr) {
            (void)formatToBuffer(entry, entrySize, "%s\t%s\t%s", ActionLog::kAddAfter, target, source);
        }
    }
    reportModification(ui, outcome, false, target);
    return outcome != FileModifier::kFailed;
}

// The entry is the record's text after its kind word: the command, the target and the source,
// separated by runs of TABs. One that names no command (the record of a modification that
// failed) undoes nothing and succeeds.
bool Installer::undoFileModification(const char* entry, InstallerUI* ui) {
    ActionLogFields fields(entry);
    const std::string kind(fields.next());
    const std::string target(fields.next());
    const std::string source(fields.rest());
    int32_t outcome = FileModifier::kIncomplete;
    if (equalsIgnoringCase(kind.c_str(), ActionLog::kAddAfter)) {
        outcome = walkModification(target.c_str(), source.c_str(), true);
    }
    reportModification(ui, outcome, true, target.c_str());
    return outcome != FileModifier::kFailed;
}

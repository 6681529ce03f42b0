// Shortcuts: the installation's Shortcuts sections (createShortcuts), one shortcut with its
// action-log entry (createShortcut: a shell link, an internet shortcut or the link to the
// uninstaller), the uninstaller's command (getUninstallCommand) and the undo of an entry
// (removeShortcut).
#include <cstring>
#include <string>

#include "host/File.h"
#include "host/InternetShortcut.h"
#include "host/PathMapping.h"
#include "host/ShellLink.h"
#include "model/ActionLogRecord.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/ArmedRecord.h"
#include "operations/windows/SystemChange.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kShortcutsTag = "Shortcuts";
constexpr const char* kShortcutAddTag = "Add";  // without case
constexpr const char* kDefaultDescription = "Ostra Group installer shortcut";
constexpr const char* kElevateWord = "ElevateUser";

// The room of every expanded text of a shortcut, and of its entry.
constexpr int32_t kShortcutTextRoom = InstallerFileUtils::kPathBufferSize;
constexpr int32_t kShortcutEntrySize = 4096;
// The room of each piece of the uninstaller's command.
constexpr int32_t kUninstallCommandRoom = 4096;
// The front end's text of a shortcut is cut to these many characters.
constexpr size_t kShownShortcutLength = InstallerFileUtils::kMaxPathCharacters;

// The type names of a Shortcuts child, with case, and the numbers createShortcut takes.
struct ShortcutType {
    const char* name;
    int32_t type;
};
constexpr ShortcutType kShortcutTypes[] = {
    {"Symlink", Wini::kShortcutSymlink},
    {"File", Wini::kShortcutFile},
    {"URL", Wini::kShortcutUrl},
    {"Uninstall", Wini::kShortcutUninstall},
};

int32_t shortcutTypeOf(const char* name) {
    if (name == nullptr) return 0;
    for (const ShortcutType& type : kShortcutTypes) {
        if (std::strcmp(type.name, name) == 0) return type.type;
    }
    return 0;
}

const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// A shell link with the texts that are given (null or empty: the link has none) saved at the
// link path. Flag bit 0: its target runs as administrator.
bool createShellLink(const SystemChange& change, const char* linkPath, const char* target, const char* description,
                     const char* arguments, const char* startDirectory, const char* icon, int32_t flags) {
    if (linkPath == nullptr || linkPath[0] == '\0' || target == nullptr || target[0] == '\0') return false;
    host::ShellLink link;
    link.target = target;
    link.description = orEmpty(description);
    link.arguments = orEmpty(arguments);
    link.workingDirectory = orEmpty(startDirectory);
    link.iconLocation = orEmpty(icon);
    link.iconIndex = 0;
    link.runAsAdministrator = (flags & Wini::kShortcutRunAsAdministrator) != 0;
    const host::Result saved = host::saveShellLink(linkPath, link);
    if (!saved.ok()) change.logLine(std::string("ERROR: Could not save the shell link: ") + HostErrorText(saved).line());
    return saved.ok();
}

// A path as the machine names it, on its drive ("C:\App\x" for "\App\x", "/App/x" or
// "\\?\C:\App\x"): a command that names it means the same place whoever runs it, and wherever.
std::string onItsDrive(const char* path) {
    std::string machine;
    return host::machinePathOf(path, machine).ok() ? machine : std::string(path);
}

}  // namespace

bool Wini::getUninstallCommand(char* command, int32_t commandSize, char* arguments, int32_t argumentsSize,
                               bool quote) {
    char program[kUninstallCommandRoom];
    char logFile[kUninstallCommandRoom];
    // The name's copy keeps size - 2 characters: one that fills them may have been cut.
    char name[kUninstallCommandRoom + 2];
    if (GetUninstallCmd(program, sizeof program) != 0) {
        debugLine("ERROR: Could not obtain uninstall cmd! (check <UninstallCmd> tag)");
        return false;
    }
    if (GetInstallLogFile(logFile, sizeof logFile) != 0) {
        debugLine("ERROR: Could not obtain insatll log file location! (check <InstallLogFile> tag)");
        return false;
    }
    if (GetFullName(name, sizeof name) != 0 || std::strlen(name) >= sizeof name - 2) {
        debugLine("ERROR: Could not obtain application name!");
        return false;
    }
    const std::string programPath = onItsDrive(program);
    const std::string quotedProgram = quote ? "\"" + programPath + "\"" : programPath;
    const std::string line = "-uninstall=\"" + onItsDrive(logFile) + "\" -uninstallApp=\"" + name + "\"";
    // A cut command or argument list would start another program, or uninstall from another log.
    if (command == nullptr || arguments == nullptr || quotedProgram.size() >= static_cast<size_t>(commandSize) ||
        line.size() >= static_cast<size_t>(argumentsSize)) {
        return false;
    }
    (void)copyBounded(command, quotedProgram.c_str(), commandSize);
    (void)copyBounded(arguments, line.c_str(), argumentsSize);
    return true;
}

namespace {

// The uninstaller's link, its failure's reason kept in the change.
bool createUninstallLink(Wini& wini, const SystemChange& change, const char* linkPath, const char* description,
                         int32_t flags) {
    char program[kUninstallCommandRoom];
    char arguments[kUninstallCommandRoom];
    // A link holds its target as a path: the quotes belong to a command line only.
    if (!wini.getUninstallCommand(program, sizeof program, arguments, sizeof arguments, false)) {
        change.reason = "the uninstall command could not be made (its program, its log or the product's name is "
                        "missing or too long)";
        return false;
    }
    return createShellLink(change, linkPath, program, description, arguments, nullptr, nullptr,
                           flags | Wini::kShortcutRunAsAdministrator);
}

}  // namespace

bool Wini::createUninstallShortcut(const char* linkPath, const char* description, int32_t flags) {
    const SystemChange change{*this, nullptr, nullptr};
    return createUninstallLink(*this, change, linkPath, description, flags);
}

bool Wini::createShortcut(int32_t type, const char* linkPath, const char* target, const char* description,
                          const char* arguments, const char* startDirectory, const char* icon, char* entry,
                          int32_t entrySize, int32_t flags, InstallerUI* ui) {
    if (entry != nullptr && entrySize > 0) entry[0] = '\0';
    if (type < kShortcutSymlink || linkPath == nullptr || linkPath[0] == '\0') return false;
    const SystemChange change{*this, ui, &armedRecord_};
    if (type == kShortcutSymlink) {
        change.reason = "a shortcut of type Symlink is not made";
        change.show(false, "", "FAILED to create  shortcut ", linkPath, kShownShortcutLength);
        return false;
    }
    change.pumpEvents();
    // A file already at the link path is replaced, but it was not this installation's: no entry
    // names it, so that the uninstallation does not delete it. A dangling link counts as a file.
    const bool fresh = !host::pathExists(linkPath);
    const std::string entryText = ActionLog::joinFields({ActionLog::kCreated, linkPath});
    bool ok = type <= kShortcutUninstall;
    if (ok && fresh) {
        // The entry is never cut: a cut path would name another file to delete.
        ok = entry == nullptr || entryText.size() < static_cast<size_t>(entrySize);
        if (!ok) change.reason = "its path does not fit its record";
        ok = ok && change.writeRecord({ActionLog::kCreated, linkPath});
    }
    if (ok) {
        switch (type) {
            case kShortcutFile:
                ok = createShellLink(change, linkPath, target, description, arguments, startDirectory, icon, flags);
                break;
            case kShortcutUrl: {
                const host::Result saved = host::saveInternetShortcut(linkPath, orEmpty(target));
                if (!saved.ok())
                    change.logLine(std::string("ERROR: Could not save the internet shortcut: ") +
                                   HostErrorText(saved).line());
                ok = saved.ok();
                break;
            }
            default:
                ok = createUninstallLink(*this, change, linkPath, description, flags);
                break;
        }
        if (!ok && fresh) change.changeFailed();
    }
    if (ok && fresh && entry != nullptr) (void)copyBounded(entry, entryText.c_str(), entrySize);
    change.show(ok, "Create  shortcut ", "FAILED to create  shortcut ", linkPath, kShownShortcutLength);
    return ok;
}

bool Wini::removeShortcut(const char* entry, InstallerUI* ui) {
    if (entry == nullptr) return false;
    // The kind, and the path after the TABs behind it.
    ActionLogFields fields(entry);
    if (!ActionLog::beginsWithWord(fields.next(), ActionLog::kCreated)) return true;
    const SystemChange change{*this, ui, nullptr};
    change.pumpEvents();
    const std::string path(fields.rest());
    const host::Result removed = path.empty() ? host::Result::error(host::kErrorInvalidParameter)
                                              : host::deleteFile(path);
    const bool ok = removed.ok();
    // Gone already: an earlier run of the removal took it.
    if (!ok && !path.empty() && !pathExists(path.c_str())) {
        debugLine("Uninstall: The shortcut %s is gone already", path.c_str());
        return true;
    }
    if (path.empty()) change.reason = "its record names no path";
    if (!ok) change.logLine(std::string("ERROR: Could not remove the shortcut: ") + HostErrorText(removed).line());
    change.show(ok, "Remove  shortcut ", "FAILED to remove  shortcut ", path, kShownShortcutLength);
    return ok;
}

bool Wini::createShortcuts(ActionLogWriter& log, InstallerUI* ui) {
    bool failed = false;
    GrowableArray<int32_t> children;
    const SystemChange change{*this, ui, nullptr};
    for (int32_t tag = description_.FindTag(kShortcutsTag, -1); tag >= 0;
         tag = description_.FindTag(kShortcutsTag, tag)) {
        if (!conditionApplies(*this, description_.GetAttribute(tag, "Condition"))) continue;
        children.clear();
        if (description_.GetChildren(tag, children) != 0) {
            debugLine("ERROR: Reading the shortcuts: out of memory");
            failed = true;
            continue;
        }
        for (int32_t child : children) {
            const PXMLTag* element = description_.GetTag(child);
            const int32_t type = shortcutTypeOf(description_.GetAttribute(child, "Type"));
            const char* destAttribute = description_.GetAttribute(child, "Dest");
            const char* targetAttribute = description_.GetAttribute(child, "Target");
            if (!equalsIgnoringCase(element->name, kShortcutAddTag) || type == 0 || destAttribute == nullptr ||
                element->text == nullptr || (targetAttribute == nullptr && type != kShortcutUninstall)) {
                continue;
            }
            if (!conditionApplies(*this, description_.GetAttribute(child, "Condition"))) continue;
            const int32_t flags =
                (matchListMask(description_.GetAttribute(child, "Details"), kElevateWord, ';') & 1) != 0
                    ? kShortcutRunAsAdministrator
                    : 0;

            char dest[kShortcutTextRoom] = "";
            char name[kShortcutTextRoom] = "";
            char target[kShortcutTextRoom] = "";
            char arguments[kShortcutTextRoom] = "";
            char startPath[kShortcutTextRoom] = "";
            char icon[kShortcutTextRoom] = "";
            char description[kShortcutTextRoom] = "";
            const char* iconAttribute = description_.GetAttribute(child, "IconPath");
            const char* descriptionAttribute = description_.GetAttribute(child, "Description");
            struct Text {
                const char* what;
                const char* text;  // null: absent, empty
                char* room;
                bool normalised;
            } const texts[] = {
                {"Dest", destAttribute, dest, false},
                {"name", element->text, name, false},
                {"Target", targetAttribute, target, type != kShortcutUrl},
                {"Arguments", description_.GetAttribute(child, "Arguments"), arguments, false},
                {"StartPath", description_.GetAttribute(child, "StartPath"), startPath, true},
                {"IconPath", iconAttribute, icon, true},
                {"Description", descriptionAttribute, description, false},
            };
            const Text* unfit = nullptr;
            for (const Text& text : texts) {
                if (text.text == nullptr) continue;
                if (ExpandString(text.text, text.room, kShortcutTextRoom, 0) > kShortcutTextRoom) {
                    if (unfit == nullptr) unfit = &text;
                    continue;
                }
                if (text.normalised) (void)normalizePathInPlace(text.room);
            }
            // The folder text ends with exactly one separator.
            std::string folder = std::string(dest) + "\\";
            (void)normalizePathInPlace(&folder[0]);
            folder.resize(std::strlen(folder.c_str()));
            const std::string linkPath = folder + name;
            if (unfit == nullptr && linkPath.size() > static_cast<size_t>(InstallerFileUtils::kMaxPathCharacters)) {
                unfit = &texts[1];
            }
            if (unfit != nullptr) {
                debugLine("ERROR: The %s of the shortcut %s is longer than %d characters; it is not made", unfit->what,
                          element->text, kShortcutTextRoom - 1);
                change.showFailure("FAILED to create  shortcut " + std::string(element->text));
                failed = true;
                continue;
            }

            if (!makeShortcutFolder(log, folder.c_str())) {
                failed = true;
                break;
            }
            const char* shownDescription =
                descriptionAttribute != nullptr && description[0] != '\0' ? description : kDefaultDescription;
            char entry[kShortcutEntrySize] = "";
            bool ok = false;
            {
                ArmedRecordScope armed(armedRecord_, &log, ActionLog::kShortcut);
                ok = createShortcut(type, linkPath.c_str(), target, shownDescription, arguments, startPath,
                                    iconAttribute != nullptr ? icon : nullptr, entry, kShortcutEntrySize, flags, ui);
            }
            if (ok) continue;
            debugLine("ERROR: Creating shortcut: \"%s\" to \"%s\" and args\"%s\"", linkPath.c_str(), target, arguments);
            failed = true;
        }
        if (ui != nullptr) ui->appendLog(nullptr, true);
    }
    return failed;
}

bool Wini::makeShortcutFolder(ActionLogWriter& log, const char* folder) {
    const int32_t missing = InstallerFileUtils::countMissingParentDirectories(folder);
    if (missing < 0) return false;
    if (missing == 0) return true;
    char levels[16];
    (void)formatToBuffer(levels, sizeof levels, "%d", missing);
    ScopedErrorChain error;
    int64_t start = 0;
    // The record reaches the log before the folders do.
    log.record(error.out(), ActionLog::kDirectory, {levels, folder}, &start);
    if (error) {
        debugLine("ERROR: Writing the action log: %s", chainLine(error.get()).c_str());
        return false;
    }
    int32_t made = 0;
    const bool ok = InstallerFileUtils::createParentDirectories(folder, &made) == 0;
    // The record names only folders the installation made.
    if (made == 0) log.takeBack(error.out(), start);
    if (error) debugLine("ERROR: Writing the action log: %s", chainLine(error.get()).c_str());
    if (!ok) debugLine("ERROR: Could not create the shortcut folder %s", folder);
    return ok;
}

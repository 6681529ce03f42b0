// INI files: the installation's IniFiles sections (updateIniFiles), the change of one key with
// its action-log entry (setIniValue), its undo from that entry (undoIniValue) and the plain write
// that records nothing (writeIniFile).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/File.h"
#include "model/ActionLogRecord.h"
#include "model/InstallerUI.h"
#include "model/conditions/ConditionApplies.h"
#include "operations/windows/SystemChange.h"
#include "operations/windows/SystemEnvironment.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/tutils/files/IniFile.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"

namespace {

constexpr const char* kIniFilesTag = "IniFiles";
constexpr const char* kIniAddTag = "Add";


// The rooms of the expanded texts, a terminator included.
constexpr int32_t kPathRoom = Wini::kPathSize;  // the file and the value
constexpr int32_t kIniNameRoom = 512;        // the section, the key and the position key
// The entry buffer of a section's key.
constexpr int32_t kIniEntrySize = 4096;
// The longest old value a key may have to be changed: its entry holds it whole.
constexpr size_t kLongestOldValue = 511;
// The longest fields of an entry to undo.
constexpr size_t kLongestFile = 1559;
constexpr size_t kLongestIniName = 511;
// The front end's texts of a change and of an undo are cut to these many characters.
constexpr size_t kShownIniLength = 1559;
constexpr size_t kShownUndoLength = 511;
// The first room of a section's listing of key names; it grows until the listing is whole.
constexpr int32_t kListingRoom = 2048;
constexpr int32_t kLargestListing = 1 << 26;

// "[section]/key in file", as the front end names a key.
std::string keyName(std::string_view file, std::string_view section, std::string_view key) {
    std::string text = "[";
    text.append(section).append("]/").append(key).append(" in ").append(file);
    return text;
}

// The entry's fields joined by TABs, cut to the buffer.
void copyEntry(char* entry, int32_t size, std::initializer_list<const char*> fields) {
    if (entry == nullptr || size < 1) return;
    (void)copyBounded(entry, ActionLog::joinFields(fields).c_str(), size);
}

// The key names of every section of the name, each ended by a zero, then one more; whole.
std::vector<char> sectionKeyNames(const char* file, const char* section) {
    std::vector<char> names(kListingRoom);
    for (;;) {
        const int32_t size = static_cast<int32_t>(names.size());
        const int32_t length = readIniString(file, section, nullptr, "", names.data(), size);
        // A listing that reaches the end of its room may have been cut.
        if (length < size - 2 || size >= kLargestListing) {
            if (length == 0) names.assign(2, '\0');
            return names;
        }
        names.assign(names.size() * 2, '\0');
    }
}

// Whether a value of the section names the same directory as the path.
bool iniSectionContainsPath(const char* file, const char* section, const char* path) {
    const std::vector<char> names = sectionKeyNames(file, section);
    for (const char* name = names.data(); *name != '\0'; name += std::strlen(name) + 1) {
        String value;
        if (!readIniValue(file, section, name, value) || value.text()[0] == '\0') continue;
        if (isSameDirectory(path, value.text())) return true;
    }
    return false;
}

// Writes the key, with the record of its entry first.
bool setIniValueWithUndo(const SystemChange& change, const char* file, const char* section, const char* key,
                         const char* value, char* entry, int32_t entrySize, bool isPath, const char* beforeKey) {
    const std::string shown = keyName(file, section, key);
    // Neither can be told apart in an entry, whose empty fields read as missing.
    if (section[0] == '\0' || key[0] == '\0') {
        change.logLine("ERROR: An INI key needs a section and a name: " + shown);
        change.showFailure("FAILED to set " + shown);
        return false;
    }
    if (isPath && iniSectionContainsPath(file, section, value)) {
        copyEntry(entry, entrySize, {ActionLog::kUnchanged});
        (void)change.writeRecord({ActionLog::kUnchanged});
        return true;
    }
    change.pumpEvents();
    String old;
    const bool replaces = readIniValue(file, section, key, old) && old.text()[0] != '\0';
    if (replaces && std::strlen(old.text()) > kLongestOldValue) {
        change.logLine("ERROR: The value of " + shown + " is longer than " + std::to_string(kLongestOldValue) +
                       " bytes and could not be restored");
        change.show(false, "Replace ", "FAILED to replace ", shown, kShownIniLength);
        return false;
    }
    const char* word = replaces ? ActionLog::kReplaced : ActionLog::kCreated;
    const char* recorded = replaces ? old.text() : value;
    copyEntry(entry, entrySize, {word, file, section, key, recorded});
    bool ok = change.writeRecord({word, file, section, key, recorded});
    if (ok) {
        ScopedErrorChain error;
        ok = writeIniValue(file, section, key, value, beforeKey, error.out());
        if (!ok) {
            change.logError("Could not write the INI file", error.get());
            change.changeFailed();
        }
    }
    if (replaces) change.show(ok, "Replace ", "FAILED to replace ", shown, kShownIniLength);
    else change.show(ok, "Create ", "FAILED to create ", shown, kShownIniLength);
    return ok;
}

// An entry to undo: its kind word and the fields behind it, each up to the next run of TABs.
struct IniUndo {
    std::string_view kind;
    std::vector<std::string> fields;

    // Whether it has the file, the section and the key (and the value, when wanted), each within
    // its limit, so that none is a cut one.
    bool fits(bool withValue) const {
        if (fields.size() < (withValue ? 4u : 3u)) return false;
        if (fields[0].size() > kLongestFile) return false;
        for (size_t i = 1; i < fields.size() && i < 4; ++i) {
            if (fields[i].size() > kLongestIniName) return false;
        }
        return true;
    }
    const char* field(size_t i) const { return i < fields.size() ? fields[i].c_str() : ""; }
    std::string shown() const { return keyName(field(0), field(1), field(2)); }
};

IniUndo parseIniUndo(const char* entry) {
    IniUndo parsed;
    ActionLogFields fields(entry);
    parsed.kind = fields.next();
    while (!fields.atEnd()) parsed.fields.emplace_back(fields.next());
    return parsed;
}

// An entry whose file is gone (the user deleted it) is undone already: writing it would make a
// file of the one line.
bool fileIsGone(const SystemChange& change, const IniUndo& entry) {
    if (pathExists(entry.field(0))) return false;
    change.logLine(std::string("Uninstall: The INI file ") + entry.field(0) + " is gone already; " + entry.shown() +
                   " needs no undo");
    return true;
}

// REPLACE: the old value back in its line.
bool restoreIniValue(const SystemChange& change, const IniUndo& entry) {
    bool ok = entry.fits(true);
    if (!ok) change.reason = kDamagedRecord;
    if (ok && fileIsGone(change, entry)) return true;
    if (ok) {
        change.pumpEvents();
        ScopedErrorChain error;
        ok = writeIniValue(entry.field(0), entry.field(1), entry.field(2), entry.field(3), nullptr, error.out());
        if (!ok) change.logError("Could not restore the INI value", error.get());
    }
    change.show(ok, "Restore ", "FAILED to restore ", entry.shown(), kShownUndoLength);
    return ok;
}

// CREATE: the key's line goes.
bool removeIniValue(const SystemChange& change, const IniUndo& entry) {
    bool ok = entry.fits(false);
    if (!ok) change.reason = kDamagedRecord;
    if (ok && fileIsGone(change, entry)) return true;
    if (ok) {
        ScopedErrorChain error;
        ok = writeIniValue(entry.field(0), entry.field(1), entry.field(2), nullptr, nullptr, error.out());
        if (!ok) change.logError("Could not remove the INI value", error.get());
    }
    change.show(ok, "Remove ", "FAILED to remove ", entry.shown(), kShownUndoLength);
    return ok;
}

// A line of a file whose keys are all undone that the installation may have left: a blank one,
// or the header of a section it wrote a key into (nothing behind the closing bracket).
bool isLeftByInstallation(std::string_view line, const std::vector<std::string>& sections) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    const std::string_view name = line.substr(1, line.size() - 2);
    if (name.find(']') != std::string_view::npos) return false;
    for (const std::string& section : sections) {
        if (section.size() == name.size() && equalsIgnoringCase(std::string(name).c_str(), section.c_str()))
            return true;
    }
    return false;
}

// Whether the file holds only what isLeftByInstallation allows; false when it cannot be read.
bool holdsOnlyHeaders(const char* file, const std::vector<std::string>& sections) {
    FILE* in = fopenUtf8(file, "rt");
    if (in == nullptr) return false;
    GrowableArray<char*> lines;
    const bool read = readTextLines(lines, in);
    (void)std::fclose(in);
    bool only = read;
    for (int32_t i = 0; only && i < lines.count(); ++i) only = isLeftByInstallation(lines[i], sections);
    freeTextLines(lines);
    return only;
}

struct Expansion {
    const char* what;
    bool fits;
    int32_t room;
};

// The text expanded into the room; false when the whole expansion does not fit.
bool expandInto(Wini& wini, const char* text, char* out, int32_t room, bool collapse) {
    if (wini.ExpandString(text, out, room, 0) > room) return false;
    if (collapse) (void)collapseDoubleSeparators(out);
    return true;
}

}  // namespace

bool Wini::writeIniFile(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                        const char* positionKey) {
    if (file == nullptr || section == nullptr || key == nullptr) return false;
    if (value == nullptr) value = "";
    ScopedErrorChain error;
    bool ok = false;
    switch (kind) {
        case 1:
            ok = writeIniValue(file, section, key, value, nullptr, error.out());
            break;
        case 2:
            ok = writeIniValue(file, section, key, value, positionKey, error.out());
            break;
        case 3:
            ok = writeIniValue(file, section, key, nullptr, nullptr, error.out());
            break;
        default:
            return false;
    }
    if (!ok) debugLine("ERROR: Could not write the INI file: %s", chainLine(error.get()).c_str());
    return ok;
}

bool Wini::setIniValue(const char* file, const char* section, const char* key, const char* value, int32_t kind,
                       char* entry, int32_t entrySize, InstallerUI* ui, bool isPath, const char* beforeKey) {
    if (kind != 1) return true;
    if (file == nullptr || section == nullptr || key == nullptr) return false;
    if (value == nullptr) value = "";
    const SystemChange change{*this, ui, &armedRecord_};
    return setIniValueWithUndo(change, file, section, key, value, entry, entrySize, isPath, beforeKey);
}

void Wini::noteIniUndo(const char* entry, std::vector<IniFileUndone>& files) const {
    if (entry == nullptr) return;
    const IniUndo parsed = parseIniUndo(entry);
    const bool replaced = ActionLog::beginsWithWord(parsed.kind, ActionLog::kReplaced);
    if ((!replaced && !ActionLog::beginsWithWord(parsed.kind, ActionLog::kCreated)) || !parsed.fits(false)) return;
    auto noted = std::find_if(files.begin(), files.end(), [&](const IniFileUndone& file) {
        return equalsIgnoringCase(file.path.c_str(), parsed.field(0));
    });
    if (noted == files.end()) noted = files.insert(files.end(), IniFileUndone{parsed.fields[0], {}, false});
    noted->existed = noted->existed || replaced;
    noted->sections.push_back(parsed.fields[1]);
}

void Wini::removeEmptiedIniFiles(const std::vector<IniFileUndone>& files, InstallerUI* ui) {
    const SystemChange change{*this, ui, nullptr};
    for (const IniFileUndone& file : files) {
        const char* path = file.path.c_str();
        if (file.existed || !pathExists(path) || !holdsOnlyHeaders(path, file.sections)) continue;
        change.pumpEvents();
        const host::Result removed = host::deleteFile(path);
        const bool ok = removed.ok();
        if (!ok)
            change.logLine(std::string("ERROR: Could not delete the emptied INI file ") + path + ": " +
                           HostErrorText(removed).line());
        change.show(ok, "Delete ", "FAILED to delete ", file.path, kShownUndoLength);
    }
}

bool Wini::undoIniValue(const char* entry, InstallerUI* ui) {
    if (entry == nullptr) return false;
    const IniUndo parsed = parseIniUndo(entry);
    const SystemChange change{*this, ui, nullptr};
    if (ActionLog::beginsWithWord(parsed.kind, ActionLog::kReplaced)) return restoreIniValue(change, parsed);
    if (ActionLog::beginsWithWord(parsed.kind, ActionLog::kCreated)) return removeIniValue(change, parsed);
    return false;
}

int32_t Wini::updateIniFiles(ActionLogWriter& log, InstallerUI* ui) {
    bool failed = false;
    GrowableArray<int32_t> children;
    for (int32_t tag = description_.FindTag(kIniFilesTag, -1); tag >= 0;
         tag = description_.FindTag(kIniFilesTag, tag)) {
        if (!conditionApplies(*this, description_.GetAttribute(tag, "Condition"))) continue;
        children.clear();
        (void)description_.GetChildren(tag, children);
        for (int32_t child : children) {
            const char* fileAttribute = description_.GetAttribute(child, "FileName");
            const char* text = description_.GetTag(child)->text;
            const char* sectionAttribute = description_.GetAttribute(child, "Section");
            const char* keyAttribute = description_.GetAttribute(child, "Key");
            if (!equalsIgnoringCase(description_.GetTag(child)->name, kIniAddTag)) continue;
            if (fileAttribute == nullptr || text == nullptr || sectionAttribute == nullptr || keyAttribute == nullptr) {
                continue;
            }
            if (!conditionApplies(*this, description_.GetAttribute(child, "Condition"))) continue;

            char value[kPathRoom];
            char file[kPathRoom];
            char section[kIniNameRoom];
            char key[kIniNameRoom];
            char before[kIniNameRoom] = "";
            const char* beforeKey = description_.GetAttribute(child, "BeforeKey");
            // Every text is expanded, so that a failure names the key as far as it fits.
            const Expansion expansions[] = {
                {"value", expandInto(*this, text, value, kPathRoom, true), kPathRoom},
                {"file name", expandInto(*this, fileAttribute, file, kPathRoom, true), kPathRoom},
                {"section", expandInto(*this, sectionAttribute, section, kIniNameRoom, false), kIniNameRoom},
                {"key", expandInto(*this, keyAttribute, key, kIniNameRoom, false), kIniNameRoom},
                {"position key", beforeKey == nullptr || expandInto(*this, beforeKey, before, kIniNameRoom, false),
                 kIniNameRoom},
            };
            const Expansion* unfit = nullptr;
            for (const Expansion& expansion : expansions) {
                if (!expansion.fits && unfit == nullptr) unfit = &expansion;
            }
            const bool ignoreErrors = description_.GetAttribute(child, "IgnoreErrors") != nullptr;
            bool ok = false;
            if (unfit != nullptr) {
                const SystemChange change{*this, ui, nullptr};
                change.showFailure("FAILED to set " + keyName(file, section, key) + ": its " + unfit->what +
                                   " is longer than " + std::to_string(unfit->room - 1) + " bytes");
            } else {
                char entry[kIniEntrySize] = "";
                ArmedRecordScope armed(armedRecord_, &log, ActionLog::kIni, ignoreErrors);
                ok = setIniValue(file, section, key, value, 1, entry, kIniEntrySize, ui,
                                 description_.GetAttribute(child, "IsPath") != nullptr, before);
            }
            if (ok) continue;
            debugLine("ERROR: Updating INI: \"%s\"", file);
            if (ignoreErrors) continue;
            failed = true;
            break;
        }
        if (ui != nullptr) ui->appendLog(nullptr, true);
    }
    return failed ? 1 : 0;
}

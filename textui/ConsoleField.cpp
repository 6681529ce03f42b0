#include "textui/ConsoleField.h"

#include <new>
#include <string>

#include "host/PathMapping.h"
#include "model/DiskSpaceEvaluator.h"
#include "model/InstallExchangeInfo.h"
#include "support/containers/GrowableArray.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/String.h"
#include "support/strings/StringBuilder.h"
#include "support/strings/TextEditing.h"
#include "support/strings/TextSplitting.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/files/Paths.h"
#include "textui/InputProvider.h"

namespace ConsoleInterface {

namespace {

// A malformed condition (-1) counts as holding.
bool conditionHolds(const DialogFieldDesc& field, InstallExchangeInfo& installer) {
    return installer.EvaluateCondition(field.condition) != 0;
}

enum class TextKind { Path, Plain, Hidden };

bool startsWithDrive(const char* path) {
    const char letter = static_cast<char>(path[0] | 0x20);
    return letter >= 'a' && letter <= 'z' && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Whether a folder typed at the prompt is no folder of the machine; then refusal says why, with the
// drives it may be on. One that is stays as typed when it names its drive, else it is taken as the
// machine names it ("C:\tmp\x" for "/tmp/x"); an empty one is left to the field's own check, or to
// the step that uses it.
bool refusedFolder(char* answer, std::string& refusal) {
    if (answer[0] == '\0') return false;
    std::string folder;
    const host::Result machine = host::machinePathOf(answer, folder);
    if (machine.ok()) {
        if (!startsWithDrive(answer) && folder.size() < static_cast<size_t>(kTextAnswerSize))
            copyBounded(answer, folder.c_str(), kTextAnswerSize);
        return false;
    }
    refusal = machine.detail + ". Choose a folder on one of the machine's drives (" + host::machineDrives() + ").\n";
    return true;
}

int32_t askText(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer, TextKind kind) {
    if (!conditionHolds(field, installer)) return 0;
    char current[kTextAnswerSize] = {};
    char defaultValue[kTextAnswerSize] = {};
    char answer[kTextAnswerSize] = {};
    (void)installer.GetVariable(field.variable, current, kTextAnswerSize);
    (void)installer.GetVariableDefault(field.variable, defaultValue, kTextAnswerSize);
    std::string prompt = field.label.c_str();
    for (;;) {
        if (!input.getString(prompt.c_str(), answer, kTextAnswerSize, current, defaultValue, kind != TextKind::Hidden))
            copyBounded(answer, defaultValue, kTextAnswerSize);
        if (kind != TextKind::Path) break;
        (void)normalizePathInPlace(answer);
        // Someone who answers is asked again; an unattended answer is kept, and the step that uses
        // it fails with the same reason.
        std::string refusal;
        if (!input.interactive() || input.aborted() || !refusedFolder(answer, refusal)) break;
        prompt = refusal + field.label.c_str();
    }
    if (kind == TextKind::Plain) (void)trimWhitespace(answer);
    (void)installer.SetVariable(field.variable, answer);
    return 1;
}

void storeNumber(const DialogFieldDesc& field, InstallExchangeInfo& installer, int32_t number) {
    char text[16];
    (void)intToString(number, text, 10, sizeof text);
    (void)installer.SetVariable(field.variable, text);
}

}  // namespace

ConsoleField::~ConsoleField() = default;

int32_t DirectoryField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    return askText(field, input, installer, TextKind::Path);
}

int32_t PlainTextField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    return askText(field, input, installer, TextKind::Plain);
}

int32_t PasswordField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    return askText(field, input, installer, TextKind::Hidden);
}

int32_t CheckboxField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    if (!conditionHolds(field, installer)) return 0;
    char current[kCheckBoxValueSize] = {};
    (void)installer.GetVariable(field.variable, current, kCheckBoxValueSize);
    // A number out of range, a word or nothing gives no default.
    int32_t value = 0;
    const int32_t defaultIndex = scanLeadingInteger(value, current) == 1 && value >= -1 && value <= 1 ? value : -1;
    storeNumber(field, installer, input.getYesNo(field.label, defaultIndex, "no", "yes", false, true));
    return 1;
}

int32_t RadioField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    if (!conditionHolds(field, installer)) return 0;
    char current[kRadioValueSize] = {};
    (void)installer.GetVariable(field.variable, current, kRadioValueSize);

    // The options as the content writes them, empty pieces kept: the variable holds a position
    // in this list, as in the graphical field, which offers every piece. (A closing separator's
    // empty piece would be the last and is never offered, so it changes no position.)
    GrowableArray<String> written;
    (void)splitString(field.content, ';', written, kSplitKeepEmpty);
    GrowableArray<String> descriptions;
    (void)splitString(field.description, ';', descriptions, 0);
    GrowableArray<String> enableConditions;
    if (field.enable[0] != '\0') (void)splitString(field.enable, '|', enableConditions, 0);

    // The options offered, each with its position in the written list.
    GrowableArray<String> shown;
    GrowableArray<int32_t> positions;
    for (int32_t i = 0; i < written.count(); ++i) {
        if (*written[i].text() == '\0') continue;
        if (!shown.append(written[i]) || !positions.append(i)) return 0;
    }
    const int32_t count = shown.count();
    if (count >= descriptions.count()) {
        for (int32_t i = 0; i < descriptions.count(); ++i) {
            StringBuilder text(shown[i].text());
            text.append(": ").appendString(descriptions[i]);
            shown[i] = text.toString();
        }
    }

    GrowableArray<uint8_t> enabled;
    if (!enabled.setCount(count)) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t position = positions[i];
        enabled[i] = position >= enableConditions.count() ||
                             installer.EvaluateCondition(enableConditions[position].text()) != 0
                         ? 1
                         : 0;
    }

    int32_t stored = 0;
    int32_t defaultIndex = -1;
    if (scanLeadingInteger(stored, current) == 1) {
        for (int32_t i = 0; i < count; ++i) {
            if (positions[i] == stored) defaultIndex = i;
        }
    }

    const int32_t chosen = input.getChoice(field.label, defaultIndex, shown, count > 0 ? &enabled[0] : nullptr);
    storeNumber(field, installer, chosen >= 0 && chosen < count ? positions[chosen] : -1);
    return 1;
}

int32_t DiskSpaceField::ask(const DialogFieldDesc& field, InputProvider& input, InstallExchangeInfo& installer) {
    if (!conditionHolds(field, installer)) return 0;
    GrowableArray<String> names;
    (void)splitString(field.content, ';', names, 0);
    DiskSpaceEvaluator* evaluator = installer.GetDiskSpaceEvaluator();
    if (names.count() == 0 || evaluator == nullptr) return 0;

    // A failed evaluation shows what it produced, which may be nothing.
    GrowableArray<DiskSpaceResult> results;
    ScopedErrorChain error;
    evaluator->evaluateDiskSpace(error.out(), names, results);

    StringBuilder text(StringBuilder::kDefaultBlockSize, 2.0f);
    for (int32_t i = 0; i < results.count(); ++i) {
        const DiskSpaceResult& result = results[i];
        const String freeSpace = InstallerFileUtils::formatSize(static_cast<int64_t>(result.freeBytes));
        const String requiredSpace = InstallerFileUtils::formatSize(static_cast<int64_t>(result.requiredBytes));
        if (i > 0) text.appendChar('\n');
        text.appendFormat("%s : Free space %s, Required space %s", result.path.text(), freeSpace.text(),
                          requiredSpace.text());
    }
    input.showMessage(text.c_str() != nullptr ? text.c_str() : "");
    return 1;
}

bool isConsoleFieldType(int32_t type) {
    switch (type) {
    case kFieldDirectory:
    case kFieldCheckBox:
    case kFieldRadioButtons:
    case kFieldEditBox:
    case kFieldPassword:
    case kFieldDiskSpace:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<ConsoleField> makeConsoleField(int32_t type) {
    switch (type) {
    case kFieldDirectory:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) DirectoryField());
    case kFieldCheckBox:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) CheckboxField());
    case kFieldRadioButtons:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) RadioField());
    case kFieldEditBox:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) PlainTextField());
    case kFieldPassword:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) PasswordField());
    case kFieldDiskSpace:
        return std::unique_ptr<ConsoleField>(new (std::nothrow) DiskSpaceField());
    default:
        return nullptr;
    }
}

}  // namespace ConsoleInterface

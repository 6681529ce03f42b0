// The data types of a DefValues Value: where each one takes the variable's value from (a text
// with $name references, the registry, another installed application, a running program, the
// command line, a file, the environment) and what it falls back to.
#include <cstring>

#include "model/Installer.h"
#include "model/defaults/DefValue.h"
#include "support/console/PFileConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/strings/String.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/process/ParamList.h"
#include "support/tutils/process/ProcessEnvironment.h"
#include "support/xml/PXML.h"

namespace {

constexpr int32_t kRegistryValueSize = 8192;
constexpr int32_t kPathSize = Installer::kPathSize;
constexpr int32_t kLogVariableSize = 1024;
// The value step's expansion keeps at most 1023 characters.
constexpr int32_t kExpandedValueSize = 1024;
// readWinRegValue in the view the system gives the installer.
constexpr int32_t kDefaultRegistryView = 0;
// getWinRegStrMatch's code when no subkey matches.
constexpr int32_t kNoMatchingKey = 2;

// To set: the value changes and stops being recalculated.
void setValue(Installer& engine, const DefValue& value, const char* text) {
    static_cast<void>(engine.SetVariable(value.name, text));
}
// To default: only the default changes.
void setDefault(Installer& engine, const DefValue& value, const char* text) {
    // The two nulls leave the variable's value and expression alone and kKeepFlags its flags, so
    // this can follow or precede setValue without undoing it.
    static_cast<void>(engine.setVariable(value.name, nullptr, nullptr, Installer::kKeepFlags, text));
}

// The default takes the found text even when UseOld keeps the old value; the value itself follows
// only when assign allows it. Steps that call setValue directly instead overwrite a kept value
// too.
void found(Installer& engine, const DefValue& value, const char* text) {
    setDefault(engine, value, text);
    if (value.assign) setValue(engine, value, text);
}

// A registry value that is not there: the Default, unless the variable already has a value.
void registryFallback(Installer& engine, const DefValue& value) {
    // current is a copy taken before the steps ran, and is empty for an unknown variable. With
    // Default "C:\Tools" and current "D:\Old" nothing changes here, even if assign is true; with
    // current empty, both default and value can become "C:\Tools".
    if (value.defaultValue == nullptr || value.current[0] != '\0') return;
    found(engine, value, value.defaultValue);
}

// Reads one registry value, with the element's text as the value's name and "" when there is no
// text. A "*" in RegKey selects the wildcard lookup, where PreferredKey is passed along as well.
// An element without RegPlace or RegKey is left alone without a warning, which also matters for
// registry_match, as it passes through here first.
void registry(Installer& engine, const DefValue& value) {
    const char* place = value.attribute("RegPlace");
    const char* key = value.attribute("RegKey");
    if (place == nullptr || key == nullptr) return;
    const char* valueName = value.text != nullptr ? value.text : "";
    char buffer[kRegistryValueSize] = {};
    const int32_t result =
        std::strchr(key, '*') != nullptr
            ? engine.readWinRegValueWildcard(place, key, valueName, buffer, sizeof buffer,
                                             value.attribute("PreferredKey"), '*', kDefaultRegistryView)
            : engine.readWinRegValue(place, key, valueName, buffer, sizeof buffer, kDefaultRegistryView);
    // The code decides, not the text: a value that was read but is empty still counts as found and
    // does not bring in the Default.
    if (result == 0) {
        found(engine, value, buffer);
    } else {
        registryFallback(engine, value);
    }
}

// Looks for a subkey matching MatchKey, optionally narrowed by MatchValueName and MatchValue, and
// takes the value from it. Since the plain registry step has already run for the same element, a
// match found here replaces what that step stored, while a real read error leaves it in place.
void registryMatch(Installer& engine, const DefValue& value) {
    const char* place = value.attribute("RegPlace");
    const char* key = value.attribute("RegKey");
    const char* matchKey = value.attribute("MatchKey");
    if (isEmptyText(place) || isEmptyText(key) || isEmptyText(matchKey)) {
        if (value.log != nullptr) {
            value.log->Printf("WARNING: Missing required attributes 'RegPlace', 'RegKey' and/or 'MatchKey' for "
                              "registry value extraction (Variable: [%s])",
                              value.name);
        }
        return;
    }
    ScopedErrorChain error;
    String match;
    const char* valueName = value.text != nullptr ? value.text : "";
    engine.getWinRegStrMatch(error.out(), &match, place, key, matchKey, valueName, value.attribute("MatchValueName"),
                             value.attribute("MatchValue"));
    // No matching key is an ordinary outcome and goes on to the fallback below. Any other error is
    // logged and ends the step, so a failed read is not mistaken for an absent value.
    if (error && error.code() != kNoMatchingKey) {
        if (value.log != nullptr) {
            const char* message = error.get()->message[0] != '\0' ? error.get()->message : "<unknown>";
            value.log->Printf("ERROR: Failed reading registry for registry_match value: %s", message);
        }
        return;
    }
    // Unlike in the plain registry step, an empty match is treated as no match and takes the
    // fallback.
    if (!error && !isEmptyText(match.c_str())) {
        found(engine, value, match.c_str());
    } else {
        registryFallback(engine, value);
    }
}

void installedVariable(Installer& engine, const DefValue& value) {
    const char* application = value.attribute("AppName");
    if (application == nullptr || value.text == nullptr) return;
    char logPath[kPathSize] = {};
    char text[kLogVariableSize] = {};
    // The path is filled by the first call and read by the second, so the order of the two
    // conditions matters. If either fails, the Default goes through the same found rule; without a
    // Default the variable stays as it is.
    if (engine.getActionLogPath(application, logPath, sizeof logPath) == 1 &&
        engine.readLogVariable(logPath, value.text, text, sizeof text)) {
        found(engine, value, text);
    } else if (value.defaultValue != nullptr) {
        found(engine, value, value.defaultValue);
    }
}

// The value becomes "1" when the application has an uninstall entry, otherwise the Default or "0".
// It is set whatever UseOld says, so the answer describes the machine as it is now. With Default
// "none", a missing application gives "none", a present one "1", and the default is "none" in both
// cases.
void installedApplication(Installer& engine, const DefValue& value) {
    if (value.text == nullptr) return;
    if (value.defaultValue != nullptr) setDefault(engine, value, value.defaultValue);
    const char* absent = value.defaultValue != nullptr ? value.defaultValue : "0";
    setValue(engine, value, engine.hasUninstallEntry(value.text, kDefaultRegistryView) ? "1" : absent);
}

// An answer file holds the values a run ended with: a "$" in one ("Pay$Day", "\\\\server\\share$")
// names no variable, and emptying the value for it would repeat the run with other settings.
// The text stays as written, as value, expression and default.
void keepAnswerAsWritten(Installer& engine, const DefValue& value) {
    if (value.log != nullptr) {
        value.log->Printf("WARNING: The answer file's value of variable %s could not be expanded; it is kept as "
                          "written",
                          value.name);
    }
    // A kept old value survives unless it is empty. The recalculate bit is taken out below because
    // the stored expression is the very text that has just failed to expand.
    const bool replace = value.assign || value.current[0] == '\0';
    static_cast<void>(engine.setVariable(value.name, replace ? value.text : nullptr, value.text,
                                         value.flags & ~InstallVariable::kRecalculate, value.text));
}

// Whether the two are one path once both are normalised.
bool samePath(const char* a, const char* b) {
    // Normalising works in place, so both texts are copied first; the copies hold at most 1023
    // characters, as the expansion itself does.
    char first[kExpandedValueSize];
    char second[kExpandedValueSize];
    copyBounded(first, a, sizeof first);
    copyBounded(second, b, sizeof second);
    normalizePathInPlace(first);
    normalizePathInPlace(second);
    return std::strncmp(first, second, sizeof first) == 0;
}

// Expands the text and stores the result as value and default, with the unexpanded text as the
// expression. If the expansion fails, an element of the install description leaves the variable as
// it was, while one from an answer file is kept literally.
void plainValue(Installer& engine, const DefValue& value) {
    char expanded[kExpandedValueSize];
    if (value.text == nullptr) return;
    if (!engine.expandVariables(value.text, expanded, sizeof expanded)) {
        if (value.fromAnswerFile) keepAnswerAsWritten(engine, value);
        return;
    }
    // The recalculation is decided by Recalculate's first character; a kept value of a previous
    // installation goes on being recalculated only while it still is what the text gives.
    bool recalculate = value.recalculate != nullptr && value.recalculate[0] != '0';
    // For example, with UseOld and Recalculate both "1", a text expanding to "C:\Apps" and an old
    // value "D:\Tools", the paths differ and recalculation is switched off, so the user's folder
    // is not overwritten later.
    if (recalculate && value.found >= 0 && value.useOld != nullptr && value.useOld[0] != '0')
        recalculate = samePath(expanded, value.current);
    const int32_t flags =
        recalculate ? value.flags | InstallVariable::kRecalculate : value.flags & ~InstallVariable::kRecalculate;
    // A null value keeps the old one, yet expression, flags and default are still renewed from the
    // document. An empty old value is replaced even when UseOld holds.
    const bool replace = value.assign || value.current[0] == '\0';
    static_cast<void>(engine.setVariable(value.name, replace ? expanded : nullptr, value.text, flags, expanded));
}

// Tries the text first and the Default second. When the old value is kept, nothing is expanded:
// expression, flags and default are renewed and the value stays.
void expandedVariable(Installer& engine, const DefValue& value) {
    if (value.text == nullptr) return;
    const char* fallback = value.defaultValue;
    if (!value.assign) {
        static_cast<void>(engine.setVariable(value.name, nullptr, value.text, value.flags, fallback));
        return;
    }
    char expanded[kPathSize];
    // Reads the buffer at the moment of the call, so it serves both expansions below. An expansion
    // that comes out empty yields the Default's unexpanded text, and that unexpanded text is also
    // what is stored as the default.
    auto store = [&] {
        const char* text = expanded[0] != '\0' ? expanded : fallback;
        static_cast<void>(engine.setVariable(value.name, text, value.text, value.flags, fallback));
    };
    // Unknown names are made an error only when there is a Default to turn to; otherwise the first
    // expansion would succeed and the Default would not get its turn.
    const int32_t strict = fallback != nullptr ? Installer::kExpandFailOnUnknown : 0;
    if (engine.ExpandString(value.text, expanded, sizeof expanded, strict) > 0) {
        store();
        return;
    }
    if (fallback == nullptr) {
        if (value.log != nullptr) {
            value.log->Printf("WARNING: Could not expand variable (and no default provided): %s with expression: %s",
                              value.name, value.text);
        }
        return;
    }
    if (engine.ExpandString(fallback, expanded, sizeof expanded, 0) > 0) {
        store();
        return;
    }
    if (value.log != nullptr) {
        value.log->Printf("WARNING: Could not expand default variable: %s with expression: %s", value.name,
                          value.text);
    }
}

// Sets "1" or "0" for whether the program runs, regardless of UseOld, since an earlier run's
// answer says nothing about now. A Directory that is absent or cannot be expanded is passed as
// null.
void runningProgram(Installer& engine, const DefValue& value) {
    const char* directoryText = value.attribute("Directory");
    char directory[kPathSize] = {};
    const bool inDirectory = directoryText != nullptr && engine.ExpandString(directoryText, directory, sizeof directory,
                                                                             Installer::kExpandFailOnUnknown) > 0;
    if (inDirectory) normalizePathInPlace(directory);
    const char* program = value.text != nullptr ? value.text : "";
    setValue(engine, value, engine.isAppRunning(program, inDirectory ? directory : nullptr) ? "1" : "0");
}

// The index of the last argument of that name, or -1.
int32_t lastArgument(const ParamList& arguments, const char* name) {
    int32_t last = -1;
    // Each search goes on from the previous hit: with matches at 2 and 5, last becomes 2, then 5,
    // and the next search ends the loop.
    for (int32_t at = arguments.find(name, -1); at >= 0; at = arguments.find(name, at)) last = at;
    return last;
}

void commandLineArgument(Installer& engine, const DefValue& value) {
    if (value.arguments == nullptr) return;
    const char* argumentName = value.attribute("ArgName");
    int32_t at = lastArgument(*value.arguments, argumentName != nullptr ? argumentName : value.name);
    const char* alias = value.attribute("ArgAlias");
    if (!isEmptyText(alias)) {
        // Name and alias count as one argument, and the later of them wins: name at 1 and alias at
        // 4 gives 4. A missing one is -1, so the other prevails.
        const int32_t aliasAt = lastArgument(*value.arguments, alias);
        if (aliasAt > at) at = aliasAt;
    }
    // Not given on the command line: the element's text is the fallback, and it respects a kept
    // old value, which a given argument does not.
    if (at < 0) {
        if (value.text != nullptr) found(engine, value, value.text);
        return;
    }
    const char* given = value.arguments->at(at)->value();
    // An argument without a value acts as a switch and gives "1".
    setValue(engine, value, given[0] != '\0' ? given : "1");
}

// The value is the normalised path when the file exists, otherwise the Default or "0". The default
// is the absent answer in either case, so it does not claim that the file is there.
void existingFile(Installer& engine, const DefValue& value) {
    char path[kPathSize];
    if (value.text == nullptr || !engine.expandVariables(value.text, path, sizeof path)) return;
    normalizePathInPlace(path);
    const char* absent = value.defaultValue != nullptr ? value.defaultValue : "0";
    if (pathExists(path)) {
        setValue(engine, value, path);
        setDefault(engine, value, absent);
        return;
    }
    // Written even over a kept old value, so that a path from a previous installation does not
    // outlive its file. The default and the warning follow only where UseOld asked to keep that
    // value.
    setValue(engine, value, absent);
    if (value.assign) return;
    setDefault(engine, value, absent);
    if (value.log != nullptr)
        value.log->Printf("WARNING: File check variables should NOT be used from previous installations!");
}

void environmentVariable(Installer& engine, const DefValue& value) {
    String environment;
    // An element without text counts as undefined. Being found decides the value below, not
    // whether the environment's text is empty.
    const bool defined = value.text != nullptr && findEnvironmentVariableUtf8(environment, value.text);
    if (value.defaultValue != nullptr) setDefault(engine, value, value.defaultValue);
    const char* absent = value.defaultValue != nullptr ? value.defaultValue : "";
    setValue(engine, value, defined ? environment.text() : absent);
}

void installedDescription(Installer& engine, const DefValue& value) {
    const char* application = value.attribute("AppName");
    if (isEmptyText(application) || isEmptyText(value.text)) {
        if (value.log != nullptr)
            value.log->Printf("WARNING: Missing AppName attribute or data path for initializing value %s", value.name);
        return;
    }
    if (value.defaultValue != nullptr) setDefault(engine, value, value.defaultValue);
    ScopedErrorChain error;
    String text;
    engine.getAppXMLData(error.out(), application, value.text, &text);
    // A failure is only logged; the step goes on, and the text decides: if it is empty the Default
    // is used, and without a Default the value stays unchanged.
    if (error && value.log != nullptr) {
        const char* message = error.get()->message[0] != '\0' ? error.get()->message : "<Unknown>";
        value.log->Printf("WARNING: Failed extracting data from application XML: %s", message);
    }
    if (!isEmptyText(text.c_str())) {
        setValue(engine, value, text.c_str());
    } else if (value.defaultValue != nullptr) {
        setValue(engine, value, value.defaultValue);
    }
}

// The word is compared as a prefix of DataType, so a word that begins another one makes both steps
// run.
struct ValueSource {
    const char* word;
    void (*step)(Installer& engine, const DefValue& value);
};

// In this order: registry_match begins with registry, so it runs the registry step first.
constexpr ValueSource kValueSources[] = {
    {"registry", registry},
    {"registry_match", registryMatch},
    {"installvar", installedVariable},
    {"install_app", installedApplication},
    {"value", plainValue},
    {"expandvar", expandedVariable},
    {"checkproc", runningProgram},
    {"cmdlinearg", commandLineArgument},
    {"checkfile", existingFile},
    {"envvar", environmentVariable},
    {"install_xml_data", installedDescription},
};

}  // namespace

const char* DefValue::attribute(const char* attributeName) const {
    return document->GetAttribute(tag, attributeName);
}

void runValueSources(Installer& engine, const DefValue& value) {
    // The loop does not stop at the first hit, which is what lets registry_match run two steps. A
    // DataType that fits no word does nothing and logs nothing. The caller makes sure that
    // DataType is not null.
    for (const ValueSource& source : kValueSources) {
        if (startsWithIgnoringCase(value.dataType, source.word)) source.step(engine, value);
    }
}

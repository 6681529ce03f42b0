#include "launcher/CommandLineArguments.h"

#include <cstring>

#include "launcher/CommandLineOverride.h"
#include "model/defaults/CommandLineVariables.h"
#include "support/console/PConsole.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/CString.h"
#include "support/tutils/process/ParamList.h"

namespace {

const char kArgumentsLocation[] = "CommandLineArguments::initArguments";

// The text options: the value is copied into the field and the option counts as given.
struct TextOption {
    const char* name;
    char (CommandLineArguments::*text)[CommandLineArguments::kTextSize];
    bool CommandLineArguments::*given;
};

const TextOption kTextOptions[] = {
    {"bin", &CommandLineArguments::bin, &CommandLineArguments::binGiven},
    {"configFile", &CommandLineArguments::configFile, &CommandLineArguments::configFileGiven},
    {"uninstallApp", &CommandLineArguments::uninstallApp, &CommandLineArguments::uninstallAppGiven},
    {"log", &CommandLineArguments::log, &CommandLineArguments::logGiven},
    {"uninstall", &CommandLineArguments::log, &CommandLineArguments::logGiven},
};

enum class NumberKind {
    Flag,          // set to 1; a value is ignored
    DefaultOne,    // set to 1, then to the value when one is given
    RequiredValue  // the value, which must be given; the field is unchanged otherwise
};

struct NumberOption {
    const char* name;
    NumberKind kind;
    int32_t CommandLineArguments::*field;
};

const NumberOption kNumberOptions[] = {
    {"gui", NumberKind::DefaultOne, &CommandLineArguments::gui},
    {"auto", NumberKind::Flag, &CommandLineArguments::autoMode},
    {"quiet", NumberKind::DefaultOne, &CommandLineArguments::quiet},
    {"child", NumberKind::Flag, &CommandLineArguments::child},
    {"testRun", NumberKind::Flag, &CommandLineArguments::testRun},
    {"help", NumberKind::DefaultOne, &CommandLineArguments::help},
    {"h", NumberKind::DefaultOne, &CommandLineArguments::help},
    {"binaryOffset", NumberKind::RequiredValue, &CommandLineArguments::binaryOffset},
    {"backup", NumberKind::RequiredValue, &CommandLineArguments::backup},
    {"ignoreErrors", NumberKind::DefaultOne, &CommandLineArguments::ignoreErrors},
};

int32_t applyText(CommandLineArguments& record, const TextOption& option, const ParamInfo& parameter) {
    // A path or name left out would make the run go on as if the option had not been given.
    if (parameter.value()[0] == '\0') return CommandLineArguments::kValueMissing;
    char* field = record.*option.text;
    copyBounded(field, parameter.value(), CommandLineArguments::kTextSize);
    record.*option.given = true;
    const bool whole = std::strlen(parameter.value()) < size_t(CommandLineArguments::kTextSize);
    return whole ? CommandLineArguments::kAccepted : CommandLineArguments::kValueTooLong;
}

int32_t applyNumber(CommandLineArguments& record, const NumberOption& option, const ParamInfo& parameter) {
    int32_t& field = record.*option.field;
    bool hasValue = parameter.value()[0] != '\0';
    bool valid = false;
    switch (option.kind) {
        case NumberKind::Flag:
            field = 1;
            valid = true;
            break;
        case NumberKind::DefaultOne:
            // Set before the value is read, so that an invalid value leaves 1 and not what an
            // earlier occurrence said.
            field = 1;
            valid = !hasValue || parameter.getInt(field);
            break;
        case NumberKind::RequiredValue:
            valid = hasValue && parameter.getInt(field);
            break;
    }
    return valid ? CommandLineArguments::kAccepted : CommandLineArguments::kInvalidValue;
}

// What tells a value refused for its length from one refused for what it says.
const char* refusalDetail(int32_t verdict) {
    static_assert(CommandLineArguments::kTextSize == 1560, "the message names the limit");
    if (verdict == CommandLineArguments::kValueMissing) return ": the option needs a value";
    return verdict == CommandLineArguments::kValueTooLong ? ": the value is longer than 1559 bytes" : "";
}

// Both left out when the value is empty or missing.
const char* separatorFor(const ParamInfo& parameter) {
    return parameter.value()[0] != '\0' ? "=" : "";
}

// The value as the debug log shows it. A variable's value may be a password, and which variables
// hold one is known only once the description is read, long after the arguments are logged:
// every variable's value is masked here (the variable dump shows those that may be shown).
const char* loggedValue(const ParamInfo& parameter) {
    const char* value = parameter.value();
    return value[0] != '\0' && variableOfArgument(parameter.name()) != nullptr ? "********" : value;
}

}  // namespace

int32_t CommandLineArguments::parseArgument(const ParamInfo& parameter) {
    for (const TextOption& option : kTextOptions) {
        if (parameter.isNamed(option.name)) return applyText(*this, option, parameter);
    }
    for (const NumberOption& option : kNumberOptions) {
        if (parameter.isNamed(option.name)) return applyNumber(*this, option, parameter);
    }
    return kAccepted;
}

void CommandLineArguments::initArguments(ErrorChain** error, const ParamList& arguments, PConsole& console) {
    ErrorChain::release(error);
    ScopedErrorChain report;
    console.Printf("Parsing command line arguments");
    for (int32_t i = 0; i < arguments.count(); ++i) {
        const ParamInfo& parameter = *arguments.at(i);
        if (debug >= 1) {
            if (i == 0) console.Printf("Installation command line arguments (%d):", arguments.count());
            console.Printf("  [ARG %02d] -%s%s%s", i, parameter.name(), separatorFor(parameter),
                           loggedValue(parameter));
        }
        const int32_t verdict = parseArgument(parameter);
        if (verdict != kAccepted) {
            pushError(report.out(), kArgumentsLocation, i + 1, "Invalid value set to parameter %d (%s)%s", i + 1,
                      parameter.name(), refusalDetail(verdict));
        }
    }
    if (!report && CommandLineOverride::hasStaticOverrides()) applyStaticOverrides(report.out(), arguments, console);
    report.handTo(error);
}

void CommandLineArguments::applyStaticOverrides(ErrorChain** error, const ParamList& arguments, PConsole& console) {
    GrowableArray<CommandLineOverride> overrides(CommandLineOverride::kStep);
    ScopedErrorChain readError;
    CommandLineOverride::readStaticOverrides(readError.out(), overrides);
    GrowableArray<ParamInfo> implications(CommandLineOverride::kStep);
    if (!readError && !CommandLineOverride::evaluateOverrides(overrides, arguments, implications))
        ErrorChain::assign(readError.out(), ErrorChain::outOfMemory());
    if (readError) {
        wrapError(error, readError.out(), kArgumentsLocation, -1, "Error reading command line overrides");
        return;
    }

    if (debug >= 1 && implications.count() > 0)
        console.Printf("Evaluating command line overrides (count: %d)", implications.count());
    for (const ParamInfo& implication : implications) {
        if (debug >= 2)
            console.Printf("  [Override]: -%s%s%s", implication.name(), separatorFor(implication),
                           loggedValue(implication));
        const int32_t verdict = parseArgument(implication);
        if (verdict == kAccepted) continue;
        // A value too long to keep is too long to show: a message has no room for it.
        if (verdict == kValueTooLong) {
            pushError(error, kArgumentsLocation, -2, "Invalid value set to parameter %s from override%s",
                      implication.name(), refusalDetail(verdict));
            continue;
        }
        pushError(error, kArgumentsLocation, -2, "Invalid value set to parameter %s from override (value: %s)",
                  implication.name(), implication.hasValue() ? implication.value() : "<null>");
    }
}

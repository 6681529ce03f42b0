/*
 * Puts variables, embedded installers, exclusions and a description straight into the engine's own
 * members, so that a test starts from a state it has spelled out. The log is attached at
 * construction and collects what later calls report. A failed append shows up as a test failure,
 * and lookUp reads values back through the engine's GetVariable.
 */
#include "VariableEngine.h"

#include <gtest/gtest.h>

#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

namespace ostra_test {

VariableEngine::VariableEngine(const char* alias) {
    if (alias != nullptr) embeddedAlias_.assign(alias);
    setDebugLog(&log, 1);
}

int32_t VariableEngine::add(const char* name, const char* value, const char* expression, int32_t flags,
                            const char* defaultValue) {
    InstallVariable* appended = appendVariable(name);
    EXPECT_NE(appended, nullptr);
    InstallVariable& variable = *appended;
    variable.flags = flags;
    variable.value.assign(value);
    variable.expression.assign(expression);
    variable.defaultValue.assign(defaultValue);
    return variables_.count() - 1;
}

std::string VariableEngine::lookUp(const char* name, int32_t* result, int32_t size) {
    std::string buffer(static_cast<size_t>(size), '\0');
    // The buffer starts with a known text, so that a caller can tell an untouched buffer from an
    // emptied one.
    copyBounded(buffer.data(), "stale", size);
    const int32_t code = GetVariable(name, buffer.data(), size);
    if (result != nullptr) *result = code;
    return buffer.c_str();
}

VariableEngine& VariableEngine::embed(const char* alias) {
    auto* embedded = new VariableEngine(alias);
    EXPECT_TRUE(embeddedInstallers_.append(embedded));
    return *embedded;
}

void VariableEngine::embedNothing() { EXPECT_TRUE(embeddedInstallers_.append(nullptr)); }

void VariableEngine::exclude(const char* name, int32_t flags) {
    NameFlagPair entry;
    entry.name.assign(name);
    entry.flags = flags;
    EXPECT_TRUE(exclusions_.append(entry));
}

bool VariableEngine::describe(const std::string& xml) {
    // Attach is given a writable pointer, and the copy is declared before the stream so that it
    // outlives it.
    std::string bytes = xml;
    PBufStream stream;
    stream.Attach(bytes.data(), static_cast<int32_t>(bytes.size()));
    ScopedErrorChain error;
    description_.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
    return !error;
}

}  // namespace ostra_test

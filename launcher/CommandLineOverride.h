// The rules of the static override block: when these arguments are present, act as if those
// arguments had been given too. Packaging writes them into a fixed block of the executable's
// data; the run reads them after the real arguments and applies the implications of every rule
// whose conditions hold, through the same option table, so an implication wins over what the
// command line said.
//
// The filled block (integers 32-bit little-endian): "ICO1", the number of rules (1..32), then
// per rule the number of conditions (0..32) and of implications (1..32) followed by that many
// NUL-terminated UTF-8 strings, conditions first, each "name" or "name=value".
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/tutils/process/ParamList.h"

struct ErrorChain;

class CommandLineOverride {
public:
    // The size of the block in the executable, and the text a filled block begins with.
    static constexpr int32_t kBlockSize = 4096;
    static constexpr char kMagic[] = "ICO1";
    static constexpr int32_t kMagicLength = 4;
    static constexpr int32_t kMaxOverrides = 32;
    static constexpr int32_t kMaxParameters = 32;
    static constexpr int32_t kStep = 100;

    CommandLineOverride() : conditions(kStep), implications(kStep) {}
    // Deep copies, so that rules held by value in a GrowableArray can be carried over.
    CommandLineOverride(const CommandLineOverride& other) : CommandLineOverride() { assign(other); }
    CommandLineOverride& operator=(const CommandLineOverride& other) {
        assign(other);
        return *this;
    }

    // A rule without conditions always applies; otherwise one matching condition is enough.
    GrowableArray<ParamInfo> conditions;
    GrowableArray<ParamInfo> implications;

    // Whether packaging has filled the executable's block (it begins "ICO1").
    static bool hasStaticOverrides();
    // Reads the executable's whole block into the list, as readOverrides.
    static void readStaticOverrides(ErrorChain** error, GrowableArray<CommandLineOverride>& overrides);
    // Reads the rules of a filled block of length bytes into the list, in block order, in place
    // of what it held. No string is read beyond the buffer: one that has no NUL before its end
    // is an error. On any error the list is left empty.
    static void readOverrides(ErrorChain** error, const void* buffer, int32_t length,
                              GrowableArray<CommandLineOverride>& overrides);
    // Appends the implications of every rule that applies to the arguments, rule by rule in
    // block order. A condition matches when a parameter of its name is present and, when the
    // condition has a value, the last parameter of that name has the same value without regard
    // to case. False when memory ran out, with only some of the implications appended.
    static bool evaluateOverrides(const GrowableArray<CommandLineOverride>& overrides, const ParamList& arguments,
                                  GrowableArray<ParamInfo>& implications);

    // For tests: the executable's block itself, kBlockSize writable bytes.
    static char* staticBlockForTests();

private:
    // False when memory ran out while copying (what could not be copied is missing).
    bool assign(const CommandLineOverride& other);
};

// Appends count parameters read from the strings that begin at text + offset, each "name" or
// "name=value" and NUL-terminated within the length bytes of text, and advances offset past
// each string and its NUL. An empty string, or one without a NUL before the end, is an error
// (code -1, location "readParamList").
void readParamList(ErrorChain** error, GrowableArray<ParamInfo>& parameters, const char* text, int32_t length,
                   int32_t count, int32_t& offset);

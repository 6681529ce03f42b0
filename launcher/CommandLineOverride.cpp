/*
 * Turns a binary block of rules into parameter lists and works out which parameters a given
 * argument list brings in. readOverrides copies the block and reads it in two ways: the counts
 * through a stream, the strings straight from the copied bytes, with the stream moved past them
 * before the next rule. The first error stops the walk at every level and empties the list, so a
 * caller gets the whole block's rules or none. evaluateOverrides is a separate pass over a
 * finished list and changes only the list of implications.
 */
#include "launcher/CommandLineOverride.h"

#include <cstring>

#include "payload/LittleEndian.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"
#include "support/strings/CString.h"

namespace {

const char kReadLocation[] = "CommandLineOverride::readOverrides";
const char kParamLocation[] = "readParamList";

void reportOutOfMemory(ErrorChain** error) {
    ErrorChain::assign(error, ErrorChain::outOfMemory());
}

// A 32-bit little-endian count; a short read leaves 0.
int32_t readCount(ErrorChain** error, PStream& stream) {
    uint8_t bytes[4] = {};
    int32_t count = 0;
    stream.Read(error, bytes, sizeof bytes, &count);
    return count == int32_t(sizeof bytes) ? decodeI32(bytes) : 0;
}

// One rule from the stream's position: its two counts, then its strings, read from the block's
// bytes, after which the stream stands behind the last implication.
void readRule(ErrorChain** error, PBufStream& stream, const char* block, int32_t length, CommandLineOverride& rule) {
    int32_t conditions = readCount(error, stream);
    if (*error != nullptr) return;
    int32_t implications = readCount(error, stream);
    if (*error != nullptr) return;
    // Zero conditions is legal and makes a rule that always applies, but zero implications is
    // refused. That also catches a block that ends inside the counts, where a short read has given
    // 0.
    if (conditions < 0 || conditions > CommandLineOverride::kMaxParameters || implications < 1 ||
        implications > CommandLineOverride::kMaxParameters) {
        makeError(error, kReadLocation, -4, "Invalid number of conditions or implications read: conds: %d, imp: %d",
                  conditions, implications);
        return;
    }
    // The strings are found by their offset in block, so the stream must be attached to the same
    // bytes. For the first rule this is 16: 4 bytes of magic, 4 for the number of rules and 8 for
    // its two counts.
    int32_t offset = static_cast<int32_t>(stream.Tell());
    readParamList(error, rule.conditions, block, length, conditions, offset);
    if (*error != nullptr) return;
    readParamList(error, rule.implications, block, length, implications, offset);
    if (*error != nullptr) return;
    // readParamList has moved only offset; without this seek the next rule's counts would be read
    // from this rule's strings.
    stream.Seek(error, offset);
}

void readRules(ErrorChain** error, PBufStream& stream, const char* block, int32_t length,
               GrowableArray<CommandLineOverride>& overrides) {
    constexpr int32_t kMagicLength = CommandLineOverride::kMagicLength;
    // The extra zero byte keeps the text terminated when the mismatch message prints it, even
    // after a short read.
    char magic[kMagicLength + 1] = {};
    int32_t count = 0;
    stream.Read(error, magic, kMagicLength, &count);
    if (*error != nullptr) return;
    if (count != kMagicLength || std::memcmp(magic, CommandLineOverride::kMagic, kMagicLength) != 0) {
        makeError(error, kReadLocation, -2, "Binary header mismatch (expected: %s, read: %s)",
                  CommandLineOverride::kMagic, magic);
        return;
    }
    int32_t number = readCount(error, stream);
    if (*error != nullptr) return;
    if (number < 1 || number > CommandLineOverride::kMaxOverrides) {
        makeError(error, kReadLocation, -3, "Invalid number of overrides read: %d", number);
        return;
    }
    if (!overrides.setCount(number)) {
        reportOutOfMemory(error);
        return;
    }
    for (int32_t i = 0; i < number; ++i) {
        readRule(error, stream, block, length, overrides[i]);
        if (*error != nullptr) return;
    }
}

bool copyParameters(GrowableArray<ParamInfo>& to, const GrowableArray<ParamInfo>& from) {
    if (!to.setCount(from.count())) return false;
    bool complete = true;
    // The assignment stands before complete, so that one failed copy does not keep the later
    // parameters from being copied.
    for (int32_t i = 0; i < from.count(); ++i) complete = to[i].assign(from[i]) && complete;
    return complete;
}

// Whether the arguments hold the condition: its name, and for a condition with a value the same
// value (without regard to case) in the last parameter of that name.
bool conditionHolds(const ParamInfo& condition, const ParamList& arguments) {
    int32_t last = arguments.find(condition.name(), -1);
    if (last < 0) return false;
    if (condition.value()[0] == '\0') return true;
    // Goes on from each match to the next until none is left. With -quiet=0 -quiet=1 a condition
    // quiet=0 does not hold, because only the last occurrence counts.
    for (int32_t next = last; (next = arguments.find(condition.name(), next)) >= 0;) last = next;
    const char* value = arguments.at(last)->value();
    return value[0] != '\0' && equalsIgnoringCase(value, condition.value());
}

bool ruleApplies(const CommandLineOverride& rule, const ParamList& arguments) {
    if (rule.conditions.count() == 0) return true;
    for (const ParamInfo& condition : rule.conditions) {
        if (conditionHolds(condition, arguments)) return true;
    }
    return false;
}

}  // namespace

bool CommandLineOverride::assign(const CommandLineOverride& other) {
    if (this == &other) return true;
    bool conditionsCopied = copyParameters(conditions, other.conditions);
    // The implications are copied even when the conditions were not. The copy constructor and
    // operator= drop this result, so a failure there goes unreported.
    return copyParameters(implications, other.implications) && conditionsCopied;
}

void CommandLineOverride::readOverrides(ErrorChain** error, const void* buffer, int32_t length,
                                        GrowableArray<CommandLineOverride>& overrides) {
    ErrorChain::release(error);
    overrides.clear();
    if (buffer == nullptr || length <= 0) {
        makeError(error, kReadLocation, -1, "Empty override buffer!");
        return;
    }
    // Read from a copy of our own, which nothing else changes while the rules are taken apart.
    char* block = static_cast<char*>(heapAllocate(static_cast<size_t>(length)));
    if (block == nullptr) {
        reportOutOfMemory(error);
        return;
    }
    std::memcpy(block, buffer, static_cast<size_t>(length));
    PBufStream stream;
    stream.Attach(block, length);
    ScopedErrorChain report;
    stream.Open(report.out());
    if (!report) readRules(report.out(), stream, block, length, overrides);
    // Success and failure both pass here, so the copy is freed exactly once, after the last read
    // from it.
    heapFree(block);
    // A block that cannot be read whole is applied not at all.
    if (report) overrides.clear();
    report.handTo(error);
}

bool CommandLineOverride::evaluateOverrides(const GrowableArray<CommandLineOverride>& overrides,
                                            const ParamList& arguments, GrowableArray<ParamInfo>& implications) {
    for (const CommandLineOverride& rule : overrides) {
        if (!ruleApplies(rule, arguments)) continue;
        // Conditions are tested against the arguments alone, so an implication added here cannot
        // make a later rule apply. Duplicates are kept in block order.
        for (const ParamInfo& implication : rule.implications) {
            if (!implications.append(implication)) return false;
        }
    }
    return true;
}

void readParamList(ErrorChain** error, GrowableArray<ParamInfo>& parameters, const char* text, int32_t length,
                   int32_t count, int32_t& offset) {
    // Drops any error already in the chain, so a caller must check after each call, before making
    // the next one.
    ErrorChain::release(error);
    for (int32_t i = 0; i < count; ++i) {
        // Every string ends within the block: one that runs to its end would be read from
        // whatever lies behind it.
        const void* nul = offset >= 0 && offset < length
                              ? std::memchr(text + offset, '\0', static_cast<size_t>(length - offset))
                              : nullptr;
        if (nul == nullptr) {
            makeError(error, kParamLocation, -1, "Param info runs past the end of the override buffer");
            return;
        }
        const char* start = text + offset;
        int32_t size = static_cast<int32_t>(static_cast<const char*>(nul) - start);
        if (size == 0) {
            makeError(error, kParamLocation, -1, "Empty param info read");
            return;
        }
        ParamInfo parameter;
        // Only the first equals sign splits the string; later ones stay in the value. For "gui=0"
        // size is 5 and nameLength 3, so the value starts at byte 4 and is 1 byte long.
        const void* equals = std::memchr(start, '=', static_cast<size_t>(size));
        bool stored;
        if (equals == nullptr) {
            stored = parameter.setName(start, size);
        } else {
            int32_t nameLength = static_cast<int32_t>(static_cast<const char*>(equals) - start);
            stored = parameter.setName(start, nameLength) &&
                     parameter.setValue(start + nameLength + 1, size - nameLength - 1);
        }
        if (!stored || !parameters.append(parameter)) {
            reportOutOfMemory(error);
            return;
        }
        // Reached only once the parameter is stored, so after an error offset still points at the
        // string that failed.
        offset += size + 1;
    }
}

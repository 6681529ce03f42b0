// The executable's own override block. Packaging finds it by the text it begins with, checks
// that the end text follows it at once, and fills it in the file; so each text must occur in the
// executable exactly once, here, and nowhere else in the code.
#include <cstddef>

#include "launcher/CommandLineOverride.h"

namespace {

// One object, so that nothing can be placed between the block and its end text.
struct StaticOverrideStorage {
    char block[CommandLineOverride::kBlockSize];
    char end[34];
};
static_assert(offsetof(StaticOverrideStorage, end) == CommandLineOverride::kBlockSize,
              "the end text follows the block at once");

// Writable initialised data: the text, then zeros to the block's end.
StaticOverrideStorage staticOverrides = {"_INSTALL_STATIC_CMD_OVERRIDE_", "_INSTALL_CMD_OVERRIDE_BUFFER_END_"};

// Read through volatile accesses: the compiler sees only the unfilled block and would otherwise
// be free to decide at build time that it is never filled.
const volatile char* filledBlock() {
    return staticOverrides.block;
}

}  // namespace

bool CommandLineOverride::hasStaticOverrides() {
    const volatile char* block = filledBlock();
    for (int32_t i = 0; i < kMagicLength; ++i) {
        if (block[i] != kMagic[i]) return false;
    }
    return true;
}

void CommandLineOverride::readStaticOverrides(ErrorChain** error, GrowableArray<CommandLineOverride>& overrides) {
    char copy[kBlockSize];
    const volatile char* block = filledBlock();
    for (int32_t i = 0; i < kBlockSize; ++i) copy[i] = block[i];
    readOverrides(error, copy, kBlockSize, overrides);
}

char* CommandLineOverride::staticBlockForTests() {
    return staticOverrides.block;
}

// One installer variable: its name, its current value, the expression that a reset or a
// recalculation expands, and its default. A plain record of fixed-size texts, not initialised
// when made (the table's new slots are filled as they are appended) and carried byte for byte
// when the table grows.
#pragma once

#include <cstdint>

struct InstallVariable {
    // Flag bits; others are not used.
    static constexpr int32_t kRecalculate = 1;  // recomputed from the expression when what it names changes
    static constexpr int32_t kVerbatim = 2;     // texts are stored exactly as given
    static constexpr int32_t kTemporary = 4;    // never written to the action log or the answer file

    static constexpr int32_t kNameSize = 1024;
    static constexpr int32_t kValueSize = 1560;

    int32_t flags;
    char name[kNameSize];
    char value[kValueSize];
    // The unexpanded source text of the value, with $NAME references.
    char expression[kValueSize];
    char defaultValue[kValueSize];
};

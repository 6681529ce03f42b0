// One entry of a dialog's task list. A task names the sub-dialog that it stands for and
// carries the labels of its states.
#pragma once

#include <cstdint>

struct DialogTaskDesc {
    static constexpr int32_t kNameSize = 200;
    static constexpr int32_t kTextSize = 512;

    // The states of a task; disabled is only ever shown, never stored.
    static constexpr int32_t kStateAhead = 0;
    static constexpr int32_t kStateCurrent = 1;
    static constexpr int32_t kStateDone = 2;
    static constexpr int32_t kStateDoneWithErrors = 3;
    static constexpr int32_t kStateDisabled = 4;

    // 0 when read; the navigation keeps it up to date.
    int32_t state = 0;
    // The task element's tag name, which is also the name of its sub-dialog element.
    char name[kNameSize] = {};
    char currentLabel[kTextSize] = {};
    char finishLabel[kTextSize] = {};
    char unreachedLabel[kTextSize] = {};
    char showCondition[kTextSize] = {};
    char enableCondition[kTextSize] = {};

    // Copies the six texts, each cut to its buffer (a null text gives the empty one).
    void set(const char* name, const char* currentLabel, const char* finishLabel, const char* unreachedLabel,
             const char* showCondition, const char* enableCondition);
};

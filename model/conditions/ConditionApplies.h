// The rule of the description's optional conditions (a colour theme's, a global setting's):
// what has no condition applies, and a condition applies only when it gives more than 0, so a
// malformed one (-1) leaves its element out. Other callers take every non-zero result as holding.
#pragma once

#include "model/InstallExchangeInfo.h"

inline bool conditionApplies(InstallExchangeInfo& engine, const char* condition) {
    if (condition == nullptr || condition[0] == '\0') return true;
    return engine.EvaluateCondition(condition) > 0;
}

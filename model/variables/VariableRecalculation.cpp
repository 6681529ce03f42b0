// Installer::recalculateVariables: the variables whose values follow their expressions are
// recomputed after one of them changed, each after the variables it names.
#include <cstring>
#include <utility>

#include "model/Installer.h"
#include "support/strings/CString.h"

namespace {

// Whether the expression holds "$" directly followed by the name, as a part of a longer name
// too ($AB is found in $ABC), compared with case.
bool refersTo(const char* expression, const char* name) {
    if (*name == '\0') return false;
    for (const char* at = std::strstr(expression, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if (at > expression && at[-1] == '$') return true;
    }
    return false;
}

// The room of a recomputed value and its terminator.
constexpr int32_t kRecalculatedValueSize = 1024;

}  // namespace

void Installer::recalculateVariables(int32_t changed) {
    if (readingDefaults_ != 0) return;
    VariablesGuard guard(variablesMutex_);

    // From the last record to the first, which is also the order of the variables that name
    // none of the others.
    GrowableArray<int32_t> order{-1};
    for (int32_t i = variables_.count() - 1; i >= 0; --i) {
        if (i != changed && (variables_[i].flags & InstallVariable::kRecalculate) != 0 && !order.append(i)) return;
    }
    // A variable that names one further on trades places with it, so what it names comes first.
    const int32_t k = order.count();
    for (int32_t l = 0; l < k; ++l) {
        for (int32_t m = l + 1; m < k; ++m) {
            if (refersTo(variables_[order[l]].expression, variables_[order[m]].name)) std::swap(order[l], order[m]);
        }
    }

    char expanded[kRecalculatedValueSize];
    for (int32_t index : order) {
        InstallVariable& variable = variables_[index];
        if (expandVariables(variable.expression, expanded, sizeof expanded)) {
            variable.value.assign(expanded);
        } else if (debugLog_ != nullptr) {
            debugLog_->Printf("WARNING: Could not expand the expression of variable \"%s\", its value is kept",
                              variable.name.c_str());
        }
    }
}

// Conditions of the description: expanded into the installer's condition buffer, then
// evaluated by the condition language.
#include <cstdint>
#include <utility>

#include "model/Installer.h"
#include "model/conditions/ConditionExpression.h"

namespace {

// The buffer only grows, to the needed size rounded up to a multiple of its first size. When
// that cannot be had, it stays as it was.
bool growBuffer(HeapBlock<char>& buffer, int32_t& size, int32_t needed) {
    int64_t step = Installer::kConditionBufferSize;
    int64_t grownSize = (int64_t(needed) + step - 1) / step * step;
    if (grownSize > INT32_MAX) return false;
    HeapBlock<char> grown = allocateHeapBlock<char>(size_t(grownSize));
    if (grown == nullptr) return false;
    grown[0] = '\0';
    buffer = std::move(grown);
    size = int32_t(grownSize);
    return true;
}

}  // namespace

int32_t Installer::EvaluateCondition(const char* expression) {
    if (expression == nullptr || *expression == '\0') return 1;
    // The buffer is the installer's: the console control thread evaluates too.
    VariablesGuard guard(variablesMutex_);
    int32_t needed = ExpandString(expression, conditionBuffer_.get(), conditionBufferSize_, 0);
    bool expanded = needed <= conditionBufferSize_;
    if (!expanded && growBuffer(conditionBuffer_, conditionBufferSize_, needed))
        expanded = ExpandString(expression, conditionBuffer_.get(), conditionBufferSize_, 0) <= conditionBufferSize_;
    // A condition is never evaluated on a cut text.
    int32_t result = ConditionExpression::kError;
    if (expanded) {
        int32_t position = 0;
        ConditionExpression evaluation;
        result = evaluation.evaluate(conditionBuffer_.get(), position);
    }
    if (result == ConditionExpression::kError && debugLog_ != nullptr)
        debugLog_->Printf("WARNING: Encountered errors in condition: \"%s\"", expression);
    return result;
}

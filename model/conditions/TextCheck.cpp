#include "model/conditions/TextCheck.h"

#include <cstring>
#include <vector>

#include "model/conditions/ConditionExpression.h"
#include "model/conditions/VariableReferences.h"
#include "model/variables/SubstringModifier.h"

namespace {

bool faultAt(TextFault& fault, int32_t position, const char* reason) {
    fault.position = position;
    fault.reason = reason;
    return false;
}

// The reference's fault, as the expansion would pass it over.
bool checkReference(const char* text, const VariableReference& reference, TextFault& fault) {
    const int32_t open = int32_t(reference.open - text);
    if (!reference.closed) return faultAt(fault, open, "the [ has no closing ]: the rest of the text is taken as a name");
    const std::string name(reference.name, reference.nameLength);
    const size_t colon = name.find(':');
    if (colon == std::string::npos) return true;
    // The modifier's parts are checked on a value of its own; only what they are matters.
    char value[] = "value";
    const int32_t invalid = applySubstringModifier(value, int32_t(sizeof value), name.c_str() + colon + 1);
    if ((invalid & kInvalidSubstringStart) != 0)
        return faultAt(fault, open, "the start of the substring is neither a number nor #text");
    if ((invalid & kInvalidSubstringLength) != 0)
        return faultAt(fault, open, "the length of the substring is neither a number nor #text");
    return true;
}

}  // namespace

bool checkExpandedText(const char* text, TextFault& fault) {
    fault = TextFault();
    if (text == nullptr) return true;
    VariableReference reference;
    for (const char* p = text; findVariableReference(p, reference); p = reference.end()) {
        if (!checkReference(text, reference, fault)) return false;
    }
    return true;
}

bool checkConditionText(const char* text, TextFault& fault) {
    if (!checkExpandedText(text, fault)) return false;
    if (text == nullptr || text[0] == '\0') return true;

    // The condition with a 0 for each reference, and for each of its bytes the byte of the text
    // it comes from, so that a fault is placed in the text as the maker wrote it.
    std::string condition;
    std::vector<int32_t> origin;
    const char* p = text;
    VariableReference reference;
    auto keep = [&](const char* from, const char* to) {
        for (const char* c = from; c < to; ++c) {
            condition += *c;
            origin.push_back(int32_t(c - text));
        }
    };
    while (findVariableReference(p, reference)) {
        keep(p, reference.open);
        condition += '0';
        origin.push_back(int32_t(reference.open - text));
        p = reference.end();
    }
    keep(p, p + std::strlen(p));
    origin.push_back(int32_t(std::strlen(text)));

    ConditionExpression expression;
    int32_t position = 0;
    const int32_t result = expression.evaluate(condition.c_str(), position);
    if (expression.faultReason() != nullptr) {
        const int32_t at = expression.faultPosition();
        return faultAt(fault, origin[size_t(at >= 0 && at < int32_t(origin.size()) ? at : 0)], expression.faultReason());
    }
    if (result == ConditionExpression::kError) return faultAt(fault, origin[size_t(position)], "the condition cannot be read");
    while (condition[size_t(position)] == ' ' || condition[size_t(position)] == '\t') ++position;
    if (condition[size_t(position)] != '\0')
        return faultAt(fault, origin[size_t(position)], "the condition ends before this: join terms with , or ;");
    return true;
}

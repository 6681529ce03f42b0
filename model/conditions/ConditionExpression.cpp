/*
 * Evaluates a condition in a single pass by recursive descent, computing the result while reading
 * and building no tree. evaluate takes its terms from parseComparison, which takes one or two
 * operands from parseOperand, which goes back into evaluate for a parenthesis. All of them move
 * the same position, each starting where the one before stopped. Values and the codes for text and
 * error share one int32_t, so a caller tests for the codes before it uses the number. The first
 * fault stays in the object and evaluate does not reset it, so each new text needs a new object.
 */
#include "model/conditions/ConditionExpression.h"

#include <cstring>

#include "support/strings/CString.h"

namespace {

enum class Operator { None, Equal, NotEqual, Like, NotLike, Less, LessOrEqual, Greater, GreaterOrEqual, Invalid };

constexpr int32_t kHexDigitsKept = 8;
constexpr int32_t kLargestHex = 2147483647;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void skipBlanks(const char* text, int32_t& position) {
    while (isBlank(text[position])) ++position;
}

int32_t hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bits of the unsigned value as a signed one, without leaving it to the compiler.
int32_t asSigned(uint32_t value) {
    if (value <= 0x7FFFFFFFu) return static_cast<int32_t>(value);
    // Taking off 2^31 first keeps the cast in range: 2147483649 becomes 1, and adding INT32_MIN
    // gives -2147483647.
    return static_cast<int32_t>(value - 0x80000000u) + INT32_MIN;
}

// Numbers are computed unsigned, so that their wrap-around is defined.
int32_t parseNumber(const char* text, int32_t& position) {
    uint32_t value = 0;
    if (text[position] != '0') {
        // 4294967297 is 2^32 + 1 and so wraps to 1.
        for (; isDigit(text[position]); ++position) value = value * 10u + uint32_t(text[position] - '0');
        return asSigned(value);
    }
    ++position;
    if (text[position] == 'x' || text[position] == 'X') {
        ++position;
        int32_t kept = 0;
        for (int32_t digit; (digit = hexDigitValue(text[position])) >= 0; ++position) {
            // Digits past the eighth are still consumed, or they would be read as what follows the
            // number: 0x123456789 gives 0x12345678 and the 9 is skipped.
            if (kept < kHexDigitsKept) {
                value = value * 16u + uint32_t(digit);
                ++kept;
            }
        }
        return value > uint32_t(kLargestHex) ? kLargestHex : static_cast<int32_t>(value);
    }
    // A leading 0 reads the rest in base 8, and 8 and 9 count as digits all the same.
    for (; isDigit(text[position]); ++position) value = value * 8u + uint32_t(text[position] - '0');
    // A lone 0 never enters the loop and gives 0, while 010 gives 1 * 8 + 0 = 8.
    return asSigned(value);
}

Operator parseOperator(const char* text, int32_t& position) {
    char first = text[position];
    // The second character is read only when the first is not the terminator, so the read stays
    // inside the text.
    char second = first != '\0' ? text[position + 1] : '\0';
    auto take = [&position](int32_t length, Operator found) {
        position += length;
        return found;
    };
    switch (first) {
        case '=':
            if (second == '=') return take(2, Operator::Equal);
            if (second == '~') return take(2, Operator::Like);
            return Operator::Invalid;
        case '!':
            if (second == '=') return take(2, Operator::NotEqual);
            if (second == '~') return take(2, Operator::NotLike);
            return Operator::Invalid;
        case '<':
            return second == '=' ? take(2, Operator::LessOrEqual) : take(1, Operator::Less);
        case '>':
            return second == '=' ? take(2, Operator::GreaterOrEqual) : take(1, Operator::Greater);
        default:
            // Nothing is consumed here: the ",", ";", ")" or end of text is left for the callers
            // to act on.
            return Operator::None;
    }
}

// Whether the order found (below 0, 0 or above 0) satisfies the operator.
bool orderHolds(Operator op, int32_t order) {
    switch (op) {
        case Operator::Equal: return order == 0;
        case Operator::NotEqual: return order != 0;
        case Operator::Less: return order < 0;
        case Operator::LessOrEqual: return order <= 0;
        case Operator::Greater: return order > 0;
        case Operator::GreaterOrEqual: return order >= 0;
        default: return false;
    }
}

}  // namespace

int32_t ConditionExpression::fault(int32_t position, const char* reason) {
    if (faultReason_ == nullptr) {
        faultPosition_ = position;
        faultReason_ = reason;
    }
    return kError;
}

int32_t ConditionExpression::evaluate(const char* text, int32_t& position) {
    int32_t result = 0;
    for (;;) {
        bool groupHolds = true;
        for (;;) {
            int32_t term = parseComparison(text, position);
            if (term == kError) return kError;
            // A failed term only clears the flag, so that reading goes on to the end of the
            // condition. A lone quoted text arrives as kText, which is not 0, and therefore holds
            // even when it is empty.
            if (term == 0) groupHolds = false;
            skipBlanks(text, position);
            if (text[position] != ',') break;
            ++position;
        }
        // In "1,0;2" the first group fails on its 0 and the second holds, so the result is 1; a
        // later failing group never takes that back.
        if (groupHolds) result = 1;
        skipBlanks(text, position);
        // For a sub-expression the character left here should be the ")", which parseOperand
        // consumes.
        if (text[position] != ';') return result;
        ++position;
    }
}

int32_t ConditionExpression::parseComparison(const char* text, int32_t& position) {
    char left[kTextSize];
    int32_t first = parseOperand(text, position, left, kTextSize);
    if (first == kError) return kError;
    skipBlanks(text, position);
    // Kept because parseOperator moves past the operator, while the faults below are to point at
    // it.
    const int32_t operatorPosition = position;
    Operator op = parseOperator(text, position);
    if (op == Operator::None) return first;
    if (op == Operator::Invalid)
        return fault(operatorPosition, "no operator: ==, !=, =~, !~, <, <=, > and >= compare");

    char right[kTextSize];
    int32_t second = parseOperand(text, position, right, kTextSize);
    if (second == kError) return kError;

    bool leftIsText = first == kText;
    bool rightIsText = second == kText;
    if (op == Operator::Like || op == Operator::NotLike) {
        if (!leftIsText || !rightIsText) return fault(operatorPosition, "=~ and !~ compare two quoted texts");
        // Comparing the two truths covers both operators: for !~ with different texts both sides
        // are false, so the term gives 1.
        return equalsIgnoringCase(left, right) == (op == Operator::Like) ? 1 : 0;
    }
    // Past this check both operands are texts or both are numbers, so testing the left one is
    // enough to choose the comparison. Numbers are ordered with < and >, as a subtraction could
    // overflow.
    if (leftIsText != rightIsText) return fault(operatorPosition, "a quoted text is compared with a number");
    // strcmp compares as unsigned characters, a prefix sorting first.
    int32_t order = leftIsText ? std::strcmp(left, right) : (first < second ? -1 : first > second ? 1 : 0);
    return orderHolds(op, order) ? 1 : 0;
}

int32_t ConditionExpression::parseOperand(const char* text, int32_t& position, char* buffer, int32_t size) {
    if (size > 0) buffer[0] = '\0';
    skipBlanks(text, position);
    char c = text[position];
    if (c == '\'') {
        const int32_t opened = position;
        ++position;
        int32_t length = 0;
        while (text[position] != '\0' && text[position] != '\'' && length < size - 1) buffer[length++] = text[position++];
        if (size > 0) buffer[length] = '\0';
        // With a size of 1024 the loop stops after 1023 characters. A closing quote right there is
        // still consumed; for a longer text neither branch applies and the position stays on the
        // first character that did not fit.
        if (text[position] == '\'') {
            ++position;
        } else if (text[position] == '\0') {
            // The kError that fault returns is dropped, so the operand still counts as a text and
            // only the noted fault tells of the missing quote.
            static_cast<void>(fault(opened, "the quoted text has no closing '"));
        }
        return kText;
    }
    if (c == '(') {
        // Checked before the count goes up, so a refused parenthesis leaves depth_ balanced.
        if (depth_ >= kMaxNesting) return fault(position, "more than 256 levels of parentheses");
        const int32_t opened = position;
        ++position;
        ++depth_;
        int32_t result = evaluate(text, position);
        --depth_;
        if (text[position] == ')') {
            ++position;
        } else if (result != kError) {
            // Only the fault is noted and the result stands: "(1" still gives 1. After an error
            // inside, the fault is already noted.
            static_cast<void>(text[position] == '\0' ? fault(opened, "the ( has no closing )")
                                                     : fault(position, "a ) is wanted here, to close the ( before"));
        }
        return result;
    }
    if (isDigit(c)) return parseNumber(text, position);
    return fault(position, c == '\0' ? "the condition ends where a number, a quoted text or a ( is wanted"
                                      : "a number, a quoted text or a ( is wanted here");
}

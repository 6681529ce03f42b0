// The condition language, evaluated on a text whose variable references are already expanded.
//
//   condition  = group { ";" group }          holds when at least one group holds
//   group      = term { "," term }            holds when every term holds
//   term       = operand [ operator operand ]
//   operand    = "'" text ["'"] | "(" condition [")"] | number
//   operator   = "==" | "!=" | "=~" | "!~" | "<" | "<=" | ">" | ">="
//
// Blanks (spaces and tabs) may stand before any operand, operator, "," or ";". Every term of
// every group is evaluated, with no short cut, so an error anywhere gives -1 even after a group
// that held. Text after the last term that neither "," nor ";" continues is ignored.
//
// An operand is one signed 32-bit value: a number is its value, a quoted text is kText (the
// text itself in the caller's buffer), an error is kError; a sub-expression is its result.
// Texts have no escapes, so a text cannot hold "'"; "=~" and "!~" compare two texts without
// regard to case (no pattern matching), every other operator compares texts byte by byte as
// unsigned characters, with case. A text against a number is an error.
//
// Numbers: decimal, "0x" hexadecimal (only the first 8 digits count, and a value above
// 0x7FFFFFFF gives 2147483647) or, after a leading "0", octal in which 8 and 9 are taken as
// digits too (019 is 17). Decimal and octal numbers wrap around at 32 bits. There are no
// negative numbers.
#pragma once

#include <cstdint>

class ConditionExpression {
public:
    static constexpr int32_t kError = -1;
    static constexpr int32_t kText = -2;
    // The room of a quoted text, its terminator included: a longer text is cut, and the rest
    // of it is read as what follows the operand.
    static constexpr int32_t kTextSize = 1024;
    // Conditions embed values that come from outside (answer files, fields, the command line),
    // and every level of parentheses costs a recursion with two text buffers: deeper nesting is
    // an error instead of a stack overflow.
    static constexpr int32_t kMaxNesting = 256;

    // The whole condition from position on: 1 holds, 0 does not hold, kError. The position is
    // left on the character that ended the evaluation.
    int32_t evaluate(const char* text, int32_t& position);
    // One term: 0 or 1 for a comparison; the operand's value or code for a lone operand;
    // kError.
    int32_t parseComparison(const char* text, int32_t& position);
    // One operand: a number, kText with the text in the buffer (always terminated when size is
    // above 0), the result of a sub-expression, or kError.
    int32_t parseOperand(const char* text, int32_t& position, char* buffer, int32_t size);

    // The first place of the text at fault, and why: where an evaluation gave kError, or where
    // it passed over what a maker surely did not mean (a text or a "(" left open). -1 and null
    // while the text has none; the evaluation's result does not depend on them.
    int32_t faultPosition() const { return faultPosition_; }
    const char* faultReason() const { return faultReason_; }

private:
    // Returns kError, noting the fault unless an earlier one is noted.
    int32_t fault(int32_t position, const char* reason);

    // Sub-expressions open at the moment.
    int32_t depth_ = 0;
    int32_t faultPosition_ = -1;
    const char* faultReason_ = nullptr;
};

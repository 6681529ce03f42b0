/*
 * Keeps the open lists and writes the markers of their items. writeMarker() counts the item as it
 * writes, so markerWidth() measures the marker just written and has a meaning only after it.
 * appendLetters() and letterCount() step through the same numbering and must be changed together.
 */
#include "textui/markup/ListStack.h"

#include "support/strings/StringBuilder.h"
#include "textui/markup/OGMTranslator.h"

void ListStack::push(int32_t type) {
    // After one list could not be stored, later ones must not be either, or pop() would take them
    // for the missing one and close the wrong list.
    if (unstored_ > 0 || !entries_.append(Entry{0, type})) ++unstored_;
}

void ListStack::pop() {
    if (unstored_ > 0) {
        --unstored_;
        return;
    }
    if (entries_.count() == 0) return;
    entries_[entries_.count() - 1].counter = -1;
    (void)entries_.setCount(entries_.count() - 1);
}

bool ListStack::writeMarker(StringBuilder& out) {
    if (entries_.count() == 0 || unstored_ > 0) return false;
    Entry& top = entries_[entries_.count() - 1];
    if (top.type == OGMTranslator::kNumbers) {
        out.appendInt(top.counter + 1).append(". ");
    } else if (top.type == OGMTranslator::kLetters) {
        appendLetters(out, top.counter, 'a');
        out.append(". ");
    } else {
        out.appendChar(bullet_).appendChar(' ');
    }
    ++top.counter;
    return true;
}

int32_t ListStack::markerWidth() const {
    if (entries_.count() == 0 || unstored_ > 0) return 0;
    const Entry& top = entries_[entries_.count() - 1];
    // The counter already includes the current item, whose index is therefore one less.
    if (top.type == OGMTranslator::kLetters) return letterCount(top.counter - 1) + 2;
    if (top.type != OGMTranslator::kNumbers) return 2;
    int32_t digits = 1;
    for (int32_t number = top.counter; number >= 10; number /= 10) ++digits;
    return digits + 2;
}

namespace {

constexpr int32_t kAlphabet = 26;
// Enough for the largest index: 26^7 exceeds INT32_MAX.
constexpr int32_t kMostLetters = 7;

}  // namespace

void ListStack::appendLetters(StringBuilder& out, int32_t index, char first) {
    if (index < 0) return;
    // Index n is the (n + 1)th column: digits 1 to 26 in base 26, without a zero, last digit first.
    char letters[kMostLetters];
    int32_t count = 0;
    // Index 27 starts as 28: 27 % 26 gives 'b', then 27 / 26 leaves 1, which gives 'a', so the
    // result is "ab". In 64 bits the + 1 cannot overflow.
    for (int64_t rest = int64_t{index} + 1; rest > 0; rest = (rest - 1) / kAlphabet)
        letters[count++] = static_cast<char>(first + (rest - 1) % kAlphabet);
    while (count > 0) out.appendChar(letters[--count]);
}

int32_t ListStack::letterCount(int32_t index) {
    int32_t count = 1;
    for (int64_t rest = int64_t{index} + 1; rest > kAlphabet; rest = (rest - 1) / kAlphabet) ++count;
    return count;
}

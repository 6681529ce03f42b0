#include "textui/markup/ListStack.h"

#include "support/strings/StringBuilder.h"
#include "textui/markup/OGMTranslator.h"

void ListStack::push(int32_t type) {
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
        out.appendChar(static_cast<char>('a' + top.counter)).append(". ");
    } else {
        out.appendChar(bullet_).appendChar(' ');
    }
    ++top.counter;
    return true;
}

int32_t ListStack::markerWidth() const {
    if (entries_.count() == 0 || unstored_ > 0) return 0;
    const Entry& top = entries_[entries_.count() - 1];
    if (top.type == OGMTranslator::kLetters) return 3;
    if (top.type != OGMTranslator::kNumbers) return 2;
    int32_t digits = 1;
    for (int32_t number = top.counter; number >= 10; number /= 10) ++digits;
    return digits + 2;
}

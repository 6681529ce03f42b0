#include "support/errors/MessageList.h"

#include "support/strings/CString.h"

bool MessageList::add(const char* text) {
    if (text == nullptr) return true;
    if (echo_ != nullptr) echo_(echoTarget_, text);
    // Copied in place: an entry is too large to pass through a temporary.
    if (!entries_.setCount(entries_.count() + 1)) return false;
    copyBounded(entries_[entries_.count() - 1].text, text, kEntrySize);
    return true;
}

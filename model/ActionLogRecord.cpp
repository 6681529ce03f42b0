/*
 * Splits a record's text into its TAB-separated fields, and joins fields into such a text. The
 * reader holds only a position in the caller's text, which next() moves forward.
 */
#include "model/ActionLogRecord.h"

#include <cstring>

bool ActionLog::beginsWithWord(std::string_view text, const char* word) {
    const size_t length = std::strlen(word);
    return text.size() >= length && std::memcmp(text.data(), word, length) == 0;
}

std::string ActionLog::joinFields(std::initializer_list<const char*> fields) {
    std::string joined;
    bool first = true;
    for (const char* field : fields) {
        if (!first) joined.push_back(kFieldSeparator);
        // A null field still gets its separator: "CREATE", null, "x" gives CREATE TAB TAB x, which
        // next() reads back as two fields.
        if (field != nullptr) joined.append(field);
        first = false;
    }
    return joined;
}

std::string_view ActionLogFields::next() {
    const char* end = std::strchr(rest_, ActionLog::kFieldSeparator);
    if (end == nullptr) end = rest_ + std::strlen(rest_);
    const std::string_view field(rest_, static_cast<size_t>(end - rest_));
    while (*end == ActionLog::kFieldSeparator) ++end;
    rest_ = end;
    return field;
}

int32_t ActionLogFields::remaining() const {
    // The count runs on a copy, so this reader's own position stays.
    ActionLogFields copy(rest_);
    int32_t count = 0;
    while (!copy.atEnd()) {
        (void)copy.next();
        ++count;
    }
    return count;
}

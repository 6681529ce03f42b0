/*
 * Cuts a variable's value in place to the part a modifier selects, by turning its two halves into
 * a start and an end offset. Faulty halves are reported as bits and otherwise treated as absent.
 * On "k=v;w", "#=:#;" gives start 2 and end 3, leaving "v".
 */
#include "model/variables/SubstringModifier.h"

#include <algorithm>
#include <cstring>

#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/StringPair.h"
#include "support/strings/TextSplitting.h"

int32_t applySubstringModifier(char* buffer, int32_t size, const char* modifier) {
    if (buffer == nullptr || size <= 0 || isEmptyText(modifier)) return 0;
    int32_t n = static_cast<int32_t>(strnlen(buffer, static_cast<size_t>(size)));
    // A buffer without a terminator loses its last character to one, so that the searches below
    // stay inside it.
    if (n == size) buffer[--n] = '\0';

    StringPair parts;
    splitKeyValue(parts, modifier, ':');
    const char* startPart = parts.first.c_str();
    const char* lengthPart = parts.second.c_str();
    int32_t faults = 0;

    int32_t start = 0;
    int32_t number = 0;
    if (!isEmptyText(startPart)) {
        if (*startPart == '#') {
            const char* at = std::strstr(buffer, startPart + 1);
            if (at != nullptr) start = static_cast<int32_t>(at - buffer + std::strlen(startPart + 1));
        } else if (parseInteger(number, startPart) != 0) {
            // A negative start would address characters before the value.
            start = std::clamp(number, 0, n);
        } else {
            faults |= kInvalidSubstringStart;
        }
    }

    int32_t end = n;
    if (!isEmptyText(lengthPart)) {
        if (*lengthPart == '#') {
            const char* at = std::strstr(buffer + start, lengthPart + 1);
            if (at != nullptr) end = static_cast<int32_t>(at - buffer);
        } else if (parseInteger(number, lengthPart) != 0) {
            // The sum is formed in 64 bits because start plus a huge length would overflow 32. A
            // negative length puts the end before the start and gives the empty text.
            end = static_cast<int32_t>(std::min<int64_t>(int64_t{start} + number, n));
        } else {
            faults |= kInvalidSubstringLength;
        }
    }

    if (end <= start) {
        buffer[0] = '\0';
        return faults;
    }
    // Source and target overlap, which memmove allows and memcpy does not.
    std::memmove(buffer, buffer + start, static_cast<size_t>(end - start));
    buffer[end - start] = '\0';
    return faults;
}

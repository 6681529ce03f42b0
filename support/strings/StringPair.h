// Two texts kept together: a key and its value, or a search text and its replacement. Both
// handles of a new pair are null.
#pragma once

#include "support/strings/String.h"

struct StringPair {
    String first;
    String second;
};

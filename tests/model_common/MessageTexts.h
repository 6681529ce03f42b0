// The texts of an installer's message list, for the tests' comparisons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/errors/MessageList.h"

namespace ostra_test {

// The entries from the index on, in order.
inline std::vector<std::string> messageTexts(const MessageList& list, int32_t from = 0) {
    std::vector<std::string> texts;
    for (int32_t i = from; i < list.count(); ++i) texts.push_back(list.text(i));
    return texts;
}

}  // namespace ostra_test

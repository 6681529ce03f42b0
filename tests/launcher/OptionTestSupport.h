// What the tests of the options share: argument lists made from the words of a command line,
// a log console that keeps its lines, and the chain of an error as the tests compare it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/console/PConsole.h"
#include "support/containers/GrowableArray.h"
#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"
#include "support/tutils/process/ParamList.h"

namespace launcher_test {

// The parameters of the words after the program name, split as the program's entry splits them.
inline void parseInto(ParamList& list, const std::vector<std::string>& words) {
    GrowableArray<String> strings;
    for (const std::string& word : words) ASSERT_TRUE(strings.append(String(word.c_str())));
    ASSERT_EQ(list.parseArguments(strings), 0);
}

// A log console that keeps each line without prefixes.
class LineConsole : public PConsole {
public:
    LineConsole() { flags = 0; }
    void Write(const char* bytes, int32_t length) override { pending_.append(bytes, size_t(length)); }

    // The lines printed so far, without their line ends.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t end; (end = pending_.find("\r\n", start)) != std::string::npos; start = end + 2)
            out.push_back(pending_.substr(start, end - start));
        return out;
    }

private:
    std::string pending_;
};

// "code location: message" per record, newest first.
inline std::vector<std::string> chainRecords(const ErrorChain* chain) {
    std::vector<std::string> out;
    for (; chain != nullptr; chain = chain->cause)
        out.push_back(std::to_string(chain->code) + " " + (chain->location != nullptr ? chain->location : "") + ": " +
                      chain->message);
    return out;
}

}  // namespace launcher_test

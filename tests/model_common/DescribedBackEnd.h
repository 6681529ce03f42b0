// A recording back end that holds an install description given as text and writes its debug
// log into memory: for the tests of the engine's readers of the description.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model_common/CapturedLog.h"
#include "model_common/RecordingBackEnd.h"

namespace ostra_test {

class DescribedBackEnd : public RecordingBackEnd {
public:
    CapturedLog log;

    DescribedBackEnd() { debugLog_ = &log; }

    // Parses the text strictly into the description, after what it already holds.
    ::testing::AssertionResult describe(const std::string& xml);
    // A dialog record over the first element of that name, as the dialog readers get it: its
    // name and tag index (-1 when there is no such element) and the Special flags given.
    DialogDesc dialogOf(const char* elementName, int32_t specialFlags = 0) const;

    // The conditions that the readers' tests use, answered as the condition language answers
    // them: "0" does not hold, "1" holds, "'a' = 'b'" is malformed (a lone "=").
    static constexpr const char* kFalse = "0";
    static constexpr const char* kTrue = "1";
    static constexpr const char* kMalformed = "'a' = 'b'";
    void answerConditions();

    using Installer::description_;
    using Installer::dialogs_;
    using Installer::fileSets_;
    using Installer::files_;
    using Installer::uiConfiguration_;
};

}  // namespace ostra_test

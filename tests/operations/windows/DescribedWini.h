// The real back end over a description given as text, with its debug log in memory: for the
// tests of what the back end does with the engine's variables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/streams/PBufStream.h"

#include "model_common/CapturedLog.h"

namespace ostra_test {

class DescribedWini : public Wini {
public:
    // A console back end unless gui is given.
    explicit DescribedWini(int32_t gui = 0) : Wini(0, gui, 0) { setDebugLog(&log, 1); }

    void describe(std::string xml) {
        PBufStream stream;
        stream.Attach(xml.data(), static_cast<int32_t>(xml.size()));
        ScopedErrorChain error;
        description_.ParseStreamStrict(error.out(), &stream, PXML::kStrict);
        ASSERT_FALSE(error) << error.get()->message;
    }
    // The variable's value, or "<unknown>".
    std::string value(const char* name) {
        char buffer[kPathSize] = "<unknown>";
        GetVariable(name, buffer, sizeof buffer);
        return buffer;
    }

    CapturedLog log;
    using Installer::cleanupLog_;
    using Installer::description_;
    using Installer::openActionLog_;
    using Wini::actionLog_;
};

}  // namespace ostra_test

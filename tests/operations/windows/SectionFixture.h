// A system-change section as the tests run it: the real back end over a description given as
// text, a throwaway machine root, the action log the section writes its records to, a recording
// front end and the debug log in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/ScopedMachineRoot.h"
#include "operations/ActionLogWriter.h"
#include "operations/windows/DescribedWini.h"

#include "model_common/RecordingUI.h"

namespace ostra_test {

class SectionFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Gives the back end the description: the elements inside the root.
    void describe(const std::string& elements);
    // The native path of a path below C:\ (either separator).
    std::string native(std::string underC) const;
    // Writes a file below C:\, making its directories.
    void write(const std::string& underC, const std::string& bytes) const;
    // The contents of a file below C:\, or "<missing>".
    std::string contents(const std::string& underC) const;
    // The action log's lines, without their line ends.
    std::vector<std::string> records() const;
    // The texts the front end got through appendLog, without the null ones.
    std::vector<std::string> shownTexts() const;
    std::vector<std::string> messages() const;
    // Forgets what the front end, the debug log and the message list got so far.
    void forgetWhatWasShown();
    // A new back end, a new empty action log and a front end that got nothing yet, on the same
    // machine root.
    void startOver();

    ScopedMachineRoot root_;
    std::unique_ptr<DescribedWini> wini_;
    RecordingUI ui_;
    ActionLogWriter log_;
    std::string logPath_;
    int32_t messagesForgotten_ = 0;
};

}  // namespace ostra_test

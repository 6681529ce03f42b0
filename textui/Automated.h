// The unattended input provider: every question gets its default at once, nothing is read. With
// an answer file it only checks that the file is one; the engine reads the answers from it.
#pragma once

#include <cstdint>

#include "textui/InputProvider.h"

class Automated : public InputProvider {
public:
    static constexpr int32_t kPathSize = 1560;

    // No path (null) or the empty one: no answer file. The path is kept up to 1559 characters.
    Automated(const char* answerFile, bool uninstallMode);

    // True without an answer file; else true only for an existing file that parses and holds a
    // DefValues element, each failure printed.
    bool open() override;
    // The current value, cut to the buffer.
    bool getString(const char* prompt, char* buffer, int32_t size, const char* current, const char* defaultValue,
                   bool echo) override;
    int32_t getYesNo(const char* question, int32_t defaultIndex, const char* first, const char* second,
                     bool caseSensitive, bool prefix) override;
    int32_t getChoice(const char* title, int32_t defaultIndex, const GrowableArray<String>& options,
                      const uint8_t* enabled) override;
    void showMessage(const char* text) override;
    bool unattended() const override { return true; }
    // Prints whether the unattended run succeeded.
    bool finish(bool error) override;
    // On standard error, whatever the run's quiet setting: a title and the first 20 failures,
    // then how many more there were.
    void reportFailures(const MessageList& failures) override;
    static constexpr int32_t kReportedFailures = 20;

    const char* answerFile() const { return answerFile_; }
    bool uninstallMode() const { return uninstallMode_ != 0; }

private:
    char answerFile_[kPathSize] = {};
    uint8_t uninstallMode_ = 0;
};

// The interactive input provider: every question is asked on the console and answered from
// standard input, a line at a time, or key by key without echo for a hidden answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "textui/ConsoleIO.h"
#include "textui/InputProvider.h"

class User : public InputProvider {
public:
    // The longest line read for a yes/no answer, a choice's number, and at a pause.
    static constexpr size_t kYesNoLength = 127;
    static constexpr size_t kChoiceLength = 15;
    static constexpr size_t kPauseLength = 4;
    // What a hidden prompt shows when it has a value to keep.
    static constexpr const char* kHiddenValue = "********";

    User(bool uninstallMode, ConsoleIO& console);

    bool open() override;
    // The prompt with the value an empty answer keeps (the current value, else the default; a
    // hidden prompt shows only that there is one), then one line, or with echo off the keys up
    // to Enter: backspace removes a character, Ctrl+U them all, Enter, Ctrl+C and Ctrl+Z end the
    // answer, and so does a full buffer; no other control character is kept. The end of input
    // ends the answer (nothing typed: an empty one); a line feed follows it on the screen.
    bool getString(const char* prompt, char* buffer, int32_t size, const char* current, const char* defaultValue,
                   bool echo) override;
    // Asks until one answer matches; an empty line gives the default. At the end of input the
    // default, else -1 with the answers ended and a line that says so.
    int32_t getYesNo(const char* question, int32_t defaultIndex, const char* first, const char* second,
                     bool caseSensitive, bool prefix) override;
    // Lists the options and asks for the number of an enabled one; an empty line gives the
    // default (a disabled one is none). At the end of input the default, else -1 with the answers
    // ended and a line that says so; -1 at once when no option can be chosen.
    int32_t getChoice(const char* title, int32_t defaultIndex, const GrowableArray<String>& options,
                      const uint8_t* enabled) override;
    // The text, then waits for Enter.
    void showMessage(const char* text) override;
    void pause(const char* prompt) override;
    // Flushes the output once, unless uninstalling.
    bool finish(bool error) override;
    // Sets the abort flag, then aborts the console's reads.
    void abort() override;
    bool aborted() const override { return abortFlag_.load() != 0; }
    // Until the answers end; the end of the input cancels the run.
    bool askAgain() override;
    // Until the input ends: nobody answers a question asked again after that.
    bool interactive() const override { return !inputEnded_; }

    bool uninstallMode() const { return uninstallMode_ != 0; }

private:
    // Flushes, then reads a line; an aborted console sets the abort flag, and the end of input
    // ends the prompt's line.
    host::InputStatus readLine(std::string& line, size_t max);
    // Flushes, then reads the keys of a hidden answer, at most max bytes; a line feed follows.
    host::InputStatus readHidden(std::string& text, size_t max);
    // Ends the answers, and says so, when the input ended at a question nobody can skip.
    int32_t endedWithoutAnswer();

    uint8_t uninstallMode_ = 0;
    int32_t finished_ = 0;
    // A read met the end of the input: every later one gives the same answers.
    bool inputEnded_ = false;
    std::atomic<int32_t> abortFlag_{0};
    ConsoleIO& console_;
};

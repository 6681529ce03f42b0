// The console's source of answers: every question the console front end asks goes through one
// input provider, interactive or unattended.
#pragma once

#include <cstdint>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

class MessageList;

class InputProvider {
public:
    InputProvider() = default;
    InputProvider(const InputProvider&) = delete;
    InputProvider& operator=(const InputProvider&) = delete;
    virtual ~InputProvider();

    // True when the provider can be used.
    virtual bool open() = 0;
    // The answer into the buffer of size bytes; false when the read was aborted.
    virtual bool getString(const char* prompt, char* buffer, int32_t size, const char* current,
                           const char* defaultValue, bool echo) = 0;
    // 0 the first answer, 1 the second, -1 aborted; defaultIndex 0 or 1 names the default
    // answer, any other value none.
    virtual int32_t getYesNo(const char* question, int32_t defaultIndex, const char* first, const char* second,
                             bool caseSensitive, bool prefix) = 0;
    // The index of the chosen option, -1 aborted; enabled holds one byte per option, non-zero
    // for a selectable one.
    virtual int32_t getChoice(const char* title, int32_t defaultIndex, const GrowableArray<String>& options,
                              const uint8_t* enabled) = 0;
    virtual void showMessage(const char* text) = 0;
    virtual void pause(const char* prompt);
    // Reports the end of the run; always true.
    virtual bool finish(bool error) = 0;
    // Before finish of a failed run: the failures it collected for the user (the engine's
    // message list), which an unattended provider prints since nobody saw them (nothing here).
    virtual void reportFailures(const MessageList& failures);
    // Ends every read in progress and every later one; safe from another thread.
    virtual void abort();
    // Whether the answers have ended for good (an abort, or the end of the input at a question
    // without a default): the callers stop asking.
    virtual bool aborted() const;
    // Whether the answers are the run's own, with nobody to ask: an unattended run's options
    // and defaults stand for the user's answers, and a page's buttons are pressed as they stand
    // (false here).
    virtual bool unattended() const;
    // Whether a page held by a button that cannot be pressed asks its questions again: a
    // person's, while the input lasts. At the end of the input the run is cancelled as at a
    // question without a default (aborted() turns true). False here.
    virtual bool askAgain();
    // Whether someone answers, who can be asked again after an answer that cannot be taken; an
    // unattended provider gives the same answer every time (none here).
    virtual bool interactive() const;
};

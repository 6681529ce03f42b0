// The log console that writes into a file. It writes nowhere until a file is opened, so the
// same calls cost almost nothing while logging is off, and each line reaches the file when it
// is printed: nothing is buffered here.
#pragma once

#include <cstdint>

#include "support/console/PConsole.h"

class PFileStream;

class PFileConsole : public PConsole {
public:
    // Enabled, counter 0, the default flags, no file.
    PFileConsole() = default;
    // Releases the file (a close error is dropped): nothing is buffered, so the file holds
    // every line either way.
    ~PFileConsole() override;

    // Closes a file that is open and creates the named one with the creation flags of
    // PFileStream::Create (0: created anew or truncated); the stream's error is returned. The
    // stream stays attached when the creation failed: the console then counts as not open and
    // its lines are dropped without a report.
    void Open(ErrorChain** error, const char* fileName, uint32_t flags) override;
    // Closes and forgets the file; always succeeds.
    void Close(ErrorChain** error) override;
    // Through the stream when there is one; an error is dropped, as a log has nowhere to
    // report its own failure.
    void Write(const char* bytes, int32_t length) override;

    bool IsOpen() const;

private:
    PFileStream* stream_ = nullptr;
};

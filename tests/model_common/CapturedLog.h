// A debug log for the engine's tests: a log console that keeps what it is given in memory,
// without prefixes, so a test compares the engine's warnings line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/console/PFileConsole.h"

namespace ostra_test {

class CapturedLog : public PFileConsole {
public:
    CapturedLog() { flags = 0; }

    void Write(const char* bytes, int32_t length) override {
        if (bytes != nullptr && length > 0) text_.append(bytes, static_cast<size_t>(length));
    }

    // The lines written so far, without their line ends.
    std::vector<std::string> lines() const { return splitLines(text_); }
    // The lines of a text of lines ended by CR LF (the last may lack its end).
    static std::vector<std::string> splitLines(const std::string& text) {
        std::vector<std::string> found;
        size_t start = 0;
        for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
            found.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        if (start < text.size()) found.push_back(text.substr(start));
        return found;
    }
    // The last line, or "(nothing logged)".
    std::string lastLine() const {
        const std::vector<std::string> all = lines();
        return all.empty() ? "(nothing logged)" : all.back();
    }
    void clear() { text_.clear(); }

private:
    std::string text_;
};

}  // namespace ostra_test

// For tests: a pipe or a pseudo-terminal put on standard input, and the original put back when
// the substitute goes. Compiled only into builds with tests.
#pragma once

#ifdef OSTRA_TEST_HOOKS

#include <memory>
#include <string>
#include <string_view>

namespace host {

class StandardInputSubstitute {
public:
    enum class Kind { Pipe, Terminal };

    // The console input's buffered bytes are forgotten here and at the end, so that no test
    // reads what another left.
    explicit StandardInputSubstitute(Kind kind);
    ~StandardInputSubstitute();
    StandardInputSubstitute(const StandardInputSubstitute&) = delete;
    StandardInputSubstitute& operator=(const StandardInputSubstitute&) = delete;

    // Whether descriptor 0 is the substitute.
    bool ready() const { return ready_; }
    // Writes the bytes to the other end, as a user types them; false when they did not go.
    bool type(std::string_view bytes);
    // Closes the other end: the end of input of a pipe, a hang-up of a terminal.
    void endInput();
    // What was written to the terminal since the last call, once at least that many bytes of it
    // have come or ten seconds have passed; empty for a pipe.
    std::string shown(size_t bytes);

    // What a terminal does with the keys: shows them, edits lines, and turns Ctrl+C into a signal.
    struct Modes {
        bool echo = false;
        bool canonical = false;
        bool signals = false;
    };
    // Of the terminal: its attributes as bytes, to compare two moments (empty for a pipe), and
    // its modes (false for a pipe).
    std::string terminalAttributes() const;
    bool terminalModes(Modes& modes) const;
    // The modes of whatever terminal descriptor 0 is (for a child that inherited it); false
    // when it is none.
    static bool standardInputModes(Modes& modes);

private:
    struct Descriptors;
    std::unique_ptr<Descriptors> fds_;
    bool ready_ = false;
};

}  // namespace host

#endif

// The process's console input: lines and single key presses read from standard input, the keys
// of a terminal read as typed, and an abort that releases a read blocked on it from any thread.
//
// Closing standard input does not release a read blocked on it (and the next file opened would
// become descriptor 0), so the reader waits on standard input and on a wake pipe of its own, and
// the abort writes that pipe and puts /dev/null on descriptor 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

enum class InputStatus {
    Read,     // a line or a key was read
    End,      // the end of the input: nothing more will come
    Aborted,  // abortConsoleInput ran: nothing more will be read
};

// Where an InputBuffer takes its bytes from.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Waits for more bytes and puts up to room of them at data, with got their count (above 0)
    // when Read is answered.
    virtual InputStatus fill(char* data, size_t room, size_t& got) = 0;
    // Whether fill would answer within the milliseconds (a byte came, or the end, or the abort);
    // a source that never waits answers true.
    virtual bool arrives(int32_t milliseconds);
};

// Where a line typed key by key shows what the keys did to it.
class InputEcho {
public:
    virtual ~InputEcho() = default;
    virtual void show(std::string_view bytes) = 0;
};

// Lines and single keys taken from one stream of bytes, so that a line read after a key (or a
// key after a line) gets exactly the bytes the other left. Not safe for concurrent use.
class InputBuffer {
public:
    // How long an Escape with nothing after it waits for the rest of a sequence: the bytes of a
    // key's sequence come in one write, so only a lone Escape ever waits this long.
    static constexpr int32_t kSequenceWaitMilliseconds = 100;

    // One line: the bytes up to a line feed, without it and without one carriage return before
    // it; at most max bytes are kept, the rest of the line is read and dropped. A last line
    // without a line feed is a line; End only when no byte is left. Empty unless Read.
    InputStatus readLine(InputSource& source, std::string& line, size_t max);
    // One key: a byte. The sequences of the cursor, editing and function keys (ESC [ ... and
    // ESC O ..., the Linux console's ESC [ [ x) and a lone Escape are read whole and passed over.
    // When returnEndsLine is set and the byte is a carriage return, a line feed that comes next
    // is dropped, so that a CR LF file answers a key read once.
    InputStatus readKey(InputSource& source, uint8_t& key, bool returnEndsLine);
    // One line typed key by key (a terminal that neither edits nor echoes): characters are kept
    // (at most max bytes, a character whole or not at all) and shown; Backspace or Delete removes
    // the last character, Ctrl+U the whole line; a line feed or a carriage return ends the line;
    // endKey (when not 0) on an empty line is the end of the input, after text it ends the line.
    // Key sequences and every other control character are passed over. A line ended by a key is
    // shown ended with a line feed; End shows nothing. The echo may be null (nothing shown), and
    // the line holds what was typed so far while a read waits. Empty unless Read.
    InputStatus readTypedLine(InputSource& source, std::string& line, size_t max, InputEcho* echo, uint8_t endKey);
    // Forgets the bytes held.
    void clear();

private:
    static constexpr size_t kSize = 4096;

    // Makes at least one byte available.
    InputStatus more(InputSource& source);
    // The next byte without taking it; false when none comes within the sequence wait.
    bool peek(InputSource& source, uint8_t& byte);
    // Takes the rest of a key sequence whose Escape was taken.
    void skipSequence(InputSource& source);

    char bytes_[kSize] = {};
    size_t start_ = 0;
    size_t end_ = 0;
    bool dropLineFeed_ = false;
};

// The key mode: on a terminal, the terminal's own line editing and echo are off and every key
// is read as soon as it is typed (the interrupt keys keep working). While it is on, the signals
// that stop the process or end it give the terminal its attributes back first: Ctrl+Z restores
// them, stops the process, and at its continuation the key mode comes back and the prompt (with
// the line typed so far, when it is shown) is shown again; Ctrl+\ and every other signal whose
// default action ends the process and that has no handler of its own restore them and take that
// default action. The prompt is the text of the screen's line that the keys follow.

// Reads one line of standard input. From a file or a pipe as InputBuffer::readLine does; from a
// terminal in the key mode, as InputBuffer::readTypedLine does, shown on the terminal (unless the
// hidden mode is on) and ended by the terminal's end-of-file key (Ctrl+D). Standard input has one
// reader with one buffer, shared with readConsoleKey; the C library's stdin is never used.
InputStatus readConsoleLine(std::string& line, size_t max);
// Turns the key mode on for the next readConsoleLine, which ends it, before its prompt shows:
// otherwise keys typed as soon as the prompt shows would be shown by the terminal as well.
void beginLineInput(std::string_view prompt);

// Key presses without echo: the key mode until endHiddenInput, nothing shown. From a file or a
// pipe the same bytes come from the same buffer. Nested calls are not counted: the first end
// ends the mode.
void beginHiddenInput(std::string_view prompt = {});
void endHiddenInput();
// Reads one key of standard input as InputBuffer::readKey does; from a file or a pipe, a line
// feed right after a carriage return is dropped. On a terminal in the key mode its end-of-file
// key (Ctrl+D) is the end of the input.
InputStatus readConsoleKey(uint8_t& key);

// Gives a terminal in the key mode its attributes back at once, for a process that is about to
// end; safe in a signal handler.
void giveConsoleTerminalBack();

// Ends every read in progress and every later one, for good, from any thread: a blocked read
// returns Aborted at once, descriptor 0 becomes /dev/null (so no file opened later gets it), and
// the key mode in force is ended.
void abortConsoleInput();
bool consoleInputAborted();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the first files the
// program opens cannot take their places and be read as input or written as output.
void openClosedStandardStreams();

}  // namespace host

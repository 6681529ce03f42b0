// The process's console input: lines and single key presses read from standard input, key
// presses without echo on a terminal, and an abort that releases a read blocked on it from any
// thread.
//
// Closing standard input does not release a read blocked on it (and the next file opened would
// become descriptor 0), so the reader waits on standard input and on a wake pipe of its own, and
// the abort writes that pipe and puts /dev/null on descriptor 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
};

// Lines and single bytes taken from one stream of bytes, so that a line read after a key (or a
// key after a line) gets exactly the bytes the other left. Not safe for concurrent use.
class InputBuffer {
public:
    // One line: the bytes up to a line feed, without it and without one carriage return before
    // it; at most max bytes are kept, the rest of the line is read and dropped. A last line
    // without a line feed is a line; End only when no byte is left. Empty unless Read.
    InputStatus readLine(InputSource& source, std::string& line, size_t max);
    // One byte. When returnEndsLine is set and the byte is a carriage return, a line feed that
    // comes next is dropped, so that a CR LF file answers a key read once.
    InputStatus readKey(InputSource& source, uint8_t& key, bool returnEndsLine);
    // Forgets the bytes held.
    void clear();

private:
    static constexpr size_t kSize = 4096;

    // Makes at least one byte available.
    InputStatus more(InputSource& source);

    char bytes_[kSize] = {};
    size_t start_ = 0;
    size_t end_ = 0;
    bool dropLineFeed_ = false;
};

// Reads one line of standard input as InputBuffer::readLine does. Standard input has one reader
// with one buffer, shared with readConsoleKey; the C library's stdin is never used.
InputStatus readConsoleLine(std::string& line, size_t max);

// Key presses without echo: on a terminal, line editing and echo go off (the interrupt keys keep
// working) until endHiddenInput, and every byte is read as soon as it is typed. From a file or a
// pipe the same bytes come from the same buffer. Nested calls are not counted: the first end
// ends the mode.
void beginHiddenInput();
void endHiddenInput();
// Reads one byte of standard input; from a file or a pipe, a line feed right after a carriage
// return is dropped.
InputStatus readConsoleKey(uint8_t& key);

// Ends every read in progress and every later one, for good, from any thread: a blocked read
// returns Aborted at once, descriptor 0 becomes /dev/null (so no file opened later gets it), and
// a hidden mode in force is ended.
void abortConsoleInput();
bool consoleInputAborted();

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that the first files the
// program opens cannot take their places and be read as input or written as output.
void openClosedStandardStreams();

}  // namespace host

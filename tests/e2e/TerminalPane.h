// A real terminal for the packed installer: a tmux server of the test's own, whose one pane runs
// the program the way a person at a console runs it. The test types into it, presses keys, reads
// the screen and waits for the program's exit code; the raw bytes the program wrote are kept too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InstallerRun.h"

namespace e2e {

class TerminalPane {
public:
    // True when tmux can be run here; else false with the reason a row gives for skipping.
    static bool available(std::string& reason);

    // A pane of that size for the run, with its server's socket and files in the run's directory.
    explicit TerminalPane(const InstallerRun& run, int32_t columns = 80, int32_t rows = 24);
    // Ends this pane's server, and nothing else. When the test failed, its screen, the raw output
    // and the debug log are printed and kept.
    ~TerminalPane();
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    // Starts the program: the words before it (the administrator wrapper), the run's packed copy
    // (or the built executable), "-gui=0 -debug=1" and the arguments, with the run's environment
    // and `more` entries after it. The pane outlives the program, so its last screen can be read.
    bool start(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
               const std::vector<std::string>& more = {});
    // The same program as a job of an interactive shell with job control (the pane's shell, whose
    // prompt is kShellPrompt), so that Ctrl+Z stops it and fg brings it back. The shell stays
    // for typing; the exit code and the terminal's settings are kept once endInShell is typed.
    bool startInShell(const std::vector<std::string>& arguments, const std::vector<std::string>& wrapper,
                      const std::vector<std::string>& more = {});
    static constexpr const char* kShellPrompt = "shell$ ";
    // What to type at the shell's prompt after the program: keeps its exit code and the settings.
    static constexpr const char* kEndInShell = "code=$?; stty -a > stty; echo $code > exit";

    // The whole screen with its history, wrapped lines joined; with the colours as escape
    // sequences when asked.
    std::string screen(bool colours = false) const;
    // Waits until the screen matches the regular expression (ECMAScript, searched anywhere);
    // false after the time, with the screen, the raw output and the debug log reported.
    bool waitFor(const std::string& pattern, int32_t seconds = 60) const;
    // The same for the pattern's count-th match: a prompt asked again, a pause come again.
    bool waitForCount(const std::string& pattern, int32_t count, int32_t seconds = 60) const;
    // Presses Enter at each new match of the pause until the screen matches the target.
    bool enterUntil(const std::string& pause, const std::string& target, int32_t seconds = 60) const;
    // The text as a pattern that matches it alone.
    static std::string literal(const std::string& text);
    // Types the text as it is, no key names.
    void type(const std::string& text) const;
    // The bytes the pane's processes have read so far (what the kernel counts of their reads).
    uint64_t bytesRead() const;
    // Waits until the pane's processes have read count more bytes than before: keys typed where
    // the screen shows nothing of them (a hidden prompt) have reached the program, so that a
    // Ctrl+Z or Ctrl+\ pressed next, which makes the terminal drop the keys still unread, finds
    // them read. False after the time, with the screen reported.
    bool waitForRead(uint64_t before, uint64_t count, int32_t seconds = 60) const;
    // Presses one named key: "Enter", "BSpace", "C-c".
    void key(const std::string& name) const;
    void resize(int32_t columns, int32_t rows) const;
    // The program's exit code as the shell gives it (255 for -1), once it has ended; -1 when it
    // has not ended within a minute.
    int32_t exitCode() const;
    // The terminal's settings right after the program ended (stty -a).
    std::string terminalSettings() const;
    // Every byte the program wrote to the terminal.
    std::string rawOutput() const;

private:
    bool tmux(const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    bool open(const std::vector<std::string>& command);
    std::string report() const;
    void keep() const;

    const InstallerRun& run_;
    std::string directory_;
    std::string socket_;
    int32_t columns_;
    int32_t rows_;
    bool started_ = false;
    mutable bool reported_ = false;
};

}  // namespace e2e

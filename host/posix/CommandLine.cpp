/*
 * Splits a command line into words in the Windows manner; backslash escapes count only after the
 * first word, the program, and a blank line yields no words.
 */
#include "host/CommandLine.h"

namespace host {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) return words;

    std::string program;
    // Backslashes here are plain characters, so a folder's trailing one cannot escape the closing
    // quote; without that quote the program runs to the end.
    if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        size_t end = close == std::string_view::npos ? line.size() : close;
        program.assign(line.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        program.assign(line.substr(start, i - start));
    }
    words.push_back(std::move(program));

    for (;;) {
        while (i < line.size() && isBlank(line[i])) ++i;
        if (i == line.size()) break;
        std::string word;
        bool quoted = false;
        while (i < line.size() && (quoted || !isBlank(line[i]))) {
            size_t backslashes = 0;
            while (i < line.size() && line[i] == '\\') {
                ++backslashes;
                ++i;
            }
            if (i == line.size() || line[i] != '"') {
                word.append(backslashes, '\\');
                // An unquoted blank stays unread, so that the loop condition ends the word there.
                if (i < line.size() && (quoted || !isBlank(line[i]))) word += line[i++];
                continue;
            }
            // Three backslashes and a quote give one backslash and a literal quote; two give one
            // backslash and a quote that toggles quoting.
            word.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                word += '"';
                ++i;
            } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                // The quoted part goes on: "a""b" reads as a"b.
                word += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        }
        // Pushed even when empty, so "" yields an empty argument.
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace host

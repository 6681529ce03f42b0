// The calls a test double received, each written as "operation(argument, argument)" with texts as
// given ("null" for none), numbers in decimal and flags as true or false, so a test compares a
// whole sequence of calls with one list.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace ostra_test {

inline std::string shownArgument(const char* text) { return text != nullptr ? text : "null"; }
inline std::string shownArgument(const std::string& text) { return text; }
inline std::string shownArgument(bool value) { return value ? "true" : "false"; }
template <class Number, class = std::enable_if_t<std::is_arithmetic_v<Number>>>
std::string shownArgument(Number value) {
    return std::to_string(value);
}

class CallLog {
public:
    template <class... Arguments>
    void note(const char* operation, const Arguments&... arguments) {
        std::string line = operation;
        line += '(';
        const char* separator = "";
        ((line += separator, line += shownArgument(arguments), separator = ", "), ...);
        (void)separator;
        line += ')';
        lines_.push_back(std::move(line));
    }

    const std::vector<std::string>& lines() const { return lines_; }
    // The calls of one operation, in order.
    std::vector<std::string> of(const std::string& operation) const {
        std::vector<std::string> found;
        for (const std::string& line : lines_) {
            if (line.compare(0, operation.size() + 1, operation + "(") == 0) found.push_back(line);
        }
        return found;
    }
    void clear() { lines_.clear(); }

private:
    std::vector<std::string> lines_;
};

}  // namespace ostra_test

/*
 * Puts the questions to a person at the console and reads the answers, by line or, for hidden
 * ones, key by key. Each question writes its prompt, reads through readLine or readHidden, and
 * checks aborted() before it uses the answer, as an abort can come from another thread during the
 * read. Two endings are kept apart: after inputEnded_ a default can still answer, while abortFlag_
 * ends the questions for good. endedWithoutAnswer turns the first into the second.
 */
#include "textui/User.h"

#include <cstring>

#include "support/strings/CString.h"
#include "support/strings/NumberText.h"

namespace {

// The keys of a hidden answer (the console passes the sequences of the cursor and function keys
// and a lone Escape over).
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;  // what the Backspace key sends on most terminals
constexpr uint8_t kKillLine = 21;  // Ctrl+U

bool endsHiddenAnswer(uint8_t key) { return key == 3 || key == '\n' || key == '\r' || key == 26; }

const char* textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Removes the last character, all bytes of it when it is a whole UTF-8 sequence.
void removeLastCharacter(std::string& text) {
    // The loop below relies on this: size() - 1 of an empty text would wrap around.
    if (text.empty()) return;
    size_t continuation = 0;
    while (continuation < 3 && continuation < text.size() - 1 &&
           (static_cast<uint8_t>(text[text.size() - 1 - continuation]) & 0xC0) == 0x80)
        ++continuation;
    // For the bytes 0xC3 0xA9 one continuation byte is counted and 0xC3 is the lead, so both go.
    // Continuation bytes without a lead are removed one at a time.
    const uint8_t lead = static_cast<uint8_t>(text[text.size() - 1 - continuation]);
    text.resize(text.size() - (continuation > 0 && lead >= 0xC0 ? continuation + 1 : 1));
}

bool answerMatches(const std::string& line, const char* answer, bool caseSensitive, bool prefix) {
    if (!caseSensitive) return equalsIgnoringCase(line.c_str(), answer);
    if (!prefix) return std::strcmp(line.c_str(), answer) == 0;
    // A line of "y" matches "yes". An empty line would match any answer, so the caller must sort
    // it out first.
    return line.size() <= std::strlen(answer) && std::strncmp(line.c_str(), answer, line.size()) == 0;
}

}  // namespace

User::User(bool uninstallMode, ConsoleIO& console) : uninstallMode_(uninstallMode ? 1 : 0), console_(console) {}

bool User::open() { return true; }

host::InputStatus User::readLine(std::string& line, size_t max) {
    console_.beginLine();
    // The prompt has no line end of its own, so it must be flushed before the read waits.
    console_.flush();
    host::InputStatus status = console_.readLine(line, max);
    // Input aborted elsewhere cannot be read again either.
    if (status == host::InputStatus::Aborted) abortFlag_.store(1);
    // No Enter ended the prompt's line.
    if (status == host::InputStatus::End) {
        inputEnded_ = true;
        console_.write("\n");
    }
    return status;
}

host::InputStatus User::readHidden(std::string& text, size_t max) {
    // The echo goes off before the prompt shows, or the first keys typed at it would be shown.
    console_.beginHidden();
    console_.flush();
    host::InputStatus status;
    for (;;) {
        uint8_t key = 0;
        status = console_.readKey(key);
        if (status == host::InputStatus::Aborted) abortFlag_.store(1);
        if (status == host::InputStatus::End) inputEnded_ = true;
        // The key holds a value only after a successful read, so the other outcomes leave before
        // it is looked at.
        if (aborted() || status != host::InputStatus::Read) break;
        if (text.size() >= max) {
            // The answer is full: the keys up to its end are dropped, or they would answer the
            // next question.
            if (endsHiddenAnswer(key)) break;
        } else if (key == kBackspace || key == kDelete) {
            removeLastCharacter(text);
        } else if (key == kKillLine) {
            text.clear();
        } else if (endsHiddenAnswer(key)) {
            break;
        } else if (key >= 0x20) {
            // No other control character is part of an answer.
            text.push_back(static_cast<char>(key));
        }
    }
    // Every way out of the loop leads here, abort and end of input included, so hidden input is
    // always ended again.
    console_.endHidden();
    // The Enter that ended the answer was not echoed.
    console_.write("\n");
    return status;
}

bool User::askAgain() {
    // Once the cancellation has been announced this returns early, so the message is printed only
    // once.
    if (aborted()) return false;
    if (!inputEnded_) return true;
    (void)endedWithoutAnswer();
    return false;
}

// Returns -1, the value for an aborted question, so that callers can pass it straight on.
int32_t User::endedWithoutAnswer() {
    console_.print("No input: the %sinstallation is cancelled.\n", uninstallMode_ != 0 ? "un" : "");
    console_.flush();
    abortFlag_.store(1);
    return -1;
}

bool User::getString(const char* prompt, char* buffer, int32_t size, const char* current, const char* defaultValue,
                     bool echo) {
    current = textOrEmpty(current);
    defaultValue = textOrEmpty(defaultValue);
    // The current value goes before the default; the one chosen is both shown in the prompt and
    // taken for an empty answer.
    const char* kept = current[0] != '\0' ? current : defaultValue;
    console_.write(textOrEmpty(prompt));
    if (kept[0] == '\0') {
        console_.write(":");
    } else {
        // A hidden value (a password asked again) is never shown.
        console_.print(" [%s]:", echo ? kept : kHiddenValue);
    }
    // Leaves room for the terminating null: a buffer of 10 bytes takes an answer of at most 9.
    const size_t max = size > 1 ? static_cast<size_t>(size - 1) : 0;
    std::string answer;
    if (echo) {
        (void)readLine(answer, max);
    } else {
        (void)readHidden(answer, max);
    }
    if (aborted()) {
        // Clears the buffer, so that the caller does not find an older value in it after an abort.
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
        return false;
    }
    if (buffer != nullptr && size > 0) copyBounded(buffer, answer.empty() ? kept : answer.c_str(), size);
    return true;
}

int32_t User::getYesNo(const char* question, int32_t defaultIndex, const char* first, const char* second,
                       bool caseSensitive, bool prefix) {
    first = textOrEmpty(first);
    second = textOrEmpty(second);
    // Any other index means no default: an empty line then repeats the question, and the end of
    // the input cancels the run.
    const bool hasDefault = defaultIndex == 0 || defaultIndex == 1;
    console_.print("%s (", textOrEmpty(question));
    if (defaultIndex == 0) {
        console_.print("[%s] or %s", first, second);
    } else if (defaultIndex == 1) {
        console_.print("%s or [%s]", first, second);
    } else {
        console_.print("%s or %s", first, second);
    }
    console_.write("): ");
    for (;;) {
        std::string line;
        host::InputStatus status = readLine(line, kYesNoLength);
        // Must come before the test for the end of the input, or a default could be returned after
        // an abort.
        if (aborted()) return -1;
        if (status == host::InputStatus::End) return hasDefault ? defaultIndex : endedWithoutAnswer();
        if (line.empty()) {
            if (hasDefault) return defaultIndex;
        } else {
            const bool firstMatches = answerMatches(line, first, caseSensitive, prefix);
            const bool secondMatches = answerMatches(line, second, caseSensitive, prefix);
            // Only an answer that fits exactly one choice counts. With prefixes allowed and case
            // respected, "In" fits both "Install" and "Inspect" and is asked again, while "Insp"
            // gives 1.
            if (firstMatches != secondMatches) return firstMatches ? 0 : 1;
        }
        console_.print("Please, answer with %s or %s: ", first, second);
    }
}

int32_t User::getChoice(const char* title, int32_t defaultIndex, const GrowableArray<String>& options,
                        const uint8_t* enabled) {
    const int32_t count = options.count();
    // A null array means that every option can be chosen.
    auto selectable = [enabled](int32_t index) { return enabled == nullptr || enabled[index] != 0; };
    // A default out of range or on a disabled option becomes -1 here, so the code below needs only
    // to test for >= 0.
    if (defaultIndex < 0 || defaultIndex >= count || !selectable(defaultIndex)) defaultIndex = -1;
    console_.print("%s\n", textOrEmpty(title));
    bool any = false;
    for (int32_t i = 0; i < count; ++i) {
        console_.print("  %d) %s\n", i + 1, textOrEmpty(options[i].c_str()));
        any = any || selectable(i);
    }
    // No answer could ever be accepted.
    if (!any) {
        // No read follows that would flush the list.
        console_.flush();
        return -1;
    }
    for (;;) {
        console_.print("Enter your choice [1-%d", count);
        if (defaultIndex >= 0) console_.print(", default is %d", defaultIndex + 1);
        console_.write("]: ");
        std::string line;
        host::InputStatus status = readLine(line, kChoiceLength);
        if (aborted()) return -1;
        if (status == host::InputStatus::End) return defaultIndex >= 0 ? defaultIndex : endedWithoutAnswer();
        if (line.empty()) {
            if (defaultIndex >= 0) return defaultIndex;
            continue;
        }
        int32_t number = 0;
        // The range must be checked before the number serves as an index into enabled. Options are
        // shown from 1 and returned from 0, so "2" gives 1.
        if (scanLeadingInteger(number, line.c_str()) != 1 || number < 1 || number > count) {
            console_.print("Please, answer with a number (1 to %d)\n", count);
        } else if (!selectable(number - 1)) {
            console_.print("Choice %d is disabled, choose something else!\n", number);
        } else {
            return number - 1;
        }
    }
}

void User::showMessage(const char* text) {
    console_.print("%s\nPress Enter to continue...", textOrEmpty(text));
    std::string line;
    (void)readLine(line, kPauseLength);
}

void User::pause(const char* prompt) {
    console_.write(textOrEmpty(prompt));
    std::string line;
    (void)readLine(line, kPauseLength);
}

bool User::finish(bool) {
    // The flush happens once at most, and not in uninstall mode; repeated calls do no harm.
    if (uninstallMode_ == 0 && finished_ == 0) {
        finished_ = 1;
        console_.flush();
    }
    return true;
}

// May run while another thread waits in a read, so it touches nothing but the flag and the
// console.
void User::abort() {
    // The flag first: the read that the console's abort releases must see it.
    abortFlag_.exchange(1);
    console_.abort();
}

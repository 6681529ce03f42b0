// What a test double answers, per operation: for one key (the argument that tells the calls of an
// operation apart: a name, a path, an expression) or for any key. An operation without an answer
// gives the double's neutral answer.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ostra_test {

struct Answer {
    // The operation's result (a bool result is this != 0).
    int32_t result = 0;
    // What the operation writes into the caller's buffer or String.
    std::string text;
    // What it appends to the caller's list.
    std::vector<std::string> list;
    // Non-zero: the operation reports an error chain with this code and message (or fails, where
    // it reports none).
    int32_t errorCode = 0;
    std::string errorMessage;

    static Answer of(int32_t result, std::string text = {}) {
        Answer answer;
        answer.result = result;
        answer.text = std::move(text);
        return answer;
    }
    static Answer failure(int32_t code, std::string message) {
        Answer answer;
        answer.errorCode = code;
        answer.errorMessage = std::move(message);
        return answer;
    }
    bool fails() const { return errorCode != 0; }
};

class AnswerTable {
public:
    // The answer for every call of the operation that has no answer of its own key.
    void set(const std::string& operation, Answer answer) { anyKey_[operation] = std::move(answer); }
    void set(const std::string& operation, const std::string& key, Answer answer) {
        byKey_[{operation, key}] = std::move(answer);
    }
    void remove(const std::string& operation) { anyKey_.erase(operation); }
    void remove(const std::string& operation, const std::string& key) { byKey_.erase({operation, key}); }

    // The key's answer, else the operation's answer for any key, else null.
    const Answer* find(const std::string& operation, const std::string& key = {}) const {
        auto exact = byKey_.find({operation, key});
        if (exact != byKey_.end()) return &exact->second;
        auto any = anyKey_.find(operation);
        return any != anyKey_.end() ? &any->second : nullptr;
    }

private:
    std::map<std::pair<std::string, std::string>, Answer> byKey_;
    std::map<std::string, Answer> anyKey_;
};

}  // namespace ostra_test

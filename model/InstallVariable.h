// One installer variable: its name, its current value, the expression that a reset or a
// recalculation expands, and its default. Each text holds at most its room less one byte (longer
// ones are cut as copyBounded cuts them) in as much memory as it needs, so that a table of a
// hundred thousand variables takes what their texts take.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

// A text of at most Room - 1 bytes on the heap; empty (and holding no memory) when made. A text
// that cannot be given memory is kept empty.
template <int32_t Room>
class VariableText {
public:
    VariableText() = default;
    VariableText(const VariableText& other) { assign(other.c_str()); }
    VariableText(VariableText&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    VariableText& operator=(const VariableText& other) {
        if (this != &other) assign(other.c_str());
        return *this;
    }
    VariableText& operator=(VariableText&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~VariableText() { std::free(text_); }

    // The first Room - 1 bytes of the text; a null text is the empty one. The text may be this
    // one's own.
    void assign(const char* text) {
        size_t length = text != nullptr ? std::strlen(text) : 0;
        if (length > static_cast<size_t>(Room - 1)) length = static_cast<size_t>(Room - 1);
        if (length == 0) {
            std::free(text_);
            text_ = nullptr;
            return;
        }
        char* made = static_cast<char*>(std::malloc(length + 1));
        if (made != nullptr) {
            std::memcpy(made, text, length);
            made[length] = '\0';
        }
        std::free(text_);
        text_ = made;
    }
    const char* c_str() const { return text_ != nullptr ? text_ : ""; }
    operator const char*() const { return c_str(); }
    // The text in place, for an edit that keeps it or makes it shorter; null when empty.
    char* edit() { return text_; }

private:
    char* text_ = nullptr;
};

struct InstallVariable {
    // Flag bits; others are not used.
    static constexpr int32_t kRecalculate = 1;  // recomputed from the expression when what it names changes
    static constexpr int32_t kVerbatim = 2;     // texts are stored exactly as given
    static constexpr int32_t kTemporary = 4;    // never written to the action log or the answer file

    static constexpr int32_t kNameSize = 1024;
    static constexpr int32_t kValueSize = 1560;

    int32_t flags = 0;
    VariableText<kNameSize> name;
    VariableText<kValueSize> value;
    // The unexpanded source text of the value, with $NAME references.
    VariableText<kValueSize> expression;
    VariableText<kValueSize> defaultValue;
};

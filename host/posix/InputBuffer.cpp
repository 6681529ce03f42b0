#include <algorithm>
#include <cstring>

#include "host/ConsoleInput.h"

namespace host {

namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;  // what the Backspace key sends on most terminals
constexpr uint8_t kKillLine = 21;  // Ctrl+U
// What a terminal is told to take back one column.
constexpr std::string_view kRubOut = "\b \b";

// The bytes a UTF-8 character has, by its first byte; 1 for a byte that starts none.
size_t utf8Length(uint8_t lead) {
    if (lead >= 0xC0 && lead < 0xE0) return 2;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    return 1;
}

bool continuationByte(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Removes the last character, all bytes of it when it is a whole UTF-8 sequence; false when the
// text is empty.
bool removeLastCharacter(std::string& text) {
    if (text.empty()) return false;
    size_t continuation = 0;
    while (continuation < 3 && continuation < text.size() - 1 &&
           continuationByte(static_cast<uint8_t>(text[text.size() - 1 - continuation])))
        ++continuation;
    const uint8_t lead = static_cast<uint8_t>(text[text.size() - 1 - continuation]);
    text.resize(text.size() - (continuation > 0 && utf8Length(lead) == continuation + 1 ? continuation + 1 : 1));
    return true;
}

}  // namespace

bool InputSource::arrives(int32_t) { return true; }

InputStatus InputBuffer::more(InputSource& source) {
    if (start_ < end_) return InputStatus::Read;
    start_ = end_ = 0;
    size_t got = 0;
    InputStatus status = source.fill(bytes_, kSize, got);
    if (status != InputStatus::Read) return status;
    end_ = got < kSize ? got : kSize;
    return end_ > 0 ? InputStatus::Read : InputStatus::End;
}

bool InputBuffer::peek(InputSource& source, uint8_t& byte) {
    if (start_ == end_ && (!source.arrives(kSequenceWaitMilliseconds) || more(source) != InputStatus::Read))
        return false;
    byte = static_cast<uint8_t>(bytes_[start_]);
    return true;
}

void InputBuffer::skipSequence(InputSource& source) {
    uint8_t byte = 0;
    // Any other byte after an Escape is a key of its own.
    if (!peek(source, byte) || (byte != '[' && byte != 'O')) return;
    ++start_;
    if (byte == '[' && peek(source, byte) && byte == '[') {
        // The Linux console's F1 to F5: ESC [ [ and a letter.
        ++start_;
        if (peek(source, byte) && byte >= 0x40 && byte <= 0x7E) ++start_;
        return;
    }
    // Parameter and intermediate bytes, then the final byte.
    while (peek(source, byte) && byte >= 0x20 && byte <= 0x3F) ++start_;
    if (peek(source, byte) && byte >= 0x40 && byte <= 0x7E) ++start_;
}

InputStatus InputBuffer::readLine(InputSource& source, std::string& line, size_t max) {
    line.clear();
    bool any = false;       // a byte of this line was read
    bool lastWasCr = false;  // the line's last byte so far, kept or not, is a CR
    bool cut = false;        // a byte was dropped
    for (;;) {
        InputStatus status = more(source);
        if (status == InputStatus::Aborted) {
            line.clear();
            return status;
        }
        if (status == InputStatus::End) {
            if (!any) return status;
            break;
        }
        if (dropLineFeed_) {
            dropLineFeed_ = false;
            if (bytes_[start_] == '\n') {
                ++start_;
                continue;
            }
        }
        const char* from = bytes_ + start_;
        const void* at = std::memchr(from, '\n', end_ - start_);
        const size_t length = at != nullptr ? size_t(static_cast<const char*>(at) - from) : end_ - start_;
        if (length > 0) {
            any = true;
            lastWasCr = from[length - 1] == '\r';
            const size_t kept = line.size() < max ? std::min(length, max - line.size()) : 0;
            line.append(from, kept);
            cut = cut || kept < length;
        }
        start_ += length;
        if (at != nullptr) {
            ++start_;
            break;
        }
    }
    // The CR of a CR LF line end, when it was kept.
    if (lastWasCr && !cut && !line.empty()) line.pop_back();
    return InputStatus::Read;
}

InputStatus InputBuffer::readKey(InputSource& source, uint8_t& key, bool returnEndsLine) {
    for (;;) {
        InputStatus status = more(source);
        if (status != InputStatus::Read) return status;
        key = static_cast<uint8_t>(bytes_[start_++]);
        if (dropLineFeed_) {
            dropLineFeed_ = false;
            if (key == '\n') continue;
        }
        if (key == kEscape) {
            skipSequence(source);
            continue;
        }
        dropLineFeed_ = returnEndsLine && key == '\r';
        return InputStatus::Read;
    }
}

InputStatus InputBuffer::readTypedLine(InputSource& source, std::string& line, size_t max, InputEcho* echo,
                                       uint8_t endKey) {
    line.clear();
    auto show = [echo](std::string_view bytes) {
        if (echo != nullptr) echo->show(bytes);
    };
    // The bytes of a character still to come whole; kept when it fits.
    std::string character;
    size_t expected = 0;
    auto settle = [&] {
        if (!character.empty() && line.size() + character.size() <= max) {
            line += character;
            show(character);
        }
        character.clear();
    };
    for (;;) {
        uint8_t key = 0;
        const InputStatus status = readKey(source, key, false);
        if (status == InputStatus::Aborted) {
            line.clear();
            return status;
        }
        const bool ends = status == InputStatus::End || (endKey != 0 && key == endKey);
        if (!character.empty() && !ends && continuationByte(key)) {
            character.push_back(static_cast<char>(key));
            if (character.size() == expected) settle();
            continue;
        }
        // A character cut short is taken as far as it came (a terminal of single-byte characters).
        settle();
        if (ends) {
            if (line.empty()) return InputStatus::End;
            show("\n");
            return InputStatus::Read;
        }
        if (key == '\n' || key == '\r') {
            show("\n");
            return InputStatus::Read;
        }
        if (key == kBackspace || key == kDelete) {
            if (removeLastCharacter(line)) show(kRubOut);
        } else if (key == kKillLine) {
            while (removeLastCharacter(line)) show(kRubOut);
        } else if (key >= 0x20) {
            character.push_back(static_cast<char>(key));
            expected = utf8Length(key);
            if (expected == 1) settle();
        }
    }
}

void InputBuffer::clear() {
    start_ = end_ = 0;
    dropLineFeed_ = false;
}

}  // namespace host

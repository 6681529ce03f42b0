/*
 * Reads a JSON text by recursive descent and answers lookups in the resulting tree. Json::parse
 * hands the text to a JsonReader, whose value() looks at the first byte and goes on to string(),
 * array() or object(); the last two call value() again for what they contain. They share one
 * position, at_, which each step moves past what it has taken. A failure records its reason and
 * comes back as false through the callers, so parse gives either the whole tree or a Null with the
 * error. Lookups of something missing give a shared Null, so chained lookups need no test between
 * them.
 */
#include "Json.h"

#include <cstdlib>

namespace e2e {

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    // Fills out, which the callers pass freshly made: the branches set just what differs from a
    // default Json. So "false" leaves boolean_ alone, and "null" changes nothing at all.
    bool value(Json& out) {
        blanks();
        if (at_ >= text_.size()) return fail("the text ends where a value was expected");
        const char c = text_[at_];
        if (c == '{') return object(out);
        if (c == '[') return array(out);
        if (c == '"') {
            out.kind_ = Json::Kind::Text;
            return string(out.text_);
        }
        // The check for the end of the text above keeps at_ inside it here, as compare() in word()
        // throws for a start beyond the end.
        if (word("true")) {
            out.kind_ = Json::Kind::Boolean;
            out.boolean_ = true;
            return true;
        }
        if (word("false")) {
            out.kind_ = Json::Kind::Boolean;
            return true;
        }
        if (word("null")) return true;
        const char* start = text_.c_str() + at_;
        char* end = nullptr;
        // strtod finds the number's end itself, and end - start is how far at_ moves: for "12.5,"
        // that is 4 bytes, leaving at_ on the comma. An end equal to start means that nothing was
        // converted.
        out.number_ = std::strtod(start, &end);
        if (end == start) return fail("a value cannot start here");
        out.kind_ = Json::Kind::Number;
        at_ += static_cast<size_t>(end - start);
        return true;
    }

    // Without this check a text such as "1 2" would pass as the number 1.
    bool end() {
        blanks();
        return at_ == text_.size() || fail("more text after the value");
    }

    std::string error;

private:
    // Keeps the first reason and returns false, so a caller can fail and return in one statement.
    // For "[1 2]" the result is "expected ']' (at byte 3)", the place of the 2.
    bool fail(const std::string& why) {
        if (error.empty()) error = why + " (at byte " + std::to_string(at_) + ")";
        return false;
    }

    void blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
            ++at_;
    }

    bool word(const char* w) {
        const std::string expected(w);
        // Near the end of the text compare() takes the fewer bytes that are left, so "tr" differs
        // from "true" and does not match.
        if (text_.compare(at_, expected.size(), expected) != 0) return false;
        at_ += expected.size();
        return true;
    }

    bool expect(char c) {
        blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return fail(std::string("expected '") + c + "'");
    }

    // Appends the unescaped bytes to out and leaves at_ after the closing quote. Bytes outside an
    // escape are copied as they are, so UTF-8 text passes through unchanged.
    bool string(std::string& out) {
        if (!expect('"')) return false;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) break;
            const char e = text_[at_++];
            switch (e) {
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'u': {
                    if (at_ + 4 > text_.size()) return fail("a cut \\u escape");
                    const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                    at_ += 4;
                    if (code >= 0x80) return fail("a \\u escape above 0x7f");
                    out += static_cast<char>(code);
                    break;
                }
                default: out += e;
            }
        }
        return fail("a text without its end");
    }

    bool array(Json& out) {
        out.kind_ = Json::Kind::Array;
        // value() has seen the '[' but not taken it.
        ++at_;
        blanks();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            Json item;
            if (!value(item)) return false;
            out.items_.push_back(std::move(item));
            blanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                // After a comma another value is required: "[1,]" fails in value() at the ']'.
                ++at_;
                continue;
            }
            return expect(']');
        }
    }

    bool object(Json& out) {
        out.kind_ = Json::Kind::Object;
        ++at_;
        blanks();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            blanks();
            std::string name;
            if (!string(name) || !expect(':')) return false;
            Json member;
            if (!value(member)) return false;
            // A repeated name is stored again, not replaced; lookups go from the front and so find
            // the first one.
            out.members_.emplace_back(std::move(name), std::move(member));
            blanks();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            return expect('}');
        }
    }

    // A reference, so the text must outlive the reader; the one in parse() does.
    const std::string& text_;
    size_t at_ = 0;
};

Json Json::parse(const std::string& text, std::string& error) {
    JsonReader reader(text);
    Json value;
    if (!reader.value(value) || !reader.end()) {
        error = reader.error;
        // A tree filled in part is dropped. The text "null" gives a Null value too, so a caller
        // tells the two apart by the error, which is empty after success.
        return Json();
    }
    error.clear();
    return value;
}

const Json& Json::operator[](const std::string& name) const {
    // One lasting object, so the reference returned stays valid and a chain such as
    // json["a"]["b"].integer() gives 0 when "a" is missing.
    static const Json none;
    for (const auto& member : members_) {
        if (member.first == name) return member.second;
    }
    return none;
}

const Json& Json::operator[](size_t index) const {
    static const Json none;
    // A value that is not an array has no items, so each index gives the Null.
    return index < items_.size() ? items_[index] : none;
}

// Tells a member whose value is null from one that is missing, which operator[] cannot.
bool Json::has(const std::string& name) const {
    for (const auto& member : members_) {
        if (member.first == name) return true;
    }
    return false;
}

}  // namespace e2e

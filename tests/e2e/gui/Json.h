// A reader of the JSON that the wizard's page probe writes: objects, arrays, texts (with their
// escapes, \u only below 0x80 and as the probe writes them), numbers, true, false and null.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace e2e {

class Json {
public:
    enum class Kind { Null, Boolean, Number, Text, Array, Object };

    // The value of the whole text; a Null value with the error set when it is not JSON.
    static Json parse(const std::string& text, std::string& error);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    int integer() const { return static_cast<int>(number_); }
    const std::string& text() const { return text_; }
    // The member of that name of an object, the item of an array; a Null value when missing.
    const Json& operator[](const std::string& name) const;
    const Json& operator[](size_t index) const;
    size_t size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }
    bool has(const std::string& name) const;
    const std::vector<Json>& items() const { return items_; }

private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace e2e

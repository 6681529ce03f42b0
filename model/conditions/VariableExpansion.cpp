// The bracketed references of the description's texts: [name] replaced by the variable's value.
#include <cstring>
#include <vector>

#include "model/Installer.h"
#include "model/conditions/VariableReferences.h"
#include "support/strings/String.h"

namespace {

// A longer name is cut to this many characters; one that is longer still is also reported.
constexpr int32_t kNameKept = 1023;
constexpr int32_t kNameReported = 1024;
// A value is read into a room that doubles until it holds the whole value, up to this size.
constexpr size_t kLongestValue = size_t{1} << 24;

// The expansion as it is produced: what fits goes to the destination, and the length of the
// whole of it is counted all the same.
class ExpansionOutput {
public:
    ExpansionOutput(char* destination, int32_t size) : destination_(size > 0 ? destination : nullptr), size_(size) {}

    void append(const char* text, size_t length) {
        if (destination_ != nullptr && written_ < size_ - 1) {
            size_t room = size_t(size_ - 1 - written_);
            size_t copied = length < room ? length : room;
            std::memcpy(destination_ + written_, text, copied);
            written_ += int32_t(copied);
        }
        length_ += length;
    }
    void terminate() {
        if (destination_ != nullptr) destination_[written_] = '\0';
    }
    void clear() {
        if (destination_ != nullptr) destination_[0] = '\0';
    }
    size_t length() const { return length_; }

private:
    char* destination_;
    int32_t size_;
    int32_t written_ = 0;
    size_t length_ = 0;
};

}  // namespace

int32_t Installer::ExpandString(const char* expression, char* buffer, int32_t size, int32_t flags) {
    ExpansionOutput output(buffer, size);
    output.clear();
    if (expression == nullptr || *expression == '\0') return 0;
    bool failOnUnknown = (flags & 0xFF) != 0;

    const char* p = expression;
    VariableReference reference;
    while (findVariableReference(p, reference)) {
        output.append(p, size_t(reference.open - p));
        const size_t nameLength = reference.nameLength;
        char name[kNameKept + 1];
        size_t kept = nameLength < size_t(kNameKept) ? nameLength : size_t(kNameKept);
        std::memcpy(name, reference.name, kept);
        name[kept] = '\0';
        if (nameLength > size_t(kNameReported) && debugLog_ != nullptr)
            debugLog_->Printf("WARNING: Variable [%s] is too long in the expression \"%s\"", name, expression);

        // The value is taken whole, however long: one cut here would go on inside a text that
        // still fits its room, and a cut path names another file. The caller measures the whole
        // expansion against its room and refuses what does not fit.
        char room[kPathSize];
        room[0] = '\0';
        const char* value = room;
        std::vector<char> larger;
        int32_t found = GetVariable(name, room, kPathSize);
        room[kPathSize - 1] = '\0';
        for (size_t size = 2 * kPathSize; found != -1 && std::strlen(value) + 1 >= size / 2 && size <= kLongestValue;
             size *= 2) {
            larger.assign(size, '\0');
            found = GetVariable(name, larger.data(), int32_t(size));
            larger.back() = '\0';
            value = larger.data();
        }
        if (found != -1) {
            output.append(value, std::strlen(value));
        } else {
            if (debugLog_ != nullptr)
                debugLog_->Printf("WARNING: Variable [%s] is not initialized in the expression: \"%s\"", name,
                                  expression);
            if (failOnUnknown) {
                output.clear();
                return 0;
            }
            output.append("[", 1);
            output.append(name, kept);
            output.append("]", 1);
        }
        p = reference.end();
    }
    output.append(p, std::strlen(p));
    output.terminate();
    // No caller can hold an expansion whose size is no 32-bit number.
    if (output.length() >= size_t(INT32_MAX)) {
        output.clear();
        return 0;
    }
    return int32_t(output.length()) + 1;
}

int32_t Installer::ExpandToString(const char* expression, String* out, int32_t flags) {
    if (out == nullptr) return 0;
    // Both passes see the same values.
    VariablesGuard guard(variablesMutex_);
    int32_t needed = ExpandString(expression, nullptr, 0, flags);
    if (needed < 1) return 0;
    out->resize(needed, '\0');
    // A shared block of that length already is left shared by the resize.
    char* buffer = out->writableBuffer();
    if (buffer == nullptr) return 0;
    return ExpandString(expression, buffer, needed, flags);
}

/*
 * Turns command-line arguments into heap-allocated name and value records and looks them up by
 * name. Parsing walks the arguments once and remembers the parameter that still waits for a value,
 * so that a name and its value may come as separate arguments. The list holds plain pointers,
 * which it must destroy itself.
 */
#include "support/tutils/process/ParamList.h"

#include <cstring>
#include <new>

#include "support/Memory.h"
#include "support/containers/Ownership.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"

namespace {

// A heap copy of at most length bytes of text, stopping at a NUL, terminated; null when memory
// is exhausted.
char* copyText(const char* text, int32_t length) {
    size_t n = 0;
    if (text != nullptr && length > 0) {
        // The search stops at length, so the text needs no terminator of its own, as with a name
        // that ends at "=".
        const void* nul = std::memchr(text, '\0', static_cast<size_t>(length));
        n = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(length);
    }
    char* copy = static_cast<char*>(heapAllocate(n + 1));
    if (copy == nullptr) return nullptr;
    if (n > 0) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

bool replaceText(char*& field, const char* text, int32_t length) {
    // Copied before the old text is freed, so text may point into the field being replaced.
    char* copy = copyText(text, length);
    freeAndNull(field);
    field = copy;
    return copy != nullptr;
}

int32_t clampedLength(size_t length) {
    return length < static_cast<size_t>(INT32_MAX) ? static_cast<int32_t>(length) : INT32_MAX;
}

// The value the argument gives once the outer pair of double quotes is taken off; a lone quote
// is not a pair.
bool setUnquotedValue(ParamInfo& param, const char* candidate) {
    int32_t length = clampedLength(std::strlen(candidate));
    bool quoted = length >= 2 && candidate[0] == '"' && candidate[length - 1] == '"';
    // For "a b" in quotes the length is 5, and the 3 characters from offset 1 are kept.
    return quoted ? param.setValue(candidate + 1, length - 2) : param.setValue(candidate, length);
}

}  // namespace

ParamInfo::~ParamInfo() {
    freeAndNull(name_);
    freeAndNull(value_);
}

ParamInfo* ParamInfo::create() {
    void* block = heapAllocate(sizeof(ParamInfo));
    if (block == nullptr) return nullptr;
    return new (block) ParamInfo();
}

void ParamInfo::destroy(ParamInfo* info) {
    if (info == nullptr) return;
    // The record was built by placement new in a heapAllocate block, so the destructor runs by
    // hand before the block is freed.
    info->~ParamInfo();
    heapFree(info);
}

bool ParamInfo::setName(const char* text, int32_t length) {
    return replaceText(name_, text, length);
}

bool ParamInfo::setValue(const char* text, int32_t length) {
    return replaceText(value_, text, length);
}

bool ParamInfo::assign(const ParamInfo& other) {
    // Assigning a record to itself would otherwise free the very texts it is about to copy.
    if (this == &other) return true;
    bool complete = true;
    freeAndNull(name_);
    freeAndNull(value_);
    if (other.name_ != nullptr) complete = setName(other.name_, clampedLength(std::strlen(other.name_)));
    if (other.value_ != nullptr) {
        // setValue stands first so that the value is copied even when the name could not be.
        complete = setValue(other.value_, clampedLength(std::strlen(other.value_))) && complete;
    }
    return complete;
}

bool ParamInfo::isNamed(const char* name) const {
    return equalsIgnoringCase(name_, name);
}

int32_t ParamInfo::getValueIfNamed(const char* name, char* buffer, int32_t size) const {
    if (!isNamed(name)) return 0;
    copyBounded(buffer, value_, size);
    return 1;
}

int32_t ParamInfo::getInt(int32_t& out) const {
    return parseInteger(out, value_);
}

void ParamList::clear() {
    // The array holds only pointers, so releasing it would not destroy the records.
    for (ParamInfo* param : params_) ParamInfo::destroy(param);
    params_.release();
}

int32_t ParamList::parseArguments(const GrowableArray<String>& arguments) {
    ParamInfo* pending = nullptr;
    for (const String& argument : arguments) {
        const char* text = argument.c_str();
        if (text == nullptr || text[0] == '\0') continue;

        const char* candidate = nullptr;  // none: the parameter waits for a following argument
        if (text[0] == '-') {
            // At most two dashes are taken off. Any argument that starts with a dash is a new
            // parameter, so a negative value must be joined to its name: "-n=-5", not "-n -5".
            const char* name = text[1] == '-' ? text + 2 : text + 1;
            const char* equals = std::strchr(name, '=');
            size_t nameLength = equals != nullptr ? static_cast<size_t>(equals - name) : std::strlen(name);
            ParamInfo* param = ParamInfo::create();
            // Appending comes last: when any step fails the list does not hold the record yet, and
            // it can be destroyed here.
            if (param == nullptr || !param->setName(name, clampedLength(nameLength)) || !param->setValue("", 0) ||
                !params_.append(param)) {
                ParamInfo::destroy(param);
                return -1;
            }
            // A parameter that was still waiting is given up here and keeps its empty value.
            pending = param;
            if (equals != nullptr) candidate = equals + 1;
        } else {
            if (pending == nullptr) return -1;
            // "-name" followed by "=value" works as well.
            candidate = text[0] == '=' ? text + 1 : text;
        }

        // Also reached by a lone "=", so the three arguments "-name", "=" and "value" give name =
        // value.
        if (candidate == nullptr || candidate[0] == '\0') {
            // Stays pending with the empty value, so the next argument without a dash becomes it.
            if (!pending->setValue("", 0)) return -1;
            continue;
        }
        if (!setUnquotedValue(*pending, candidate)) return -1;
        // One value per parameter: in "-a 1 2" the 2 finds nothing pending and the parse fails.
        pending = nullptr;
    }
    return 0;
}

int32_t ParamList::find(const char* name, int32_t after) const {
    if (after < -1 || after >= params_.count()) return -1;
    // Passing the index just returned as after moves on to the next parameter of the same name.
    for (int32_t i = after + 1; i < params_.count(); ++i) {
        if (params_[i]->isNamed(name)) return i;
    }
    return -1;
}

#include "operations/ActionLogVariable.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

constexpr const char* kCountWord = "NUMVARS";
constexpr const char* kVariableWord = "VAR";
constexpr char kFieldSeparator = '\t';

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

void cutTrailingWhitespace(char* line) {
    size_t length = std::strlen(line);
    while (length > 0 && std::isspace(static_cast<unsigned char>(line[length - 1]))) line[--length] = '\0';
}

// "NUMVARS", a TAB and a C integer, with nothing after it but white space.
bool parseCount(char* line, uint32_t& count) {
    cutTrailingWhitespace(line);
    const size_t word = std::strlen(kCountWord);
    if (std::strncmp(line, kCountWord, word) != 0 || line[word] != kFieldSeparator) return false;
    return parseUnsignedInteger(count, line + word + 1, 0) == 1;
}

// The value of a line "VAR", TAB, name, TAB, value (name and value not empty, neither holding a
// TAB) when the name is the wanted one.
const char* valueFor(const char* line, const char* name) {
    const size_t word = std::strlen(kVariableWord);
    if (std::strncmp(line, kVariableWord, word) != 0 || line[word] != kFieldSeparator) return nullptr;
    const char* lineName = line + word + 1;
    const char* separator = std::strchr(lineName, kFieldSeparator);
    if (separator == nullptr || separator == lineName) return nullptr;
    const char* value = separator + 1;
    if (*value == '\0' || std::strchr(value, kFieldSeparator) != nullptr) return nullptr;
    const size_t nameLength = static_cast<size_t>(separator - lineName);
    if (std::strlen(name) != nameLength || std::strncmp(lineName, name, nameLength) != 0) return nullptr;
    return value;
}

}  // namespace

bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) {
    if (logPath == nullptr || name == nullptr || buffer == nullptr || size <= 0) return false;
    std::unique_ptr<std::FILE, FileCloser> file(fopenUtf8(logPath, "rt"));
    if (file == nullptr) return false;
    TextLineReader lines(file.get());
    char* line = nullptr;
    while ((line = lines.next()) != nullptr && std::strstr(line, kCountWord) == nullptr) {
    }
    uint32_t count = 0;
    if (line == nullptr || !parseCount(line, count)) return false;
    for (uint32_t i = 0; i < count && (line = lines.next()) != nullptr; ++i) {
        cutTrailingWhitespace(line);
        const char* value = valueFor(line, name);
        if (value == nullptr) continue;
        if (std::strlen(value) >= static_cast<size_t>(size)) return false;
        copyBounded(buffer, value, size);
        return true;
    }
    return false;
}

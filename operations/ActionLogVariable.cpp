#include "operations/ActionLogVariable.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "operations/ActionLogBlock.h"
#include "support/strings/CString.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

// The value of the line when its name is the wanted one.
const char* valueFor(const char* line, const char* name) {
    std::string_view lineName;
    std::string_view value;
    if (!ActionLogBlock::splitVariableLine(line, ActionLogBlock::VariableReading::kExact, &lineName, &value))
        return nullptr;
    return lineName == name ? value.data() : nullptr;
}

}  // namespace

bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size) {
    if (logPath == nullptr || name == nullptr || buffer == nullptr || size <= 0) return false;
    ActionLogBlock::OpenLog file(fopenUtf8(logPath, "rb"));
    if (file == nullptr) return false;
    VariablesBlock block;
    if (findVariablesBlock(file.get(), &block) != BlockSearch::kFound) return false;
    if (std::fseek(file.get(), static_cast<long>(block.start), SEEK_SET) != 0) return false;
    TextLineReader lines(file.get());
    if (lines.next() == nullptr) return false;  // the count line
    for (uint32_t i = 0; i < block.lines; ++i) {
        char* line = lines.next();
        if (line == nullptr) return false;
        // A line that was cut off with the log holds perhaps a part of its value.
        if (!lines.ended()) continue;
        ActionLogBlock::cutTrailingWhitespace(line);
        const char* value = valueFor(line, name);
        if (value == nullptr) continue;
        if (std::strlen(value) >= static_cast<size_t>(size)) return false;
        copyBounded(buffer, value, size);
        return true;
    }
    return false;
}

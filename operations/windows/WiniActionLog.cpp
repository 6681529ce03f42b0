// The installer variables in the action log: the block an installation writes after the header,
// its rewrite with the values the variables have at the end of the installation, and the
// readers that take them back (an uninstallation, and a later installation of the product).
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "host/File.h"
#include "operations/ActionLogBlock.h"
#include "operations/ActionLogWriter.h"
#include "operations/windows/Wini.h"
#include "support/errors/ErrorChain.h"
#include "support/errors/Exceptions.h"
#include "support/errors/HostError.h"
#include "support/strings/CString.h"
#include "support/strings/NumberText.h"
#include "support/strings/TextEditing.h"
#include "support/tutils/files/Paths.h"
#include "support/tutils/files/TextLineReader.h"

namespace {

// The room of the names the readers ask for, as the engine's lookups give them.
constexpr int32_t kVariableNameRoom = 1024;
// The blocks in which the rewrite copies what comes before and after the variables block.
constexpr size_t kRewriteCopyBlock = 0x8000;

// The name and value of a variable line as the uninstallation reads it (leading blanks of the
// value lost). A name or value longer than a variable holds would be set cut: such a line is
// refused.
bool variableOfLine(const char* line, std::string* name, std::string_view* value) {
    std::string_view lineName;
    if (!ActionLogBlock::splitVariableLine(line, ActionLogBlock::VariableReading::kSkippingBlanks, &lineName, value))
        return false;
    if (lineName.size() >= static_cast<size_t>(InstallVariable::kNameSize) ||
        value->size() >= static_cast<size_t>(InstallVariable::kValueSize)) {
        return false;
    }
    name->assign(lineName);
    return true;
}

// Copies the log's bytes from its position on into the replacement, up to limit bytes (-1: to
// the end). False on a read error of the log; a failed write is in *written.
bool copyLogBytes(std::FILE* log, host::FileReplacement& replacement, int64_t limit, host::Result* written) {
    char block[kRewriteCopyBlock];
    while (limit != 0) {
        const size_t wanted =
            limit < 0 || limit > static_cast<int64_t>(sizeof block) ? sizeof block : static_cast<size_t>(limit);
        const size_t got = std::fread(block, 1, wanted, log);
        if (got > 0) {
            *written = replacement.write(block, got);
            if (!written->ok()) return true;
        }
        if (limit > 0) limit -= static_cast<int64_t>(got);
        if (got < wanted) return std::ferror(log) == 0 && limit <= 0;
    }
    return true;
}

}  // namespace

bool Wini::collectLoggedVariables(GrowableArray<int32_t>& indexes) {
    for (int32_t i = 0; i < variables_.count(); ++i) {
        const InstallVariable& variable = variables_[i];
        if (!isVariableIncluded(variable.name, kActionLog)) continue;
        // Such a value would end its line, and what follows would be read as records or
        // fields of their own.
        if (!fitsActionLogField(variable.name) || !fitsActionLogField(variable.value)) {
            if (debugLog_ != nullptr) {
                debugLog_->Printf("ERROR: Variable %s holds a line break or a TAB; it is left out of the action log",
                                  variable.name.c_str());
            }
            continue;
        }
        if (!indexes.append(i)) return false;
    }
    return true;
}

void Wini::appendVariablesBlock(ErrorChain** error, const char* location, std::string& text) {
    GrowableArray<int32_t> indexes;
    if (!collectLoggedVariables(indexes)) {
        ErrorChain::assign(error, ErrorChain::outOfMemory());
        return;
    }
    try {
        char number[16];
        intToString(indexes.count(), number, 10, sizeof number);
        const char* count[] = {number};
        appendActionLogRecord(error, location, text, ActionLog::kCountWord, count, 1);
        for (int32_t i = 0; i < indexes.count() && *error == nullptr; ++i) {
            const InstallVariable& variable = variables_[indexes[i]];
            const char* fields[] = {variable.name.c_str(), variable.value.c_str()};
            appendActionLogRecord(error, location, text, ActionLog::kVariableWord, fields, 2);
        }
    } catch (const std::bad_alloc&) {
        // The text's growth, the one allocation here that throws.
        ErrorChain::assign(error, ErrorChain::outOfMemory());
    }
}

int32_t Wini::writeActionLogVariables(ActionLogWriter& log) {
    // The whole block in one write, not one a variable: an answer file may bring a hundred
    // thousand of them.
    ScopedErrorChain error;
    std::string text;
    appendVariablesBlock(error.out(), "Wini::writeActionLogVariables", text);
    if (!error) log.records(error.out(), text);
    if (!error) return 0;
    if (debugLog_ != nullptr) {
        debugLog_->Printf("ERROR: Writing the variables to the action log: %s", errorChainToText(error.get()).c_str());
    }
    return -1;
}

void Wini::rewriteActionLogVariables() {
    char path[kPathSize] = {};
    if (GetInstallLogFile(path, sizeof path) != 0) throw InstallerError("ERROR: Obtaining install actionlog filename");
    ActionLogBlock::OpenLog log(fopenUtf8(path, "rb"));
    if (log == nullptr) throw InstallerError("ERROR: Opening action file (%s)", path);
    VariablesBlock block;
    switch (findVariablesBlock(log.get(), &block)) {
        case BlockSearch::kFound:
            break;
        case BlockSearch::kNone:
            throw InstallerError("ERROR: No variables in action file");
        case BlockSearch::kReadError:
            throw InstallerError("ERROR: Reading action file (%s)", path);
    }

    std::string text;
    ScopedErrorChain refused;
    appendVariablesBlock(refused.out(), "Wini::rewriteActionLogVariables", text);
    if (refused) {
        throw InstallerError("ERROR: Writing the variables block: %s", errorChainToText(refused.get()).c_str());
    }

    // The new log is made beside the old one and takes its place whole: until then the old log
    // is as it was, and a failure leaves nothing beside it.
    host::FileReplacement replacement;
    if (!replacement.begin(path).ok()) throw InstallerError("ERROR: Creating temp file for new log (%s)", path);
    host::Result written = host::Result::success();
    bool read = std::fseek(log.get(), 0, SEEK_SET) == 0 && copyLogBytes(log.get(), replacement, block.start, &written);
    if (read && written.ok()) written = replacement.write(text.data(), text.size());
    if (read && written.ok()) {
        read = std::fseek(log.get(), static_cast<long>(block.end), SEEK_SET) == 0 &&
               copyLogBytes(log.get(), replacement, -1, &written);
    }
    if (!read) throw InstallerError("ERROR: Reading action file (%s)", path);
    log.reset();
    if (written.ok()) written = replacement.commit();
    if (!written.ok()) {
        // The system's text without its line end, which the debug log adds.
        char reason[256];
        copyBounded(reason, HostErrorText(written).c_str(), sizeof reason);
        (void)trimWhitespace(reason);
        throw InstallerError("ERROR: Writing the new action file (%s): %s", path, reason);
    }
}

int32_t Wini::readVariablesFromLog(std::FILE* file) {
    if (file == nullptr) throw InstallerError("ERROR: Invalid file handle for reading values from log!");
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        throw InstallerError("ERROR: The file handle for reading values from log could not be reset!");
    }
    VariablesBlock block;
    const BlockSearch found = findVariablesBlock(file, &block);
    if (found != BlockSearch::kFound) {
        if (found == BlockSearch::kNone && block.sawMalformedCount) {
            throw InstallerError("ERROR: Error parsing the number of variables in log file!");
        }
        throw InstallerError("ERROR: No variable number found in the provided log file!");
    }
    TextLineReader lines(file);
    if (std::fseek(file, static_cast<long>(block.start), SEEK_SET) != 0 || lines.next() == nullptr) {
        throw InstallerError("ERROR: The file handle for reading values from log could not be reset!");
    }
    int32_t malformed = 0;
    auto formatError = [&](const char* line) {
        ++malformed;
        if (debugLog_ != nullptr) {
            debugLog_->Printf("ERROR: Format error in variable format in log file (Read buff: %s)", line);
        }
    };
    for (uint32_t i = 0; i < block.lines; ++i) {
        char* line = lines.next();
        if (line == nullptr) {
            throw InstallerError("ERROR: Encountered EOF before expected number of variables (%u)!", block.count);
        }
        ActionLogBlock::cutTrailingWhitespace(line);
        std::string name;
        std::string_view value;
        // A last line without its line feed was cut off with the log, and so perhaps its value.
        if (!lines.ended() || !variableOfLine(line, &name, &value)) {
            formatError(line);
            continue;
        }
        (void)SetVariable(name.c_str(), value.data());
    }
    if (block.lines < block.count) {
        if (block.endedWithFile) {
            throw InstallerError("ERROR: Encountered EOF before expected number of variables (%u)!", block.count);
        }
        // The line that ended the block short is where a variable line was announced.
        char* line = lines.next();
        if (line != nullptr) ActionLogBlock::cutTrailingWhitespace(line);
        formatError(line != nullptr ? line : "");
    }
    return malformed > 0 ? 1 : 0;
}

void Wini::checkActionLog(ErrorChain** error, const char* path) {
    ErrorChain::release(error);
    VariablesBlock block;
    if (openActionLog_ == nullptr || findVariablesBlock(openActionLog_, &block) != BlockSearch::kFound || !block.cut)
        return;
    // Replayed, such a log would be taken for an installation without records: its entry and
    // its files deleted, nothing else undone.
    makeError(error, "Wini::checkActionLog", -1,
              "The action log %s is cut off inside its variables block; nothing was changed.",
              path != nullptr ? path : "");
}

int32_t Wini::loadActionLogVariables() {
    try {
        (void)readVariablesFromLog(openActionLog_);
        return 0;
    } catch (const GenericError& failure) {
        if (debugLog_ != nullptr) debugLog_->Printf("%s", failure.getText());
        return -1;
    }
}

void Wini::loadPreviousInstallationVariables(const char* actionLogPath) {
    char name[kVariableNameRoom] = {};
    char found[kVariableNameRoom] = {};
    const char* path = actionLogPath;
    if (path == nullptr) {
        if (GetFullName(name, sizeof name) != 0) throw InstallerError("ERROR: Obtaining app name");
        if (getActionLogPath(name, found, sizeof found) != 1) {
            throw InstallerError("ERROR: Obtaining actionlog filename (%s)", name);
        }
        path = found;
    }
    ActionLogBlock::OpenLog log(fopenUtf8(path, "rb"));
    if (log == nullptr) throw InstallerError("ERROR: Opening action file (%s)", path);
    // The file is closed by the holder, also when the reader throws.
    (void)readVariablesFromLog(log.get());
}

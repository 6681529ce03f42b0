/*
 * Checks a description file, and optionally a file of texts, instead of running an installation.
 * wantsDescriptionCheck looks for the option, and checkDescriptionMain does the work and returns
 * the exit code. The description is parsed first, then the texts are walked record by record, and
 * each result adds one line to a report held in memory. The report is written only at the end, so
 * a run that returns 2 puts nothing of it on standard output.
 */
#include "launcher/DescriptionCheck.h"

#include <string>

#include "host/Console.h"
#include "host/PathMapping.h"
#include "model/conditions/TextCheck.h"
#include "support/Memory.h"
#include "support/errors/ErrorChain.h"
#include "support/tutils/files/InstallerFileUtils.h"
#include "support/tutils/process/ParamList.h"
#include "support/xml/PXML.h"

namespace {

constexpr const char* kDescriptionOption = "checkDescription";
constexpr const char* kTextsOption = "checkTexts";

// Counts on at() giving null for the negative index of an absent option. The caller treats null
// and an empty value alike.
const char* optionValue(const ParamList& arguments, const char* name) {
    const ParamInfo* option = arguments.at(arguments.find(name, -1));
    return option != nullptr ? option->value() : nullptr;
}

// Tabs and line ends of a message would break its line.
std::string oneLine(const char* text) {
    std::string line = text != nullptr ? text : "";
    for (char& c : line) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

}  // namespace

bool wantsDescriptionCheck(const ParamList& arguments) { return arguments.find(kDescriptionOption, -1) >= 0; }

int32_t checkDescriptionMain(const ParamList& arguments) {
    const char* description = optionValue(arguments, kDescriptionOption);
    if (description == nullptr || description[0] == '\0') {
        host::consoleWrite(host::ConsoleStream::Error, "-checkDescription wants the description's path\n");
        return 2;
    }
    // Both files are the packer's, named as the shell gives them: the host's own, like the
    // command line's files of a run.
    const std::string descriptionFile = host::acceptHostFile(description);
    std::string report;
    bool faults = false;
    {
        PXML document;
        ScopedErrorChain parse;
        document.ParseFileStrict(parse.out(), descriptionFile.c_str(), PXML::kStrict);
        if (parse) {
            report += "description fault\t" + oneLine(errorChainToText(parse.get()).c_str()) + "\n";
            // A faulty description does not end the check: the texts are still read, so one run
            // reports the faults of both.
            faults = true;
        } else {
            report += "description ok\n";
        }
    }
    const char* texts = optionValue(arguments, kTextsOption);
    if (texts != nullptr && texts[0] != '\0') {
        ScopedErrorChain read;
        int64_t size = 0;
        char* buffer = nullptr;
        const std::string textsFile = host::acceptHostFile(texts);
        InstallerFileUtils::readFileBuf(read.out(), textsFile.c_str(), &size, &buffer);
        // Takes the buffer before the error is looked at, so the early return below is covered
        // too.
        HeapBlock<char> owned(buffer);
        if (read) {
            const std::string line = std::string("-checkTexts: ") + errorChainToText(read.get()).c_str() + "\n";
            host::consoleWrite(host::ConsoleStream::Error, line);
            return 2;
        }
        // Each record ends at its zero byte; the buffer's own last zero ends the last one.
        for (int64_t at = 0; at < size;) {
            // Seven bytes "Cabc", 0, "E", 0 give two records: the first moves at from 0 to 5, the
            // second from 5 to 7, which ends the loop. Two zeros in a row make an empty record and
            // move it by one.
            const char* record = buffer + at;
            const std::string text(record);
            at += int64_t(text.size()) + 1;
            // The kind byte first; a record without one is an empty expanded text.
            const char kind = text.empty() ? 'E' : text[0];
            const char* body = text.empty() ? "" : text.c_str() + 1;
            TextFault fault;
            // Any kind byte other than 'C' is read as an expanded text. The check gets the text
            // without its kind byte.
            const bool good = kind == 'C' ? checkConditionText(body, fault) : checkExpandedText(body, fault);
            if (good) {
                report += "ok\n";
                continue;
            }
            faults = true;
            report += "fault\t" + std::to_string(fault.position) + "\t" + oneLine(fault.reason.c_str()) + "\n";
        }
    }
    host::consoleWrite(host::ConsoleStream::Output, report);
    return faults ? 1 : 0;
}

// The records of the action log as every reader takes them: the words of the format and the one
// reader of a record's TAB-separated fields. The writer (operations/ActionLogWriter.h) says how
// the file is laid out; the engine's undo operations, which are handed a record's text after its
// kind word, read it here too, so the reader sits with the engine.
//
// A field ends at a TAB, and the run of TABs behind it goes with it: a field after the first is
// never empty, and TABs at a record's end add none. A kind word is the start of its field, as
// the uninstallation has always matched it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ActionLog {

// The variables block.
constexpr const char* kCountWord = "NUMVARS";
constexpr const char* kVariableWord = "VAR";
// The kind words of the records.
constexpr const char* kDirectory = "DIR";
constexpr const char* kFile = "FILE";
constexpr const char* kModifiedFile = "MODIFYFILE";
constexpr const char* kEnvironment = "ENV";
constexpr const char* kIni = "INI";
constexpr const char* kShortcut = "SHORTCUT";
constexpr const char* kFirewall = "FIREWALL";
constexpr const char* kRegistryKey = "REGKEY";
constexpr const char* kRegistryValue = "REGVAL";
// The words of the entries, the first field after the kind word: what the installation made
// (FILE, SHORTCUT, ENV, INI), a file that was there before (FILE), a value it replaced or added
// to (ENV, INI), a change that needs no undo (ENV, INI), the firewall's program and port, and
// the text-file modification's command.
constexpr const char* kCreated = "CREATE";
constexpr const char* kOverwritten = "OVER";
constexpr const char* kReplaced = "REPLACE";
constexpr const char* kAdded = "ADD";
constexpr const char* kUnchanged = "NONE";
constexpr const char* kApplication = "APP";
constexpr const char* kPort = "PORT";
constexpr const char* kAddAfter = "ADDAFTER";

constexpr char kFieldSeparator = '\t';
constexpr const char* kLineEnd = "\r\n";

// Whether the text (a line, or a field) begins with the word.
bool beginsWithWord(std::string_view text, const char* word);
// The fields joined by single TABs (a null one is empty): the entry that an operation hands
// back to its caller, a record's text after its kind word. Whether each fits a field is the
// writer's check.
std::string joinFields(std::initializer_list<const char*> fields);

}  // namespace ActionLog

// The fields of a record's text (a whole line, or the entry after its kind word), read from the
// front. The text is not changed; it must outlive the reader.
class ActionLogFields {
public:
    // Null reads as empty.
    explicit ActionLogFields(const char* text) : rest_(text != nullptr ? text : "") {}

    // The next field: the text up to the next TAB or the end, the TABs behind it passed over.
    // Empty at the end.
    std::string_view next();
    // The text behind the fields read so far, whole, with whatever TABs it holds (the end of
    // the text when nothing follows them).
    const char* rest() const { return rest_; }
    bool atEnd() const { return *rest_ == '\0'; }
    // How many fields are left.
    int32_t remaining() const;

private:
    const char* rest_;
};

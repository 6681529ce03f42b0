// The writer of the action log: the text file in which an installation records every change it
// makes, so that an uninstallation in a later process can undo them.
//
// The file is UTF-8 text of lines ended by CR LF, with one TAB between the fields of a line:
//   1. the path of the install description the uninstaller parses;
//   2. the path of the backup file;
//   3. "NUMVARS", TAB, the number n of variable lines;
//   4. n lines "VAR", TAB, name, TAB, value;
//   5. the records, in the order in which the changes were made, each a kind word and its
//      fields: DIR, FILE, MODIFYFILE, ENV, INI, SHORTCUT, FIREWALL, REGKEY, REGVAL.
// Lines 3 and 4 are the variables block (ActionLogBlock.h tells where it is in a file). The
// words of the format, and the reader of a record's fields, are in model/ActionLogRecord.h.
//
// A record reaches the file, handed to the kernel in one write, before the caller makes the
// change it names: a run that is killed leaves a log that names every change it made (and
// perhaps one it did not get to). No field may hold CR, LF or TAB, so no value can add fields
// or records of its own; such a line is refused before anything is written.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/File.h"
#include "model/ActionLogRecord.h"

struct ErrorChain;

// Whether the text can be one field of a line: it holds no CR, LF or TAB (null is empty).
bool fitsActionLogField(const char* text);

// Appends the line kind, TAB, field, ..., CR LF to out (fields may be empty; a null one is
// empty too). A kind or field that holds CR, LF or TAB leaves out as it was and gives the error
// -1 "Field %d of the %s record holds a line break or a TAB" (the fields counted from 1 after
// the kind, the kind itself being field 0) at the location; so does the lack of memory.
void appendActionLogRecord(ErrorChain** error, const char* location, std::string& out, const char* kind,
                           const char* const* fields, int32_t count);

class ActionLogWriter {
public:
    ActionLogWriter() = default;
    // Closes the file.
    ~ActionLogWriter();
    ActionLogWriter(const ActionLogWriter&) = delete;
    ActionLogWriter& operator=(const ActionLogWriter&) = delete;

    // A new log at the path, which must not exist yet (the host's error otherwise). A log that
    // the writer holds is closed first.
    void create(ErrorChain** error, const char* path);
    // An existing log, for the records of changes made after its installation: the next record
    // goes to its end. A last line without its line feed is what a writer that was stopped in
    // the middle of a record left; it is cut off, so that the record after it is a line of its
    // own (the change of a record that never reached the file whole was never made).
    void openForAppend(ErrorChain** error, const char* path);
    // Safe to call when nothing is open, and twice.
    void close();
    bool isOpen() const { return file_.isOpen(); }

    // One header line (the description's or the backup's path), which may be empty, in one
    // write as a record is; a text holding CR, LF or TAB is refused with -1 "A header line of the
    // action log holds a line break or a TAB".
    void line(ErrorChain** error, const char* text);
    // One record: the kind and each field joined by TABs, then CR LF, in one write. *start
    // (when given) receives the offset of the line's first byte, which takeBack cuts at. A
    // refused field writes nothing. A failed write is the host's error, and whatever part of
    // the line reached the file is cut off again; the next record starts where this one did.
    void record(ErrorChain** error, const char* kind, std::initializer_list<const char*> fields,
                int64_t* start = nullptr);
    void record(ErrorChain** error, const char* kind, const char* const* fields, int32_t count,
                int64_t* start = nullptr);
    // Several records joined by appendActionLogRecord (a block such as the variables), in one
    // write as one record is: a failed write cuts off whatever part of them reached the file.
    // The text is given back as it was.
    void records(ErrorChain** error, std::string& text);
    // Cuts the file at a record's start, for an operation whose change failed after its record
    // was written: the record and everything written after it go. -1 "No record of the action
    // log starts at %lld" for an offset outside the file.
    void takeBack(ErrorChain** error, int64_t start);

    // The offset at which the next line goes.
    int64_t end() const { return end_; }

private:
    void writeLine(ErrorChain** error, const char* location, int64_t* start);

    host::File file_;
    int64_t end_ = 0;
    // The line being written; kept to reuse its memory.
    std::string pending_;
};

// INI files, read and rewritten by the system itself as plain lines of bytes: no code-page
// conversion and no trimming, so blanks around names, keys and values belong to them.
//
// A line is a comment (";" in the first column), a section header ("[" first and a "]" later:
// the name lies between the "[" and the first "]"), a key line (an "=" anywhere: the key before
// the first one, the value after it) or anything else. Key lines before the first header belong
// to the section with the empty name. Files are read in text mode, so CR LF and LF both end a
// line, and written in text mode, every line ending in CR LF. Lines of any length are read whole.
// A UTF-8 byte-order mark at a file's start is no part of its first line for the INI readers and
// writer: the first section is found by its name, and a rewrite keeps the mark where it stood.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/containers/GrowableArray.h"
#include "support/strings/String.h"

struct ErrorChain;

// Empties the list (freeing its lines), then appends a heap copy of every line of the open file
// without its line end (a byte-order mark stays the first bytes of the first line). A null file
// leaves the list empty. False, with the list empty, when the file reports a read error, when
// memory runs out, or when the file holds a zero byte: a line kept as a C string would end there
// and lose the rest (a UTF-16 file is one such file).
bool readTextLines(GrowableArray<char*>& lines, FILE* file);
// Frees every line and the storage: count and capacity 0.
void freeTextLines(GrowableArray<char*>& lines);

// With section and key: the value of the first line of the key in the section, both compared
// with case, or else the default when one is given; out then holds the text and two NULs and the
// result is its length + 1 (0, out empty, when there is neither). With a section and no key:
// the keys of every section of that name compared without case; with no section: the names of
// all sections. A listing puts each name followed by a NUL into out, then one more NUL, and
// returns the sum of the names' lengths + 1 each. Everything is cut to the size. 0, with out
// untouched, when path or out is null, size is below 1 or the file cannot be read (one that holds
// a zero byte among them).
int32_t readIniString(const char* path, const char* section, const char* key, const char* defaultValue, char* out,
                      int32_t size);

// The value of the first line of the key in a section of that name, the section and the key
// both compared without regard to ASCII case, as the system's profile reader finds a key: true
// with the whole value, however long, in value. False, value unchanged, when path, section or
// key is null, or the file, a section of the name or the key in one is not there, or the file
// cannot be read (one that holds a zero byte among them).
bool readIniValue(const char* path, const char* section, const char* key, String& value);

// Changes one key or one section of the file (a missing file starts empty) and writes it whole.
// Sections are found without regard to case, keys with it.
//   key and value, no before:  replaces the key's first line in the section, else adds
//                              key=value at the end of the section;
//   key, value and before:     removes the key's lines from the section and adds key=value in
//                              front of the before key's line, else at the end of the section;
//   key, no value, no before:  deletes the key's first line in the section;
//   key, no value, before:     deletes the key's lines in every section of that name;
//   no key:                    deletes every header of the section with its key lines.
// A new key goes behind the section's last key line when another section follows, else behind
// the file's last line; a section that is not there yet (compared with case to the file's last
// section) is added at the end with its header. The file is rewritten in every mode, through a
// new file that replaces it only when it is complete, so on any failure the file stays as it
// was. False when path or section is null, when an existing file cannot be read (one that holds a
// zero byte among them: it is left byte for byte as it was), when the section, key or value holds
// a CR or LF (it would add lines, sections and keys of its own: nothing is written), or when the
// file cannot be written; the error, when a handle is given, names the file and the reason.
bool writeIniValue(const char* path, const char* section, const char* key, const char* value, const char* before,
                   ErrorChain** error = nullptr);

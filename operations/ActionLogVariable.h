// One installer variable of an action log, read without loading the installation it belongs
// to: a later installation takes another product's answers from it.
#pragma once

#include <cstdint>

// The value of the variable of that name (compared with case) in the variables block of the
// action log at the path (ActionLogBlock.h): of its lines, with trailing white space cut, the
// first of the form "VAR", TAB, name, TAB, value whose name is the one asked for gives the value.
// Lines that do not have that form, and a last line cut off without its line feed, are passed
// over. True with the value in buffer (size bytes with the terminator); false for a null
// argument, a file that cannot be opened or has no variables block, a name not among the
// block's lines, or a value that does not fit whole.
bool readLogVariable(const char* logPath, const char* name, char* buffer, int32_t size);

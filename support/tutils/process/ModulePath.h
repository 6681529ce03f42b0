// Where the program's own executable lies.
#pragma once

#include <cstdint>

// The full path of the executable of the process (0: this process) as UTF-8, in the buffer of
// size bytes. False when another process cannot be looked at, and also when the path does not
// fit whole: a cut path names another file, so the buffer then holds the empty text.
bool getModuleFileName(char* buffer, int32_t size, uint32_t processId);

// The path of this program's executable cut after its last separator, which stays ("/opt/x/"
// for "/opt/x/setup"). False, with the empty text, when it does not fit.
bool getModuleDirectory(char* buffer, int32_t size);

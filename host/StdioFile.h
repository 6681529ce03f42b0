// C runtime file streams on engine paths, with the runtime's text mode: on Windows a stream
// opened without "b" turns every line feed written into CR LF and every CR LF read into a line
// feed, and the files the system writes that way (INI files, XML output) rely on it.
#pragma once

#include <cstdio>
#include <string_view>

namespace host {

// Opens the file at the engine path with a C runtime mode: "r", "w" or "a", then any of "+",
// "b", "t" and "x" (the file must not exist yet); the runtime's other letters and a ",ccs=..."
// part are accepted and ignored. Without "b" the stream is in text mode as described above (a
// lone CR is kept). Null, with errno set, when the file cannot be opened or the mode is not one;
// EINVAL, as the C runtime gives for a name it cannot take, for a path that holds a zero byte.
std::FILE* openStdioFile(std::string_view path, const char* mode);

}  // namespace host

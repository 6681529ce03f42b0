// A path as two names of one file compare: its separators backslashes (runs collapsed) and its
// ASCII letters in lower case, as the file system finds a name.
#pragma once

#include <string>

std::string pathCompareKey(const char* path);

// The process environment in the system's UTF-8 text.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

// Sets the variable to the value; an empty or null value removes it. -1 for a null or empty
// name and when the variable cannot be set (a name holding "="); otherwise 0.
int32_t putEnvUtf8(const char* name, const char* value);

// The variable's value in out; the empty text when it is not set or the name is null or empty.
void getEnvironmentVariableUtf8(String& out, const char* name);
// The variable's value in out, which may be the empty text of a variable that is set but empty.
// False, with out left as it was, when the variable is not set or the name is null or empty.
bool findEnvironmentVariableUtf8(String& out, const char* name);

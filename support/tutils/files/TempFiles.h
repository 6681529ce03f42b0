// Where temporary files go, and how a new one is made.
#pragma once

#include "support/errors/ErrorChain.h"
#include "support/strings/String.h"

// The temporary directory of the run, ending with its separator: the system's answer on the
// first call ($TMPDIR or /tmp, as a native path such as "/tmp/"), kept for every later call even
// when the environment changes; "C:\Temp\" when the system gives nothing usable.
const char* getTempDirectory();

// Creates a new, empty file named pathPrefix + seven random letters and digits + suffix and
// puts its name into out. The prefix is a directory followed by the start of the name, such as
// getTempDirectory() + "tarnuninst_"; null prefix or suffix count as empty. The file is made
// exclusively, for its owner only, never through a symbolic link, with a name nobody can guess;
// a name that is taken is passed over. When no file could be made, out is null and the error
// (location "createTempFile", code -1) says why; on success the error is null.
void createTempFile(ErrorChain** error, String& out, const char* pathPrefix, const char* suffix);

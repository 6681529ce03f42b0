// Where temporary files go, and how they are made without races or guessable names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// The directory for temporary files, the host's own: $TMPDIR (when it is set to an absolute
// path, else /tmp) itself when it is the effective user's and nobody else may write to it; else
// the folder "ostra-<uid>" in it, made with mode 0700 when it is missing (and when another holds
// that name, a folder "ostra-<uid>-" and seven random letters and digits of this process's own).
// A native path ending with one "/" (the way Windows answers it, with its separator); empty when
// no folder could be made. Follows $TMPDIR when it changes; callers that want one answer for the
// run keep it themselves.
std::string temporaryDirectory();

// Creates a new, empty file that only its owner may read and write (mode 0600). Fails with
// kErrorFileExists when anything already has the name, a symbolic link among them, even one
// that points nowhere: nothing is ever created or opened through a link.
Result createExclusiveFile(std::string_view path);

// Creates a new empty file named pathPrefix + seven random letters and digits (a-z, 0-9)
// + suffix, exclusively as createExclusiveFile does, and returns its name spelled as the
// prefix was. The prefix is a directory followed by the start of the name ("/tmp/tnins");
// the directory must exist. The names come from the system's random source, so they
// cannot be guessed in advance; a name that is taken is skipped, and after 100 taken names
// the call fails with kErrorFileExists. On any failure no file was created and path is
// empty. A suffix holding a separator is kErrorInvalidParameter.
Result createTemporaryFile(std::string_view pathPrefix, std::string_view suffix, std::string& path);

// The same for a new directory that only its owner may enter (mode 0700), the place for
// copies of programs that are then run, so nobody else can replace them in between.
Result createPrivateDirectory(std::string_view pathPrefix, std::string& path);
// A new directory of that very name that only its owner may enter (mode 0700), made exclusively:
// kErrorFileExists when anything has the name already (a link among them, never followed),
// kErrorPathNotFound when its parent is missing.
Result createPrivateDirectoryAt(std::string_view path);
// Whether the path names such a directory: a directory itself (not a link to one) of mode 0700
// that belongs to the effective user, so that nobody else can have put or replaced anything in
// it.
bool isPrivateDirectory(std::string_view path);
// Makes a file that only its owner may read and write runnable by its owner alone (mode 0700):
// a program's copy in a private directory, started from there.
Result makeOwnerExecutable(std::string_view path);

// For tests: replaces the random source of the names (it fills the bytes, or fails) and
// returns the one it replaces; empty brings the system's source back.
using TemporaryNameSource = std::function<Result(uint8_t* bytes, size_t count)>;
TemporaryNameSource setTemporaryNameSource(TemporaryNameSource source);

}  // namespace host

// The first line of an action log: the path of the install description of the installation that
// wrote the log, which is how an uninstallation, and a later installation that asks about the
// installed product, find that description.
#pragma once

#include <cstdio>

#include "support/tutils/files/InstallerFileUtils.h"

enum class FirstLineRead {
    kRead,
    // Nothing could be read: the end of the file at once, or a read error.
    kFailed,
    // The line without its trailing white space has more than kMaxPathCharacters characters.
    kTooLong,
};

// Reads the line at the file's position whole, however long, and gives it without its trailing
// white space (the line end among it) in path, which holds kPathBufferSize bytes. A path that
// does not fit is never cut: kTooLong, and path is then left undefined. After kFailed, errno
// is the read error's number, or 0 at the end of the file.
FirstLineRead readFirstLinePath(std::FILE* file, char (&path)[InstallerFileUtils::kPathBufferSize]);

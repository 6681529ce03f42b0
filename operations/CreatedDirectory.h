// A directory that an installation made, as its DIR record names it: the path of the deepest
// directory (with a closing separator, as the installation writes it) and the number of levels,
// counted from the deepest upwards, that did not exist before. The uninstallation removes them
// after every file, the last record first.
#pragma once

#include <cstdint>

#include "support/strings/String.h"

class InstallerUI;
class MessageList;

namespace InstallerFileUtils {
class ProtectedFolders;
}

struct CreatedDirectory {
    String path;
    int32_t levels = 0;

    // Removes the levels, deepest first: when the path does not end with a separator, the whole
    // path is tried first (that try uses up no level); then, from the end of the path towards
    // its start, at each "\" or "/" while levels remain, the path up to that separator. An empty
    // path or a count of 0 or less removes nothing. 1 when a level could not be removed, else 0.
    // The protected folders (made for the call when not given) are never removed.
    int32_t remove(InstallerUI* ui, MessageList* messages,
                   const InstallerFileUtils::ProtectedFolders* folders = nullptr) const;

    // Removes the one directory at the path when it is empty (one plain removal: nothing in it
    // and none of its parents is touched). A path that does not exist counts as removed; a
    // protected folder (the system's own, a drive's or the file system's root) is left without
    // a word and counts as removed, since no installation made it. With a front end: pumpEvents,
    // then "Remove " or "FAILED to remove " and the path (no flush); the failed text also goes to
    // the message list. 1 when the directory is still there, else 0.
    static int32_t removeLevel(const char* path, InstallerUI* ui, MessageList* messages,
                               const InstallerFileUtils::ProtectedFolders* folders = nullptr);
};

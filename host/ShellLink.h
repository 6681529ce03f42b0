// Shell links: the ".lnk" files that the Windows shell follows to a program, a document or a
// folder, in the shell's published binary layout, so that a link made here opens on Windows and
// a link made there reads here.
//
// A link holds its target as a local base path, its texts (description, relative path, working
// directory, arguments, icon location) as UTF-16, and in its fixed header the icon index, the
// show command and whether the target runs as administrator. Paths are engine paths and are
// stored exactly as given, in their Windows form, as the shell stores them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// How the target's first window is shown, with the Windows numbers; a link may hold no other.
enum ShowCommand : uint32_t {
    kShowNormal = 1,
    kShowMaximized = 3,
    kShowMinimizedNoActive = 7,
};

// The fields of a link. An empty text is one the link does not have: only the texts that are
// given are written, and a text that a link lacks reads back empty.
struct ShellLink {
    std::string target;  // what the link opens; required
    std::string description;
    std::string relativePath;  // the target relative to the link's own folder
    std::string workingDirectory;
    std::string arguments;
    std::string iconLocation;  // the file that holds the icon; the target's own when empty
    int32_t iconIndex = 0;
    uint32_t showCommand = kShowNormal;
    bool runAsAdministrator = false;

    bool operator==(const ShellLink& other) const;
    bool operator!=(const ShellLink& other) const { return !(*this == other); }
};

// The bytes of the link file. An empty target, a text that is not UTF-8 or holds a zero byte,
// a text longer than a link can hold (65535 UTF-16 units) or a show command other than the
// three above is refused with kErrorInvalidParameter naming the field.
Result encodeShellLink(const ShellLink& link, std::string& bytes);

// Reads the bytes of a link file. Anything that is not a well-formed link (a wrong header size
// or class identifier, a structure, string or block that runs past the end or whose size field
// is negative or impossible, text that is not UTF-16) is refused with kErrorInvalidData saying
// what is wrong and where; nothing outside the bytes is ever read. A link made elsewhere may
// carry parts this reader passes over (an item list of the target, a network share, extra data
// blocks), so that its target may read empty, and may hold its texts in the Western code page,
// which is read as such. A show command that is not one of the three above reads as
// kShowNormal, as the shell treats it.
Result decodeShellLink(std::string_view bytes, ShellLink& link);

// Writes the link to linkPath (with its ".lnk", as given), replacing the whole file at once so
// that a reader never sees a part of it. The folder must exist: a missing one is
// kErrorPathNotFound and is never made here.
Result saveShellLink(std::string_view linkPath, const ShellLink& link);

// Reads the link file at linkPath.
Result loadShellLink(std::string_view linkPath, ShellLink& link);

}  // namespace host

// Internet shortcuts: the ".url" files with which the Windows shell opens an address in the
// user's browser. The file is a small INI text: an "[InternetShortcut]" section with a "URL="
// line, with CR LF line ends.
#pragma once

#include <string>
#include <string_view>

#include "host/Result.h"

namespace host {

// The address that the shell makes of a target typed without a scheme: "www.x" and any other
// host name get "http://", "ftp.x" gets "ftp://", and a drive or UNC path becomes a "file:"
// address. A target that has a scheme ("https:", "mailto:", ...) is kept as it is; a single
// letter before ':' is a drive, not a scheme.
std::string guessUrlProtocol(std::string_view target);

// Writes an internet shortcut to path (with its ".url", as given) for the target, with the
// protocol guessed as above, replacing the whole file at once. An empty target, or one holding
// a line break or a zero byte, is refused with kErrorInvalidParameter; a missing folder is
// kErrorPathNotFound and is never made here.
Result saveInternetShortcut(std::string_view path, std::string_view target);

// Reads the address of the internet shortcut at path: the URL line of its "[InternetShortcut]"
// section (names compare without regard to case; LF or CR LF). A file without one is
// kErrorInvalidData.
Result loadInternetShortcut(std::string_view path, std::string& url);

}  // namespace host

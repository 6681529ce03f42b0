// Windows command lines: one string that the started program splits into its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// The program and its arguments, split as the C runtime of a Windows program splits its command
// line. The program name ends at the first blank or tab, or, when it begins with a double quote,
// at the next one (backslashes are ordinary there). The arguments are separated by blanks and
// tabs outside double quotes; 2n backslashes before a double quote give n backslashes and the
// quote opens or closes a quoted part, 2n + 1 give n backslashes and a literal quote, and
// backslashes before anything else stay as they are; inside a quoted part a doubled quote is one
// literal quote. An empty or blank line gives no words.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

}  // namespace host

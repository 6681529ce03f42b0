// Giving a symbolic link itself, not what it points to, to another owner, for the tests of links
// that another user made; through `chown -h`, so a test needs no operating-system header for it.
#pragma once

#include <cstdlib>
#include <string>

#include "common/ShellQuote.h"

namespace ostra_test {

// True when the link at the path now belongs to the user and the group of the id.
inline bool giveLinkTo(const std::string& path, unsigned id) {
    const std::string owner = std::to_string(id) + ":" + std::to_string(id);
    const std::string command = "chown -h " + owner + " -- " + shellQuote(path) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

}  // namespace ostra_test

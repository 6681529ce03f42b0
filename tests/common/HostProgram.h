// A program of the host that a test starts by its native path (the built installer, a probe, a
// copy of a system program): such a path is the host's own only once the host has taken it, as
// the installer takes the files its command line names; else it would be a path of the machine.
#pragma once

#include <string>
#include <vector>

#include "host/PathMapping.h"

namespace ostra_test {

inline std::vector<std::string> hostProgram(std::vector<std::string> words) {
    if (!words.empty() && words[0].find('/') != std::string::npos) words[0] = host::acceptHostFile(words[0]);
    return words;
}

}  // namespace ostra_test

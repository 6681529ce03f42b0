// Small shell scripts that play the programs the installer runs, for the tests of program runs:
// each writes down what it was given into a file of the machine root, which the test reads once
// the run is over.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "common/ScopedMachineRoot.h"
#include "common/ShellQuote.h"

namespace ostra_test {

// An executable script at the native path: "#!/bin/sh" and the body. The program run knows
// no PATH when it is given an environment of its own, so a body names the programs it runs
// beyond the shell's own commands by their full paths.
inline void writeScript(const std::string& path, const std::string& body) {
    writeNativeFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The body of a script that writes each of its arguments in brackets to the record file
// ("[a b][c]"; nothing but the file for none), then runs the rest of the body.
inline std::string recordArguments(const std::string& record, const std::string& rest = "") {
    const std::string file = shellQuote(record);
    return ": > " + file + "\nfor a in \"$@\"; do printf '[%s]' \"$a\" >> " + file + "; done\n" + rest;
}

// The file's contents once it is there, for a program that is not waited for: the script writes
// its record elsewhere and renames it to the path when it is whole. Nothing when it did not come
// within a minute, which only a machine that does not run the program at all takes.
inline std::optional<std::string> awaitFile(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return readNativeFile(path);
}

}  // namespace ostra_test

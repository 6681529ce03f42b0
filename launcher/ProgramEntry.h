// The process entry's body: the processor check before anything else, the console control
// handler, the program's path and the command line split into parameters, then the run.
#pragma once

#include <cstdint>

struct RunFactories;

// argv holds UTF-8 texts, the program's path first; the result is the exit code.
int32_t programMain(int argc, const char* const* argv, const RunFactories& factories);

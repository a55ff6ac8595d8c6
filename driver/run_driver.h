// The whole life of one run of either program, from the argument vector to
// the exit status. Both programs share it; only their Codec differs.
#pragma once

#include "common/codec.h"

// Performs the run and ends the process with status 0 or 13; never returns.
[[noreturn]] void run_driver(int argument_count, char** arguments, const Codec& codec);

// Runs one of the real programs in a folder of the test's choosing and
// captures what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct RunOptions {
  std::string working_directory;
  mode_t umask = 022;
  uint64_t file_size_limit = 0;      // RLIMIT_FSIZE; 0 keeps the current limit
  uint64_t address_space_limit = 0;  // RLIMIT_AS; 0 keeps the current limit
  unsigned timeout_seconds = 120;    // a hung program is killed by SIGALRM
};

struct RunResult {
  int exit_status;  // -1 when the program died of a signal
  int signal;
  std::string output;  // standard output
  std::string errors;  // standard error: sanitizer reports land here
};

// arguments excludes the program name, which is the binary's path. In a
// cross build the binary runs under the build's emulator.
RunResult run_program(const std::string& binary, const std::vector<std::string>& arguments,
                      const RunOptions& options);

// The output split at '\n'; a final piece without one is kept as a line.
std::vector<std::string> lines_of(const std::string& output);

// Whole-line match where '#' stands for one or more decimal digits and '*'
// for any run of characters; every other character stands for itself.
bool matches_pattern(const std::string& text, const std::string& pattern);

// True when the programs run under an emulator (a cross build under
// qemu-user), which does not honour every limit a test sets.
bool programs_run_under_emulator();

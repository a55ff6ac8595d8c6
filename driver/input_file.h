// Opening, measuring and reading the input file. Each failure ends the run
// with its own line before any buffer is allocated or any codec runs.
#pragma once

#include <cstdint>
#include <cstdio>

struct InputFile {
  std::FILE* file;
  int32_t size;  // the file's length; below 2 GiB
  uint32_t permissions;  // its read, write and execute bits, which the output takes
};

// Opens input_name for binary reading and takes its length by seeking to the
// end. Refuses what cannot be opened, what is not a regular file, and
// lengths of 2 GiB or more.
InputFile open_input(const char* input_name);

// One read of input.size bytes into buffer, then closes the file. A read
// that delivers fewer bytes (the file shrank, or an I/O error) ends the run.
void read_input(InputFile& input, uint8_t* buffer, const char* input_name);

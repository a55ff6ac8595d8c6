// The two programs as the end-to-end tests see them, each with a few small
// streams written out byte by byte.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct ProgramUnderTest {
  const char* name;  // for test names
  const char* binary;
  const char* banner;
  bool reports_full_runs;
  std::string valid_stream;
  std::string valid_decoded;
  std::string truncated_stream;  // cut inside its last literal run
  // A genuine stream of the other program that this one must refuse: a
  // match reaches back before the start of the decoded data.
  std::string other_program_stream;
  std::string other_program_decoded;
  uint64_t workspace_bytes;  // the encoder's, which the driver allocates
};

const ProgramUnderTest& trevalin_program();
const ProgramUnderTest& morsquet_program();

// A stream of under 300 MiB whose decoding would pass 1 GiB.
void write_stream_decoding_past_one_gib(const ProgramUnderTest& program, const std::string& path);

// Test parameters are pointers; this names them in test listings.
inline void PrintTo(const ProgramUnderTest* program, std::ostream* out) { *out << program->name; }

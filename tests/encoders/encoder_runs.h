// Runs an encoder the way the driver does, on buffers that end right before
// a guard page: an input of exactly its size (no slack, since the encoders
// promise to read nothing past it) and an output of exactly the worst-case
// stream size. Returns everything a user could observe.
#pragma once

#include <cstdint>
#include <string>

#include "common/codec.h"
#include "tests/support/stream_builders.h"

struct EncoderRun {
  Bytes stream;
  uint32_t full_runs;
  std::string console;  // the progress lines and the closing line
  friend bool operator==(const EncoderRun&, const EncoderRun&) = default;
};

EncoderRun run_encoder(CompressFunction compress, const Bytes& input);

// Empty when the runs are the same; else where they first part, in a line
// short enough for a test failure (a whole stream would not be).
std::string run_difference(const EncoderRun& expected, const EncoderRun& actual);

// The Trevalin entry points run on guarded buffers: the encoder gets its
// input with no slack at all and an output of exactly the worst-case stream
// size; the decoder gets the 512-byte slack and not a byte more.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/stream_builders.h"

struct Encoded {
  Bytes stream;
  uint32_t full_runs;
  std::string console;  // what the encoder printed through its meter
};

Encoded encode_guarded(const Bytes& input);

struct Decoded {
  uint32_t result;     // decoded length or kDamagedStream
  Bytes bytes;
  size_t written_end;  // one past the last output byte the decoder changed
};

Decoded decode_guarded(const Bytes& stream, uint32_t output_limit);

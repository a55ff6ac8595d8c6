// The Trevalin entry points run on guarded buffers: the encoder gets its
// input with no slack at all and an output of exactly the worst-case stream
// size; the decoder gets the 512-byte slack and not a byte more.
#pragma once

#include <cstdint>
#include <string>

#include "common/codec.h"
#include "tests/support/stream_builders.h"

struct Encoded {
  Bytes stream;
  uint32_t full_runs;
  std::string console;  // what the encoder printed through its meter
};

// The encoders under test: the reference (literal) form and the product's
// entry, which must write the identical stream.
struct NamedEncoder {
  const char* name;
  CompressFunction compress;
};

Encoded encode_guarded(const Bytes& input, CompressFunction compress);

struct Decoded {
  uint32_t result;     // decoded length or kDamagedStream
  Bytes bytes;
  size_t written_end;  // one past the last output byte the decoder changed
};

// slack_fill is what the 512 bytes behind the stream hold; a damaged stream
// must be caught whatever they are.
Decoded decode_guarded(const Bytes& stream, uint32_t output_limit, uint8_t slack_fill = 0x5A);

// Runs the Morsquet codec on buffers that end right before a guard page, each
// one sized to exactly what the codec promises to touch, so any reach beyond
// that contract crashes the test.
#pragma once

#include <cstdint>
#include <string>

#include "driver/progress_meter.h"
#include "tests/support/stream_builders.h"

struct DecodeResult {
  uint32_t length;  // or kDamagedStream
  Bytes output;     // the first length bytes decoded; empty when damaged
};

// Checked decoder with the given output limit: the stream is followed by
// exactly the decoder's over-read allowance, the output holds output_limit
// plus its over-write allowance.
DecodeResult decode_guarded(const Bytes& stream, uint32_t output_limit);

// The unchecked loop the benchmark prices, on the same guarded layout.
DecodeResult decode_unchecked_guarded(const Bytes& stream, uint32_t output_limit);

// morsquet_compress with an input of exactly input.size() bytes and an output
// of exactly the worst-case stream size.
Bytes encode_guarded(const Bytes& input, ProgressMeter& meter);
Bytes encode_guarded(const Bytes& input);  // progress lines discarded

// Encodes, closes the meter as the driver does, and returns what it printed.
std::string progress_of(const Bytes& input);

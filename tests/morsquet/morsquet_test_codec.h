// Runs the Morsquet codec on buffers that end right before a guard page, each
// one sized to exactly what the codec promises to touch, so any reach beyond
// that contract crashes the test.
#pragma once

#include <cstdint>
#include <string>

#include "common/codec.h"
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

// Encodes with morsquet_compress and with the literal form it must agree with,
// each on an input of exactly input.size() bytes and an output of exactly the
// worst-case stream size; a difference in stream or progress lines fails the
// test. Returns the product's stream.
Bytes encode_guarded(const Bytes& input);

// Encodes as above, closes the meter as the driver does, and returns what it
// printed.
std::string progress_of(const Bytes& input);

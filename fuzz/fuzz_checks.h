// What every fuzz target holds a codec to. Each check aborts with a one-line
// account of the first disagreement, which libFuzzer and CTest both report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/codec.h"
#include "fuzz/model_stream.h"

using LimitedDecompressFunction = uint32_t (*)(const uint8_t* input_buffer, uint32_t input_size,
                                               uint8_t* output_buffer, uint32_t output_limit);
using ModelDecodeFunction = ModelDecode (*)(const uint8_t* stream, uint32_t stream_size, uint32_t output_limit);
using ModelEncodeFunction = ModelEncode (*)(const uint8_t* input, uint32_t input_size);

struct FuzzedCodec {
  const char* name;
  CompressFunction compress;
  LimitedDecompressFunction decompress_limited;
  ModelDecodeFunction model_decode;
  ModelEncodeFunction model_encode;
  bool counts_full_runs;
  uint64_t workspace_bytes = 0;  // the encoder's, as its Codec gives it
};

// The fuzz input as a stream, in buffers laid out as the driver lays them
// out but ending at guard pages: it decodes as the model says or is damaged
// where the model allows it, and decoding again with the output limit at the
// decoded length, and one byte short of it, agrees.
void check_decode(const FuzzedCodec& codec, const uint8_t* data, size_t size);

// The fuzz input through the encoder and back: the stream is the model's,
// byte for byte, no longer than the worst case, and decodes to the input.
// Inputs longer than max_input_size are skipped: the search is exhaustive.
void check_round_trip(const FuzzedCodec& codec, const uint8_t* data, size_t size, size_t max_input_size);

// A long input built from a short recipe, for what only long inputs reach:
// the window sliding, the nearer tiers, progress ticks. The recipe is a
// 3-byte length (taken modulo max_length + 1), a count of point edits
// (low 3 bits), that many edits of 3 bytes of position and 1 of XOR mask,
// and a tile repeated to the length. Repeats keep the exhaustive searches
// short; each edit makes a stretch that no tier but a long scan can match.
void check_long_round_trip(const FuzzedCodec& codec, const uint8_t* data, size_t size, size_t max_length);

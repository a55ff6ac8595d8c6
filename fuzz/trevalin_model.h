// The Trevalin format, modelled byte by byte for the fuzzers (see
// model_stream.h for why the models exist).
#pragma once

#include <cstdint>

#include "fuzz/model_stream.h"

// REQUIRES: stream is followed by at least 32 readable bytes of slack.
ModelDecode trevalin_model_decode(const uint8_t* stream, uint32_t stream_size, uint32_t output_limit);

// The one correct stream for the input: four tiers nearest first, 16 bytes
// before 8 in each, the leftmost copy in a tier, literals otherwise.
ModelEncode trevalin_model_encode(const uint8_t* input, uint32_t input_size);

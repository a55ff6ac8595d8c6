// The Morsquet format, modelled byte by byte for the fuzzers (see
// model_stream.h for why the models exist).
#pragma once

#include <cstdint>

#include "fuzz/model_stream.h"

// REQUIRES: stream is followed by at least 32 readable bytes of slack.
ModelDecode morsquet_model_decode(const uint8_t* stream, uint32_t stream_size, uint32_t output_limit);

// The one correct stream for the input: the near tier, then the whole
// window, each giving its leftmost copy at a distance that is no multiple
// of 8; literals otherwise.
ModelEncode morsquet_model_encode(const uint8_t* input, uint32_t input_size);

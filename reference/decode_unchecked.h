// The unchecked decodes: each decoder's stretch loop with no damage check at
// all, cut into stretches where the product cuts them, so that the
// benchmark that prices the checks sees them alone. Only for streams an
// encoder wrote: a damaged stream makes them read and write outside the
// buffers. Tests check that they decode valid streams as the product does.
#pragma once

#include <cstdint>

// Decodes a valid Trevalin stream into decoded and returns its length.
// REQUIRES: the buffer layout of trevalin_decompress_limited.
uint32_t trevalin_decode_unchecked(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                   uint32_t output_limit);

// Decodes a valid Morsquet stream into output and returns its length, cut
// into stretches as morsquet_decompress cuts them. REQUIRES: the slack of
// morsquet_decompress.
uint32_t morsquet_decode_unchecked(const uint8_t* input, uint32_t input_size, uint8_t* output);

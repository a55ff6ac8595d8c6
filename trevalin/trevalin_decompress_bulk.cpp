#include "trevalin/trevalin_decompress_bulk.h"

#include "trevalin/trevalin_decode_loop.h"

// The stretches keep every block inside stream[0, in_end + 32] and
// decoded[0, dst_capacity) with no slack at all: an item starting below
// src_size - 32 reads at most src[in, in + 33), and the stretch lengths and
// the chain ends keep every output block below the capacity. So the
// caller's buffers need nothing behind them.
static_assert(kStretchOutputRoom + kTrevalinMostDecodedPerStreamByte >= kLiteralBlockBytes);
static_assert(kMatchBlockBytes <= kLiteralBlockBytes && kItemLoadBytes <= 1 + kLiteralBlockBytes);

bool trevalin_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  // The stretches test a distance against the output start only from 8
  // bytes of output on.
  if (out < kTrevalinShortMatchBytes) return true;
  const uint32_t in_end = src_size > kLiteralBlockBytes ? src_size - kLiteralBlockBytes : 0;
  return trevalin_decode_stretches(src, in_end, dst, dst_capacity, in, out);
}

/*
 * Runs the shared exact bulk decoder with Trevalin's traits, handing the caller's in and out
 * positions and the result straight through.
 */
#include "trevalin/trevalin_decompress_bulk.h"

#include "decode/exact_edges.h"
#include "trevalin/trevalin_decode_traits.h"

static_assert(kItemLoadBytes <= 1 + kLiteralBlockBytes);

bool trevalin_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  return decode_bulk_exact<TrevalinDecode>(src, src_size, dst, dst_capacity, in, out);
}

/*
 * Instantiates the shared exact-bounds bulk decoder with the Morsquet traits.
 */
#include "morsquet/morsquet_decompress_bulk.h"

#include "decode/exact_edges.h"
#include "morsquet/morsquet_decode_traits.h"

// Room for a run's header and block, 33 bytes, thus also covers a 2-byte token.
static_assert(kMorsquetTokenBytes <= 1 + kMorsquetRunBlockBytes);

bool morsquet_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  return decode_bulk_exact<MorsquetDecode>(src, src_size, dst, dst_capacity, in, out);
}

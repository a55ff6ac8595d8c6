#include "morsquet/morsquet_decompress_bulk.h"

#include "morsquet/morsquet_decode_loop.h"

// The stretches keep every block inside src[0, src_size) and
// dst[0, dst_capacity) with no slack at all: a run starting below
// src_size - 32 reads at most src[in, in + 33) (tighter than the driver's
// loop, which may read one slack byte), and the stretch lengths and the
// chain ends keep every output block below the capacity.
static_assert(kMorsquetFastOutputRoom + kMorsquetMaxOutputPerStreamByte >= kMorsquetRunBlockBytes);
static_assert(kMorsquetMatchBytes <= kMorsquetRunBlockBytes && kMorsquetTokenBytes <= 1 + kMorsquetRunBlockBytes);

bool morsquet_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  // The stretches test a distance against the output start only from 8
  // bytes of output on.
  if (out < kMorsquetMatchBytes) return true;
  const uint32_t in_end = src_size > kMorsquetRunBlockBytes ? src_size - kMorsquetRunBlockBytes : 0;
  return morsquet_decode_stretches(src, in_end, dst, dst_capacity, in, out);
}

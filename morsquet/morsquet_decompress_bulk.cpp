#include "morsquet/morsquet_decompress_bulk.h"

#include "morsquet/morsquet_decode_loop.h"

// The stretch bounds of morsquet_decode_loop keep every block inside
// [0, dst_capacity) with no slack at all: a stretch from out spans at most
// (room - 32) / 4 stream bytes, each adding at most 4 output bytes, so its
// last item starts at least 32 + 4 bytes below the capacity and writes at
// most 32. The stream side is tighter than the loop's, which may read one
// slack byte: a run starting below src_size - 32 reads at most src[in, in + 33).
static_assert(kMorsquetFastOutputRoom + kMorsquetMaxOutputPerStreamByte >= kMorsquetRunBlockBytes);
static_assert(kMorsquetMatchBytes <= kMorsquetRunBlockBytes && kMorsquetTokenBytes <= 1 + kMorsquetRunBlockBytes);

bool morsquet_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  // The stretches test a distance against the output start only from 8
  // bytes of output on.
  if (out < kMorsquetMatchBytes) return true;
  const uint32_t in_end = src_size > kMorsquetRunBlockBytes ? src_size - kMorsquetRunBlockBytes : 0;
  while (in < in_end && dst_capacity - out >= kMorsquetFastOutputRoom + kMorsquetMaxOutputPerStreamByte) {
    const uint32_t room_end = in + (dst_capacity - out - kMorsquetFastOutputRoom) / kMorsquetMaxOutputPerStreamByte;
    const uint32_t stretch_end = room_end < in_end ? room_end : in_end;
    const bool intact =
        out >= kMorsquetWindowBytes
            ? morsquet_decode_stretch<MorsquetStretchCheck::kOverlapOnly>(src, dst, stretch_end, in, out)
            : morsquet_decode_stretch<MorsquetStretchCheck::kOverlapAndStart>(src, dst, stretch_end, in, out);
    if (!intact) [[unlikely]] return false;
  }
  return true;
}

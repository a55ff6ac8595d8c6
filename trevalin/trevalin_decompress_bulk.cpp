#include "trevalin/trevalin_decompress_bulk.h"

#include "trevalin/trevalin_decode_loop.h"

// The stretch bounds of trevalin_decode_loop keep every block inside
// [0, dst_capacity) with no slack at all: a stretch from out spans at most
// (room - 32) / 16 stream bytes, each adding at most 16 output bytes, so its
// last item starts at least 32 + 16 bytes below the capacity and writes at
// most 32. On the stream side an item starting below src_size - 32 reads at
// most src[in, in + 33), so the stretches end there.
static_assert(kStretchOutputRoom + kTrevalinMostDecodedPerStreamByte >= kLiteralBlockBytes);
static_assert(kMatchBlockBytes <= kLiteralBlockBytes && kItemLoadBytes <= 1 + kLiteralBlockBytes);

bool trevalin_decompress_bulk(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                              uint32_t& in, uint32_t& out) {
  // The stretches test a distance against the output start only from 8
  // bytes of output on.
  if (out < kTrevalinShortMatchBytes) return true;
  const uint32_t in_end = src_size > kLiteralBlockBytes ? src_size - kLiteralBlockBytes : 0;
  while (in < in_end && dst_capacity - out >= kStretchOutputRoom + kTrevalinMostDecodedPerStreamByte) {
    const uint32_t room_end = in + (dst_capacity - out - kStretchOutputRoom) / kTrevalinMostDecodedPerStreamByte;
    const uint32_t stretch_end = room_end < in_end ? room_end : in_end;
    const bool intact =
        out >= kTrevalinLargestDistance
            ? trevalin_decode_stretch<TrevalinStretchCheck::kOverlapOnly>(src, dst, stretch_end, in, out)
            : trevalin_decode_stretch<TrevalinStretchCheck::kOverlapAndStart>(src, dst, stretch_end, in, out);
    if (!intact) [[unlikely]] return false;
  }
  return true;
}

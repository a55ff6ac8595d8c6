// The Morsquet decode loop, in a checked form (the product) and an unchecked
// form (only for the benchmark that prices the checks). Both are one template
// so the benchmark measures the very loop the product runs.
#pragma once

#include <cstdint>

#include "driver/buffer_layout.h"
#include "driver/codec.h"
#include "morsquet/morsquet_format.h"
#include "search/load_store.h"

// Worst-case reach of one item past the stream's end and the decoded end.
// Read: a run header sits at in <= input_size - 1 and its block copy reads
//   [in + 1, in + 33), so up to 32 bytes past input_size; a token reads 1.
inline constexpr uint32_t kMorsquetRunBlockBytes = 32;
inline constexpr uint32_t kMorsquetMaxOverReadBytes = kMorsquetRunBlockBytes;
// Write: a run stores 32 bytes at out and then advances out by count >= 0,
//   so up to 32 bytes land past the decoded end; a match writes only its 8.
inline constexpr uint32_t kMorsquetMaxOverWriteBytes = kMorsquetRunBlockBytes;

static_assert(kMorsquetMaxOverReadBytes <= kSlackBytes, "input slack must absorb a run's block read");
static_assert(kMorsquetMaxOverWriteBytes <= kSlackBytes, "output slack must absorb a run's block write");
static_assert(kMorsquetRunBlockBytes >= kMorsquetRunLimit, "one block must carry the longest run");

// Reads src[0, 8), writes dst[0, 8); the load comes first, so an overlap
// copies the old bytes.
inline void morsquet_copy8(uint8_t* dst, const uint8_t* src) { store64(dst, load64(src)); }

// Reads src[0, 32), writes dst[0, 32), as four 8-byte moves; all loads come
// before the stores, so the compiler may fuse them into wider moves.
inline void morsquet_copy32(uint8_t* dst, const uint8_t* src) {
  const uint64_t a = load64(src);
  const uint64_t b = load64(src + 8);
  const uint64_t c = load64(src + 16);
  const uint64_t d = load64(src + 24);
  store64(dst, a);
  store64(dst + 8, b);
  store64(dst + 16, c);
  store64(dst + 24, d);
}

// Decodes input[0, input_size) into output and returns the decoded length.
//
// kChecked: returns kDamagedStream for a run longer than the bytes left, a
// token cut off by the stream's end, a distance of 1..7 or beyond the decoded
// bytes, or decoded data beyond output_limit. It then reads at most
// input_size + kMorsquetMaxOverReadBytes input bytes, writes at most
// output_limit + kMorsquetMaxOverWriteBytes output bytes, and never reads
// before output. REQUIRES: output_limit < kDamagedStream.
//
// Unchecked: trusts the stream (output_limit is ignored); only for streams
// the encoder wrote, as in the benchmark.
template <bool kChecked>
inline uint32_t morsquet_decode_loop(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                     uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < input_size) {
    // The second byte may be the slack's when the last item is a 1-byte run.
    const uint32_t w = load16(input + in);
    if ((w & kMorsquetTagMask) == 0) {
      const uint32_t count = (w & 0xFF) >> kMorsquetCountShift;
      if constexpr (kChecked) {
        // in < input_size, so input_size - in >= 1 is the header plus the
        // bytes behind it; out <= output_limit holds throughout.
        const bool cut_off = count >= input_size - in;
        const bool too_long = count > output_limit - out;
        if (cut_off | too_long) [[unlikely]]
          return kDamagedStream;
      }
      morsquet_copy32(output + out, input + in + 1);
      out += count;
      in += count + 1;
    } else {
      if constexpr (kChecked) {
        const bool cut_off = input_size - in < kMorsquetTokenBytes;
        const bool before_start = w > out;
        const bool overlapping = w < kMorsquetMatchBytes;  // would copy bytes not yet decoded
        const bool too_long = output_limit - out < kMorsquetMatchBytes;
        if (cut_off | before_start | overlapping | too_long) [[unlikely]]
          return kDamagedStream;
      }
      morsquet_copy8(output + out, output + out - w);
      out += kMorsquetMatchBytes;
      in += kMorsquetTokenBytes;
    }
  }
  return out;
}

// Decodes a stream the encoder wrote, with no damage checks. Not for the
// product: a damaged stream makes it read and write outside the buffers.
inline uint32_t morsquet_decode_unchecked(const uint8_t* input, uint32_t input_size, uint8_t* output) {
  return morsquet_decode_loop<false>(input, input_size, output, 0);
}

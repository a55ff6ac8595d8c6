// The Trevalin decode loop, with and without its damage checks.
//
// Every item is one unaligned 32-bit load, a tag test by one AND, and a
// fixed-size block copy: 32 bytes for a literal run whatever its count, 16
// bytes for a match whatever its length. The blocks are longer than the items
// and spill into the slack behind both buffers, so a valid stream needs no
// bounds test at all. The checked loop adds one gate per item that rejects
// exactly what could make those blind copies leave the buffers or read bytes
// not yet decoded; the unchecked loop exists so a benchmark can price that
// gate, and is not part of the product.
#pragma once

#include <cstdint>

#include "driver/buffer_layout.h"
#include "driver/codec.h"
#include "search/load_store.h"
#include "trevalin/trevalin_format.h"

inline constexpr uint32_t kLiteralBlockBytes = 32;
inline constexpr uint32_t kMatchBlockBytes = 16;
inline constexpr uint32_t kItemLoadBytes = 4;

// Stream over-read: the last item starts at input_size - 1 at the latest, and
// a literal's block starts one byte after its header, so it ends by input_size + 32.
inline constexpr uint32_t kStreamOverReadBytes = 1 + kLiteralBlockBytes - 1;
// Output over-write: a literal writes 32 bytes and may add 0 to the decoded
// length, a match writes 16 and adds at least 8; the worst is the literal.
inline constexpr uint32_t kLiteralOverWriteBytes = kLiteralBlockBytes - 0;
inline constexpr uint32_t kMatchOverWriteBytes = kMatchBlockBytes - kTrevalinShortMatchBytes;
inline constexpr uint32_t kDecodedOverWriteBytes =
    kLiteralOverWriteBytes > kMatchOverWriteBytes ? kLiteralOverWriteBytes : kMatchOverWriteBytes;

static_assert(kItemLoadBytes - 1 <= kStreamOverReadBytes);
static_assert(kStreamOverReadBytes <= kSlackBytes, "the input slack must absorb the literal block");
static_assert(kDecodedOverWriteBytes <= kSlackBytes, "the output slack must absorb the block surplus");

// Reads src[0, 32) and writes dst[0, 32); the ranges must not overlap.
inline void copy_literal_block(uint8_t* dst, const uint8_t* src) {
  const uint64_t a = load64(src), b = load64(src + 8), c = load64(src + 16), d = load64(src + 24);
  store64(dst, a);
  store64(dst + 8, b);
  store64(dst + 16, c);
  store64(dst + 24, d);
}

// Copies src[0, 16) to dst[0, 16) in two 8-byte moves, each reading before it
// writes; with dst - src >= 8 this equals a byte-by-byte back-reference.
inline void copy_match_block(uint8_t* dst, const uint8_t* src) {
  store64(dst, load64(src));
  store64(dst + 8, load64(src + 8));
}

// Decodes stream[0, stream_size) into decoded and returns the decoded length.
// With kCheckDamage a stream that would read past its end, refer before the
// decoded start or closer than 8 bytes back, or decode past output_limit
// returns kDamagedStream instead. Without it the stream must be valid.
// REQUIRES: stream has kSlackBytes readable bytes after stream_size; decoded
// holds output_limit + kSlackBytes bytes.
template <bool kCheckDamage>
inline uint32_t trevalin_decode_loop(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                     uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < stream_size) {
    const uint32_t word = load32(stream + in);
    const uint32_t token_bytes = word & kTrevalinTagMask;
    if (token_bytes == 0) {
      const uint32_t count = (word & 0xFF) >> kTrevalinCountShift;
      if constexpr (kCheckDamage) {
        // The header is inside the stream, so stream_size - in >= 1; out
        // never exceeds output_limit, so neither subtraction wraps.
        if ((count >= stream_size - in) | (count > output_limit - out)) [[unlikely]] {
          return kDamagedStream;
        }
      }
      copy_literal_block(decoded + out, stream + in + 1);
      out += count;
      in += count + 1;
    } else {
      const uint32_t token = word & (0xFFFFFFu >> (24 - 8 * token_bytes));
      const uint32_t distance = token >> kTrevalinDistanceShift;
      const uint32_t length = kTrevalinShortMatchBytes + 2 * (token & kTrevalinLongMatchBit);
      if constexpr (kCheckDamage) {
        if ((token_bytes > stream_size - in) | (distance < kTrevalinShortMatchBytes) | (distance > out) |
            (length > output_limit - out)) [[unlikely]] {
          return kDamagedStream;
        }
      }
      copy_match_block(decoded + out, decoded + out - distance);
      out += length;
      in += token_bytes;
    }
  }
  return out;
}

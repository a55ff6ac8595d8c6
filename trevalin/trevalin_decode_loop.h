// The Trevalin decode loop, with and without its damage checks.
//
// Every item is one unaligned 32-bit load, a tag test by one AND, and a
// fixed-size block copy: 32 bytes for a literal run whatever its count, 16
// bytes for a match whatever its length. The blocks are longer than the items
// and spill into the slack behind both buffers, so a valid stream needs no
// bounds test at all.
//
// The checked loop rejects exactly what could make those blind copies leave
// the buffers or read bytes not yet decoded. It runs in two stretches. While
// at least 32 stream bytes and 32 bytes of room remain, no item can run past
// the stream's end (a run takes at most 32 bytes, a token 3) nor decode past
// the limit (an item adds at most 31), so the only test an item needs is the
// match's distance. Near either end every item gets the full test. The
// unchecked loop exists so a benchmark can price the checks; it is not part
// of the product.
#pragma once

#include <cstdint>

#include "driver/buffer_layout.h"
#include "driver/codec.h"
#include "search/load_store.h"
#include "trevalin/trevalin.h"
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

// The most stream bytes and decoded bytes one item can take: a full run.
inline constexpr uint32_t kMaxItemStreamBytes = 1 + kTrevalinMaxRunCount;
inline constexpr uint32_t kMaxItemDecodedBytes = kTrevalinMaxRunCount;
static_assert(kMaxItemDecodedBytes >= kTrevalinLongMatchBytes);
// The driver pre-faults the output by this bound: a 1-byte token is the
// smallest item and yields at most 16 bytes; a run yields fewer than its size.
static_assert(kTrevalinMostDecodedPerStreamByte >= kTrevalinLongMatchBytes / 1);
static_assert(kTrevalinMostDecodedPerStreamByte * (1 + kTrevalinMaxRunCount) > kTrevalinMaxRunCount);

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

// Every quantity the checks compare lies in [0, 2^31): the stream is below
// 2 GiB, the decoded data at most 1 GiB, distances below 2^21. So each check
// is a subtraction whose result goes negative exactly when the item is
// damaged, and OR-ing the results gives one sign test, one branch, per item.
inline constexpr uint32_t kMaxCheckedBytes = 0x7FFFFFFF;

inline bool any_negative(uint32_t ored_differences) { return static_cast<int32_t>(ored_differences) < 0; }

// The low token_bytes bytes of a loaded word; a table load is cheaper than
// the variable shift 0xFFFFFF >> (24 - 8 * token_bytes).
inline constexpr uint32_t kTokenMasks[4] = {0, 0xFF, 0xFFFF, 0xFFFFFF};

enum class ItemChecks { kNone, kDistance, kAll };

// Decodes the item at stream[in] and advances in and out; returns false for a
// damaged item, leaving in and out unchanged.
template <ItemChecks kChecks>
inline bool trevalin_decode_item(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                 uint32_t output_limit, uint32_t& in, uint32_t& out) {
  const uint32_t word = load32(stream + in);
  const uint32_t token_bytes = word & kTrevalinTagMask;
  if (token_bytes == 0) {
    const uint32_t count = (word & 0xFF) >> kTrevalinCountShift;
    if constexpr (kChecks == ItemChecks::kAll) {
      const uint32_t bytes_left_after = stream_size - in - 1 - count;
      const uint32_t room_left_after = output_limit - out - count;
      if (any_negative(bytes_left_after | room_left_after)) [[unlikely]] return false;
    }
    copy_literal_block(decoded + out, stream + in + 1);
    out += count;
    in += count + 1;
    return true;
  }
  const uint32_t token = word & kTokenMasks[token_bytes];
  const uint32_t distance = token >> kTrevalinDistanceShift;
  const uint32_t length = kTrevalinShortMatchBytes + 2 * (token & kTrevalinLongMatchBit);
  if constexpr (kChecks != ItemChecks::kNone) {
    // At least 8 back, so the two moves never read a byte not yet written,
    // and no further back than the decoded start.
    const uint32_t decoded_before_source = out - distance;
    const uint32_t distance_beyond_overlap = distance - kTrevalinShortMatchBytes;
    uint32_t differences = decoded_before_source | distance_beyond_overlap;
    if constexpr (kChecks == ItemChecks::kAll) {
      const uint32_t bytes_left_after = stream_size - in - token_bytes;
      const uint32_t room_left_after = output_limit - out - length;
      differences |= bytes_left_after | room_left_after;
    }
    if (any_negative(differences)) [[unlikely]] return false;
  }
  copy_match_block(decoded + out, decoded + out - distance);
  out += length;
  in += token_bytes;
  return true;
}

// Decodes stream[0, stream_size) into decoded and returns the decoded length.
// With kCheckDamage a stream that would read past its end, refer before the
// decoded start or closer than 8 bytes back, or decode past output_limit
// returns kDamagedStream instead. Without it the stream must be valid.
// REQUIRES: stream has kSlackBytes readable bytes after stream_size; decoded
// holds output_limit + kSlackBytes bytes; with kCheckDamage, stream_size and
// output_limit are at most kMaxCheckedBytes.
template <bool kCheckDamage>
inline uint32_t trevalin_decode_loop(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                     uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  if constexpr (kCheckDamage) {
    const uint32_t fast_in_end = stream_size > kMaxItemStreamBytes ? stream_size - kMaxItemStreamBytes : 0;
    const uint32_t fast_out_end = output_limit > kMaxItemDecodedBytes ? output_limit - kMaxItemDecodedBytes : 0;
    while (in < fast_in_end && out < fast_out_end) {
      if (!trevalin_decode_item<ItemChecks::kDistance>(stream, stream_size, decoded, output_limit, in, out))
          [[unlikely]] {
        return kDamagedStream;
      }
    }
    while (in < stream_size) {
      if (!trevalin_decode_item<ItemChecks::kAll>(stream, stream_size, decoded, output_limit, in, out))
          [[unlikely]] {
        return kDamagedStream;
      }
    }
  } else {
    while (in < stream_size) trevalin_decode_item<ItemChecks::kNone>(stream, stream_size, decoded, output_limit, in, out);
  }
  return out;
}

// The Trevalin decode loop, with and without its damage checks.
//
// Every item is one unaligned 32-bit load, a tag test by one AND, and a
// fixed-size block copy: 32 bytes for a literal run whatever its count, 16
// bytes for a match whatever its length. The blocks are longer than the items
// and spill into the slack behind both buffers, so a valid stream needs no
// bounds test at all.
//
// The checked loop rejects exactly what could make those blind copies leave
// the buffers or read bytes not yet decoded. Away from the ends of the stream
// and of the output it decodes in stretches sized so that no item can run
// past the stream's end nor decode past the limit, and the only test an item
// needs is the match's distance. Near either end every item gets the full
// test. The unchecked loop is the same stretch without its distance test; it
// exists so a benchmark can price the checks and is not part of the product.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decode/decode_path.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"
#include "common/buffer_layout.h"
#include "common/codec.h"
#include "common/load_store.h"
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
// The stretches' lengths rest on this bound: a 1-byte token is the smallest
// item and yields at most 16 bytes; a run yields fewer than its size.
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

// Every quantity the careful checks compare lies in [0, 2^31): the stream is
// below 2 GiB, the decoded data at most 1 GiB, distances below 2^21. So each
// check is a subtraction whose result goes negative exactly when the item is
// damaged, and OR-ing the results gives one sign test, one branch, per item.
inline constexpr uint32_t kMaxCheckedBytes = 0x7FFFFFFF;

inline bool any_negative(uint32_t ored_differences) { return static_cast<int32_t>(ored_differences) < 0; }

// The low token_bytes (1..3) bytes of a loaded word. The shift measured a
// little faster than a table of masks, whose load sits between the token and
// the match's source address.
inline uint32_t trevalin_token_of(uint32_t word, uint32_t token_bytes) {
  return word & (0xFFFFFFu >> (24 - 8 * token_bytes));
}

// How a stretch cuts a token and a run's count from its loaded word: the
// portable shifts here, one BMI instruction each on the AVX2 path.
struct PortableTokenReader {
  static uint32_t token_of(uint32_t word, uint32_t token_bytes) { return trevalin_token_of(word, token_bytes); }
  // A literal run's count, from the word whose low byte is its header.
  static uint64_t count_of(uint64_t word) { return (word & 0xFF) >> kTrevalinCountShift; }
  // The distance of the 3-byte token that starts the word.
  static uint64_t distance_of_3_byte_token(uint64_t word) {
    return (word >> kTrevalinDistanceShift) & trevalin_max_distance(3);
  }
};

// Decodes the item at stream[in] with every check, for the edges of the
// stream and of the output where a stretch cannot be made safe; advances in
// and out, or returns false for a damaged item, leaving them unchanged.
inline bool trevalin_decode_careful_item(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                         uint32_t output_limit, uint32_t& in, uint32_t& out) {
  const uint32_t word = load32(stream + in);
  const uint32_t token_bytes = word & kTrevalinTagMask;
  if (token_bytes == 0) {
    const uint32_t count = (word & 0xFF) >> kTrevalinCountShift;
    const uint32_t bytes_left_after = stream_size - in - 1 - count;
    const uint32_t room_left_after = output_limit - out - count;
    if (any_negative(bytes_left_after | room_left_after)) return false;
    copy_literal_block(decoded + out, stream + in + 1);
    out += count;
    in += count + 1;
    return true;
  }
  const uint32_t token = trevalin_token_of(word, token_bytes);
  const uint32_t distance = token >> kTrevalinDistanceShift;
  const uint32_t length = kTrevalinShortMatchBytes + 2 * (token & kTrevalinLongMatchBit);
  // At least 8 back, so the two moves never read a byte not yet written, and
  // no further back than the decoded start.
  const uint32_t decoded_before_source = out - distance;
  const uint32_t distance_beyond_overlap = distance - kTrevalinShortMatchBytes;
  const uint32_t bytes_left_after = stream_size - in - token_bytes;
  const uint32_t room_left_after = output_limit - out - length;
  if (any_negative(decoded_before_source | distance_beyond_overlap | bytes_left_after | room_left_after)) {
    return false;
  }
  copy_match_block(decoded + out, decoded + out - distance);
  out += length;
  in += token_bytes;
  return true;
}

// Where a stretch may run so that only a match's distance is left to check:
// - an item takes at most 32 stream bytes, so one starting below
//   stream_size - 32 ends inside the stream;
// - an item adds at most 16 output bytes per stream byte (a 1-byte token of a
//   16-byte match) and at most 31 in all, so a stretch of
//   (output_limit - out - 32) / 16 stream bytes from out starts every item
//   more than 31 bytes below the limit.
inline constexpr uint32_t kStretchOutputRoom = kLiteralBlockBytes;
static_assert(kStretchOutputRoom > kMaxItemDecodedBytes);

// The largest distance a token can hold: 21 bits in a 3-byte token.
inline constexpr uint32_t kTrevalinLargestDistance = trevalin_max_distance(3);

// What a stretch tests of each match; the rest is made safe by its bounds.
enum class TrevalinStretchCheck {
  // Nothing: for streams the encoder wrote, as in the benchmark.
  kTrusting,
  // 8 <= distance <= out. REQUIRES out >= 8: counting output positions
  // from decoded + 8 turns the two bounds into the single unsigned test
  // distance - 8 <= out - 8 (distances 0..7 wrap to the top of the range).
  kOverlapAndStart,
  // distance >= 8 alone. REQUIRES out >= kTrevalinLargestDistance: no token
  // can then reach before the output's start, and one compare with a
  // constant is all a match costs.
  kOverlapOnly,
};

// Which token size a stretch tries first. Until the output reaches 2 MiB
// (the largest distance) the encoder's window has no nearer tiers except in
// its last 8 KiB, so it writes 3-byte tokens only: a stretch there tests
// for that size first and cuts the token and the next item with constant
// shifts, a branch that stays predicted where the general size's shifts
// sit on the chain. A token of another size still decodes, on the general
// path. From 2 MiB on the sizes mix and the test would mispredict.
enum class TrevalinTokenSizes {
  kAny,
  kThreeByteFirst,
};

static_assert(kFullRunLiterals == kTrevalinMaxRunCount && kFullRunBlockBytes == kLiteralBlockBytes);
static_assert(kFullRunHeader >> kTrevalinCountShift == kTrevalinMaxRunCount &&
              (kFullRunHeader & kTrevalinTagMask) == 0);

// Decodes items while in < in_end with no bounds test: the caller has made
// the stretch safe as above, and chain bounds the full runs after a first
// one. Returns false on a bad distance, with in and out at that token;
// otherwise in may end past in_end, at the end of a chain of full runs.
// FullRuns moves the chains (PortableFullRuns, or the AVX2 path's wider
// moves) and TokenReader cuts the tokens and counts. Always inlined, so that
// the AVX2 path's copy is compiled for AVX2 as a whole and its helpers join
// the loop instead of being called.
//
// What bounds this loop is the chain from one item's first byte to the
// next's. A load on it costs four cycles or more, so after a match the next
// item's bytes are not loaded from its address but cut out of the match's
// own 8-byte load by one shift: the chain per match is an AND, the shift
// count and the shift, and the reload of the 8 bytes at the new item, whose
// address is known a cycle after the tag, runs beside it. After a literal
// run the next item is loaded where the run ends, only once the loop knows
// it starts inside the stretch, so no load reaches past the block the run
// itself read. The word always holds at least the item's first 4 bytes:
// 8 loaded, less at most 3 for the match cut off.
template <TrevalinStretchCheck kCheck, TrevalinTokenSizes kSizes, class FullRuns = PortableFullRuns,
          class TokenReader = PortableTokenReader>
__attribute__((always_inline)) inline bool trevalin_decode_stretch(const uint8_t* stream, uint8_t* decoded,
                                                                   uint32_t in_end, RunChainEnds chain,
                                                                   uint32_t& in_ref, uint32_t& out_ref) {
  const uint8_t* ip = stream + in_ref;
  const uint8_t* const ip_end = stream + in_end;
  const uint8_t* const chain_ip_end = stream + chain.in_end;
  uint8_t* op = decoded + out_ref;
  // An address, not a pointer: the unchecked loop has no real bound here.
  const uintptr_t chain_op_end = reinterpret_cast<uintptr_t>(decoded) + chain.out_end;
  const uint8_t* const gate_base = decoded + kTrevalinShortMatchBytes;
  bool intact = true;
  uint64_t word = ip < ip_end ? load64(ip) : 0;
  // A match of the given size (a constant on the 3-byte path): returns
  // false at a bad distance, with ip and op still at the token.
  const auto decode_match = [&](auto token_bytes, uint64_t distance) __attribute__((always_inline)) {
    // First in the item, so the load ports take it ahead of the copy's.
    const uint64_t loaded = load64(ip);
    if constexpr (kCheck == TrevalinStretchCheck::kOverlapAndStart) {
      if (static_cast<uint32_t>(distance) - kTrevalinShortMatchBytes > static_cast<uint32_t>(op - gate_base))
          [[unlikely]]
        return false;
    } else if constexpr (kCheck == TrevalinStretchCheck::kOverlapOnly) {
      if (distance < kTrevalinShortMatchBytes) [[unlikely]]
        return false;
    }
    copy_match_block(op, op - distance);
    op += kTrevalinShortMatchBytes + 2 * (word & kTrevalinLongMatchBit);
    ip += token_bytes;
    word = loaded >> (8 * token_bytes);
    return true;
  };
  while (ip < ip_end) {
    // 64-bit, as the pointer it advances: no zero-extension on the chain.
    const uint64_t token_bytes = word & kTrevalinTagMask;
    if (kSizes == TrevalinTokenSizes::kThreeByteFirst && token_bytes == 3) [[likely]] {
      if (!decode_match(std::integral_constant<uint64_t, 3>{}, TokenReader::distance_of_3_byte_token(word))) {
        intact = false;
        break;
      }
    } else if (token_bytes != 0) {
      if (!decode_match(token_bytes,
                        TokenReader::token_of(static_cast<uint32_t>(word), static_cast<uint32_t>(token_bytes)) >>
                            kTrevalinDistanceShift)) {
        intact = false;
        break;
      }
    } else {
      const uint64_t count = TokenReader::count_of(word);
      if (count == kTrevalinMaxRunCount) [[unlikely]] {
        FullRuns::move(ip, chain_ip_end, op, chain_op_end);
      } else {
        // The next item is one add from the count, the +1 off the chain.
        const uint8_t* const literals = ip + 1;
        copy_literal_block(op, literals);
        op += count;
        ip = literals + count;
        if (ip >= ip_end) break;
        word = load64(ip);
        // A run short of 31 literals is closed by a match, so in the
        // encoder's streams a match follows: taken here, with a branch of
        // its own that stays predicted, the kind branch at the loop's top
        // is left with the matches' question alone, whether another match
        // follows (1 MiB files, all 3-byte tokens: 2 to 6% faster; the same
        // for tokens of any size in the far stretches measured within noise).
        if (kSizes == TrevalinTokenSizes::kThreeByteFirst && (word & kTrevalinTagMask) == 3) [[likely]] {
          if (!decode_match(std::integral_constant<uint64_t, 3>{}, TokenReader::distance_of_3_byte_token(word))) {
            intact = false;
            break;
          }
        }
        continue;
      }
      if (ip >= ip_end) break;
      word = load64(ip);
    }
  }
  in_ref = static_cast<uint32_t>(ip - stream);
  out_ref = static_cast<uint32_t>(op - decoded);
  return intact;
}

#if QUELVORAN_DECODE_HAS_AVX2_PATH
// The same stretch on the AVX2 path (trevalin_decode_avx2.cpp): the same
// bytes, the same damage caught, the same in and out on return. REQUIRES:
// decode_path_available(DecodePath::kAvx2).
template <TrevalinStretchCheck kCheck, TrevalinTokenSizes kSizes>
bool trevalin_decode_stretch_avx2(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain,
                                  uint32_t& in_ref, uint32_t& out_ref);
#endif

// The stretch of the active decode path.
template <TrevalinStretchCheck kCheck, TrevalinTokenSizes kSizes>
inline bool trevalin_decode_stretch_dispatched(const uint8_t* stream, uint8_t* decoded, uint32_t in_end,
                                               RunChainEnds chain, uint32_t& in_ref, uint32_t& out_ref) {
#if QUELVORAN_DECODE_HAS_AVX2_PATH
  if (active_decode_path() == DecodePath::kAvx2) {
    return trevalin_decode_stretch_avx2<kCheck, kSizes>(stream, decoded, in_end, chain, in_ref, out_ref);
  }
#endif
  return trevalin_decode_stretch<kCheck, kSizes>(stream, decoded, in_end, chain, in_ref, out_ref);
}

inline constexpr StretchLimits kTrevalinStretchLimits = {kStretchOutputRoom, kTrevalinMostDecodedPerStreamByte,
                                                        kTrevalinLargestDistance};

// Decodes from (in, out) in stretches, on the active decode path, while an
// item can start below in_end and the room below output_limit allows; stops
// at an item boundary with the rest left to careful items. Returns false on
// a bad distance. Every block it moves lies in stream[0, in_end + 33) and
// decoded[0, output_limit), so the caller needs no slack behind either
// when in_end <= stream size - 32.
// REQUIRES: out >= 8; in and out at an item boundary; in_end, output_limit
// at most kMaxCheckedBytes.
inline bool trevalin_decode_stretches(const uint8_t* stream, uint32_t in_end, uint8_t* decoded, uint32_t output_limit,
                                      uint32_t& in, uint32_t& out) {
  return decode_in_stretches<
      kTrevalinStretchLimits,
      trevalin_decode_stretch_dispatched<TrevalinStretchCheck::kOverlapAndStart, TrevalinTokenSizes::kThreeByteFirst>,
      trevalin_decode_stretch_dispatched<TrevalinStretchCheck::kOverlapOnly, TrevalinTokenSizes::kAny>>(
      stream, in_end, decoded, output_limit, in, out);
}

// Decodes stream[0, stream_size) into decoded and returns the decoded length.
// With kCheckDamage a stream that would read past its end, refer before the
// decoded start or closer than 8 bytes back, or decode past output_limit
// returns kDamagedStream instead. Almost all of a stream is decoded in
// stretches whose only test is a match's distance; careful items take the
// first 8 bytes of output, the last 32 stream bytes and the last 47 bytes
// below the limit. Without kCheckDamage the stream must be valid (only the
// benchmark, which prices the checks, uses that form).
// REQUIRES: stream has kSlackBytes readable bytes after stream_size; decoded
// holds output_limit + kSlackBytes bytes; with kCheckDamage, stream_size and
// output_limit are at most kMaxCheckedBytes.
template <bool kCheckDamage>
inline uint32_t trevalin_decode_loop(const uint8_t* stream, uint32_t stream_size, uint8_t* decoded,
                                     uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  if constexpr (!kCheckDamage) {
    // Cut where the checked loop cuts, with the same token sizes first, so
    // that the two differ by the checks alone.
    decode_in_stretches<
        kTrevalinStretchLimits,
        trevalin_decode_stretch_dispatched<TrevalinStretchCheck::kTrusting, TrevalinTokenSizes::kThreeByteFirst>,
        trevalin_decode_stretch_dispatched<TrevalinStretchCheck::kTrusting, TrevalinTokenSizes::kAny>>(
        stream, stream_size, decoded, output_limit, in, out);
    trevalin_decode_stretch_dispatched<TrevalinStretchCheck::kTrusting, TrevalinTokenSizes::kAny>(
        stream, decoded, stream_size, {stream_size, UINT32_MAX}, in, out);
    return out;
  } else {
    while (in < stream_size && out < kTrevalinShortMatchBytes) {
      if (!trevalin_decode_careful_item(stream, stream_size, decoded, output_limit, in, out)) return kDamagedStream;
    }
    const uint32_t fast_in_end = stream_size > kMaxItemStreamBytes ? stream_size - kMaxItemStreamBytes : 0;
    if (out >= kTrevalinShortMatchBytes &&
        !trevalin_decode_stretches(stream, fast_in_end, decoded, output_limit, in, out)) {
      return kDamagedStream;
    }
    while (in < stream_size) {
      if (!trevalin_decode_careful_item(stream, stream_size, decoded, output_limit, in, out)) return kDamagedStream;
    }
    return out;
  }
}

// What the decode skeleton (decode/decode_skeleton.h) runs for Trevalin: the
// block sizes, the stretch limits, the item reader, and the stretch body.
//
// Every item is one unaligned 32-bit load, a tag test by one AND, and a
// fixed-size block copy: 32 bytes for a literal run whatever its count, 16
// bytes for a match whatever its length. The blocks are longer than the items
// and spill into the slack behind both buffers, so a valid stream needs no
// bounds test at all.
//
// The checked decode rejects exactly what could make those blind copies
// leave the buffers or read bytes not yet decoded. Away from the ends of the
// stream and of the output it decodes in stretches sized so that no item can
// run past the stream's end nor decode past the limit, and the only test an
// item needs is the match's distance. Near either end every item gets the
// full test. The unchecked decode (reference/decode_unchecked.h) is the same
// stretch without its distance test; it exists so a benchmark can price the
// checks and is not part of the product.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/buffer_layout.h"
#include "common/load_store.h"
#include "decode/decode_skeleton.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_item.h"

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
  // Whether the stretches go in steps with no kind branch
  // (TrevalinDecode::stretch_in_steps): they need selects the compiler keeps
  // as conditional moves, which only the AVX2 path's reader forces.
  static constexpr bool kStepsWithoutBranch = false;
};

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



// The traits the decode skeleton takes.
struct TrevalinDecode {
  static constexpr StretchLimits kLimits = {kStretchOutputRoom, kTrevalinMostDecodedPerStreamByte,
                                            kTrevalinLargestDistance};
  static constexpr uint32_t kRunBlockBytes = kLiteralBlockBytes;
  static constexpr uint32_t kMatchBlockBytes = ::kMatchBlockBytes;

  static bool read_item(const uint8_t* stream, uint32_t stream_size, uint32_t in, DecodeItem& item) {
    return read_trevalin_item(stream, stream_size, in, item);
  }

  // Decodes items while in < in_end with no bounds test: the caller has made
  // the stretch safe as above, and chain bounds the full runs after a first
  // one. Returns false on a bad distance, with in and out at that token;
  // otherwise in may end past in_end, at the end of a chain of full runs.
  // FullRuns moves the chains (PortableFullRuns, or the AVX2 path's wider
  // moves) and TokenReader cuts the tokens and counts. Always inlined, so that
  // the AVX2 path's copy is compiled for AVX2 as a whole and its helpers join
  // the loop instead of being called. A reader that selects without a branch
  // (the AVX2 path's) has the stretch go in steps instead (stretch_in_steps);
  // the item loop here is the portable path's.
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
  template <StretchCheck kCheck, StretchSpan kSpan, class FullRuns, class TokenReader>
  __attribute__((always_inline)) static bool stretch(const uint8_t* stream, uint8_t* decoded, uint32_t in_end,
                                                     RunChainEnds chain, uint32_t& in_ref, uint32_t& out_ref) {
    if constexpr (TokenReader::kStepsWithoutBranch) {
      return stretch_in_steps<kCheck, kSpan, FullRuns, TokenReader>(stream, decoded, in_end, chain, in_ref, out_ref);
    }
    // The window stretches try 3-byte tokens first; the far ones take any.
    constexpr TrevalinTokenSizes kSizes =
        kSpan == StretchSpan::kWindow ? TrevalinTokenSizes::kThreeByteFirst : TrevalinTokenSizes::kAny;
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
      if constexpr (kCheck == StretchCheck::kOverlapAndStart) {
        if (static_cast<uint32_t>(distance) - kTrevalinShortMatchBytes > static_cast<uint32_t>(op - gate_base))
            [[unlikely]]
          return false;
      } else if constexpr (kCheck == StretchCheck::kOverlapOnly) {
        if (distance < kTrevalinShortMatchBytes) [[unlikely]]
          return false;
      }
      copy_match_block<kMatchBlockBytes>(op, op - distance);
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
          copy_run_block(op, literals);
          op += count;
          ip = literals + count;
          if (ip >= ip_end) break;
          word = load64(ip);
          // A run short of 31 literals is closed by a match, so in the
          // encoder's streams a match follows: taken here, with a branch of
          // its own that stays predicted, the kind branch at the loop's top
          // is left with the matches' question alone, whether another match
          // follows (2 to 6% on 1 MiB files of 3-byte tokens; decode-bench).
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

  // The stretch on a path whose reader selects without a branch
  // (TokenReader::kStepsWithoutBranch): steps of an optional run, a match,
  // and an optional second match, in place of the item loop's kind branch.
  //
  // A step takes a run whether or not it has one: the 32-byte block is moved
  // from ip + 1 to op, and the step advances by the run's size, or by nothing
  // where ip holds a token, chosen by conditional moves (run_step). A block
  // moved for no run is surplus: the match at op overwrites its first 16
  // bytes and later items the rest, and no match reads it, as a match's
  // first 8-byte move reads from at least 8 bytes back, before op, and its
  // second from bytes the first has just written. The second match is taken
  // the same way: where the item after the first match is not a token, the
  // step moves 16 bytes from 8 bytes back and advances by nothing
  // (match_step), which passes the distance test, and whatever item comes
  // next writes over those 16 bytes before anything reads them.
  //
  // So no branch asks whether a match is followed by another or by a run,
  // the question the item loop's kind branch mispredicts at the end of
  // almost every group of matches between runs; what a step costs instead
  // is a load on the chain, the word after its run, whose address is known
  // two operations after the step's first byte. In the window stretches,
  // where the tokens are 3 bytes, the word after the first match is loaded
  // from its constant offset, off the chain; in the far ones it is cut from
  // the step's word by the token's size. On a Zen 3 host this took the
  // dictionary from 0.84 to 1.01 of LZ4_decompress_safe and source text from
  // 1.04 to 1.11 (decode-bench --path avx2 dict-small source-small).
  //
  // Every item it starts lies below in_end, and a bad distance stops it with
  // in and out at that token, as in the item loop.
  template <StretchCheck kCheck, StretchSpan kSpan, class FullRuns, class TokenReader>
  __attribute__((always_inline)) static bool stretch_in_steps(const uint8_t* stream, uint8_t* decoded,
                                                              uint32_t in_end, RunChainEnds chain, uint32_t& in_ref,
                                                              uint32_t& out_ref) {
    const uint8_t* ip = stream + in_ref;
    const uint8_t* const ip_end = stream + in_end;
    const uint8_t* const chain_ip_end = stream + chain.in_end;
    uint8_t* op = decoded + out_ref;
    const uintptr_t chain_op_end = reinterpret_cast<uintptr_t>(decoded) + chain.out_end;
    const uint8_t* const gate_base = decoded + kTrevalinShortMatchBytes;
    // The distance test of the stretch, ahead of the match's copy.
    const auto distance_is_bad = [&](uint64_t distance) __attribute__((always_inline)) {
      if constexpr (kCheck == StretchCheck::kOverlapAndStart) {
        return static_cast<uint32_t>(distance) - kTrevalinShortMatchBytes > static_cast<uint32_t>(op - gate_base);
      } else if constexpr (kCheck == StretchCheck::kOverlapOnly) {
        return distance < kTrevalinShortMatchBytes;
      } else {
        return false;
      }
    };
    bool intact = true;
    uint64_t word = ip < ip_end ? load64(ip) : 0;
    uint64_t run_stream_bytes;
    uint64_t run_literals;
    TokenReader::run_step(word, run_stream_bytes, run_literals);
    // A mover with a move_long (the AVX2 path's) takes a chain that opens a
    // window stretch four runs at a time, ahead of the steps: incompressible
    // data is one such chain, from the stream's first byte to its end.
    // Chains met in the steps take the single steps: the wider mover there
    // slows the checked loop on text (decode-bench --path avx2 on the 1 MiB
    // files).
    constexpr bool kMovesLong = requires { FullRuns::move_long(ip, chain_ip_end, op, chain_op_end); };
    if constexpr (kSpan == StretchSpan::kWindow && kMovesLong) {
      if (ip < ip_end && (word & 0xFF) == kFullRunHeader) {
        FullRuns::move_long(ip, chain_ip_end, op, chain_op_end);
        word = ip < ip_end ? load64(ip) : 0;
        TokenReader::run_step(word, run_stream_bytes, run_literals);
      }
    }
    while (ip < ip_end) {
      if ((word & 0xFF) == kFullRunHeader) [[unlikely]] {
        FullRuns::move(ip, chain_ip_end, op, chain_op_end);
        if (ip >= ip_end) break;
        word = load64(ip);
        TokenReader::run_step(word, run_stream_bytes, run_literals);
        continue;
      }
      // The step's run, or nothing. An item starting below ip_end reads at
      // most stream[ip, ip + 33), and its block fits below the limit. Its
      // advance was cut (run_step) where its word became known, ahead of the
      // tests that end the step before, so it is off this step's chain.
      copy_run_block(op, ip + 1);
      uint64_t stream_bytes;
      ip += run_stream_bytes;
      op += run_literals;
      if (ip >= ip_end) break;
      word = load64(ip);
      const uint64_t token_bytes = word & kTrevalinTagMask;
      uint64_t next;
      if (kSpan == StretchSpan::kWindow && token_bytes == 3) [[likely]] {
        next = load64(ip + 3);
        const uint64_t distance = TokenReader::distance_of_3_byte_token(word);
        if (distance_is_bad(distance)) [[unlikely]] {
          intact = false;
          break;
        }
        copy_match_block<kMatchBlockBytes>(op, op - distance);
        ip += 3;
      } else if (token_bytes != 0) [[likely]] {
        next = word >> (8 * token_bytes);
        const uint64_t distance =
            TokenReader::token_of(static_cast<uint32_t>(word), static_cast<uint32_t>(token_bytes)) >>
            kTrevalinDistanceShift;
        if (distance_is_bad(distance)) [[unlikely]] {
          intact = false;
          break;
        }
        copy_match_block<kMatchBlockBytes>(op, op - distance);
        ip += token_bytes;
      } else {
        // A run after a run: the next step takes it.
        TokenReader::run_step(word, run_stream_bytes, run_literals);
        continue;
      }
      op += kTrevalinShortMatchBytes + 2 * (word & kTrevalinLongMatchBit);
      // The second match, or nothing. Its selects go ahead of the test for
      // the stretch's end in the window stretches and behind it in the far
      // ones: the faster order of each (decode-bench --path avx2 on the
      // 1 MiB and on the 4 and 64 MiB files).
      uint64_t distance;
      uint64_t decoded_bytes;
      if constexpr (kSpan == StretchSpan::kWindow) {
        TokenReader::template match_step<3>(next, distance, decoded_bytes, stream_bytes, word);
        TokenReader::run_step(word, run_stream_bytes, run_literals);
        if (ip >= ip_end) break;
      } else {
        if (ip >= ip_end) {
          word = next;
          break;
        }
        TokenReader::template match_step<0>(next, distance, decoded_bytes, stream_bytes, word);
        TokenReader::run_step(word, run_stream_bytes, run_literals);
      }
      if (distance_is_bad(distance)) [[unlikely]] {
        intact = false;
        break;
      }
      copy_match_block<kMatchBlockBytes>(op, op - distance);
      op += decoded_bytes;
      ip += stream_bytes;
    }
    in_ref = static_cast<uint32_t>(ip - stream);
    out_ref = static_cast<uint32_t>(op - decoded);
    return intact;
  }

  using PortableBits = PortableTokenReader;
};

// The product's AVX2 stretches (trevalin_decode_avx2.cpp).
QUELVORAN_DECLARE_AVX2_STRETCH(TrevalinDecode, StretchCheck::kOverlapAndStart, StretchSpan::kWindow);
QUELVORAN_DECLARE_AVX2_STRETCH(TrevalinDecode, StretchCheck::kOverlapOnly, StretchSpan::kFar);

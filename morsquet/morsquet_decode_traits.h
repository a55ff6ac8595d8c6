// What the decode skeleton (decode/decode_skeleton.h) runs for Morsquet: the
// block sizes, the stretch limits, the item reader, and the stretch body.
// The unchecked decode (reference/decode_unchecked.h), only for the
// benchmark that prices the checks, runs the same stretch without its one
// distance test and without the careful edges.
#pragma once

#include <bit>
#include <cstdint>

#include "common/buffer_layout.h"
#include "common/load_store.h"
#include "decode/decode_skeleton.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_item.h"
#include "morsquet/morsquet_token_groups.h"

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

// Where one item may start, and what it may write, so that only a match's
// distance is left to check:
// - a run needs its header and up to 31 bytes: in + 32 <= input_size;
// - an item adds at most 4 output bytes per stream byte (a match: 8 for 2),
//   so a stretch of k stream bytes from out writes below out + 4k, and a
//   stretch of (output_limit - out - 32) / 4 bytes keeps every item's start
//   32 bytes clear of the limit.
inline constexpr uint32_t kMorsquetMaxOutputPerStreamByte = kMorsquetMatchBytes / kMorsquetTokenBytes;
inline constexpr uint32_t kMorsquetFastOutputRoom = kMorsquetRunBlockBytes;
static_assert(kMorsquetMatchBytes <= kMorsquetMaxOutputPerStreamByte * kMorsquetTokenBytes,
              "a match adds at most 4 output bytes per stream byte; a run adds fewer than 1");
static_assert(kMorsquetFastOutputRoom >= kMorsquetRunLimit && kMorsquetFastOutputRoom >= kMorsquetMatchBytes);
static_assert(kMorsquetMostDecodedPerStreamByte == kMorsquetMaxOutputPerStreamByte);

static_assert(kMorsquetWindowBytes == 0xFFFF, "the window reaches as far as a 16-bit distance");

static_assert(kFullRunHeader == kMorsquetFullRunHeader && kFullRunLiterals == kMorsquetRunLimit &&
              kFullRunBlockBytes == kMorsquetRunBlockBytes);

// The cuts of the portable path; the AVX2 path's are one BMI1 instruction
// each (morsquet_decode_bits_avx2.h). count_of: a run's count from the
// 16-bit word whose low byte is its header. lowest_set: the trailing zero
// count, 64 for 0. count_in_group: the count of a token group's run from
// its lanes and tz = lowest_set(run_lanes(lanes)), 0 when it has none.
struct PortableCountReader {
  static uint64_t count_of(uint32_t word) { return (word & 0xFF) >> kMorsquetCountShift; }
  static uint64_t lowest_set(uint64_t bits) { return static_cast<uint64_t>(std::countr_zero(bits)); }
  static uint64_t count_in_group(uint64_t lanes, uint64_t tz) {
    return tz < 64 ? (lanes >> tz) & kMorsquetRunLimit : 0;
  }
};

// The traits the decode skeleton takes.
struct MorsquetDecode {
  static constexpr StretchLimits kLimits = {kMorsquetFastOutputRoom, kMorsquetMaxOutputPerStreamByte,
                                            kMorsquetWindowBytes};
  static constexpr uint32_t kRunBlockBytes = kMorsquetRunBlockBytes;
  static constexpr uint32_t kMatchBlockBytes = kMorsquetMatchBytes;

  static bool read_item(const uint8_t* stream, uint32_t stream_size, uint32_t in, DecodeItem& item) {
    return read_morsquet_item(stream, stream_size, in, item);
  }

  // Decodes items while in < in_end, with no bounds test: the caller has made
  // the stretch safe as above, and chain bounds the full runs after a first
  // one. Returns false on a bad distance, with in and out at that token;
  // otherwise in may end past in_end, at the end of a chain of full runs.
  // FullRuns moves the chains (the portable moves, or the AVX2 path's wider
  // ones). Always inlined, so that the AVX2 path's copy is compiled for AVX2
  // as a whole and its run mover joins the loop instead of being called.
  // The far span takes token groups first.
  template <StretchCheck kCheck, StretchSpan kSpan, class FullRuns, class CountReader>
  __attribute__((always_inline)) static bool stretch(const uint8_t* input, uint8_t* output, uint32_t in_end,
                                                     RunChainEnds chain, uint32_t& in_ref, uint32_t& out_ref) {
    const uint8_t* ip = input + in_ref;
    const uint8_t* const ip_end = input + in_end;
    const uint8_t* const chain_ip_end = input + chain.in_end;
    uint8_t* op = output + out_ref;
    // An address, not a pointer: the unchecked loop has no real bound here.
    const uintptr_t chain_op_end = reinterpret_cast<uintptr_t>(output) + chain.out_end;
    const uint8_t* const gate_base = output + kMorsquetMatchBytes;
    bool intact = true;
    if constexpr (kSpan == StretchSpan::kFar) {
      // Token groups (morsquet_token_groups.h) while a group's reads stay
      // below in_end + 33; the item loop takes the rest. REQUIRES, as every
      // far stretch: out >= kMorsquetWindowBytes.
      static_assert(kCheck != StretchCheck::kOverlapAndStart);
      const uint8_t* const group_ip_end = in_end >= kGroupStreamReach ? ip_end - kGroupStreamReach : input;
      while (ip < group_ip_end) {
        const uint64_t lanes = load64(ip);
        // A full run that opens a group starts a chain. One behind a
        // group's matches is decoded as an ordinary run, and a full run
        // behind that one opens the next group.
        if (static_cast<uint8_t>(lanes) == kMorsquetFullRunHeader) [[unlikely]] {
          FullRuns::move(ip, chain_ip_end, op, chain_op_end);
          continue;
        }
        const uint64_t runs = run_lanes(lanes);
        const uint32_t tz = static_cast<uint32_t>(CountReader::lowest_set(runs));
        if constexpr (kCheck == StretchCheck::kOverlapOnly) {
          // The item loop below meets the short distance a few items on and
          // reports it there.
          if (group_has_short_distance(lanes, runs)) [[unlikely]]
            break;
        }
#pragma GCC unroll 4
        for (uint32_t slot = 0; slot < kGroupSlots; ++slot) {
          // The distance loaded afresh rather than cut from lanes: the load
          // is cheaper than a shift and a zero extension.
          copy_group_slot(op + 8 * slot, load16(ip + 2 * slot));
        }
        op += group_match_output(tz);
        const uint8_t* const literals = ip + group_literals_offset(tz);
        const uint64_t count = CountReader::count_in_group(lanes, tz);
        copy_run_block(op, literals);
        op += count;
        ip = literals + count;
      }
    }
    while (ip < ip_end) {
      const uint32_t w = load16(ip);
      if ((w & kMorsquetTagMask) != 0) {
        bool bad = false;
        if constexpr (kCheck == StretchCheck::kOverlapAndStart) {
          bad = w - kMorsquetMatchBytes > static_cast<uint32_t>(op - gate_base);
        } else if constexpr (kCheck == StretchCheck::kOverlapOnly) {
          bad = w < kMorsquetMatchBytes;
        }
        if (bad) [[unlikely]] {
          intact = false;
          break;
        }
        copy_match_block<kMorsquetMatchBytes>(op, op - w);
        op += kMorsquetMatchBytes;
        ip += kMorsquetTokenBytes;
      } else {
        const uint32_t header = w & 0xFF;
        if (header == kMorsquetFullRunHeader) [[unlikely]] {
          // A mover with a move_long (the AVX2 path's) takes the chains
          // met in the window stretches four runs at a time: such a chain
          // may run to the stream's end, as incompressible data's does. In
          // the far stretches the wider mover cost text 3-5% (taskset -c 14
          // decode-bench CORPUS/*; docs/perf/decode.md).
          constexpr bool kMovesLong = requires { FullRuns::move_long(ip, chain_ip_end, op, chain_op_end); };
          if constexpr (kSpan == StretchSpan::kWindow && kMovesLong) {
            FullRuns::move_long(ip, chain_ip_end, op, chain_op_end);
          } else {
            FullRuns::move(ip, chain_ip_end, op, chain_op_end);
          }
          continue;
        }
        const uint64_t count = CountReader::count_of(w);
        // The next item is one add from the count, the +1 off the chain.
        const uint8_t* const literals = ip + 1;
        copy_run_block(op, literals);
        op += count;
        ip = literals + count;
      }
    }
    in_ref = static_cast<uint32_t>(ip - input);
    out_ref = static_cast<uint32_t>(op - output);
    return intact;
  }

  using PortableBits = PortableCountReader;
};

// The product's AVX2 stretches (morsquet_decode_avx2.cpp).
QUELVORAN_DECLARE_AVX2_STRETCH(MorsquetDecode, StretchCheck::kOverlapAndStart, StretchSpan::kWindow);
QUELVORAN_DECLARE_AVX2_STRETCH(MorsquetDecode, StretchCheck::kOverlapOnly, StretchSpan::kFar);

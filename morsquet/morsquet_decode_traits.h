// What the decode skeleton (decode/decode_skeleton.h) runs for Morsquet: the
// block sizes, the stretch limits, the item reader, and the stretch body.
// The unchecked decode (reference/decode_unchecked.h), only for the
// benchmark that prices the checks, runs the same stretch without its one
// distance test and without the careful edges.
#pragma once

#include <cstdint>

#include "common/buffer_layout.h"
#include "common/load_store.h"
#include "decode/decode_skeleton.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_item.h"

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

// A run's count from the 16-bit word whose low byte is its header: the
// portable shift, or one BMI1 bextr on the AVX2 path.
struct PortableCountReader {
  static uint64_t count_of(uint32_t word) { return (word & 0xFF) >> kMorsquetCountShift; }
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
  // One body serves both spans.
  template <StretchCheck kCheck, StretchSpan, class FullRuns, class CountReader>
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
          FullRuns::move(ip, chain_ip_end, op, chain_op_end);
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

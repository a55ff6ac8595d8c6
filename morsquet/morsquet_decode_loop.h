// The Morsquet decode loop, in a checked form (the product) and an unchecked
// form (only for the benchmark that prices the checks). Both run the same
// stretch loop; the unchecked form only drops its one distance test and the
// careful loops at the edges, so the benchmark prices exactly the checks.
#pragma once

#include <cstdint>

#include "decode/decode_path.h"
#include "decode/full_run_chain.h"
#include "decode/stretch_plan.h"
#include "common/buffer_layout.h"
#include "common/codec.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_format.h"
#include "common/load_store.h"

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

// Where one item may start, and what it may write, so that only a match's
// distance is left to check:
// - a run needs its header and up to 31 bytes: in + 32 <= input_size;
// - an item adds at most 4 output bytes per stream byte (a match: 8 for 2),
//   so a stretch of k stream bytes from out writes below out + 4k, and a
//   stretch of (output_limit - out - 32) / 4 bytes keeps every item's start
//   32 bytes clear of the limit.
inline constexpr uint32_t kMorsquetFastRunReach = 1 + kMorsquetRunLimit;
inline constexpr uint32_t kMorsquetMaxOutputPerStreamByte = kMorsquetMatchBytes / kMorsquetTokenBytes;
inline constexpr uint32_t kMorsquetFastOutputRoom = kMorsquetRunBlockBytes;
static_assert(kMorsquetMatchBytes <= kMorsquetMaxOutputPerStreamByte * kMorsquetTokenBytes,
              "a match adds at most 4 output bytes per stream byte; a run adds fewer than 1");
static_assert(kMorsquetFastOutputRoom >= kMorsquetRunLimit && kMorsquetFastOutputRoom >= kMorsquetMatchBytes);
static_assert(kMorsquetMostDecodedPerStreamByte == kMorsquetMaxOutputPerStreamByte);

static_assert(kMorsquetWindowBytes == 0xFFFF, "the window reaches as far as a 16-bit distance");

// What a stretch tests of each match; the rest is made safe by its bounds.
enum class MorsquetStretchCheck {
  // Nothing: for streams the encoder wrote, as in the benchmark.
  kTrusting,
  // 8 <= distance <= out. REQUIRES out >= 8: counting output positions
  // from output + 8 turns the two bounds into the single unsigned test
  // distance - 8 <= out - 8 (distances 1..7 wrap to the top of the range).
  kOverlapAndStart,
  // distance >= 8 alone. REQUIRES out >= kMorsquetWindowBytes: no 16-bit
  // distance can then reach before the output's start, and one compare
  // with a constant is all a match costs.
  kOverlapOnly,
};

static_assert(kFullRunHeader == kMorsquetFullRunHeader && kFullRunLiterals == kMorsquetRunLimit &&
              kFullRunBlockBytes == kMorsquetRunBlockBytes);

// Decodes items while in < in_end, with no bounds test: the caller has made
// the stretch safe as above, and chain bounds the full runs after a first
// one. Returns false on a bad distance, with in and out at that token;
// otherwise in may end past in_end, at the end of a chain of full runs.
// FullRuns moves the chains (the portable moves, or the AVX2 path's wider
// ones). Always inlined, so that the AVX2 path's copy is compiled for AVX2
// as a whole and its run mover joins the loop instead of being called.
// A run's count from the 16-bit word whose low byte is its header: the
// portable shift, or one BMI1 bextr on the AVX2 path.
struct PortableCountReader {
  static uint64_t count_of(uint32_t word) { return (word & 0xFF) >> kMorsquetCountShift; }
};

template <MorsquetStretchCheck kCheck, class FullRuns = PortableFullRuns, class CountReader = PortableCountReader>
__attribute__((always_inline)) inline bool morsquet_decode_stretch(const uint8_t* input, uint8_t* output,
                                                                   uint32_t in_end, RunChainEnds chain,
                                                                   uint32_t& in_ref, uint32_t& out_ref) {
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
      if constexpr (kCheck == MorsquetStretchCheck::kOverlapAndStart) {
        bad = w - kMorsquetMatchBytes > static_cast<uint32_t>(op - gate_base);
      } else if constexpr (kCheck == MorsquetStretchCheck::kOverlapOnly) {
        bad = w < kMorsquetMatchBytes;
      }
      if (bad) [[unlikely]] {
        intact = false;
        break;
      }
      morsquet_copy8(op, op - w);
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
      // (Decoding the match that closes a short run here, in a branch of its
      // own, as the Trevalin loop does for 3-byte tokens, measured the same
      // or 1 to 3% slower: this loop's match is too light for the saved
      // branch to show.)
      const uint8_t* const literals = ip + 1;
      morsquet_copy32(op, literals);
      op += count;
      ip = literals + count;
    }
  }
  in_ref = static_cast<uint32_t>(ip - input);
  out_ref = static_cast<uint32_t>(op - output);
  return intact;
}

#if QUELVORAN_DECODE_HAS_AVX2_PATH
// The same stretch on the AVX2 path (morsquet_decode_avx2.cpp): the same
// bytes, the same damage caught, the same in and out on return. REQUIRES:
// decode_path_available(DecodePath::kAvx2).
template <MorsquetStretchCheck kCheck>
bool morsquet_decode_stretch_avx2(const uint8_t* input, uint8_t* output, uint32_t in_end, RunChainEnds chain,
                                  uint32_t& in_ref, uint32_t& out_ref);
#endif

// The stretch of the active decode path.
template <MorsquetStretchCheck kCheck>
inline bool morsquet_decode_stretch_dispatched(const uint8_t* input, uint8_t* output, uint32_t in_end,
                                               RunChainEnds chain, uint32_t& in_ref, uint32_t& out_ref) {
#if QUELVORAN_DECODE_HAS_AVX2_PATH
  if (active_decode_path() == DecodePath::kAvx2) {
    return morsquet_decode_stretch_avx2<kCheck>(input, output, in_end, chain, in_ref, out_ref);
  }
#endif
  return morsquet_decode_stretch<kCheck>(input, output, in_end, chain, in_ref, out_ref);
}

inline constexpr StretchLimits kMorsquetStretchLimits = {kMorsquetFastOutputRoom, kMorsquetMaxOutputPerStreamByte,
                                                        kMorsquetWindowBytes};

// Decodes from (in, out) in stretches, on the active decode path, while an
// item can start below in_end and the room below output_limit allows; stops
// at an item boundary with the rest left to careful items. Returns false on
// a bad distance. Every block it moves lies in input[0, in_end + 33) and
// output[0, output_limit), so the caller needs no slack behind either when
// in_end <= input size - 32.
// REQUIRES: out >= 8; in and out at an item boundary; output_limit < kDamagedStream.
inline bool morsquet_decode_stretches(const uint8_t* input, uint32_t in_end, uint8_t* output, uint32_t output_limit,
                                      uint32_t& in, uint32_t& out) {
  return decode_in_stretches<kMorsquetStretchLimits,
                             morsquet_decode_stretch_dispatched<MorsquetStretchCheck::kOverlapAndStart>,
                             morsquet_decode_stretch_dispatched<MorsquetStretchCheck::kOverlapOnly>>(
      input, in_end, output, output_limit, in, out);
}

// Decodes items while in < input_size and out < out_stop, testing each
// item in full: for the first few bytes of output and the stream's last
// bytes, where a stretch cannot be made safe. Returns false on damage.
inline bool morsquet_decode_careful(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                    uint32_t output_limit, uint32_t out_stop, uint32_t& in_ref, uint32_t& out_ref) {
  uint32_t in = in_ref;
  uint32_t out = out_ref;
  while (in < input_size && out < out_stop) {
    // The second byte may be the slack's when the last item is a 1-byte run.
    const uint32_t w = load16(input + in);
    if ((w & kMorsquetTagMask) == 0) {
      const uint32_t count = (w & 0xFF) >> kMorsquetCountShift;
      // in < input_size, so input_size - in >= 1 is the header plus the
      // bytes behind it; out <= output_limit holds throughout.
      const bool cut_off = count >= input_size - in;
      const bool too_long = count > output_limit - out;
      if (cut_off | too_long) return false;
      morsquet_copy32(output + out, input + in + 1);
      out += count;
      in += count + 1;
    } else {
      const bool cut_off = input_size - in < kMorsquetTokenBytes;
      const bool before_start = w > out;
      const bool overlapping = w < kMorsquetMatchBytes;  // would copy bytes not yet decoded
      const bool too_long = output_limit - out < kMorsquetMatchBytes;
      if (cut_off | before_start | overlapping | too_long) return false;
      morsquet_copy8(output + out, output + out - w);
      out += kMorsquetMatchBytes;
      in += kMorsquetTokenBytes;
    }
  }
  in_ref = in;
  out_ref = out;
  return true;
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
// Almost all of a stream is decoded in safe stretches whose only test is a
// match's distance; the careful loop takes the first 8 bytes of output, the
// last 31 stream bytes and the last 35 bytes below the limit.
//
// Unchecked: trusts the stream (output_limit is ignored); only for streams
// the encoder wrote, as in the benchmark.
template <bool kChecked>
inline uint32_t morsquet_decode_loop(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                     uint32_t output_limit) {
  uint32_t in = 0;
  uint32_t out = 0;
  if constexpr (!kChecked) {
    const RunChainEnds chain = {input_size, UINT32_MAX};
    morsquet_decode_stretch_dispatched<MorsquetStretchCheck::kTrusting>(input, output, input_size, chain, in, out);
    return out;
  } else {
    if (!morsquet_decode_careful(input, input_size, output, output_limit, kMorsquetMatchBytes, in, out))
      return kDamagedStream;
    const uint32_t fast_in_end = input_size >= kMorsquetFastRunReach ? input_size - kMorsquetFastRunReach + 1 : 0;
    if (out >= kMorsquetMatchBytes && !morsquet_decode_stretches(input, fast_in_end, output, output_limit, in, out)) {
      return kDamagedStream;
    }
    if (!morsquet_decode_careful(input, input_size, output, output_limit, UINT32_MAX, in, out))
      return kDamagedStream;
    return out;
  }
}

// Decodes a stream the encoder wrote, with no damage checks. Not for the
// product: a damaged stream makes it read and write outside the buffers.
inline uint32_t morsquet_decode_unchecked(const uint8_t* input, uint32_t input_size, uint8_t* output) {
  return morsquet_decode_loop<false>(input, input_size, output, 0);
}

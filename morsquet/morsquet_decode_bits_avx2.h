// The AVX2 path's cuts and chain movers for Morsquet, and the body of its
// AVX2 stretches. A run's count is cut by one BMI1 bextr, which with the
// run's first literal as the base leaves two steps from the header to the
// next item's address (docs/perf/decode.md); a token group's run is found
// by one tzcnt and its count cut by one bextr.
// Include only in the files that define AVX2 stretches (decode/avx2_stretch.h):
// internal to each, as the stretch bodies that inline it.
#pragma once

#include "decode/avx2_stretch.h"
#include "decode/full_run_chain_avx2.h"
#include "morsquet/morsquet_decode_traits.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
namespace {

struct Bmi1CountReader {
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint32_t word) { return _bextr_u32(word, kMorsquetCountShift, 5); }
  QUELVORAN_DECODE_AVX2 static uint64_t lowest_set(uint64_t bits) { return _tzcnt_u64(bits); }
  // bextr yields 0 for a start past bit 63, as tz = 64 is.
  QUELVORAN_DECODE_AVX2 static uint64_t count_in_group(uint64_t lanes, uint64_t tz) {
    return __builtin_ia32_bextr_u64(lanes, tz | 5u << 8);
  }
};

// The body of Morsquet's AVX2 stretches, as avx2_stretch_body with its own
// chain mover.
template <StretchCheck kCheck, StretchSpan kSpan>
QUELVORAN_DECODE_AVX2 QUELVORAN_DECODE_HOT_LOOP bool morsquet_avx2_stretch_body(const uint8_t* stream, uint8_t* decoded,
                                                                                uint32_t in_end, RunChainEnds chain,
                                                                                uint32_t& in, uint32_t& out) {
  return MorsquetDecode::stretch<kCheck, kSpan, Avx2FullRunsByFour, Bmi1CountReader>(stream, decoded, in_end, chain,
                                                                                       in, out);
}

}  // namespace

// Defines avx2_stretch<MorsquetDecode, kCheck, kSpan>: a jump to the body.
#define QUELVORAN_DEFINE_MORSQUET_AVX2_STRETCH(kCheck, kSpan)                                  \
  QUELVORAN_DECLARE_AVX2_STRETCH(MorsquetDecode, kCheck, kSpan) {                              \
    return morsquet_avx2_stretch_body<kCheck, kSpan>(stream, decoded, in_end, chain, in, out); \
  }
#endif

// Defines a format's AVX2 stretches: its stretch body compiled for AVX2,
// BMI1 and BMI2 as a whole, with Avx2FullRunsByFour moving the chains of full runs
// and the format's AVX2 bit cuts (Bits) cutting tokens and counts. Include only in the
// files that define the stretches (trevalin/trevalin_decode_avx2.cpp,
// morsquet/morsquet_decode_avx2.cpp, and the reference decode's).
#pragma once

#include "decode/decode_skeleton.h"
#include "decode/full_run_chain_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH

// Internal to each file that includes it; the definitions below call it.
template <class Format, class Bits, StretchCheck kCheck, StretchSpan kSpan>
QUELVORAN_DECODE_AVX2 QUELVORAN_DECODE_HOT_LOOP static bool avx2_stretch_body(const uint8_t* stream, uint8_t* decoded,
                                                                              uint32_t in_end, RunChainEnds chain,
                                                                              uint32_t& in, uint32_t& out) {
  return Format::template stretch<kCheck, kSpan, Avx2FullRunsByFour, Bits>(stream, decoded, in_end, chain, in, out);
}

// Defines the out-of-line avx2_stretch<Format, kCheck, kSpan> the decode skeleton
// calls: a jump to the body above, which carries the target attributes.
#define QUELVORAN_DEFINE_AVX2_STRETCH(Format, Bits, kCheck, kSpan)                         \
  QUELVORAN_DECLARE_AVX2_STRETCH(Format, kCheck, kSpan) {                                   \
    return avx2_stretch_body<Format, Bits, kCheck, kSpan>(stream, decoded, in_end, chain, in, out); \
  }

#endif  // QUELVORAN_DECODE_HAS_AVX2_PATH

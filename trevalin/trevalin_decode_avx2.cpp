// The Trevalin stretches on the AVX2 path: steps of an optional run, a match
// and an optional second match, taken with conditional moves in place of the
// portable item loop's kind branch (TrevalinDecode::stretch_in_steps), with
// chains of full literal runs moved by Avx2FullRuns and tokens, counts and
// 3-byte distances cut by single BMI instructions (Bmi2TokenReader).
#include "trevalin/trevalin_decode_traits.h"

#include "decode/avx2_stretch.h"
#include "trevalin/trevalin_decode_bits_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kOverlapAndStart, StretchSpan::kWindow)
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kOverlapOnly, StretchSpan::kFar)
#endif

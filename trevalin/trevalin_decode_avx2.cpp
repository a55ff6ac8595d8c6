// The Trevalin stretches on the AVX2 path: the portable item loop, with
// chains of full literal runs moved by Avx2FullRuns and tokens, counts and
// 3-byte distances cut by single BMI instructions (Bmi2TokenReader). The
// item loop itself stays scalar: what bounds it is the chain from one item's
// first byte to the next item's and the kind branch, and every branch-free
// or two-pass form tried cost more per item than those do (docs/perf/decode.md).
#include "trevalin/trevalin_decode_traits.h"

#include "decode/avx2_stretch.h"
#include "trevalin/trevalin_decode_bits_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kOverlapAndStart, StretchSpan::kWindow)
QUELVORAN_DEFINE_AVX2_STRETCH(TrevalinDecode, Bmi2TokenReader, StretchCheck::kOverlapOnly, StretchSpan::kFar)
#endif

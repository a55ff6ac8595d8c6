// The Morsquet stretches on the AVX2 path: the portable stretch body (token
// groups in the far stretches, then the item loop), with chains of full
// literal runs moved by 32-byte moves (MorsquetAvx2FullRuns) and the counts
// and group ends cut by BMI1 (Bmi1CountReader). What was tried instead is in
// docs/perf/decode.md.
#include "morsquet/morsquet_decode_traits.h"

#include "decode/avx2_stretch.h"
#include "morsquet/morsquet_decode_bits_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
QUELVORAN_DEFINE_MORSQUET_AVX2_STRETCH(StretchCheck::kOverlapAndStart, StretchSpan::kWindow)
QUELVORAN_DEFINE_MORSQUET_AVX2_STRETCH(StretchCheck::kOverlapOnly, StretchSpan::kFar)
#endif

// The Morsquet stretches on the AVX2 path: the portable item loop, with
// chains of full literal runs moved by Avx2FullRuns and each run's count cut
// by one BMI1 bextr (Bmi1CountReader). The item loop itself stays scalar;
// what was tried instead is in docs/perf/decode.md.
#include "morsquet/morsquet_decode_traits.h"

#include "decode/avx2_stretch.h"
#include "morsquet/morsquet_decode_bits_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
QUELVORAN_DEFINE_AVX2_STRETCH(MorsquetDecode, Bmi1CountReader, StretchCheck::kOverlapAndStart, StretchSpan::kWindow)
QUELVORAN_DEFINE_AVX2_STRETCH(MorsquetDecode, Bmi1CountReader, StretchCheck::kOverlapOnly, StretchSpan::kFar)
#endif

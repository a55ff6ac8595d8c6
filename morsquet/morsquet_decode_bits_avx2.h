// The AVX2 path's count cut: one BMI1 bextr, which with the run's first
// literal as the base leaves two steps from the header to the next item's
// address (docs/perf/decode.md).
// Include only in the files that define AVX2 stretches (decode/avx2_stretch.h):
// internal to each, as the stretch bodies that inline it.
#pragma once

#include "morsquet/morsquet_decode_traits.h"
#include "decode/full_run_chain_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
namespace {

struct Bmi1CountReader {
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint32_t word) { return _bextr_u32(word, kMorsquetCountShift, 5); }
};

}  // namespace
#endif

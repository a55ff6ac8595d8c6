// The AVX2 path's cuts: each token by one BMI2 bzhi, where the portable
// shift takes four steps on the way from the loaded word to the match's
// source address; each run's count by one BMI1 bextr, which with the run's
// first literal as the base leaves two steps from the header to the next
// item's address; a 3-byte token's distance by one bextr, where the mask
// and shift took two (the measurements: docs/perf/decode.md).
// Include only in the files that define AVX2 stretches (decode/avx2_stretch.h):
// internal to each, as the stretch bodies that inline it.
#pragma once

#include "trevalin/trevalin_decode_traits.h"
#include "decode/full_run_chain_avx2.h"

#if QUELVORAN_DECODE_HAS_AVX2_PATH
namespace {

struct Bmi2TokenReader {
  QUELVORAN_DECODE_AVX2 static uint32_t token_of(uint32_t word, uint32_t token_bytes) {
    return _bzhi_u32(word, 8 * token_bytes);
  }
  QUELVORAN_DECODE_AVX2 static uint64_t count_of(uint64_t word) { return _bextr_u64(word, kTrevalinCountShift, 5); }
  QUELVORAN_DECODE_AVX2 static uint64_t distance_of_3_byte_token(uint64_t word) {
    return _bextr_u64(word, kTrevalinDistanceShift, 8 * 3 - kTrevalinDistanceShift);
  }
};

}  // namespace
#endif

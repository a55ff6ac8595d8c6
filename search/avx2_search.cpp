// The AVX2 path: one 32-byte vector per filter byte covers a block of 32
// starts. Only this file holds AVX2 code, each function marked with its own
// target attribute, so the rest of the program runs on any x86-64; the
// dispatcher calls in only after the processor reported AVX2.
#include "search/search_kernels.h"

#if QUELVORAN_SEARCH_HAS_X86_PATHS

#include <immintrin.h>

#include <bit>

#include "search/load_store.h"

namespace {

#define QUELVORAN_SCAN_TARGET __attribute__((target("avx2")))

struct BytePairProbe {
  __m256i first;
  __m256i second;
};

QUELVORAN_SCAN_TARGET inline BytePairProbe make_probe(uint8_t first, uint8_t second) {
  return {_mm256_set1_epi8(static_cast<char>(first)), _mm256_set1_epi8(static_cast<char>(second))};
}

QUELVORAN_SCAN_TARGET inline uint32_t probe_mask(const BytePairProbe& probe, const uint8_t* first,
                                                 const uint8_t* second) {
  const __m256i first_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
  const __m256i second_bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(second));
  const __m256i both = _mm256_and_si256(_mm256_cmpeq_epi8(first_bytes, probe.first),
                                        _mm256_cmpeq_epi8(second_bytes, probe.second));
  return static_cast<uint32_t>(_mm256_movemask_epi8(both));
}

#include "search/block_scan_template.h"

#undef QUELVORAN_SCAN_TARGET

}  // namespace

const SearchKernels kAvx2SearchKernels = {blocks_search, blocks_search_16_or_8,
                                          blocks_search_8_skipping_multiples_of_8};

#endif

// The SSE2 path: every x86-64 processor has SSE2, so this needs no target
// attribute. A block of 32 starts is two 16-byte vectors per filter byte.
#include "search/search_kernels.h"

#if QUELVORAN_SEARCH_HAS_X86_PATHS

#include <emmintrin.h>

#include <bit>

#include "search/load_store.h"

namespace {

#define QUELVORAN_SCAN_TARGET

struct BytePairProbe {
  __m128i first;
  __m128i second;
};

inline BytePairProbe make_probe(uint8_t first, uint8_t second) {
  return {_mm_set1_epi8(static_cast<char>(first)), _mm_set1_epi8(static_cast<char>(second))};
}

inline uint32_t probe_mask_16(const BytePairProbe& probe, const uint8_t* first,
                              const uint8_t* second) {
  const __m128i first_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
  const __m128i second_bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second));
  const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(first_bytes, probe.first),
                                     _mm_cmpeq_epi8(second_bytes, probe.second));
  return static_cast<uint32_t>(_mm_movemask_epi8(both));
}

inline uint32_t probe_mask(const BytePairProbe& probe, const uint8_t* first,
                           const uint8_t* second) {
  return probe_mask_16(probe, first, second) |
         (probe_mask_16(probe, first + 16, second + 16) << 16);
}

#include "search/block_scan_template.h"

#undef QUELVORAN_SCAN_TARGET

}  // namespace

const SearchKernels kSse2SearchKernels = {blocks_search, blocks_search_16_or_8,
                                          blocks_search_8_skipping_multiples_of_8};

#endif

// The table of search functions behind each dispatch path. Only fast_search.cpp
// and the path files see it; callers go through fast_search.h.
#pragma once

#include <cstdint>

#include "search/fast_search.h"

struct SearchKernels {
  uint32_t (*search)(const uint8_t* haystack, uint32_t haystack_length, const uint8_t* needle,
                     uint32_t n);
  SearchHit (*search_16_or_8)(const uint8_t* haystack, uint32_t count16, uint32_t count8,
                              const uint8_t* needle);
  uint32_t (*search_8_skipping_multiples_of_8)(const uint8_t* haystack, uint32_t count,
                                               const uint8_t* needle, uint32_t distance_base);
};

extern const SearchKernels kPortableSearchKernels;

#if defined(__x86_64__)
#define QUELVORAN_SEARCH_HAS_X86_PATHS 1
extern const SearchKernels kSse2SearchKernels;
// Built with function-level target attributes; call only where the processor has AVX2.
extern const SearchKernels kAvx2SearchKernels;
#else
#define QUELVORAN_SEARCH_HAS_X86_PATHS 0
#endif

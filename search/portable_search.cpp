// The portable path: bigram_search where it serves, plain loads where
// restarting it would repeat work. It is also what a processor without the
// vector extensions runs, so it keeps to one scan per call like the others.
#include "search/bigram_search.h"
#include "search/load_store.h"
#include "search/search_kernels.h"

namespace {

constexpr SearchHit kNoHit = {kNoOccurrence, 0};

SearchHit portable_search_16_or_8(const uint8_t* haystack, uint32_t count16, uint32_t count8,
                                  const uint8_t* needle) {
  if (count8 == 0) return kNoHit;
  const uint32_t first8 = bigram_search(haystack, count8 + 7, needle, 8);
  if (first8 == kNoOccurrence) return kNoHit;
  // Every 16-byte occurrence is an 8-byte one, so none lies before first8.
  if (first8 < count16 && load64(haystack + first8 + 8) == load64(needle + 8)) {
    return {first8, 16};
  }
  const uint32_t from = first8 + 1;
  if (from < count16) {
    const uint32_t later16 = bigram_search(haystack + from, count16 - from + 15, needle, 16);
    if (later16 != kNoOccurrence) return {from + later16, 16};
  }
  return {first8, 8};
}

uint32_t portable_search_8_skipping_multiples_of_8(const uint8_t* haystack, uint32_t count,
                                                   const uint8_t* needle,
                                                   uint32_t distance_base) {
  if (count == 0) return kNoOccurrence;
  const uint32_t first = bigram_search(haystack, count + 7, needle, 8);
  if (first == kNoOccurrence) return kNoOccurrence;
  // Restarting bigram_search after each rejected occurrence would clear its
  // 64 KiB table every time, and data repeating every 8 bytes rejects one
  // start in eight; plain loads cost at most one compare per remaining start.
  const uint64_t word = load64(needle);
  const uint32_t banned_residue = distance_base & 7;
  for (uint32_t i = first; i < count; ++i) {
    if ((i & 7) != banned_residue && load64(haystack + i) == word) return i;
  }
  return kNoOccurrence;
}

}  // namespace

const SearchKernels kPortableSearchKernels = {bigram_search, portable_search_16_or_8,
                                              portable_search_8_skipping_multiples_of_8};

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
  const uint32_t banned_residue = distance_base & 7;
  const uint64_t word = load64(needle);
  // Restarting bigram_search past a rejected occurrence keeps its skips but
  // clears its 64 KiB table each time. So after each rejection a short
  // stretch of starts is compared with plain loads first, for less than the
  // cost of one clear, and only then does bigram_search take over again: data
  // repeating every 8 bytes, which rejects one start in eight, then clears the
  // table once per stretch instead of once per rejection.
  constexpr uint32_t kPlainStretch = 256;
  uint32_t from = 0;
  while (from < count) {
    const uint32_t found = bigram_search(haystack + from, count - from + 7, needle, 8);
    if (found == kNoOccurrence) return kNoOccurrence;
    const uint32_t rejected = from + found;
    if ((rejected & 7) != banned_residue) return rejected;
    const uint32_t stretch_end = count - rejected > kPlainStretch ? rejected + kPlainStretch : count;
    for (uint32_t i = rejected + 1; i < stretch_end; ++i) {
      if ((i & 7) != banned_residue && load64(haystack + i) == word) return i;
    }
    from = stretch_end;
  }
  return kNoOccurrence;
}

}  // namespace

const SearchKernels kPortableSearchKernels = {bigram_search, portable_search_16_or_8,
                                              portable_search_8_skipping_multiples_of_8};

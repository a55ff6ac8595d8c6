#include "reference/morsquet_literal_match_finder.h"

#include "common/invariant.h"
#include "search/bigram_search.h"

namespace {

// The leftmost occurrence in [tier_start, position) at a usable distance.
// An occurrence at a multiple of 8 is passed over by searching again from
// the byte after it; the search never looks at the needle's own bytes, so
// every distance it yields is at least 8, and a usable one at least 9.
uint32_t search_tier(const uint8_t* input, uint32_t tier_start, uint32_t position) {
  const uint8_t* needle = input + position;
  uint32_t from = tier_start;
  while (from < position) {
    const uint32_t found = bigram_search(input + from, position - from, needle, kMorsquetMatchBytes);
    if (found == kNoOccurrence) return kNoMorsquetMatch;
    const uint32_t distance = position - (from + found);
    if (distance % kMorsquetMatchBytes != 0) return distance;
    from += found + 1;
  }
  return kNoMorsquetMatch;
}

}  // namespace

uint32_t morsquet_find_match_literal(const uint8_t* input, uint32_t window_base, uint32_t position) {
  QUELVORAN_REQUIRE(window_base == morsquet_window_base(position));
  // Offsets rather than pointers: the near tier's start may lie past the
  // input's end while the window is still filling.
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (near_start < position) {
    const uint32_t distance = search_tier(input, near_start, position);
    if (distance != kNoMorsquetMatch) return distance;
  }
  // The full tier searches the near tier's stretch again; what the near tier
  // passed over is passed over again, so it can only find something further
  // back.
  return search_tier(input, window_base, position);
}

#include "morsquet/morsquet_fast_finder.h"

#include <algorithm>

#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_match_finder.h"
#include "search/fast_search.h"

namespace {

// The distance of the leftmost occurrence among the starts [from, end) whose
// distance is not a multiple of 8, or kNoMorsquetMatch. REQUIRES: from < end
// <= position - 7.
uint32_t scan_tier(const uint8_t* input, uint32_t from, uint32_t end, uint32_t position) {
  const uint32_t distance_base = position - from;
  const uint32_t found =
      fast_search_8_skipping_multiples_of_8(input + from, end - from, input + position, distance_base);
  return found == kNoOccurrence ? kNoMorsquetMatch : distance_base - found;
}

}  // namespace

uint32_t morsquet_find_match_fast(const uint8_t* input, uint32_t window_base, uint32_t position) {
  // The first start whose 8 bytes would run past current.
  uint32_t end = position >= kMorsquetMatchBytes - 1 ? position - (kMorsquetMatchBytes - 1) : 0;
  // An offset, not a pointer: while the window fills it may lie past the input.
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (near_start < position) {
    if (near_start < end) {
      const uint32_t distance = scan_tier(input, near_start, end, position);
      if (distance != kNoMorsquetMatch) return distance;
    }
    end = std::min(end, near_start);
  }
  if (window_base < end) return scan_tier(input, window_base, end, position);
  return kNoMorsquetMatch;
}

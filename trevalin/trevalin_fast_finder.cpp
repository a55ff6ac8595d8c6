#include "trevalin/trevalin_fast_finder.h"

#include <algorithm>

#include "search/fast_search.h"
#include "search/load_store.h"
#include "trevalin/trevalin_format.h"

namespace {

constexpr SearchHit kNoHit = {kNoOccurrence, 0};

// The near tier holds at most 24 starts for an 8-byte needle, too few to pay
// for a vector scan's setup, so it is compared start by start. Same answer
// as fast_search_16_or_8: the leftmost 16-byte occurrence among starts below
// count16, else the leftmost 8-byte one below count8.
// REQUIRES: count16 <= count8; haystack[i, i + 8) readable for i < count8 and
// haystack[i, i + 16) for i < count16.
SearchHit scan_near_tier(const uint8_t* haystack, uint32_t count16, uint32_t count8, const uint8_t* needle) {
  const uint64_t head = load64(needle);
  uint32_t i = 0;
  while (i < count8 && load64(haystack + i) != head) ++i;
  if (i == count8) return kNoHit;
  const uint32_t first8 = i;
  // No 16-byte occurrence lies before the first 8-byte one.
  if (first8 < count16) {
    const uint64_t tail = load64(needle + 8);
    for (uint32_t j = first8; j < count16; ++j) {
      if (load64(haystack + j) == head && load64(haystack + j + 8) == tail) return {j, kTrevalinLongMatchBytes};
    }
  }
  return {first8, kTrevalinShortMatchBytes};
}

struct Tier {
  uint32_t start;  // offset from the window base
  uint32_t token_bytes;
};

// Nearest first: the search order is the token-size order.
constexpr Tier kTiers[] = {
    {kTrevalinNearTierStart, 1},
    {kTrevalinShortTierStart, 2},
    {kTrevalinMidTierStart, 3},
    {kTrevalinFullTierStart, 3},
};

}  // namespace

TrevalinMatch trevalin_find_match_fast(const uint8_t* input, uint32_t window_base, uint32_t position) {
  const uint8_t* const needle = input + position;
  // Starts at or past these ends are out of the search: at first because the
  // candidate would run past current, later because a nearer tier already
  // showed that no 8-byte occurrence starts there.
  uint32_t end8 = position >= kTrevalinShortMatchBytes - 1 ? position - (kTrevalinShortMatchBytes - 1) : 0;
  uint32_t end16 = position >= kTrevalinLongMatchBytes - 1 ? position - (kTrevalinLongMatchBytes - 1) : 0;
  for (const Tier& tier : kTiers) {
    const uint32_t start = window_base + tier.start;
    if (start >= position) continue;
    if (start < end8) {
      const uint32_t count8 = end8 - start;
      const uint32_t count16 = end16 > start ? end16 - start : 0;
      const SearchHit hit = tier.token_bytes == 1 ? scan_near_tier(input + start, count16, count8, needle)
                                                  : fast_search_16_or_8(input + start, count16, count8, needle);
      if (hit.offset != kNoOccurrence) return {hit.length, tier.token_bytes, position - (start + hit.offset)};
    }
    end8 = std::min(end8, start);
    end16 = std::min(end16, start);
  }
  return {0, 0, 0};
}

#include "reference/trevalin_literal_finder.h"

#include "search/bigram_search.h"
#include "common/invariant.h"
#include "common/load_store.h"
#include "trevalin/trevalin_format.h"

namespace {

// The near tier is at most 31 bytes long, too short to pay for clearing the
// search's pair table, so it is scanned directly. Returns the leftmost start
// in [from, current - n] whose n bytes equal those at current, or
// kNoOccurrence. REQUIRES: current - from >= n.
uint32_t scan_near_tier(const uint8_t* input, uint32_t from, uint32_t current, uint32_t n) {
  QUELVORAN_REQUIRE(current - from >= n);
  const uint8_t* needle = input + current;
  const uint16_t first_pair = load16(needle);
  for (uint32_t candidate = from; candidate <= current - n; ++candidate) {
    const uint8_t* bytes = input + candidate;
    if (load16(bytes) != first_pair) continue;
    uint32_t j = 2;
    while (j < n && bytes[j] == needle[j]) ++j;
    if (j == n) return candidate;
  }
  return kNoOccurrence;
}

struct FarTier {
  uint32_t start;
  uint32_t token_bytes;
};

constexpr FarTier kFarTiers[] = {
    {kTrevalinShortTierStart, 2},
    {kTrevalinMidTierStart, 3},
    {kTrevalinFullTierStart, 3},
};

constexpr uint32_t kNeedleLengths[] = {kTrevalinLongMatchBytes, kTrevalinShortMatchBytes};

}  // namespace

TrevalinMatch trevalin_find_match_literal(const uint8_t* input, uint32_t window_base, uint32_t position) {
  QUELVORAN_REQUIRE(window_base == trevalin_window_base(position));
  const uint32_t near_start = window_base + kTrevalinNearTierStart;
  if (near_start < position) {
    for (uint32_t n : kNeedleLengths) {
      if (position - near_start < n) continue;
      const uint32_t found = scan_near_tier(input, near_start, position, n);
      if (found != kNoOccurrence) return {n, 1, position - found};
    }
  }
  for (const FarTier& tier : kFarTiers) {
    const uint32_t start = window_base + tier.start;
    if (start >= position) continue;
    for (uint32_t n : kNeedleLengths) {
      const uint32_t found = bigram_search(input + start, position - start, input + position, n);
      if (found != kNoOccurrence) return {n, tier.token_bytes, position - (start + found)};
    }
  }
  return {0, 0, 0};
}

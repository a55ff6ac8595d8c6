#include "trevalin/trevalin_fast_finder.h"

#include <algorithm>
#include <bit>

#include "search/bigram_search.h"
#include "search/fast_search.h"
#include "search/load_store.h"
#include "trevalin/trevalin_anchor_scan.h"
#include "trevalin/trevalin_format.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kBatch = kTrevalinBatchPositions;
static_assert(kBatch >= 1 && kBatch <= kTrevalinShortMatchBytes);
constexpr uint32_t kAllNeedles = (1u << kBatch) - 1;
constexpr uint32_t kGroup = kTrevalinAnchorGroup;

// The anchor of an occurrence of needle j at start i is i + kAnchorLag - j:
// the place of the byte input[p + kAnchorLag], the first byte every needle of
// the batch holds. The filter tests shared bytes at these offsets from it.
constexpr uint32_t kAnchorLag = kBatch - 1;
constexpr uint32_t kFilterOffsets[kTrevalinAnchorFilterBytes] = {0, 1, 2};
static_assert(kFilterOffsets[kTrevalinAnchorFilterBytes - 1] + kAnchorLag < kTrevalinShortMatchBytes,
              "the filter must test bytes every needle of the batch holds");

constexpr uint32_t kNone = kNoOccurrence;

struct Tier {
  uint32_t start;  // offset from the window base
  uint32_t token_bytes;
};

// Nearest first: the search order is the token-size order.
constexpr Tier kNearTier = {kTrevalinNearTierStart, 1};
constexpr Tier kFarTiers[] = {
    {kTrevalinShortTierStart, 2},
    {kTrevalinMidTierStart, 3},
    {kTrevalinFullTierStart, 3},
};

// One position of the batch: its needle and what is left of its window.
struct Needle {
  uint64_t head;  // input[position, position + 8)
  uint64_t tail;  // input[position + 8, position + 16)
  uint32_t position;
  uint32_t window_base;
  // Starts at or past these are out of the search: at first because the
  // candidate would run past the position, later because a nearer tier
  // showed that no 8-byte occurrence starts there.
  uint32_t end8;
  uint32_t end16;
};

Needle make_needle(const uint8_t* input, uint32_t position) {
  const uint32_t end8 = position >= kTrevalinShortMatchBytes - 1 ? position - (kTrevalinShortMatchBytes - 1) : 0;
  const uint32_t end16 = position >= kTrevalinLongMatchBytes - 1 ? position - (kTrevalinLongMatchBytes - 1) : 0;
  return {
      load64(input + position), load64(input + position + 8), position, trevalin_window_base(position), end8, end16};
}

// What one tier holds for one needle: the leftmost 8-byte occurrence, and the
// leftmost 16-byte one, which wins.
struct TierHits {
  uint32_t first8;
  uint32_t first16;
};

TrevalinMatch match_of(const TierHits& hits, const Needle& needle, uint32_t token_bytes) {
  if (hits.first16 != kNone) return {kTrevalinLongMatchBytes, token_bytes, needle.position - hits.first16};
  return {kTrevalinShortMatchBytes, token_bytes, needle.position - hits.first8};
}

// The needle's starts in a tier beginning at tier_start: [tier_start, end8)
// for 8 bytes, [tier_start, end16) for 16. Empty when the tier does not exist
// yet or has no room for an 8-byte candidate.
bool tier_has_room(const Needle& needle, uint32_t tier_start) {
  return tier_start < needle.position && tier_start < needle.end8;
}

// After a tier with no occurrence for the needle: a farther tier's must start
// before this one's.
void clear_tier(Needle& needle, uint32_t tier_start) {
  if (tier_start >= needle.position) return;
  needle.end8 = std::min(needle.end8, tier_start);
  needle.end16 = std::min(needle.end16, tier_start);
}

// The near tier holds at most 24 starts for an 8-byte needle, too few to pay
// for the vector filter, so it is compared start by start for one needle.
TierHits scan_near_tier(const uint8_t* input, const Needle& needle, uint32_t tier_start) {
  uint32_t i = tier_start;
  while (i < needle.end8 && load64(input + i) != needle.head) ++i;
  if (i == needle.end8) return {kNone, kNone};
  TierHits hits = {i, kNone};
  // No 16-byte occurrence lies before the first 8-byte one.
  for (; i < needle.end16; ++i) {
    if (load64(input + i) == needle.head && load64(input + i + 8) == needle.tail) {
      hits.first16 = i;
      break;
    }
  }
  return hits;
}

// Bit j set when needle j's 8 bytes occur at anchor - kAnchorLag + j, for
// the needles in `among`, one compare each.
uint32_t needles_at_anchor_one_by_one(const uint8_t* input, uint32_t anchor, uint32_t among,
                                      const Needle (&needles)[kBatch]) {
  uint32_t at = 0;
  for (; among != 0; among &= among - 1) {
    const uint32_t j = static_cast<uint32_t>(std::countr_zero(among));
    if (load64(input + anchor - kAnchorLag + j) == needles[j].head) at |= 1u << j;
  }
  return at;
}

// The same for all needles at once: the 16 bytes from the start of needle
// 0's candidate against the 16 bytes from position p. Needle j occurs exactly
// when bytes j .. j + 7 of both agree, a run of 8 set bits from bit j of the
// equality mask. REQUIRES: anchor >= kAnchorLag; input[anchor - kAnchorLag,
// anchor - kAnchorLag + 16) readable.
uint32_t needles_at_anchor(const uint8_t* input, uint32_t anchor, const uint8_t* batch_text) {
  const uint8_t* const candidate = input + anchor - kAnchorLag;
#if defined(__x86_64__)
  const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(candidate)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(batch_text)));
  uint32_t run = static_cast<uint32_t>(_mm_movemask_epi8(equal));
#else
  uint32_t run = 0;
  for (uint32_t r = 0; r < 16; ++r) run |= uint32_t{candidate[r] == batch_text[r]} << r;
#endif
  run &= run >> 1;  // bit r: bytes r .. r + 1 agree
  run &= run >> 2;  // r .. r + 3
  run &= run >> 4;  // r .. r + 7
  return run & kAllNeedles;
}

// One pass over a far tier for the needles in `wanted` (bit j: needle j).
// Fills hits[j] for each of them and returns the needles with an 8-byte
// occurrence in the tier.
//
// The pass walks the anchors in increasing order, so each needle meets its
// occurrences from the left: its first 8-byte one is its leftmost, and so is
// its first 16-byte one. A needle is dropped once its 16-byte occurrence is
// found, and every needle after a needle with any occurrence is dropped too,
// since that position will never be asked for. The pass ends when no needle
// is left or the anchors run out.
template <bool kVectorCompare>
uint32_t scan_far_tier(const uint8_t* input, const Needle (&needles)[kBatch], uint32_t wanted, uint32_t tier_offset,
                       const TrevalinAnchorFilter& filter, TrevalinListPassingAnchors list_passing_anchors,
                       TierHits (&hits)[kBatch]) {
  // Each needle's starts as anchors: [anchor_lo, anchor_end). With a full
  // window these are the same for every needle; [core_lo, core_end) is
  // where they all overlap.
  uint32_t anchor_lo[kBatch];
  uint32_t anchor_end[kBatch];
  uint32_t scanning = 0;
  uint32_t lo = UINT32_MAX, end = 0;
  uint32_t core_lo = 0, core_end = UINT32_MAX;
  for (uint32_t j = 0; j < kBatch; ++j) {
    hits[j] = {kNone, kNone};
    if ((wanted >> j & 1) == 0) continue;
    const Needle& needle = needles[j];
    const uint32_t tier_start = needle.window_base + tier_offset;
    if (!tier_has_room(needle, tier_start)) continue;
    anchor_lo[j] = tier_start + kAnchorLag - j;
    anchor_end[j] = needle.end8 + kAnchorLag - j;
    lo = std::min(lo, anchor_lo[j]);
    end = std::max(end, anchor_end[j]);
    core_lo = std::max(core_lo, anchor_lo[j]);
    core_end = std::min(core_end, anchor_end[j]);
    scanning |= 1u << j;
  }
  const uint8_t* const batch_text = input + needles[0].position;
  uint32_t found = 0;
  uint32_t from = lo;
  TrevalinPassingAnchors passing;
  // One anchor first, then ever more per call (see the list's contract).
  uint32_t anchors_wanted = 1;
  while (scanning != 0 && from < end) {
    list_passing_anchors(input, lo, from, end, filter, anchors_wanted, passing);
    anchors_wanted = std::min(2 * anchors_wanted, kGroup);
    for (uint32_t n = 0; n < passing.count && scanning != 0; ++n) {
      const uint32_t anchor = passing.anchors[n];
      uint32_t in_range = scanning;
      if (anchor < core_lo || anchor >= core_end) {
        in_range = 0;
        for (uint32_t rest = scanning; rest != 0; rest &= rest - 1) {
          const uint32_t j = static_cast<uint32_t>(std::countr_zero(rest));
          if (anchor >= anchor_lo[j] && anchor < anchor_end[j]) in_range |= 1u << j;
        }
      }
      // Most anchors the filter lets through hold no needle at all: one
      // test for all of them before any is looked at alone.
      uint32_t at = kVectorCompare && anchor >= kAnchorLag
                        ? needles_at_anchor(input, anchor, batch_text) & in_range
                        : needles_at_anchor_one_by_one(input, anchor, in_range, needles);
      while (at != 0) {
        const uint32_t j = static_cast<uint32_t>(std::countr_zero(at));
        at &= at - 1;
        if ((scanning >> j & 1) == 0) continue;
        const Needle& needle = needles[j];
        const uint32_t start = anchor - kAnchorLag + j;
        if (hits[j].first8 == kNone) {
          hits[j].first8 = start;
          found |= 1u << j;
          const uint32_t up_to_j = (2u << j) - 1;
          scanning &= up_to_j;
          at &= up_to_j;
        }
        if (start < needle.end16 && load64(input + start + 8) == needle.tail) {
          hits[j].first16 = start;
          scanning &= ~(1u << j);
        }
      }
    }
    from = passing.resume;
  }
  return found;
}

void answer_batch(TrevalinFastFinder& finder, const uint8_t* input, uint32_t position) {
  // Only positions the encoder may search: position + 17 < input_size.
  const uint32_t count = std::min(kBatch, finder.input_size - kTrevalinTailMargin - position);
  Needle needles[kBatch];
  for (uint32_t j = 0; j < count; ++j) needles[j] = make_needle(input, position + j);
  finder.batch_position = position;
  finder.batch_count = count;
  for (uint32_t j = 0; j < count; ++j) finder.answers[j] = {0, 0, 0};

  // Bit j: the answer at position + j is still open and may be asked for.
  uint32_t open = kAllNeedles >> (kBatch - count);
  auto settle = [&](uint32_t j, TrevalinMatch match) {
    finder.answers[j] = match;
    finder.batch_count = j + 1;
    open &= (1u << j) - 1;
  };

  for (uint32_t j = 0; j < count; ++j) {
    Needle& needle = needles[j];
    const uint32_t tier_start = needle.window_base + kNearTier.start;
    if (tier_has_room(needle, tier_start)) {
      const TierHits hits = scan_near_tier(input, needle, tier_start);
      if (hits.first8 != kNone) {
        settle(j, match_of(hits, needle, kNearTier.token_bytes));
        break;
      }
    }
    clear_tier(needle, tier_start);
  }

  TrevalinAnchorFilter filter;
  for (uint32_t k = 0; k < kTrevalinAnchorFilterBytes; ++k) {
    filter.offsets[k] = kFilterOffsets[k];
    filter.bytes[k] = input[position + kAnchorLag + kFilterOffsets[k]];
  }
  const TrevalinListPassingAnchors list_passing_anchors = trevalin_list_passing_anchors_for_active_path();
  // The portable path compares without vectors throughout, as a processor
  // without them would.
  const bool vector_compare = active_search_path() != SearchPath::kPortable;
  for (const Tier& tier : kFarTiers) {
    if (open == 0) break;
    TierHits hits[kBatch];
    const uint32_t found =
        vector_compare ? scan_far_tier<true>(input, needles, open, tier.start, filter, list_passing_anchors, hits)
                       : scan_far_tier<false>(input, needles, open, tier.start, filter, list_passing_anchors, hits);
    if (found != 0) {
      const uint32_t j = static_cast<uint32_t>(std::countr_zero(found));
      settle(j, match_of(hits[j], needles[j], tier.token_bytes));
    }
    for (uint32_t rest = open; rest != 0; rest &= rest - 1) {
      const uint32_t j = static_cast<uint32_t>(std::countr_zero(rest));
      clear_tier(needles[j], needles[j].window_base + tier.start);
    }
  }
}

}  // namespace

TrevalinFastFinder trevalin_fast_finder_start(uint32_t input_size) {
  TrevalinFastFinder finder;
  finder.input_size = input_size;
  finder.batch_position = 0;
  finder.batch_count = 0;
  return finder;
}

TrevalinMatch trevalin_find_match_fast(TrevalinFastFinder& finder, const uint8_t* input, uint32_t window_base,
                                       uint32_t position) {
  (void)window_base;  // each position of a batch has its own
  const uint32_t held = position - finder.batch_position;
  if (position < finder.batch_position || held >= finder.batch_count) answer_batch(finder, input, position);
  return finder.answers[position - finder.batch_position];
}

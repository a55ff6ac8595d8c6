#include "morsquet/morsquet_fast_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "morsquet/morsquet_anchor_scan.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_match_finder.h"
#include "search/fast_search.h"
#include "search/load_store.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t kBatch = kMorsquetBatchPositions;
static_assert(kBatch >= 1 && kBatch <= kMorsquetMatchBytes);
constexpr uint32_t kAllNeedles = (1u << kBatch) - 1;
constexpr uint32_t kGroup = kMorsquetAnchorGroup;

// The anchor of an occurrence of needle j at start i is i + kAnchorLag - j:
// the place of the byte input[p + kAnchorLag], the first byte every needle of
// the batch holds. The filter tests shared bytes at these offsets from it.
constexpr uint32_t kAnchorLag = kBatch - 1;
constexpr uint32_t kFilterOffsets[kMorsquetAnchorFilterBytes] = {0, 1, 2};
static_assert(kFilterOffsets[kMorsquetAnchorFilterBytes - 1] + kAnchorLag < kMorsquetMatchBytes,
              "the filter must test bytes every needle of the batch holds");

// Bytes compared at once to test every needle at an anchor.
constexpr uint32_t kBatchTextBytes = 16;
static_assert(kAnchorLag + kMorsquetMatchBytes <= kBatchTextBytes);

// One position of the batch: its needle and what is left of its window.
struct Needle {
  uint64_t head;  // input[position, position + 8)
  uint32_t position;
  uint32_t window_base;
  // Starts at or past end are out of the search: at first because the
  // candidate would run past the position, later because the near tier
  // accepted nothing there.
  uint32_t end;
};

Needle make_needle(const uint8_t* input, uint32_t position) {
  const uint32_t end = position >= kMorsquetMatchBytes - 1 ? position - (kMorsquetMatchBytes - 1) : 0;
  return {load64(input + position), position, morsquet_window_base(position), end};
}

bool tier_has_room(const Needle& needle, uint32_t tier_start) {
  return tier_start < needle.position && tier_start < needle.end;
}

// After a tier that accepted nothing for the needle: whatever a farther tier
// accepts starts before this one's start.
void clear_tier(Needle& needle, uint32_t tier_start) {
  if (tier_start < needle.position) needle.end = std::min(needle.end, tier_start);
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
// 0's candidate against the batch text, the 16 bytes from position p. Needle
// j occurs exactly when bytes j .. j + 7 of both agree, a run of 8 set bits
// from bit j of the equality mask. REQUIRES: anchor >= kAnchorLag;
// input[anchor - kAnchorLag, anchor - kAnchorLag + 16) readable.
uint32_t needles_at_anchor(const uint8_t* input, uint32_t anchor, const uint8_t (&batch_text)[kBatchTextBytes]) {
  const uint8_t* const candidate = input + anchor - kAnchorLag;
#if defined(__x86_64__)
  const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(candidate)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(batch_text)));
  uint32_t run = static_cast<uint32_t>(_mm_movemask_epi8(equal));
#else
  uint32_t run = 0;
  for (uint32_t r = 0; r < kBatchTextBytes; ++r) run |= uint32_t{candidate[r] == batch_text[r]} << r;
#endif
  run &= run >> 1;  // bit r: bytes r .. r + 1 agree
  run &= run >> 2;  // r .. r + 3
  run &= run >> 4;  // r .. r + 7
  return run & kAllNeedles;
}

// One pass over a tier for the needles in `wanted`. Returns the needles with
// an accepted occurrence in the tier, with its start in first[j].
//
// The pass walks the anchors in increasing order, so each needle meets its
// occurrences from the left and its first is its leftmost. A needle is
// dropped once found, and every needle after it too, since those positions
// will never be asked for. The pass ends when no needle is left or the
// anchors run out.
template <bool kVectorCompare>
uint32_t scan_tier(const uint8_t* input, const Needle (&needles)[kBatch], uint32_t wanted, uint32_t tier_offset,
                   const MorsquetAnchorFilter& filter, const uint8_t (&batch_text)[kBatchTextBytes],
                   MorsquetListPassingAnchors list_passing_anchors, uint32_t (&first)[kBatch]) {
  // Each needle's starts as anchors: [anchor_lo, anchor_end). With a full
  // window these are the same for every needle; [core_lo, core_end) is
  // where they all overlap.
  uint32_t anchor_lo[kBatch];
  uint32_t anchor_end[kBatch];
  uint32_t scanning = 0;
  uint32_t lo = UINT32_MAX, end = 0;
  uint32_t core_lo = 0, core_end = UINT32_MAX;
  for (uint32_t j = 0; j < kBatch; ++j) {
    if ((wanted >> j & 1) == 0) continue;
    const Needle& needle = needles[j];
    const uint32_t tier_start = needle.window_base + tier_offset;
    if (!tier_has_room(needle, tier_start)) continue;
    anchor_lo[j] = tier_start + kAnchorLag - j;
    anchor_end[j] = needle.end + kAnchorLag - j;
    lo = std::min(lo, anchor_lo[j]);
    end = std::max(end, anchor_end[j]);
    core_lo = std::max(core_lo, anchor_lo[j]);
    core_end = std::min(core_end, anchor_end[j]);
    scanning |= 1u << j;
  }
  uint32_t found = 0;
  uint32_t from = lo;
  MorsquetPassingAnchors passing;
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
      const uint32_t at = kVectorCompare && anchor >= kAnchorLag
                              ? needles_at_anchor(input, anchor, batch_text) & in_range
                              : needles_at_anchor_one_by_one(input, anchor, in_range, needles);
      if (at != 0) {
        // The first needle here is the leftmost occurrence of that needle;
        // the ones after it here need no answer any more.
        const uint32_t j = static_cast<uint32_t>(std::countr_zero(at));
        first[j] = anchor - kAnchorLag + j;
        found |= 1u << j;
        scanning &= (1u << j) - 1;
      }
    }
    from = passing.resume;
  }
  return found;
}

constexpr uint32_t kTierOffsets[] = {kMorsquetNearTierOffset, 0};  // nearest first

void answer_batch(MorsquetFastFinder& finder, const uint8_t* input, uint32_t position) {
  // Only positions the encoder may search: position + 9 < input_size.
  const uint32_t count = std::min(kBatch, finder.input_size - kMorsquetTailMargin - position);
  Needle needles[kBatch];
  for (uint32_t j = 0; j < count; ++j) needles[j] = make_needle(input, position + j);
  finder.batch_position = position;
  finder.batch_count = count;
  for (uint32_t j = 0; j < count; ++j) finder.distances[j] = kNoMorsquetMatch;

  // The needles end at most 9 bytes before the input's end; the batch text
  // may reach past it, and is copied so that nothing there is read.
  uint8_t batch_text[kBatchTextBytes] = {};
  std::memcpy(batch_text, input + position, std::min(kBatchTextBytes, finder.input_size - position));
  MorsquetAnchorFilter filter;
  for (uint32_t k = 0; k < kMorsquetAnchorFilterBytes; ++k) {
    filter.offsets[k] = kFilterOffsets[k];
    filter.bytes[k] = batch_text[kAnchorLag + kFilterOffsets[k]];
  }
  // The anchor a holds an occurrence at distance position + kAnchorLag - a.
  filter.banned_residue = (position + kAnchorLag) & 7;
  const MorsquetListPassingAnchors list_passing_anchors = morsquet_list_passing_anchors_for_active_path();
  // The portable path compares without vectors throughout, as a processor
  // without them would.
  const bool vector_compare = active_search_path() != SearchPath::kPortable;

  // Bit j: the answer at position + j is still open and may be asked for.
  uint32_t open = kAllNeedles >> (kBatch - count);
  for (const uint32_t tier_offset : kTierOffsets) {
    if (open == 0) break;
    uint32_t first[kBatch];
    const uint32_t found =
        vector_compare
            ? scan_tier<true>(input, needles, open, tier_offset, filter, batch_text, list_passing_anchors, first)
            : scan_tier<false>(input, needles, open, tier_offset, filter, batch_text, list_passing_anchors, first);
    if (found != 0) {
      const uint32_t j = static_cast<uint32_t>(std::countr_zero(found));
      finder.distances[j] = needles[j].position - first[j];
      finder.batch_count = j + 1;
      open &= (1u << j) - 1;
    }
    for (uint32_t rest = open; rest != 0; rest &= rest - 1) {
      const uint32_t j = static_cast<uint32_t>(std::countr_zero(rest));
      clear_tier(needles[j], needles[j].window_base + tier_offset);
    }
  }
}

}  // namespace

MorsquetFastFinder morsquet_fast_finder_start(uint32_t input_size) {
  MorsquetFastFinder finder;
  finder.input_size = input_size;
  finder.batch_position = 0;
  finder.batch_count = 0;
  return finder;
}

uint32_t morsquet_find_match_fast(MorsquetFastFinder& finder, const uint8_t* input, uint32_t window_base,
                                  uint32_t position) {
  (void)window_base;  // each position of a batch has its own
  const uint32_t held = position - finder.batch_position;
  if (position < finder.batch_position || held >= finder.batch_count) answer_batch(finder, input, position);
  return finder.distances[position - finder.batch_position];
}

#include "trevalin/trevalin_index_finder.h"

#include <algorithm>
#include <bit>

#include "search/load_store.h"
#include "trevalin/trevalin_first_occurrence_finder.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_novelty.h"

namespace {

constexpr uint32_t kShortHead = 0;
constexpr uint32_t kMidHead = 1;
constexpr uint32_t kRingMask = kTrevalinRingSlots - 1;
// Above the novelty threshold (trevalin/trevalin_novelty.h: random-like
// data) the look-ahead changes:
// - The 16-byte index's lines are fetched only for the positions that will
//   probe it: one whose 8 bytes occurred before when it entered the 8-byte
//   index (its 16-byte insertion comes 8 positions later), and the next
//   search after a match; not a wasted line for every position.
// - The 8-byte index takes a new key at nearly every position, its load is
//   near the highest, and a probe run mostly crosses into the next line:
//   both lines are fetched.
// Elsewhere (text, most binary data) most positions use both indexes, and
// the 16-byte lines come 32 positions ahead as the 8-byte ones.

void prefetch16(const TrevalinIndexFinder& finder, uint32_t q) {
  if (match_index_held(finder.progress16, q)) {
    __builtin_prefetch(
        finder.index16.slots + match_index_home_of(finder.index16, finder.progress16.hashes[q % kMatchIndexHashRing]),
        0, 3);
  }
}

// The 16-byte index leaves out a position whose 8 bytes occur nowhere else
// in the window when it enters the 8-byte index (more than a quarter of
// text, most of binary data, all of random bytes): while a key has one
// occurrence, its 16-byte question is one comparison. unindexed16[q] marks
// such a q. When its key's second occurrence enters, q goes into the
// 16-byte index after all: at once if its turn has passed, else at its turn.
// So a key with two or more occurrences has all of them indexed by 16
// bytes, in order, as every key had before.
// The look-ahead and the two indexes' entries are separate loops, each over
// the step the encoder took. Measured slower on 4 MiB inputs: one loop
// taking each position through all three (4-9%; the loops mispredict their
// exits, but each overlaps its entries' misses), a first pass probing the
// step's positions for their entries (10-14%: a probe costs its branches and
// instructions more than its misses), and taking a left-out q in after the
// step's other entries with its line fetched first (3-9%). Counting the
// loops in locals rather than in the progress records was no faster.
void catch_up(TrevalinIndexFinder& finder, const uint8_t* input, uint32_t window_base, uint32_t position) {
  uint8_t* const unindexed16 = finder.unindexed16;
  auto indexed16 = [unindexed16](uint32_t q) { return unindexed16[q & kRingMask] == 0; };
  if (finder.progress8.inserted < window_base) {
    // The first search comes with the window past the input start: the
    // positions before it never enter.
    finder.progress8.inserted = finder.progress16.inserted = finder.swept = window_base;
  }
  if (window_base - finder.swept >= kTrevalinSweepStride) {
    // Before any position enters, so that the sweep's bounds hold for it.
    trevalin_sweep(finder.index8, input, window_base);
    trevalin_sweep(finder.index16, input, window_base);
    finder.swept = window_base;
    match_index_rehome(finder.progress8);
    match_index_rehome(finder.progress16);
  }
  const uint32_t look_ahead_end = std::min(position + kMatchIndexPrefetchAhead, finder.key_end);
  const bool novel = trevalin_novel_stretch(finder.novelty);
  if (novel) {
    match_index_look_ahead<TrevalinIndex8, true, true>(finder.index8, finder.progress8, input, look_ahead_end);
    match_index_look_ahead<TrevalinIndex16, false>(finder.index16, finder.progress16, input, look_ahead_end);
  } else {
    match_index_look_ahead(finder.index8, finder.progress8, input, look_ahead_end);
    match_index_look_ahead(finder.index16, finder.progress16, input, look_ahead_end);
  }
  trevalin_sweep_enter(finder.index8, finder.prev8, finder.progress8, input, window_base, position,
                       match_index_every_position, [&](uint32_t q, MatchIndexInsertion insertion) {
                         unindexed16[q & kRingMask] = insertion.created ? 1 : 0;
                         finder.novelty = trevalin_novelty_after(finder.novelty, insertion.created);
                         if (novel && !insertion.created) prefetch16(finder, q);
                         const uint32_t first = insertion.only_earlier;
                         if (first == kNoPosition || unindexed16[first & kRingMask] == 0) return;
                         unindexed16[first & kRingMask] = 0;
                         if (first < finder.progress16.inserted) {
                           trevalin_sweep_insert_at(
                               finder.index16, nullptr, first, window_base,
                               match_index_probe_held<false>(finder.index16, finder.progress16, input, first));
                         }
                       });
  trevalin_sweep_enter(finder.index16, nullptr, finder.progress16, input, window_base, position, indexed16,
                       match_index_no_report);
}

// The near tier, start by start: the leftmost 16-byte occurrence in [from,
// position - 16], else the leftmost 8-byte one. At most 16 and 24 starts.
// REQUIRES: an 8-byte occurrence starts in [from, position - 8].
TrevalinMatch scan_near_tier(const uint8_t* input, uint32_t from, uint32_t position) {
  const uint8_t* needle = input + position;
  const uint64_t head = load64(needle);
  const uint64_t tail = load64(needle + 8);
  for (uint32_t c = from; c + kTrevalinLongMatchBytes <= position; ++c) {
    if (load64(input + c) == head && load64(input + c + 8) == tail) return {kTrevalinLongMatchBytes, 1, position - c};
  }
  uint32_t c = from;
  while (load64(input + c) != head) ++c;
  return {kTrevalinShortMatchBytes, 1, position - c};
}

// The leftmost occurrence at or after a tier's start. The lazy head walks
// forward from the past, and a second walk goes back from the tail along
// the previous-occurrence links, one step each in turn: the first to reach
// the answer ends both, and the head keeps it. A head left far behind (its
// tier not asked for this key in a long while) passes cold links, each a
// dependent miss; the backward walk passes the tier's own occurrences,
// recently written. Taking turns keeps the forward walk's bound: each step
// back is paid for by a step forward.
// The mid tier's head never passes the short tier's answer (its start is
// earlier, and a head stops at the first occurrence past its start), so a
// short-tier walk begins at whichever of the two lies further on.
// REQUIRES: record.tail >= start >= the window start, the full head walked
// to the window.
template <typename Index>
uint32_t leftmost(const Index& index, const uint32_t* prev, typename Index::Record& record, uint32_t tier,
                  uint32_t start) {
  typename Index::Head& head = record.lazy[tier];
  if (tier == kShortHead && head.at < record.lazy[kMidHead].at) head = record.lazy[kMidHead];
  if (head.at < record.full.at) head = record.full;
  if (head.at >= start) return head.at;
  uint32_t back = match_record_tail(record);
  for (;;) {
    const uint32_t forward = index.next[head.at & index.ring_mask];
    if (forward >= start) {
      head.at = forward;
      return forward;
    }
    head.at = forward;
    const uint32_t before = prev[back & index.ring_mask];
    if (before == kNoPosition || before < start) {
      head.at = back;
      return back;
    }
    back = before;
  }
}

// Where each part of the finder lies for an input of input_size bytes.
struct TrevalinWorkspaceLayout {
  uint32_t table_slots;
  uint32_t ring_slots;
  uint64_t prev8_offset;
  uint64_t index16_offset;
  uint64_t unindexed16_offset;
  uint64_t used_bytes;
};

TrevalinWorkspaceLayout layout_for(uint32_t input_size) {
  TrevalinWorkspaceLayout layout;
  layout.table_slots = trevalin_table_slots(std::min(input_size, kTrevalinSweepLiveKeys));
  // An input no longer than the ring never reuses a ring slot: a ring of
  // one slot per position is enough.
  layout.ring_slots = std::min(kTrevalinRingSlots, std::bit_ceil(std::max<uint32_t>(input_size, 1)));
  layout.prev8_offset = match_index_bytes<TrevalinIndex8>(layout.table_slots, layout.ring_slots);
  layout.index16_offset = layout.prev8_offset + trevalin_prev_ring_bytes(layout.ring_slots);
  layout.unindexed16_offset =
      layout.index16_offset + match_index_bytes<TrevalinIndex16>(layout.table_slots, layout.ring_slots);
  // The map keeps its full length and is indexed by kRingMask: only its
  // first input_size bytes are reached.
  layout.used_bytes = layout.unindexed16_offset + std::min(input_size, kTrevalinRingSlots);
  return layout;
}

}  // namespace

uint64_t trevalin_workspace_used_bytes(uint32_t input_size) {
  // trevalin_compress hands inputs this small to the first-occurrence finder.
  if (input_size <= kTrevalinFullTierOnlyBytes) return trevalin_first_occurrence_used_bytes(input_size);
  return layout_for(input_size).used_bytes;
}

TrevalinIndexFinder trevalin_index_finder_start(uint8_t* workspace, uint32_t input_size,
                                                WorkspaceContents contents) {
  const TrevalinWorkspaceLayout layout = layout_for(input_size);
  TrevalinIndexFinder finder;
  finder.index8 = match_index_attach<TrevalinIndex8>(workspace, layout.table_slots, layout.ring_slots, contents);
  finder.index16 = match_index_attach<TrevalinIndex16>(workspace + layout.index16_offset, layout.table_slots,
                                                       layout.ring_slots, contents);
  finder.prev8 = reinterpret_cast<uint32_t*>(match_index_aligned(workspace + layout.prev8_offset));
  finder.unindexed16 = workspace + layout.unindexed16_offset;
  finder.progress8 = match_index_progress_start();
  finder.progress16 = match_index_progress_start();
  finder.swept = 0;
  finder.novelty = 0;
  finder.key_end = input_size >= kTrevalinLongMatchBytes ? input_size - kTrevalinLongMatchBytes + 1 : 0;
  return finder;
}

namespace {

TrevalinMatch find_match(TrevalinIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                         uint32_t position) {
  catch_up(finder, input, window_base, position);
  // Only in random-like stretches does a search keep its run for the
  // insertion: elsewhere keeping it measured slower than probing anew.
  TrevalinIndex8::Record* record8 =
      trevalin_novel_stretch(finder.novelty)
          ? match_index_find_at<TrevalinIndex8, true>(finder.index8, finder.progress8, input, position)
          : match_index_find_at<TrevalinIndex8, false>(finder.index8, finder.progress8, input, position);
  if (record8 == nullptr || match_record_tail(*record8) < window_base) return {0, 0, 0};
  trevalin_full_to_window(finder.index8, *record8, window_base);

  const uint32_t newest8 = match_record_tail(*record8);
  const uint32_t near_start = window_base + kTrevalinNearTierStart;
  if (newest8 >= near_start) return scan_near_tier(input, near_start, position);
  uint32_t token_bytes = 3;
  uint32_t start = window_base;
  uint32_t head = kNoPosition;  // the lazy head of the tier, none for the full window
  if (newest8 >= window_base + kTrevalinShortTierStart) {
    token_bytes = 2;
    start = window_base + kTrevalinShortTierStart;
    head = kShortHead;
  } else if (newest8 >= window_base + kTrevalinMidTierStart) {
    start = window_base + kTrevalinMidTierStart;
    head = kMidHead;
  }
  if (record8->full.at == newest8 && finder.unindexed16[newest8 & kRingMask] != 0) {
    // The key's only occurrence, which the 16-byte index does not hold.
    const bool holds16 = newest8 + kTrevalinLongMatchBytes <= position &&
                         load64(input + newest8 + 8) == load64(input + position + 8);
    return {holds16 ? kTrevalinLongMatchBytes : kTrevalinShortMatchBytes, token_bytes, position - newest8};
  }
  TrevalinIndex16::Record* record16 =
      match_index_find_at<TrevalinIndex16, false>(finder.index16, finder.progress16, input, position);
  if (record16 != nullptr && match_record_tail(*record16) >= start) {
    trevalin_full_to_window(finder.index16, *record16, window_base);
    const uint32_t first16 =
        head == kNoPosition ? record16->full.at : match_index_leftmost(finder.index16, *record16, head, start).at;
    return {kTrevalinLongMatchBytes, token_bytes, position - first16};
  }
  const uint32_t first8 =
      head == kNoPosition ? record8->full.at : leftmost(finder.index8, finder.prev8, *record8, head, start);
  return {kTrevalinShortMatchBytes, token_bytes, position - first8};
}

}  // namespace

TrevalinMatch trevalin_find_match_indexed(TrevalinIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                          uint32_t position) {
  const TrevalinMatch match = find_match(finder, input, window_base, position);
  // A match says the 8 bytes here occurred; those after it likely do too.
  if (match.length != 0 && trevalin_novel_stretch(finder.novelty)) prefetch16(finder, position + match.length);
  return match;
}

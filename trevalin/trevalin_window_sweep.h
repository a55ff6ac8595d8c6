// How Trevalin's two indexes let positions leave the window: in a sweep over
// each table every kTrevalinSweepStride positions, not one removal per
// position.
//
// Why. A removal costs a random table line at the key of the position
// leaving, read and written back, in both indexes: as much memory traffic as
// the lookup and insertion of the position entering. A sweep reads the table
// in order, which the memory system streams.
//
// What this adds to search/match_index.h's table. A record whose
// occurrences all left the window stays until the next sweep: it is dead
// exactly when its tail lies before the window start, and every use checks
// that first (a lookup treats it as absent, an insertion starts it anew). A
// live record's full head may lie before the window; whoever reads it walks
// it on to the window start first (trevalin_full_to_window), and the lazy
// heads follow it as before. The sweep only deletes: walking every full head
// there would chase the links of every position that left, one dependent
// miss after another. It moves records, so the probe runs held for the
// positions ahead (MatchIndexProgress) start from home again after it
// (match_index_rehome).
//
// Bounds.
// - Links: an insertion walks the full head to the window before it moves
//   the tail, so a live record's full head lies less than a window before
//   its tail, which lies in the window: every head whose link is read lies
//   less than two windows before the newest position inserted, and the ring
//   (kTrevalinSweepRingSlots) is longer than that, so its slot still holds
//   the link. Dead records' links are never read.
// - Table: a sweep leaves only the keys of the window; until the next one,
//   the keys of fewer than window + stride positions, which the table is
//   sized for.
// - Work: each occurrence is walked past at most once by the full head and
//   once per lazy tier, as before; a sweep adds one pass over the table per
//   stride positions and one compaction per probe run holding keys that
//   died.
//
// The stride. A pass reads the whole table, so its cost per position is the
// table's size over the stride, and the load the lookups meet lies between
// window / slots just after a sweep and (window + stride) / slots just
// before the next. Twice the stride of a window, in a table sized for it
// (8M slots), measured 10-15% faster on 64 MiB inputs and 3-60% on 4 MiB
// ones (no sweep at all there, and a load of at most one half) than half a
// window in a table of 4M slots, for twice the memory; a stride of one
// window in the larger table was slower than two.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "search/match_index.h"
#include "trevalin/trevalin_match.h"

inline constexpr uint32_t kTrevalinSweepStride = 1u << 22;
inline constexpr uint32_t kTrevalinSweepRingSlots = std::bit_ceil(2 * kTrevalinWindowBytes + 1);
inline constexpr uint32_t kTrevalinSweepLiveKeys = kTrevalinWindowBytes + kTrevalinSweepStride;

// Moves a live record's full head on to the window start.
// REQUIRES: record.tail >= window_start.
template <typename Index>
inline void trevalin_full_to_window(const Index& index, typename Index::Record& record, uint32_t window_start) {
  while (record.full.at < window_start) record.full.at = index.next[record.full.at & index.ring_mask];
}

// Adds position q, whose key input[q, q + key length) lies in the given
// slot (match_index_slot), to a table that may hold dead records: a dead one
// is the key's record started anew, and a live one's full head is brought
// to the window before the one-occurrence test. prev: nullptr, or a second
// ring, of links to the previous occurrence of the same key (kNoPosition:
// none), on the index's ring mask.
template <typename Index>
inline MatchIndexInsertion trevalin_sweep_insert_at(Index& index, uint32_t* prev, uint32_t q, uint32_t window_start,
                                                    uint32_t slot) {
  typename Index::Record& record = index.slots[slot];
  // No head reads q's link before q's next occurrence writes it (a head stops
  // at the tail), but this store keeps the ring's lines written in order:
  // without it the store at the old tail below, a random line, measured 5-9%
  // slower on 4 MiB inputs. (One ring for both indexes, a position's two
  // links side by side, measured 1-6% slower.)
  index.next[q & index.ring_mask] = kNoPosition;
  if (match_record_tail(record) == kNoPosition || match_record_tail(record) < window_start) {
    if (prev != nullptr) prev[q & index.ring_mask] = kNoPosition;
    match_record_set_tail(record, q);
    record.full = {q};
    for (auto& head : record.lazy) head = {q};
    return {true, kNoPosition};
  }
  trevalin_full_to_window(index, record, window_start);
  const uint32_t tail = match_record_tail(record);
  const MatchIndexInsertion found = {false, record.full.at == tail ? tail : kNoPosition};
  index.next[tail & index.ring_mask] = q;
  if (prev != nullptr) prev[q & index.ring_mask] = tail;
  match_record_set_tail(record, q);
  return found;
}

// Removes the dead records of one probe run, from slot first_dead (dead) to
// the run's end, and moves each live record after it back to the first
// empty slot at or after its home: as if the run's records from first_dead
// on were inserted anew in their order, which leaves every one at or before
// its old slot. Each live record's home is computed once (a random read of
// its key), not once per dead record before it. (Prefetching the keys of a
// run, or of the next runs, before their compaction measured no faster.)
template <typename Index>
inline void trevalin_sweep_compact(Index& index, const uint8_t* input, uint32_t window_start, uint32_t first_dead) {
  const uint32_t mask = index.slot_mask;
  match_record_set_tail(index.slots[first_dead], kNoPosition);
  uint32_t hole = first_dead;  // the first empty slot from first_dead on
  for (uint32_t slot = (first_dead + 1) & mask; match_record_tail(index.slots[slot]) != kNoPosition; slot = (slot + 1) & mask) {
    const typename Index::Record record = index.slots[slot];
    match_record_set_tail(index.slots[slot], kNoPosition);
    if (match_record_tail(record) < window_start) continue;
    // Slots before hole are full, so the search for an empty slot may start
    // at whichever of the two lies later; it ends at slot at the latest.
    const uint32_t home = match_index_home_of(index, match_index_record_hash(index, input, record));
    uint32_t to = ((slot - home) & mask) >= ((slot - hole) & mask) ? hole : home;
    while (match_record_tail(index.slots[to]) != kNoPosition) to = (to + 1) & mask;
    index.slots[to] = record;
    if (to == hole) {
      do hole = (hole + 1) & mask;
      while (hole != slot && match_record_tail(index.slots[hole]) != kNoPosition);
    }
  }
}

// Deletes every dead record. The pass starts after an empty slot, which no
// deletion fills, so no probe run wraps past its start; a compaction moves
// records only into slots at or after the first dead one, so each is still
// visited once. Full heads are left where they are (see the bounds above).
// Worst case: a run of n slots costs at most O(n^2) probes for its moves,
// no more than deleting its dead records one by one; the expected run is
// short at the load the table is sized for.
template <typename Index>
void trevalin_sweep(Index& index, const uint8_t* input, uint32_t window_start) {
  uint32_t start = 0;
  while (match_record_tail(index.slots[start]) != kNoPosition) ++start;
  uint32_t slot = (start + 1) & index.slot_mask;
  for (uint32_t left = index.slot_mask; left > 0;) {
    // An empty slot's tail reads kNoPosition, never before the window.
    if (match_record_tail(index.slots[slot]) < window_start) {
      trevalin_sweep_compact(index, input, window_start, slot);
      continue;  // the slot now holds a moved record or nothing
    }
    slot = (slot + 1) & index.slot_mask;
    --left;
  }
}

// Every q with q + key length <= position for which enters(q) holds enters;
// report(q, insertion) follows each insertion.
template <typename Index, typename Enters, typename Report>
void trevalin_sweep_enter(Index& index, uint32_t* prev, MatchIndexProgress& progress, const uint8_t* input,
                          uint32_t window_start, uint32_t position, Enters&& enters, Report&& report) {
  const uint32_t insert_end = position >= Index::kKeyLength ? position - Index::kKeyLength + 1 : 0;
  for (; progress.inserted < insert_end; ++progress.inserted) {
    const uint32_t q = progress.inserted;
    if (!enters(q)) continue;
    report(q, trevalin_sweep_insert_at(index, prev, q, window_start,
                                       match_index_probe_held<false>(index, progress, input, q)));
  }
}

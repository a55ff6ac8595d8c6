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
//   stride positions and one backward shift per key that died.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "search/match_index.h"
#include "trevalin/trevalin_match.h"

inline constexpr uint32_t kTrevalinSweepStride = 1u << 20;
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
  index.next[q & index.ring_mask] = kNoPosition;
  if (record.tail == kNoPosition || record.tail < window_start) {
    if (prev != nullptr) prev[q & index.ring_mask] = kNoPosition;
    record.tail = q;
    record.full = {q};
    for (auto& head : record.lazy) head = {q};
    return {true, kNoPosition};
  }
  trevalin_full_to_window(index, record, window_start);
  const MatchIndexInsertion found = {false, record.full.at == record.tail ? record.tail : kNoPosition};
  index.next[record.tail & index.ring_mask] = q;
  if (prev != nullptr) prev[q & index.ring_mask] = record.tail;
  record.tail = q;
  return found;
}

// The same, for a key with the given hash, probed from its home slot.
template <typename Index>
inline MatchIndexInsertion trevalin_sweep_insert(Index& index, uint32_t* prev, const uint8_t* input, uint32_t q,
                                                 uint32_t window_start, uint64_t hash) {
  return trevalin_sweep_insert_at(index, prev, q, window_start, match_index_slot(index, input, input + q, hash));
}

// Empties slot hole by backward shift: later records of the probe run move
// into the hole unless that would put them before their home slot.
template <typename Index>
inline void trevalin_sweep_delete(Index& index, const uint8_t* input, uint32_t hole) {
  uint32_t slot = hole;
  for (;;) {
    slot = (slot + 1) & index.slot_mask;
    if (index.slots[slot].tail == kNoPosition) break;
    // Dead tails too are positions of the input.
    const uint32_t home = match_index_home_of(index, match_index_record_hash(index, input, index.slots[slot]));
    if (((slot - home) & index.slot_mask) >= ((slot - hole) & index.slot_mask)) {
      index.slots[hole] = index.slots[slot];
      hole = slot;
    }
  }
  index.slots[hole].tail = kNoPosition;
}

// Deletes every dead record. The pass starts after an empty slot, which no
// deletion fills, so no probe run wraps past its start; a backward shift
// moves records only into slots at or after the hole, so each is still
// visited once. Full heads are left where they are (see the bounds above).
template <typename Index>
void trevalin_sweep(Index& index, const uint8_t* input, uint32_t window_start) {
  uint32_t start = 0;
  while (index.slots[start].tail != kNoPosition) ++start;
  uint32_t slot = (start + 1) & index.slot_mask;
  for (uint32_t left = index.slot_mask; left > 0;) {
    const uint32_t tail = index.slots[slot].tail;
    if (tail != kNoPosition && tail < window_start) {
      trevalin_sweep_delete(index, input, slot);
      continue;  // the slot now holds a shifted record or nothing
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

// The exact index of every 8-byte string in Morsquet's 64 KiB window: what
// search/match_index.h keeps with residue runs and one lazy tier, in 16-byte
// records and 16-bit rings.
//
// What it answers, and how, is what match_index.h describes (read its header
// comment first): one record per live key, linear probing at a load of at
// most one quarter, the newest occurrence (tail), a full head kept exact and
// a near head moved only when asked, and the runs of equal position mod 8
// linked from every head and every run start. What differs is the storage.
//
// Positions as 16 bits. Every position the index holds lies in the window,
// fewer than 65,536 positions ending before the searched one, so a position
// is kept mod 65,536 and rebuilt against the window start (position_from).
// Three invariants keep every stored position inside the window, which the
// general index does not need:
// - The near head never lies before the full head: when the full head moves
//   on from a position the near head also holds, the near head moves with
//   it. (The general index lets a near head lag far behind and brings it up
//   when asked; a lagging 16-bit position would read as a newer one.)
// - tail_run is the first occurrence of the tail's run still in the window:
//   when the full head leaves the run start, the run start becomes the new
//   full head. Only run starts' ring entries are ever read, so the link the
//   next run writes at such a stand-in is harmless.
// - "No next run" is a head's own position (no run starts at or before its
//   head), and a run start with no run after it links to itself. A head with
//   no next run carries its position along as it steps.
// The ring has exactly 65,536 slots: a slot is rewritten when the position
// 65,536 later enters, and by then the one it held has left (the window is
// 65,535 positions and a position enters 8 after it is searched).
//
// The tag. A record keeps the top 32 bits of its key's match_key_hash, the
// lowest of them forced to 1 so that a zero tag marks an empty slot. The home
// slot is the tag's top bits, so the backward-shift deletion never reads the
// input. The tag is not a bijection of the key: a lookup whose tag matches
// compares the key with the 8 bytes at the record's tail, in the window and
// hot in the cache. A removal needs no compare at all: the record of the
// leaving position's key is the one whose full head it is, and no two live
// records share a full head.
//
// Bounds: as match_index.h. Besides, a removal that moves the full head moves
// the near head at most once with it, and both walks still pass each
// occurrence once; a tag match that is not the key costs one compare.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "search/load_store.h"
#include "search/match_index.h"

struct WindowHead {
  uint16_t at;
  uint16_t next_run;  // first occurrence of the run after at's; at itself if none
};

struct WindowRecord {
  uint32_t tag;       // 0: the slot is empty
  uint16_t tail;
  uint16_t tail_run;  // first occurrence of the tail's run still in the window
  WindowHead full;
  WindowHead near;
};
static_assert(sizeof(WindowRecord) == 16, "four records to a cache line");

inline constexpr uint32_t kWindowRingSlots = 65536;

struct WindowIndex {
  static constexpr uint32_t kKeyLength = 8;  // for match_index_held_hash
  WindowRecord* slots;
  uint16_t* next;      // ring: the next occurrence of the same key
  uint16_t* next_run;  // ring: at a run start, the first of the next run
  uint64_t seed;
  uint32_t home_shift;  // of a tag: 32 - log2(slot count)
  uint32_t slot_mask;
};

inline constexpr size_t window_index_bytes(uint32_t table_slots) {
  return match_index_round_up(sizeof(WindowRecord) * size_t{table_slots}) +
         2 * match_index_round_up(sizeof(uint16_t) * size_t{kWindowRingSlots}) + kMatchIndexAlign;
}

// Lays the index over workspace (window_index_bytes of it) and empties the
// table; the rings are written before they are read. table_slots: a power of
// two, at most 2^31 (the forced tag bit lies below the home bits).
inline WindowIndex window_index_attach(uint8_t* workspace, uint32_t table_slots) {
  uint8_t* at = workspace + (kMatchIndexAlign - reinterpret_cast<uintptr_t>(workspace) % kMatchIndexAlign) %
                                kMatchIndexAlign;
  WindowIndex index;
  index.slots = reinterpret_cast<WindowRecord*>(at);
  at += match_index_round_up(sizeof(WindowRecord) * size_t{table_slots});
  index.next = reinterpret_cast<uint16_t*>(at);
  at += match_index_round_up(sizeof(uint16_t) * size_t{kWindowRingSlots});
  index.next_run = reinterpret_cast<uint16_t*>(at);
  index.seed = match_mix64(reinterpret_cast<uintptr_t>(workspace) ^ 0x9E3779B97F4A7C15ull);
  index.home_shift = 32 - static_cast<uint32_t>(std::countr_zero(table_slots));
  index.slot_mask = table_slots - 1;
  std::memset(index.slots, 0, sizeof(WindowRecord) * size_t{table_slots});
  return index;
}

inline uint32_t window_tag(uint64_t hash) { return static_cast<uint32_t>(hash >> 32) | 1; }

inline uint32_t window_home(const WindowIndex& index, uint32_t tag) { return tag >> index.home_shift; }

// The position a stored one stands for. REQUIRES: it lies in
// [window_start, window_start + 65,536).
inline uint32_t position_from(uint16_t stored, uint32_t window_start) {
  return window_start + static_cast<uint16_t>(stored - static_cast<uint16_t>(window_start));
}

// The slot of the key (its 8 bytes and its tag), or the empty slot where it
// would go. window_start: no live tail lies before it.
inline uint32_t window_index_slot(const WindowIndex& index, const uint8_t* input, uint32_t window_start,
                                  uint64_t key, uint32_t tag) {
  uint32_t slot = window_home(index, tag);
  for (;;) {
    const WindowRecord& record = index.slots[slot];
    if (record.tag == 0) return slot;
    if (record.tag == tag && load64(input + position_from(record.tail, window_start)) == key) return slot;
    slot = (slot + 1) & index.slot_mask;
  }
}

// Moves a head one occurrence on. REQUIRES: head.at is not the tail.
inline void window_index_step(const WindowIndex& index, WindowHead& head) {
  const uint16_t following = index.next[head.at];
  if (following == head.next_run) {
    head.next_run = index.next_run[following];
  } else if (head.next_run == head.at) {
    head.next_run = following;
  }
  head.at = following;
}

// Adds position q, whose key has the given hash. window_start: the first
// position still in the window, at most q.
inline void window_index_insert(WindowIndex& index, const uint8_t* input, uint32_t q, uint32_t window_start,
                                uint64_t hash) {
  const uint32_t tag = window_tag(hash);
  WindowRecord& record = index.slots[window_index_slot(index, input, window_start, load64(input + q), tag)];
  const uint16_t at = static_cast<uint16_t>(q);
  if (record.tag == 0) {
    record = {tag, at, at, {at, at}, {at, at}};
    index.next_run[at] = at;
    return;
  }
  index.next[record.tail] = at;
  if (((record.tail ^ at) & 7) != 0) {
    // A new run begins at q: every head in the tail's run now has one after it.
    index.next_run[record.tail_run] = at;
    index.next_run[at] = at;
    if (record.full.next_run == record.full.at) record.full.next_run = at;
    if (record.near.next_run == record.near.at) record.near.next_run = at;
    record.tail_run = at;
  }
  record.tail = at;
}

// Position q leaves the window. REQUIRES: q was inserted and every position
// before q has left already.
inline void window_index_remove(WindowIndex& index, uint32_t q, uint64_t hash) {
  const uint32_t tag = window_tag(hash);
  const uint16_t at = static_cast<uint16_t>(q);
  // q is the oldest position held, so its key's full head is q.
  uint32_t hole = window_home(index, tag);
  while (index.slots[hole].tag != tag || index.slots[hole].full.at != at) hole = (hole + 1) & index.slot_mask;
  WindowRecord& record = index.slots[hole];
  if (record.tail != at) {
    const bool near_at_full = record.near.at == at;
    window_index_step(index, record.full);
    if (near_at_full) record.near = record.full;
    if (record.tail_run == at) record.tail_run = record.full.at;
    return;
  }
  // Backward-shift deletion: later records of the probe run move into the
  // hole unless that would put them before their home slot.
  uint32_t slot = hole;
  for (;;) {
    slot = (slot + 1) & index.slot_mask;
    const uint32_t slot_tag = index.slots[slot].tag;
    if (slot_tag == 0) break;
    const uint32_t home = window_home(index, slot_tag);
    if (((slot - home) & index.slot_mask) >= ((slot - hole) & index.slot_mask)) {
      index.slots[hole] = index.slots[slot];
      hole = slot;
    }
  }
  index.slots[hole].tag = 0;
}

// The near head moved up to start. REQUIRES: the tail lies at or after start,
// and start at or after window_start.
inline const WindowHead& window_index_leftmost(const WindowIndex& index, WindowRecord& record, uint32_t start,
                                               uint32_t window_start) {
  WindowHead& head = record.near;
  while (position_from(head.at, window_start) < start) window_index_step(index, head);
  return head;
}

// The leftmost occurrence at or after head whose position mod 8 differs
// from residue, as a stored position, or head.at if there is none (head.at's
// own residue is then residue).
inline uint16_t window_index_other_residue(const WindowHead& head, uint32_t residue) {
  return (head.at & 7u) != residue ? head.at : head.next_run;
}

// Brings the index up to a search at position with the window starting at
// window_start, as match_index_catch_up does: positions before window_start
// leave, the keys up to key_end (exclusive) are hashed and prefetched ahead,
// and every q with q + 8 <= position enters. REQUIRES: position and
// window_start never decrease.
inline void window_index_catch_up(WindowIndex& index, MatchIndexProgress& progress, const uint8_t* input,
                                  uint32_t window_start, uint32_t position, uint32_t key_end) {
  const uint32_t leaving_prefetch_end = std::min(window_start + kMatchIndexPrefetchAhead, progress.inserted);
  for (progress.leaving_hashed = std::max(progress.leaving_hashed, progress.removed);
       progress.leaving_hashed < leaving_prefetch_end; ++progress.leaving_hashed) {
    const uint64_t h = match_key_hash<8>(input + progress.leaving_hashed, index.seed);
    progress.leaving_hashes[progress.leaving_hashed % kMatchIndexHashRing] = h;
    __builtin_prefetch(index.slots + window_home(index, window_tag(h)), 0, 3);
  }
  const uint32_t leaving_end = std::min(window_start, progress.inserted);
  for (; progress.removed < leaving_end; ++progress.removed) {
    const uint32_t q = progress.removed;
    window_index_remove(index, q,
                        match_index_held_hash(index, progress.leaving_hashes, progress.leaving_hashed, q, input));
  }
  if (progress.inserted < window_start) progress.removed = progress.inserted = window_start;

  const uint32_t hash_end = std::min(position + kMatchIndexPrefetchAhead, key_end);
  for (progress.hashed = std::max(progress.hashed, progress.inserted); progress.hashed < hash_end;
       ++progress.hashed) {
    const uint64_t h = match_key_hash<8>(input + progress.hashed, index.seed);
    progress.hashes[progress.hashed % kMatchIndexHashRing] = h;
    __builtin_prefetch(index.slots + window_home(index, window_tag(h)), 0, 3);
  }

  const uint32_t insert_end = position >= 8 ? position - 7 : 0;
  for (; progress.inserted < insert_end; ++progress.inserted) {
    const uint32_t q = progress.inserted;
    window_index_insert(index, input, q, window_start,
                        match_index_held_hash(index, progress.hashes, progress.hashed, q, input));
  }
}

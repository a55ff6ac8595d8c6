// An exact index of every 8- or 16-byte string in a sliding window:
// Trevalin's two indexes (trevalin/trevalin_index_finder.h), and the
// workspace layout and seeding that Morsquet's compact index
// (morsquet/morsquet_window_index.h) shares with them.
//
// What it answers. For a key (the bytes at some position) and a tier start t
// it gives the leftmost occurrence of the key at or after t, among the
// positions inserted so far. The encoder inserts position q once q + key
// length <= the position it searches from, so an occurrence always ends at
// or before the needle. Keys are compared byte for byte in the input (the
// hash only picks the slot), so the answer is a left-to-right scan's, never
// a near miss.
//
// How. One record per key in an open-addressed table (linear probing, slots
// picked by a seeded multiplicative hash): the newest occurrence (tail), the
// oldest one in the window (the full head), and one lazy head per nearer
// tier. A ring links each occurrence to the next one of the same key.
// - A nearer tier's head moves only when asked: first up to the full head,
//   then along the links until it reaches the tier start. Tier starts never
//   decrease and heads never move back, so each link is walked at most once
//   per tier over the whole input.
// - A tier holds the key at all exactly when the tail lies at or after its
//   start; only then is a head moved, so a walk always ends at the tail.
// - How positions enter and leave, and so how far the full head may lag and
//   how long the ring must be, is the user's: Trevalin inserts every
//   position and deletes the keys that left the window in periodic sweeps
//   (trevalin/trevalin_window_sweep.h, which states the bounds).
//
// Cost. A lookup or an insertion is one probe run (expected O(1): the user
// keeps the load bounded, and the hash is seeded anew on every run, so no
// input can be built to make keys share slots; a collision costs a probe,
// never a wrong answer), plus amortised O(1) link steps per lazy tier.
// Nothing walks along the occurrences of one key except the heads, and they
// pass each occurrence once: one query may step over many (a key dense in
// one stretch, asked for once the tier start has passed it), but all queries
// together take at most one step per inserted position and head.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "driver/codec.h"
#include "search/load_store.h"

inline constexpr uint32_t kNoPosition = UINT32_MAX;

struct PlainHead {
  uint32_t at;
};

// The tail is kept one up, so that an empty slot is all zeros: a table in
// pages the system has just handed over (all zero) needs no fill, and a
// fill of a used one is a fill with zeros. Read and written through the two
// functions below, which keep the stored form out of sight: kNoPosition
// (the slot is empty) is stored as 0.
template <uint32_t kLazyTiers>
struct MatchRecord {
  uint32_t tail_plus_one;
  PlainHead full;
  PlainHead lazy[kLazyTiers];
};

// The newest occurrence, or kNoPosition for an empty slot.
template <uint32_t kLazyTiers>
inline uint32_t match_record_tail(const MatchRecord<kLazyTiers>& record) {
  return record.tail_plus_one - 1;
}

template <uint32_t kLazyTiers>
inline void match_record_set_tail(MatchRecord<kLazyTiers>& record, uint32_t tail) {
  record.tail_plus_one = tail + 1;
}

// kKeyBytes: 8 or 16. kLazyTiers: tiers nearer than the full window that the
// index keeps heads for.
template <uint32_t kKeyBytes, uint32_t kLazyTiers>
struct MatchIndex {
  static_assert(kKeyBytes == 8 || kKeyBytes == 16);
  using Head = PlainHead;
  using Record = MatchRecord<kLazyTiers>;
  static constexpr uint32_t kKeyLength = kKeyBytes;

  Record* slots;
  uint32_t* next;       // ring: the next occurrence of the same key
  uint64_t seed;        // of match_key_hash
  uint32_t slot_shift;  // 64 - log2(slot count)
  uint32_t slot_mask;
  uint32_t ring_mask;
};

// Workspace layout: the table, then the ring, each on a cache line.
inline constexpr size_t kMatchIndexAlign = 64;

inline constexpr size_t match_index_round_up(size_t bytes) {
  return (bytes + kMatchIndexAlign - 1) / kMatchIndexAlign * kMatchIndexAlign;
}

// The first cache-line boundary at or after memory: each part of a workspace
// reserves kMatchIndexAlign bytes more than it needs for this.
inline uint8_t* match_index_aligned(uint8_t* memory) {
  return memory + (kMatchIndexAlign - reinterpret_cast<uintptr_t>(memory) % kMatchIndexAlign) % kMatchIndexAlign;
}

template <typename Index>
constexpr size_t match_index_bytes(uint32_t table_slots, uint32_t ring_slots) {
  return match_index_round_up(sizeof(typename Index::Record) * size_t{table_slots}) +
         match_index_round_up(sizeof(uint32_t) * size_t{ring_slots}) + kMatchIndexAlign;
}

// Invertible (xor-shifts and odd multipliers): spreads the workspace address
// into a seed.
inline uint64_t match_mix64(uint64_t x) {
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  x *= 0xD6E8FEB86659FD93ull;
  x ^= x >> 32;
  return x;
}

// The hash seed of a table in workspace: it comes from where the workspace
// lies, which the system places anew on every run, so no input can be built
// to make its keys share slots. The streams never depend on it, only the
// slots do.
inline uint64_t match_index_seed(const uint8_t* workspace) {
  return match_mix64(reinterpret_cast<uintptr_t>(workspace) ^ 0x9E3779B97F4A7C15ull);
}

// One multiplication by an odd constant: the slot is the product's top bits,
// which every key bit reaches. seed: fixed for one index, so that within it
// equal keys hash alike; it differs from run to run, so no input can be
// built to make its keys share slots. (A full 64-bit mixer measured 5-10%
// slower: its latency sits on every lookup's path.)
template <uint32_t kKeyBytes>
inline uint64_t match_key_hash(const uint8_t* key, uint64_t seed) {
  if constexpr (kKeyBytes == 8) {
    return (load64(key) ^ seed) * 0x9E3779B97F4A7C15ull;
  } else {
    return ((load64(key) ^ seed) * 0x9E3779B97F4A7C15ull + load64(key + 8)) * 0xD6E8FEB86659FD93ull;
  }
}

template <uint32_t kKeyBytes>
inline bool match_keys_equal(const uint8_t* a, const uint8_t* b) {
  if constexpr (kKeyBytes == 8) {
    return load64(a) == load64(b);
  } else {
    return ((load64(a) ^ load64(b)) | (load64(a + 8) ^ load64(b + 8))) == 0;
  }
}

// Lays an index over workspace (match_index_bytes of it) and empties the
// table, unless contents says it is all zero already (fresh pages). Touches
// only the table: the ring is written before it is read.
template <typename Index>
Index match_index_attach(uint8_t* workspace, uint32_t table_slots, uint32_t ring_slots, WorkspaceContents contents) {
  uint8_t* at = match_index_aligned(workspace);
  Index index;
  index.slots = reinterpret_cast<typename Index::Record*>(at);
  at += match_index_round_up(sizeof(typename Index::Record) * size_t{table_slots});
  index.next = reinterpret_cast<uint32_t*>(at);
  index.seed = match_index_seed(workspace);
  index.slot_shift = 64 - static_cast<uint32_t>(std::countr_zero(table_slots));
  index.slot_mask = table_slots - 1;
  index.ring_mask = ring_slots - 1;
  // Zeros: every tail reads kNoPosition. One fill, not a store per slot, and
  // none in fresh pages.
  if (contents != WorkspaceContents::kAllZero) {
    std::memset(index.slots, 0, sizeof(typename Index::Record) * size_t{table_slots});
  }
  return index;
}

template <typename Index>
inline uint32_t match_index_home_of(const Index& index, uint64_t hash) {
  return static_cast<uint32_t>(hash >> index.slot_shift);
}


// The slot of the key (whose hash is given), or of the empty slot where it
// would go. A key is compared in the input, at the record's tail: a stored
// hash would save those reads, but the larger record measured more costly
// in tables far larger than the caches, and so did six bits of the hash
// kept in the heads' spare top bits, as a tag that settles most passed
// records without their reads (5-15% slower on 1 and 4 MiB inputs, random
// data no faster). Nor was one branch per slot instead of two, an empty slot
// comparing the key with itself.
//
// from_slot: the key's home slot, or where an earlier probe run for the same
// key stopped. Only a sweep moves or removes records; an insertion fills an
// empty slot and never changes a record's key (a dead one started anew keeps
// it). So between sweeps the records that run passed stay records of other
// keys, and the slot it stopped at is still the key's record, or empty, or
// filled since by a record (the key's, or one the run goes on past):
// resuming there answers as a probe from home.
template <typename Index>
inline uint32_t match_index_slot_from(const Index& index, const uint8_t* input, const uint8_t* key,
                                      uint32_t from_slot) {
  uint32_t slot = from_slot;
  for (;;) {
    const typename Index::Record& record = index.slots[slot];
    if (match_record_tail(record) == kNoPosition) return slot;
    if (match_keys_equal<Index::kKeyLength>(input + match_record_tail(record), key)) return slot;
    slot = (slot + 1) & index.slot_mask;
  }
}

template <typename Index>
inline uint32_t match_index_slot(const Index& index, const uint8_t* input, const uint8_t* key, uint64_t hash) {
  return match_index_slot_from(index, input, key, match_index_home_of(index, hash));
}

// The hash of a record's key, from the bytes at its tail.
template <typename Index>
inline uint64_t match_index_record_hash(const Index& index, const uint8_t* input,
                                        const typename Index::Record& record) {
  return match_key_hash<Index::kKeyLength>(input + match_record_tail(record), index.seed);
}



// Moves a head one occurrence on. REQUIRES: head.at is not the tail.
template <typename Index>
inline void match_index_step(const Index& index, typename Index::Head& head) {
  head.at = index.next[head.at & index.ring_mask];
}

// What an insertion found: whether it created the key's record, and the
// key's one earlier occurrence in the window when it had exactly one.
struct MatchIndexInsertion {
  bool created;
  uint32_t only_earlier;  // kNoPosition unless the key had one occurrence
};

// The leftmost occurrence at or after start, through lazy head `tier`.
// REQUIRES: record.tail >= start >= the window start.
template <typename Index>
inline const typename Index::Head& match_index_leftmost(const Index& index, typename Index::Record& record,
                                                        uint32_t tier, uint32_t start) {
  typename Index::Head& head = record.lazy[tier];
  if (head.at < record.full.at) head = record.full;
  while (head.at < start) match_index_step(index, head);
  return head;
}

// How far an index has followed the search: positions [0, inserted) were
// inserted. The hashes of the keys at the last kMatchIndexHashRing positions
// before `hashed` are kept, since each key is looked up several times within
// a few positions (prefetch, search, insert), and beside each the slot where
// a probe run kept for a later one stopped (match_index_slot_from), with the
// position it was kept for.
inline constexpr uint32_t kMatchIndexHashRing = 64;

struct MatchIndexProgress {
  uint32_t inserted;
  uint32_t hashed;
  uint64_t hashes[kMatchIndexHashRing];
  uint32_t slots[kMatchIndexHashRing];
  uint32_t slot_of[kMatchIndexHashRing];  // whose run stopped there, or kNoPosition
};

inline MatchIndexProgress match_index_progress_start() {
  MatchIndexProgress progress{0, 0, {}, {}, {}};
  for (uint32_t& q : progress.slot_of) q = kNoPosition;
  return progress;
}

inline bool match_index_held(const MatchIndexProgress& progress, uint32_t q) {
  return q < progress.hashed && progress.hashed - q <= kMatchIndexHashRing;
}

// How many positions ahead of the search table slots are prefetched: far
// enough that a memory access is hidden behind the work on the positions
// before it, near enough that the hashes are still held when used. (16
// measured within 4% of it on 4 MiB inputs: the lines arrive in time. Nor
// did more fetching pay, on 4 or 64 MiB inputs: a second step a few
// positions ahead for what the home record names, the key at its tail and
// the ring links the insertion writes and the full head reads, or the links
// ahead of the window and mid-tier starts; fetching into the second-level
// cache only was no faster either.)
inline constexpr uint32_t kMatchIndexPrefetchAhead = 32;
static_assert(kMatchIndexPrefetchAhead + 16 + 16 <= kMatchIndexHashRing,
              "a hash must outlive the jump of a 16-byte match past its insertion");

// The slot of the key at position q: probed from where a run kept for q
// stopped, else from home. kKeep: this run is kept for a later one (a
// search's, for the insertion that follows it).
// REQUIRES: no sweep since that run, unless match_index_rehome followed it.
template <bool kKeep, typename Index>
inline uint32_t match_index_probe_held(const Index& index, MatchIndexProgress& progress, const uint8_t* input,
                                       uint32_t q) {
  if (!match_index_held(progress, q)) {
    return match_index_slot(index, input, input + q, match_key_hash<Index::kKeyLength>(input + q, index.seed));
  }
  const uint32_t at = q % kMatchIndexHashRing;
  const uint32_t from =
      progress.slot_of[at] == q ? progress.slots[at] : match_index_home_of(index, progress.hashes[at]);
  const uint32_t slot = match_index_slot_from(index, input, input + q, from);
  if constexpr (kKeep) {
    progress.slots[at] = slot;
    progress.slot_of[at] = q;
  }
  return slot;
}

// After records moved or went (a sweep): no kept run is resumed, every probe
// starts from home again. Whoever moves records must call it before the next
// probe.
inline void match_index_rehome(MatchIndexProgress& progress) {
  for (uint32_t& q : progress.slot_of) q = kNoPosition;
}

// The record of the key at input + position, or nullptr. A record whose
// occurrences all left the window may still be there: the user tells.
// REQUIRES: the positions before position are hashed (match_index_look_ahead).
template <typename Index, bool kKeep = true>
inline typename Index::Record* match_index_find_at(Index& index, MatchIndexProgress& progress,
                                                   const uint8_t* input, uint32_t position) {
  const uint32_t slot = match_index_probe_held<kKeep>(index, progress, input, position);
  typename Index::Record& record = index.slots[slot];
  return match_record_tail(record) == kNoPosition ? nullptr : &record;
}

// The filter of an index that takes every position, and an insertion report
// that does nothing. Closures, not functions: a function reached the steps
// that take them by reference, as a pointer the compiler called at every
// position.
inline constexpr auto match_index_every_position = [](uint32_t) { return true; };
inline constexpr auto match_index_no_report = [](uint32_t, MatchIndexInsertion) {};

// The keys of the positions up to end (exclusive) are hashed and, with
// kPrefetch, their home lines fetched for the lookups and insertions to come;
// kSecondLine: the line after too, for a table so full that a probe run
// mostly passes the home line's end.
template <typename Index, bool kPrefetch = true, bool kSecondLine = false>
void match_index_look_ahead(Index& index, MatchIndexProgress& progress, const uint8_t* input, uint32_t end) {
  for (progress.hashed = std::max(progress.hashed, progress.inserted); progress.hashed < end; ++progress.hashed) {
    const uint64_t h = match_key_hash<Index::kKeyLength>(input + progress.hashed, index.seed);
    const uint32_t home = match_index_home_of(index, h);
    progress.hashes[progress.hashed % kMatchIndexHashRing] = h;
    if constexpr (kPrefetch) __builtin_prefetch(index.slots + home, 0, 3);
    if constexpr (kSecondLine) __builtin_prefetch(index.slots + ((home + 4) & index.slot_mask), 0, 3);
  }
}

// An exact index of every 8- or 16-byte string in a sliding window, the part
// both encoders' finders share.
//
// What it answers. For a key (the bytes at some position) and a tier start t
// it gives the leftmost occurrence of the key at or after t, among the
// positions inserted so far. The encoders insert position q once q + key
// length <= the position they search from, so an occurrence always ends at
// or before the needle. Keys are compared exactly (byte for byte in the
// input, or for 8-byte keys through a stored hash that is a bijection of
// them; the hash only picks the slot), so the answer is a left-to-right
// scan's, never a near miss. With residue runs it also gives the leftmost
// occurrence whose distance from the needle is not a multiple of 8: what
// Morsquet asks, which keeps this form in its own compact storage
// (morsquet/morsquet_window_index.h: 16-bit positions, tags, buckets of one
// cache line). Trevalin instantiates the index here without residue runs
// and without stored hashes; those two options are no codec's any more.
//
// How. One record per live key in an open-addressed table (linear probing,
// load at most one half, slots picked by a seeded multiplicative hash): the
// newest occurrence (tail), the oldest one still in the window (the full
// head), and one lazy head per nearer tier. A ring sized by the window links each
// occurrence to the next one of the same key.
// - The full head is kept exact: when position q leaves the window, its
//   key's record either dies with it (q was the tail: the record is removed,
//   so dead keys never fill the table) or moves its full head one link on.
// - A nearer tier's head moves only when asked: first up to the full head,
//   then along the links until it reaches the tier start. Tier starts never
//   decrease and heads never move back, so each link is walked at most once
//   per tier over the whole input.
// - A tier holds the key at all exactly when the tail lies at or after its
//   start; only then is a head moved, so a walk always ends at the tail.
// - Residue runs: the occurrences of a key fall into maximal runs of equal
//   position mod 8 (two neighbouring runs differ by construction). Each head
//   also holds the first occurrence of the run after its own, and each run
//   start in the ring holds the first occurrence of the run after it. The
//   leftmost occurrence at or after a head whose residue differs from r is
//   then the head itself or the first of the next run: no walk at all, even
//   where every occurrence of a key lies a multiple of 8 back.
//
// Ring safety: every position the index reads a link of is at or after the
// full head, hence inside the window; the ring holds more slots than the
// window has positions, and a slot is rewritten only when the position one
// ring length later is inserted, after its predecessor has left the window.
// (An input no shorter than its ring is needed for that: a ring at least as
// long as the input never rewrites a slot at all.)
//
// Worst case per input position: one insertion and one removal (expected
// O(1) probes each, since the load never exceeds one half), plus amortised
// O(1) link steps per lazy tier; a query is one lookup plus those steps.
// Nothing walks along the occurrences of one key except the lazy heads, and
// they pass each occurrence once: one query may step over many (a key dense
// in one stretch, asked for once the tier start has passed it), but all
// queries together take at most one step per inserted position and tier.
// The probe counts are expected values: the hash is seeded anew on every
// run, so no input can be built to make keys share slots, and a collision
// costs a probe, never a wrong answer. Period-8 data, where every earlier
// copy lies a multiple of 8 back, costs what any other input does.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "search/load_store.h"

inline constexpr uint32_t kNoPosition = UINT32_MAX;

struct PlainHead {
  uint32_t at;
};

struct RunHead {
  uint32_t at;
  uint32_t next_run;  // first occurrence of the run after at's, or kNoPosition
};

// A record may keep its key's match_key_hash, so that a probe compares keys
// and a deletion finds home slots without reading the input; for 8-byte keys
// the hash is a bijection of the key, so equal hashes are equal keys.
// Without it a probe compares the key with the bytes at the record's tail
// and a deletion hashes those bytes again. The tail lies in the window: where
// the table is far larger than the caches (Trevalin's), the smaller record
// saves more misses than those reads cost. (The stored hash measured cheaper
// for Morsquet's 8 MiB table of 32-byte records, which its 4 MiB table of
// tags and 16-bit positions has since replaced.)
template <bool kStored>
struct StoredHash {
  uint64_t value;
};
template <>
struct StoredHash<false> {};

template <uint32_t kLazyTiers, bool kStoredHash>
struct PlainRecord {
  [[no_unique_address]] StoredHash<kStoredHash> hash;
  uint32_t tail;  // kNoPosition: the slot is empty
  PlainHead full;
  PlainHead lazy[kLazyTiers];
};

template <uint32_t kLazyTiers, bool kStoredHash>
struct RunRecord {
  [[no_unique_address]] StoredHash<kStoredHash> hash;
  uint32_t tail;
  uint32_t tail_run;  // first occurrence of the tail's run
  RunHead full;
  RunHead lazy[kLazyTiers];
};

// kKeyBytes: 8 or 16. kLazyTiers: tiers nearer than the full window that the
// index keeps heads for. kResidueRuns: keep the runs of equal position mod 8.
// kStoredHash: keep each key's hash in its record.
template <uint32_t kKeyBytes, uint32_t kLazyTiers, bool kResidueRuns, bool kStoredHash>
struct MatchIndex {
  static_assert(kKeyBytes == 8 || kKeyBytes == 16);
  using Head = std::conditional_t<kResidueRuns, RunHead, PlainHead>;
  using Record = std::conditional_t<kResidueRuns, RunRecord<kLazyTiers, kStoredHash>,
                                    PlainRecord<kLazyTiers, kStoredHash>>;
  static constexpr bool kHashStored = kStoredHash;
  static constexpr uint32_t kKeyLength = kKeyBytes;
  static constexpr bool kRuns = kResidueRuns;

  Record* slots;
  uint32_t* next;      // ring: the next occurrence of the same key
  uint32_t* next_run;  // ring, runs only: at a run start, the first of the next run
  uint64_t seed;        // of match_key_hash
  uint32_t slot_shift;  // 64 - log2(slot count)
  uint32_t slot_mask;
  uint32_t ring_mask;
};

// Workspace layout: the table, then the ring(s), each on a cache line.
inline constexpr size_t kMatchIndexAlign = 64;

inline constexpr size_t match_index_round_up(size_t bytes) {
  return (bytes + kMatchIndexAlign - 1) / kMatchIndexAlign * kMatchIndexAlign;
}

// The ring length for a window of window_bytes positions: a power of two
// above it.
inline constexpr uint32_t match_index_ring_slots(uint32_t window_bytes) { return std::bit_ceil(window_bytes + 1); }

// The table length for at most live_keys keys at once: a power of two at
// least slots_per_key (2 or more) times that, so the load stays at or below
// one half. More slots mean shorter probe runs, which pay while the table
// stays in the cache.
inline constexpr uint32_t match_index_table_slots(uint32_t live_keys, uint32_t slots_per_key) {
  return std::bit_ceil(std::max<uint32_t>(slots_per_key * live_keys, 64));
}

template <typename Index>
constexpr size_t match_index_bytes(uint32_t table_slots, uint32_t ring_slots) {
  const size_t rings = Index::kRuns ? 2 : 1;
  return match_index_round_up(sizeof(typename Index::Record) * size_t{table_slots}) +
         rings * match_index_round_up(sizeof(uint32_t) * size_t{ring_slots}) + kMatchIndexAlign;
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

// One multiplication by an odd constant: the slot is the product's top bits,
// which every key bit reaches. For 8-byte keys the hash is a bijection, so
// equal hashes are equal keys. seed: fixed for one index, so that within it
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
// table. Touches only the table: the ring is written before it is read. The
// hash seed comes from where the workspace lies, which the system places
// anew on every run: the streams never depend on it, only the slots do.
template <typename Index>
Index match_index_attach(uint8_t* workspace, uint32_t table_slots, uint32_t ring_slots) {
  uint8_t* at = workspace + (kMatchIndexAlign - reinterpret_cast<uintptr_t>(workspace) % kMatchIndexAlign) %
                                kMatchIndexAlign;
  Index index;
  index.slots = reinterpret_cast<typename Index::Record*>(at);
  at += match_index_round_up(sizeof(typename Index::Record) * size_t{table_slots});
  index.next = reinterpret_cast<uint32_t*>(at);
  at += match_index_round_up(sizeof(uint32_t) * size_t{ring_slots});
  index.next_run = reinterpret_cast<uint32_t*>(at);
  index.seed = match_mix64(reinterpret_cast<uintptr_t>(workspace) ^ 0x9E3779B97F4A7C15ull);
  index.slot_shift = 64 - static_cast<uint32_t>(std::countr_zero(table_slots));
  index.slot_mask = table_slots - 1;
  index.ring_mask = ring_slots - 1;
  // All ones: every tail reads kNoPosition. One fill, not a store per slot.
  std::memset(index.slots, 0xFF, sizeof(typename Index::Record) * size_t{table_slots});
  return index;
}

template <typename Index>
inline uint32_t match_index_home_of(const Index& index, uint64_t hash) {
  return static_cast<uint32_t>(hash >> index.slot_shift);
}


// The slot of the key (whose hash is given), or of the empty slot where it
// would go. A key is compared in the input, at the record's tail, unless a
// stored hash decides: an unequal one always, an equal one for 8-byte keys.
template <typename Index>
inline uint32_t match_index_slot(const Index& index, const uint8_t* input, const uint8_t* key, uint64_t hash) {
  uint32_t slot = match_index_home_of(index, hash);
  for (;;) {
    const typename Index::Record& record = index.slots[slot];
    if (record.tail == kNoPosition) return slot;
    if constexpr (Index::kHashStored) {
      if (record.hash.value == hash &&
          (Index::kKeyLength == 8 || match_keys_equal<Index::kKeyLength>(input + record.tail, key))) {
        return slot;
      }
    } else {
      if (match_keys_equal<Index::kKeyLength>(input + record.tail, key)) return slot;
    }
    slot = (slot + 1) & index.slot_mask;
  }
}

// The hash of a live record's key. REQUIRES: its tail is still in the input.
template <typename Index>
inline uint64_t match_index_record_hash(const Index& index, const uint8_t* input,
                                        const typename Index::Record& record) {
  if constexpr (Index::kHashStored) {
    return record.hash.value;
  } else {
    return match_key_hash<Index::kKeyLength>(input + record.tail, index.seed);
  }
}



// Moves a head one occurrence on. REQUIRES: head.at is not the tail.
template <typename Index>
inline void match_index_step(const Index& index, typename Index::Head& head) {
  const uint32_t following = index.next[head.at & index.ring_mask];
  if constexpr (Index::kRuns) {
    if (following == head.next_run) head.next_run = index.next_run[following & index.ring_mask];
  }
  head.at = following;
}

// What an insertion found: whether it created the key's record, and the
// key's one earlier occurrence in the window when it had exactly one.
struct MatchIndexInsertion {
  bool created;
  uint32_t only_earlier;  // kNoPosition unless the key had one occurrence
};

// Adds position q, whose key is input[q, q + key length) with the given hash.
// window_start: the first position still in the window, for the run links.
template <typename Index>
inline MatchIndexInsertion match_index_insert(Index& index, const uint8_t* input, uint32_t q,
                                              uint32_t window_start, uint64_t hash) {
  typename Index::Record& record = index.slots[match_index_slot(index, input, input + q, hash)];
  index.next[q & index.ring_mask] = kNoPosition;
  if (record.tail == kNoPosition) {
    if constexpr (Index::kHashStored) record.hash.value = hash;
    record.tail = q;
    if constexpr (Index::kRuns) {
      record.tail_run = q;
      index.next_run[q & index.ring_mask] = kNoPosition;
      record.full = {q, kNoPosition};
      for (RunHead& head : record.lazy) head = {q, kNoPosition};
    } else {
      record.full = {q};
      for (PlainHead& head : record.lazy) head = {q};
    }
    return {true, kNoPosition};
  }
  const MatchIndexInsertion found = {false, record.full.at == record.tail ? record.tail : kNoPosition};
  index.next[record.tail & index.ring_mask] = q;
  if constexpr (Index::kRuns) {
    if (((record.tail ^ q) & 7) != 0) {
      // A new run begins at q: every head in the tail's run now has one
      // after it. A run start before the window is never a head again, and
      // its ring slot may already hold a newer position.
      if (record.tail_run >= window_start) index.next_run[record.tail_run & index.ring_mask] = q;
      index.next_run[q & index.ring_mask] = kNoPosition;
      if (record.full.next_run == kNoPosition) record.full.next_run = q;
      for (RunHead& head : record.lazy) {
        if (head.next_run == kNoPosition) head.next_run = q;
      }
      record.tail_run = q;
    }
  } else {
    (void)window_start;
  }
  record.tail = q;
  return found;
}

// Position q leaves the window. REQUIRES: q was inserted and every position
// before q has left already.
template <typename Index>
inline void match_index_remove(Index& index, const uint8_t* input, uint32_t q, uint64_t hash) {
  uint32_t hole = match_index_slot(index, input, input + q, hash);
  typename Index::Record& record = index.slots[hole];
  if (record.tail != q) {
    // The full head is the oldest occurrence in the window, hence q or later.
    if (record.full.at == q) match_index_step(index, record.full);
    return;
  }
  // Backward-shift deletion: later records of the probe run move into the
  // hole unless that would put them before their home slot.
  uint32_t slot = hole;
  for (;;) {
    slot = (slot + 1) & index.slot_mask;
    if (index.slots[slot].tail == kNoPosition) break;
    // Every live tail is at or after q, still in the window and the input.
    const uint32_t home = match_index_home_of(index, match_index_record_hash(index, input, index.slots[slot]));
    if (((slot - home) & index.slot_mask) >= ((slot - hole) & index.slot_mask)) {
      index.slots[hole] = index.slots[slot];
      hole = slot;
    }
  }
  index.slots[hole].tail = kNoPosition;
}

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

// Runs only: the leftmost occurrence at or after head whose position mod 8
// differs from residue, or kNoPosition.
inline uint32_t match_index_other_residue(const RunHead& head, uint32_t residue) {
  return (head.at & 7) != residue ? head.at : head.next_run;
}

// How far an index has followed the search: positions [0, inserted) were
// inserted and [0, removed) have left. The hashes of the keys at the last
// kMatchIndexHashRing positions before `hashed` are kept, since each key is
// looked up several times within a few positions (prefetch, search, insert);
// so are those before leaving_hashed, for the positions about to leave.
inline constexpr uint32_t kMatchIndexHashRing = 64;

struct MatchIndexProgress {
  uint32_t inserted;
  uint32_t removed;
  uint32_t hashed;
  uint32_t leaving_hashed;
  uint64_t hashes[kMatchIndexHashRing];
  uint64_t leaving_hashes[kMatchIndexHashRing];
};

inline MatchIndexProgress match_index_progress_start() { return {0, 0, 0, 0, {}, {}}; }

// How many positions ahead of the search table slots are prefetched: far
// enough that a memory access is hidden behind the work on the positions
// before it, near enough that the hashes are still held when used.
inline constexpr uint32_t kMatchIndexPrefetchAhead = 32;
static_assert(kMatchIndexPrefetchAhead + 16 + 16 <= kMatchIndexHashRing,
              "a hash must outlive the jump of a 16-byte match past its insertion");

// The hash of the key at position q: from the ring when it is held there.
template <typename Index>
inline uint64_t match_index_held_hash(const Index& index, const uint64_t (&ring)[kMatchIndexHashRing],
                                      uint32_t held_end, uint32_t q, const uint8_t* input) {
  return q < held_end && held_end - q <= kMatchIndexHashRing
             ? ring[q % kMatchIndexHashRing]
             : match_key_hash<Index::kKeyLength>(input + q, index.seed);
}

// The record of the key at input + position, or nullptr.
// REQUIRES: the index caught up with position (match_index_catch_up).
template <typename Index>
inline typename Index::Record* match_index_find_at(Index& index, const MatchIndexProgress& progress,
                                                   const uint8_t* input, uint32_t position) {
  const uint64_t hash = match_index_held_hash(index, progress.hashes, progress.hashed, position, input);
  typename Index::Record& record = index.slots[match_index_slot(index, input, input + position, hash)];
  return record.tail == kNoPosition ? nullptr : &record;
}

// Every position enters and leaves: the usual filter of the three steps
// below. Closures, not functions: a function reached the steps by
// reference, as a pointer the compiler called at every position.
inline constexpr auto match_index_every_position = [](uint32_t) { return true; };
inline constexpr auto match_index_no_report = [](uint32_t, MatchIndexInsertion) {};

// Step 1 of following the search: positions before window_start leave.
// in_index(q) tells whether q entered. REQUIRES: window_start never
// decreases between calls.
template <typename Index, typename InIndex>
void match_index_leave(Index& index, MatchIndexProgress& progress, const uint8_t* input, uint32_t window_start,
                       InIndex&& in_index) {
  // The records of the positions about to leave, hashed and prefetched
  // ahead; positions not inserted yet never leave. Every one is hashed: one
  // outside the index now may enter it before its turn to leave.
  const uint32_t leaving_prefetch_end = std::min(window_start + kMatchIndexPrefetchAhead, progress.inserted);
  for (progress.leaving_hashed = std::max(progress.leaving_hashed, progress.removed);
       progress.leaving_hashed < leaving_prefetch_end; ++progress.leaving_hashed) {
    const uint64_t h = match_key_hash<Index::kKeyLength>(input + progress.leaving_hashed, index.seed);
    progress.leaving_hashes[progress.leaving_hashed % kMatchIndexHashRing] = h;
    if (in_index(progress.leaving_hashed)) __builtin_prefetch(index.slots + match_index_home_of(index, h), 0, 3);
  }
  // Leaving first: a ring slot is reused only by a position one ring length
  // on, which enters after the one it replaces has left.
  const uint32_t leaving_end = std::min(window_start, progress.inserted);
  for (; progress.removed < leaving_end; ++progress.removed) {
    const uint32_t q = progress.removed;
    if (!in_index(q)) continue;
    match_index_remove(index, input, q,
                       match_index_held_hash(index, progress.leaving_hashes, progress.leaving_hashed, q, input));
  }
  // Positions that left the window before the first search need neither.
  if (progress.inserted < window_start) progress.removed = progress.inserted = window_start;
}

// Step 2: the keys of the positions up to end (exclusive) are hashed and
// their slots prefetched, for the lookups and insertions to come.
template <typename Index>
void match_index_look_ahead(Index& index, MatchIndexProgress& progress, const uint8_t* input, uint32_t end) {
  for (progress.hashed = std::max(progress.hashed, progress.inserted); progress.hashed < end; ++progress.hashed) {
    const uint64_t h = match_key_hash<Index::kKeyLength>(input + progress.hashed, index.seed);
    progress.hashes[progress.hashed % kMatchIndexHashRing] = h;
    __builtin_prefetch(index.slots + match_index_home_of(index, h), 0, 3);
  }
}

// Step 3: every q with q + key length <= position for which enters(q) holds
// enters; report(q, insertion) follows each insertion.
template <typename Index, typename Enters, typename Report>
void match_index_enter(Index& index, MatchIndexProgress& progress, const uint8_t* input, uint32_t window_start,
                       uint32_t position, Enters&& enters, Report&& report) {
  const uint32_t insert_end = position >= Index::kKeyLength ? position - Index::kKeyLength + 1 : 0;
  for (; progress.inserted < insert_end; ++progress.inserted) {
    const uint32_t q = progress.inserted;
    if (!enters(q)) continue;
    report(q, match_index_insert(index, input, q, window_start,
                                 match_index_held_hash(index, progress.hashes, progress.hashed, q, input)));
  }
}

// All three steps for an index that holds every position: brings it up to a
// search at position with the window starting at window_start. key_end:
// one past the last position whose key lies in the input, the limit of the
// look-ahead. REQUIRES: position and window_start never decrease.
template <typename Index>
void match_index_catch_up(Index& index, MatchIndexProgress& progress, const uint8_t* input, uint32_t window_start,
                          uint32_t position, uint32_t key_end) {
  match_index_leave(index, progress, input, window_start, match_index_every_position);
  match_index_look_ahead(index, progress, input, std::min(position + kMatchIndexPrefetchAhead, key_end));
  match_index_enter(index, progress, input, window_start, position, match_index_every_position,
                    match_index_no_report);
}

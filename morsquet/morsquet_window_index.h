// The exact index of every 8-byte string in Morsquet's 64 KiB window, with
// runs of equal position mod 8, in 12-byte entries grouped four to a cache
// line, and 16-bit rings.
//
// What it answers. For the key at the searched position and a tier start t
// it gives the leftmost occurrence of the key at or after t whose distance
// from the searched position is not a multiple of 8, among the positions
// inserted so far. Every position up to the searched one itself is held, so
// the search's own insertion is also its lookup; an answer less than 9 back
// overlaps the needle and is dropped by the caller (every occurrence after
// it is nearer still). Keys are compared byte for byte in the input (the
// tag only picks and filters the slot), so the answer is a left-to-right
// scan's, never a near miss. How it is kept, below; what it costs, and
// the forms that did not pay: docs/perf/morsquet-encoder.md.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/codec.h"
#include "common/invariant.h"
#include "common/load_store.h"
#include "common/match_index.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// How. One entry per live key (a load of at most one quarter): the newest
// occurrence (tail), the oldest one still in the window (the full head), and
// a head for the near tier, with rings linking each occurrence to the next
// one of the same key.
// - The full head is kept exact: when position q leaves the window, its
//   key's entry either dies with it (q was the tail: the entry is removed,
//   so dead keys never fill the table) or moves its full head one link on.
// - The near head moves when asked, along the links until it reaches the
//   tier start, and with the full head (below). Tier starts never decrease
//   and heads never move back, so each link is walked at most once by it
//   over the whole input.
// - Residue runs: the occurrences of a key fall into maximal runs of equal
//   position mod 8 (two neighbouring runs differ by construction). Each head
//   also holds the first occurrence of the run after its own, and each run
//   start in the ring holds the first occurrence of the run after it. The
//   leftmost occurrence at or after a head whose residue differs from r is
//   then the head itself or the first of the next run: no walk at all, even
//   where every occurrence of a key lies a multiple of 8 back (period-8
//   data costs what any other input does).
// Worst case per position: one insertion and one removal (a bucket each,
// rarely more: see Buckets), plus amortised O(1) steps of the near head.
//
// Positions as 16 bits. Every position the index holds lies in the window,
// fewer than 65,536 positions ending before the searched one, so a position
// is kept mod 65,536 and rebuilt against the window start (position_from).
// Three invariants keep every stored position inside the window, which an
// index of 32-bit positions would not need:
// - The near head never lies before the full head: when the full head moves
//   on from a position the near head also holds, the near head moves with
//   it. (A 32-bit head could lag far behind and be brought up when asked;
//   a lagging 16-bit position would read as a newer one.)
// - tail_run is the first occurrence of the tail's run still in the window:
//   when the full head leaves the run start, the run start becomes the new
//   full head. Only run starts' ring entries are ever read, so the link the
//   next run writes at such a stand-in is harmless.
// - "No next run" is a head's own position (no run starts at or before its
//   head), and a run start with no run after it links to itself. A head with
//   no next run carries its position along as it steps.
// Each ring has exactly 65,536 slots: a slot is rewritten when the position
// 65,536 later enters, and by then the one it held has left (the window is
// 65,535 positions before the searched one, which is held too).
struct WindowHead {
  uint16_t at;
  uint16_t next_run;  // first occurrence of the run after at's; at itself if none
};

struct WindowEntry {
  uint16_t tail;
  uint16_t tail_run;  // first occurrence of the tail's run still in the window
  WindowHead full;
  WindowHead near;
};

// Buckets. A cache line holds four tags and their four entries; a key's home
// bucket comes from its hash, and a key lives there unless the bucket was
// full when it entered, in which case it lives in the first bucket after
// with room. The invariant: every bucket from a key's home up to (not
// including) the one it lives in is full. So a lookup reads the home bucket
// and goes on only past a full one, which at a load of one quarter (one key
// per bucket on average) is rare: nearly every lookup, insertion and removal
// touches one line, and the four tags are compared at once instead of in a
// probe loop whose exit the branch predictor cannot guess. A removal from a
// bucket that was full pulls back the nearest key that lives further on and
// needs the room (window_index_repair); from any other bucket it just clears
// the tag.
//
// The tag. A bucket keeps the top 32 bits of each key's match_key_hash, the
// lowest of them forced to 1 so that a zero tag marks an empty slot. The home
// bucket is the tag's top bits, so moving keys never reads the input. The tag
// is not a bijection of the key: a lookup whose tag matches compares the key
// with the 8 bytes at the entry's tail, in the window and so in the cache. A
// removal needs neither tag nor key: a third ring notes, for each position,
// the slot its key's entry had when the position entered. The leaving
// position is its key's full head, and no two live entries share one, so
// the noted slot is the entry's if the slot is live with that full head;
// only after a repair moved the entry is it looked up by its tag.
//
// Bounds: as stated above, with buckets in place of slots (a bucket is full,
// at one key per bucket on average, about one time in fifty). A removal
// that moves the full head moves the near head at most once with it, and
// both walks still pass each occurrence once; a tag match that is not the key
// costs one compare.
inline constexpr uint32_t kWindowBucketSlots = 4;

struct WindowBucket {
  uint32_t tags[kWindowBucketSlots];  // 0: the slot is empty
  WindowEntry entries[kWindowBucketSlots];
};
static_assert(sizeof(WindowBucket) == 64, "a bucket is one cache line");

inline constexpr uint32_t kWindowRingSlots = 65536;

// The tags of the keys about to enter, kept by position mod this: more than
// the look-ahead (kWindowPrefetchAhead), so that no tag is overwritten
// before its position enters.
inline constexpr uint32_t kWindowAheadTagSlots = 64;

struct WindowIndex {
  WindowBucket* buckets;
  uint16_t* next;      // ring: the next occurrence of the same key
  uint16_t* next_run;  // ring: at a run start, the first of the next run
  uint32_t* entry_of;  // ring: where the entry lived when q entered (bucket * 4 + slot)
  uint64_t seed;
  uint32_t home_shift;  // of a tag: 32 - log2(bucket count)
  uint32_t bucket_mask;
  // At p mod kWindowAheadTagSlots, the tag of position p, kept when p's
  // bucket was fetched, as position p - kWindowPrefetchAhead entered. Only
  // the steady loop reads it, for a p whose whole window before it entered
  // in order (its slot is never read unwritten), and then waits on no hash:
  // 0-7% faster than hashing the key again (quelvoran-bench --engines
  // morsquet on the 4 MiB files).
  uint32_t ahead_tags[kWindowAheadTagSlots];
};

// Buckets for at most live_keys keys at once: one per key, at least 16.
inline constexpr uint32_t window_index_buckets(uint32_t live_keys) {
  return std::bit_ceil(std::max<uint32_t>(live_keys, 16));
}

inline constexpr size_t window_index_bytes(uint32_t buckets) {
  return match_index_round_up(sizeof(WindowBucket) * size_t{buckets}) +
         2 * match_index_round_up(sizeof(uint16_t) * size_t{kWindowRingSlots}) +
         match_index_round_up(sizeof(uint32_t) * size_t{kWindowRingSlots}) + kMatchIndexAlign;
}

// Lays the index over workspace (window_index_bytes of it) and empties the
// table, unless contents says it is all zero already (fresh pages); the
// rings are written before they are read. buckets: a power of two, at most
// 2^30 (an entry's place is a 32-bit bucket * 4 + slot).
inline WindowIndex window_index_attach(uint8_t* workspace, uint32_t buckets, WorkspaceContents contents) {
  QUELVORAN_REQUIRE(std::has_single_bit(buckets) && buckets <= (1u << 30));
  uint8_t* at = match_index_aligned(workspace);
  WindowIndex index{};  // ahead_tags zero, never read before it is written
  index.buckets = reinterpret_cast<WindowBucket*>(at);
  at += match_index_round_up(sizeof(WindowBucket) * size_t{buckets});
  index.next = reinterpret_cast<uint16_t*>(at);
  at += match_index_round_up(sizeof(uint16_t) * size_t{kWindowRingSlots});
  index.next_run = reinterpret_cast<uint16_t*>(at);
  at += match_index_round_up(sizeof(uint16_t) * size_t{kWindowRingSlots});
  index.entry_of = reinterpret_cast<uint32_t*>(at);
  index.seed = match_index_seed(workspace);
  index.home_shift = 32 - static_cast<uint32_t>(std::countr_zero(buckets));
  index.bucket_mask = buckets - 1;
  if (contents != WorkspaceContents::kAllZero) std::memset(index.buckets, 0, sizeof(WindowBucket) * size_t{buckets});
  return index;
}

inline uint32_t window_key_tag(const WindowIndex& index, const uint8_t* key) {
  return static_cast<uint32_t>(match_key_hash<8>(key, index.seed) >> 32) | 1;
}

inline uint32_t window_home(const WindowIndex& index, uint32_t tag) { return tag >> index.home_shift; }

// Bit i set where tags[i] == tag, the four compared at once.
inline uint32_t window_tag_mask(const WindowBucket& bucket, uint32_t tag) {
#if defined(__SSE2__)
  const __m128i tags = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket.tags));
  return static_cast<uint32_t>(
      _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(tags, _mm_set1_epi32(static_cast<int>(tag))))));
#else
  return static_cast<uint32_t>(bucket.tags[0] == tag) | static_cast<uint32_t>(bucket.tags[1] == tag) << 1 |
         static_cast<uint32_t>(bucket.tags[2] == tag) << 2 | static_cast<uint32_t>(bucket.tags[3] == tag) << 3;
#endif
}

// The position a stored one stands for. REQUIRES: it lies in
// [window_start, window_start + 65,536).
inline uint32_t position_from(uint16_t stored, uint32_t window_start) {
  return window_start + static_cast<uint16_t>(stored - static_cast<uint16_t>(window_start));
}

// Where a key lives, or the empty slot where it would go (its tag 0).
struct WindowSlot {
  WindowBucket* bucket;
  uint32_t slot;
  uint32_t where;  // bucket index * 4 + slot
};

// The slot of the key (its 8 bytes and its tag), or the first empty one
// where it would go. window_start: no live tail lies before it.
inline WindowSlot window_index_find(const WindowIndex& index, const uint8_t* input, uint32_t window_start,
                                    uint64_t key, uint32_t tag) {
  uint32_t b = window_home(index, tag);
  for (;;) {
    WindowBucket& bucket = index.buckets[b];
    for (uint32_t match = window_tag_mask(bucket, tag); match != 0; match &= match - 1) {
      const uint32_t slot = static_cast<uint32_t>(std::countr_zero(match));
      if (load64(input + position_from(bucket.entries[slot].tail, window_start)) == key) {
        return {&bucket, slot, b * kWindowBucketSlots + slot};
      }
    }
    const uint32_t empty = window_tag_mask(bucket, 0);
    if (empty != 0) {
      const uint32_t slot = static_cast<uint32_t>(std::countr_zero(empty));
      return {&bucket, slot, b * kWindowBucketSlots + slot};
    }
    b = (b + 1) & index.bucket_mask;
  }
}

// A head one occurrence on. REQUIRES: head.at is not the tail. By value: a
// head is stored whole, as one 4-byte write, so that reading it whole again
// never waits on two 2-byte writes.
inline WindowHead window_index_step(const WindowIndex& index, WindowHead head) {
  const uint16_t following = index.next[head.at];
  if (following == head.next_run) {
    head.next_run = index.next_run[following];
  } else if (head.next_run == head.at) {
    head.next_run = following;
  }
  head.at = following;
  return head;
}

// Adds position q, whose key's tag is tag, and returns its key's entry.
// window_start: the first position still in the window, at most q.
[[gnu::always_inline]] inline WindowEntry& window_index_insert(WindowIndex& index, const uint8_t* input, uint32_t q,
                                                               uint32_t window_start, uint32_t tag) {
  QUELVORAN_REQUIRE(window_start <= q);
  const WindowSlot found = window_index_find(index, input, window_start, load64(input + q), tag);
  WindowEntry& entry = found.bucket->entries[found.slot];
  const uint16_t at = static_cast<uint16_t>(q);
  if (found.bucket->tags[found.slot] == 0) {
    found.bucket->tags[found.slot] = tag;
    entry = {at, at, {at, at}, {at, at}};
    index.next_run[at] = at;
    index.entry_of[at] = found.where;
    return entry;
  }
  index.entry_of[at] = found.where;
  index.next[entry.tail] = at;
  if (((entry.tail ^ at) & 7) != 0) {
    // A new run begins at q: every head in the tail's run now has one after it.
    index.next_run[entry.tail_run] = at;
    index.next_run[at] = at;
    if (entry.full.next_run == entry.full.at) entry.full.next_run = at;
    if (entry.near.next_run == entry.near.at) entry.near.next_run = at;
    entry.tail_run = at;
  }
  entry.tail = at;
  return entry;
}

// Bucket hole lost a key while it was full: keys living past it may rely on
// it being full. Moves back, bucket by bucket, a key that needs the room (one
// whose home is not between the hole and where it lives), until a bucket is
// reached that was not full, past which no key relies on the ones before.
[[gnu::noinline]] inline void window_index_repair(WindowIndex& index, uint32_t hole, uint32_t hole_slot) {
  uint32_t b = hole;
  for (;;) {
    b = (b + 1) & index.bucket_mask;
    WindowBucket& bucket = index.buckets[b];
    uint32_t slot = 0;
    for (; slot < kWindowBucketSlots; ++slot) {
      const uint32_t tag = bucket.tags[slot];
      if (tag == 0) continue;
      // The distance from its home to b is at least the one from the hole:
      // its home is the hole or before.
      if (((b - window_home(index, tag)) & index.bucket_mask) >= ((b - hole) & index.bucket_mask)) break;
    }
    const bool was_full = window_tag_mask(bucket, 0) == 0;
    if (slot < kWindowBucketSlots) {
      index.buckets[hole].tags[hole_slot] = bucket.tags[slot];
      index.buckets[hole].entries[hole_slot] = bucket.entries[slot];
      index.entry_of[bucket.entries[slot].full.at] = hole * kWindowBucketSlots + hole_slot;
      bucket.tags[slot] = 0;
      if (!was_full) return;
      hole = b;
      hole_slot = slot;
    } else if (!was_full) {
      return;
    }
  }
}

// Where the entry whose full head is at lives, found from its key's tag:
// for the rare key whose entry a repair moved after q entered.
[[gnu::noinline]] inline uint32_t window_index_where_moved(const WindowIndex& index, const uint8_t* input, uint32_t q) {
  const uint16_t at = static_cast<uint16_t>(q);
  const uint32_t tag = window_key_tag(index, input + q);
  for (uint32_t b = window_home(index, tag);; b = (b + 1) & index.bucket_mask) {
    const WindowBucket& bucket = index.buckets[b];
    for (uint32_t match = window_tag_mask(bucket, tag); match != 0; match &= match - 1) {
      const uint32_t slot = static_cast<uint32_t>(std::countr_zero(match));
      if (bucket.entries[slot].full.at == at) return b * kWindowBucketSlots + slot;
    }
  }
}

// Position q leaves the window. REQUIRES: q was inserted and every position
// before q has left already.
[[gnu::always_inline]] inline void window_index_remove(WindowIndex& index, const uint8_t* input, uint32_t q) {
  const uint16_t at = static_cast<uint16_t>(q);
  // q is the oldest position held, so it is its key's full head, and no
  // other live entry has it as one: the place noted when q entered is still
  // its entry's unless a repair moved the entry since.
  uint32_t where = index.entry_of[at];
  if (index.buckets[where / kWindowBucketSlots].tags[where % kWindowBucketSlots] == 0 ||
      index.buckets[where / kWindowBucketSlots].entries[where % kWindowBucketSlots].full.at != at) [[unlikely]] {
    where = window_index_where_moved(index, input, q);
  }
  QUELVORAN_REQUIRE(index.buckets[where / kWindowBucketSlots].tags[where % kWindowBucketSlots] != 0);
  const uint32_t b = where / kWindowBucketSlots;
  const uint32_t slot = where % kWindowBucketSlots;
  WindowBucket& bucket = index.buckets[b];
  WindowEntry& entry = bucket.entries[slot];
  if (entry.tail != at) {
    const WindowHead full = window_index_step(index, entry.full);
    if (entry.near.at == at) entry.near = full;
    entry.full = full;
    if (entry.tail_run == at) entry.tail_run = entry.full.at;
    return;
  }
  const bool was_full = window_tag_mask(bucket, 0) == 0;
  bucket.tags[slot] = 0;
  if (was_full) window_index_repair(index, b, slot);
}

// The near head, moved up to start. REQUIRES: the tail lies at or after start,
// and start at or after window_start.
inline WindowHead window_index_leftmost(const WindowIndex& index, WindowEntry& entry, uint32_t start,
                                               uint32_t window_start) {
  QUELVORAN_REQUIRE(start >= window_start && position_from(entry.tail, window_start) >= start);
  WindowHead head = entry.near;
  if (position_from(head.at, window_start) < start) {
    do {
      QUELVORAN_REQUIRE(head.at != entry.tail);
      head = window_index_step(index, head);
    } while (position_from(head.at, window_start) < start);
    entry.near = head;
  }
  return head;
}

// The leftmost occurrence at or after head whose position mod 8 differs
// from residue, as a stored position, or head.at if there is none (head.at's
// own residue is then residue).
inline uint16_t window_index_other_residue(const WindowHead& head, uint32_t residue) {
  return (head.at & 7u) != residue ? head.at : head.next_run;
}

// How far the index has followed the search: [removed, inserted) is held.
struct WindowProgress {
  uint32_t inserted;
  uint32_t removed;
};

inline WindowProgress window_progress_start() { return {0, 0}; }

// A key's bucket is fetched this many positions before the key enters. Each
// position touches two bucket lines (the entering key's and the leaving
// key's) in a table of 4 MiB for a full window, well past the core's own
// cache: without the prefetches text encodes some 13% slower
// (quelvoran-bench --engines morsquet unicode-small).
inline constexpr uint32_t kWindowPrefetchAhead = 32;

inline void window_index_prefetch(const WindowIndex& index, const uint8_t* key) {
  __builtin_prefetch(index.buckets + window_home(index, window_key_tag(index, key)), 0, 3);
}

static_assert(kWindowAheadTagSlots > kWindowPrefetchAhead, "a tag is read before a later position takes its slot");

// Fetches the bucket of the key at position ahead and keeps its tag for
// its insertion.
inline void window_index_look_ahead(WindowIndex& index, const uint8_t* input, uint32_t ahead) {
  const uint32_t tag = window_key_tag(index, input + ahead);
  index.ahead_tags[ahead % kWindowAheadTagSlots] = tag;
  __builtin_prefetch(index.buckets + window_home(index, tag), 0, 3);
}

// window_index_catch_up while the window fills, when a search asks twice
// at one position, and wherever else the window does not move in step with
// the search: out of line, so that the steady loop is all the encoder's hot
// path holds of the catch-up (2-6% faster on text, source, dictionaries and
// binaries, 2-3% slower on random data: quelvoran-bench --engines morsquet).
[[gnu::noinline]] inline WindowEntry& window_index_catch_up_any(WindowIndex& index, WindowProgress& progress,
                                                                const uint8_t* input, uint32_t window_start,
                                                                uint32_t position, uint32_t key_end) {
  uint32_t removed = progress.removed;
  uint32_t inserted = progress.inserted;
  const uint32_t last_key = key_end - 1;
  WindowEntry* entry = nullptr;
  for (; removed < std::min(window_start, inserted); ++removed) {
    window_index_prefetch(index, input + removed + kWindowPrefetchAhead);
    window_index_remove(index, input, removed);
  }
  // Positions that left the window before the first search need neither.
  if (inserted < window_start) removed = inserted = window_start;
  for (; inserted <= position; ++inserted) {
    window_index_look_ahead(index, input, std::min(inserted + kWindowPrefetchAhead, last_key));
    entry = &window_index_insert(index, input, inserted, window_start, window_key_tag(index, input + inserted));
  }
  progress = {inserted, removed};
  if (entry == nullptr) {
    // Asked twice at one position: its key is held already.
    const WindowSlot found = window_index_find(index, input, window_start, load64(input + position),
                                               window_key_tag(index, input + position));
    entry = &found.bucket->entries[found.slot];
  }
  return *entry;
}

// Brings the index up to a search at position with the window starting at
// window_start: positions before window_start leave and every q up to
// position itself enters, so the search's own insertion finds its entry,
// which is returned. The answer then skips the newest occurrences, those
// less than 9 back. key_end: one past the last position with 8 bytes in the
// input. REQUIRES: window_start is position - 65,535 once that is positive,
// else 0; position increases from call to call and lies before key_end.
[[gnu::always_inline]] inline WindowEntry& window_index_catch_up(WindowIndex& index, WindowProgress& progress,
                                                                 const uint8_t* input, uint32_t window_start,
                                                                 uint32_t position, uint32_t key_end) {
  QUELVORAN_REQUIRE(window_start == (position >= kWindowRingSlots - 1 ? position - (kWindowRingSlots - 1) : 0));
  QUELVORAN_REQUIRE(position < key_end);
  // Increasing positions; a search may ask twice at one.
  QUELVORAN_REQUIRE(position + 1 >= progress.inserted);
  uint32_t removed = progress.removed;
  uint32_t inserted = progress.inserted;
  if (removed + kWindowRingSlots != inserted || window_start - removed != position + 1 - inserted ||
      inserted > position) [[unlikely]] {
    return window_index_catch_up_any(index, progress, input, window_start, position, key_end);
  }
  // The window is full and moves as far as the search did: each position
  // entering takes the ring slots of the one leaving just before it.
  // Prefetches stop where a key would reach past the input.
  const uint32_t last_key = key_end - 1;
  WindowEntry* entry;
  do {
    window_index_prefetch(index, input + removed + kWindowPrefetchAhead);
    window_index_remove(index, input, removed);
    window_index_look_ahead(index, input, std::min(inserted + kWindowPrefetchAhead, last_key));
    entry = &window_index_insert(index, input, inserted, removed + 1,
                                 index.ahead_tags[inserted % kWindowAheadTagSlots]);
    ++inserted;
    ++removed;
  } while (inserted <= position);
  progress = {inserted, removed};
  return *entry;
}

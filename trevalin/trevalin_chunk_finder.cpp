// How the chunk finder of trevalin/trevalin_chunk_finder.h answers a chunk.
//
// Partitions. The elements are split into partitions by the top bits of the seeded
// hash of their 8 bytes (one counting pass, one stable scatter pass, so each
// partition lists its positions in increasing order). Every occurrence of a
// key lies in its key's partition, and so does every occurrence of a 16-byte
// key, whose first 8 bytes pick the partition. A partition is then walked in
// order with two tables that fit the cache, one of 8-byte keys and one of
// 16-byte keys; per key they keep the newest element so far (the tail) and,
// per tier (short, mid, full), a pointer into the key's occurrences moved
// only forward, as the tier starts only grow. At a query element x:
// - the newest occurrence that ends at or before x is the tail or one of at
//   most 7 (16-byte keys: 15) elements before it, all closer than 8 (16);
// - the tier is the nearest one whose start lies at or before the newest
//   8-byte occurrence (the nearest tier holding the 8 bytes at all: tiers
//   share their end);
// - the near tier (31 bytes) is compared start by start; otherwise the
//   tier's pointer walks to the first occurrence at or after the tier start:
//   the leftmost 8-byte occurrence, or, where the tier holds the 16 bytes
//   too, the leftmost 16-byte one.
// Each answer is kept as its token value in an array indexed by x - a.
//
// Skewed partitions. A partition with more elements than a table takes is
// split again by further hash bits; the hash of 8 bytes is a bijection, so
// splitting ends at lists of one 8-byte key, whose occurrences are the list
// itself (no table). Such a list may still hold many 16-byte keys (one
// 8-byte prefix, many different next 8 bytes): its 16-byte pass is split by
// a hash of the next 8 bytes in turn, down to lists that fit the 16-byte
// table or hold one 16-byte key. A split moves the list's largest part up
// in place and the others through a scratch of fixed size; should those be
// more than it holds (two or more keys of many occurrences sharing a list),
// the parts are made in place by swaps and each sorted back into order.
//
// Worst case per position: the elements of a chunk are (window + chunk) /
// chunk, at most 1.27 times its positions (an input of up to 7.5 MiB takes
// one chunk with no window before it); each element is hashed twice,
// scattered once and walked once (a probe run in each table, expected O(1)
// at a load of at most one half, seeded per run), plus at most 7 + 15 steps
// back and, over the chunk, at most one forward step per element and tier;
// a skewed list adds one split pass per 8 hash bits (at most 8 + 8), and a
// split past the scratch a sort of each part, O(log n) steps per element.
// The near tier adds at most 16 + 24 comparisons.
//
// Measurements of the walk, and the forms that did not pay:
// docs/perf/trevalin-encoder.md.
#include "trevalin/trevalin_chunk_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/invariant.h"
#include "common/load_store.h"
#include "common/match_index.h"

namespace {

// A list a table pass takes whole, unless it holds one key: its tables,
// of at least twice as many slots, stay in the second-level cache.
constexpr uint32_t kLeafElements = 4096;
constexpr uint32_t kTableSlots = 2 * kLeafElements;
// Partitions of about this many elements on average, and at most 2^13 of
// them: a 7.5 Mi chunk and its window keep about 1,200 elements in each,
// which the walk takes 4-6% faster than 2,400 (quelvoran-bench --engines
// trevalin source-large binary-large).
constexpr uint32_t kPartitionElements = 2048;
constexpr uint32_t kMostPartitionBits = 13;
static_assert((1u << kMostPartitionBits) == kTrevalinMostPartitions);
constexpr uint32_t kSplitBits = 8;
// A split whose parts but the largest are more than the scratch holds takes
// them through it in groups, a pass each, while they are at most this many
// times what it holds; past that the parts are made in place and sorted.
// The 16-byte pass of a 64 MiB binary file's list of zeros (2.3 million
// elements, 1.1 million beside the largest part) took 55 ms so, 160 ms
// with the parts sorted: 3% of the file's encode (quelvoran-bench
// --engines trevalin binary-large).
constexpr uint32_t kScratchRounds = 4;
constexpr uint32_t kNone = UINT32_MAX;
// How many elements ahead a pass fetches the input bytes of.
constexpr uint32_t kFetchAhead = 16;
// And how many ahead it fetches the table slots where an element's probes
// start. Without it, the walk's mispredicted branches on text (new key or
// not, the tier) cut short the overlap of the slots' loads: 2-8% faster on
// text and binary data, 4-7% slower on random data, whose branches the
// walk predicts and whose loads overlap anyway (quelvoran-bench --engines
// trevalin on the 4 MiB files).
constexpr uint32_t kSlotFetchAhead = 4;
// The scatter's fetch of a partition's next line of elements.
constexpr uint32_t kFillFetchAhead = 16;
constexpr uint32_t kSlotRing = 8;
static_assert(kSlotRing > kSlotFetchAhead);
// A leaf's 8-byte slots come from the hash multiplied once more: its top
// bits, which pick the partition, are all alike within one list.
constexpr uint64_t kSlotMultiplier = 0xD6E8FEB86659FD93ull;

enum Tier : uint32_t { kShort = 0, kMid = 1, kFull = 2 };

// A slot's stamp is its leaf's origin plus the key's tail: below the origin
// of the leaf being walked, the slot is empty. The origins only grow, so the
// tables are cleared once per chunk, and once more whenever they run out,
// rather than for each leaf (up to 448 KiB for a leaf of 4,096 elements,
// which cost 2-4% on text and ~10% on random data: quelvoran-bench
// --engines trevalin on the 4 MiB files).
constexpr uint32_t kStampTailBits = 12;  // a tail lies below kLeafElements
constexpr uint32_t kLastLeafEpoch = (1u << (32 - kStampTailBits)) - 1;
static_assert(kLeafElements <= (1u << kStampTailBits));

struct Record8 {
  uint64_t key;
  uint32_t stamp;  // the leaf's origin plus the key's tail
  uint32_t at[3];  // per tier: the occurrence its pointer has reached
};

struct Record16 {
  uint64_t key;
  uint64_t key2;
  uint32_t stamp;
  uint32_t at[3];
};

// Both tables and four link arrays of a leaf list.
constexpr uint64_t kTableBytes = (sizeof(Record8) + sizeof(Record16)) * kTableSlots + 6 * 4 * kLeafElements;
static_assert(kTableBytes <= kTrevalinChunkLeafBytes);
static_assert(((uint64_t{1} << kMostPartitionBits) + 1) * 4 <= kTrevalinChunkCountsBytes);

struct Chunk {
  const uint8_t* input;
  uint8_t* answers;
  uint32_t* scratch;
  uint8_t* table;
  uint64_t seed;
  uint32_t begin;  // the first position answered
  uint32_t scratch_elements;
  uint32_t* leaf_epoch;
  const TrevalinHandOn* hand_on;  // null: every part is solved here
};

// Whether a part of a split goes to hand_on rather than being solved here.
inline bool handed_on(const Chunk& c, uint32_t* part, uint32_t n, uint32_t used, bool sixteen) {
  if (c.hand_on == nullptr || n < c.hand_on->elements) return false;
  c.hand_on->take(c.hand_on->context, TrevalinChunkList{part, n, used, sixteen});
  return true;
}

// The answers start as zeros (no match): only a match is stored, so that
// the lines of positions without one stay clean.
inline void put_answer(const Chunk& c, uint32_t q, uint32_t v) {
  if (v == 0) return;
  // Two stores of v's bytes: a 3-byte copy went through the stack.
  uint8_t* const at = c.answers + kTrevalinAnswerBytes * size_t{q - c.begin};
  store16(at, static_cast<uint16_t>(v));
  at[2] = static_cast<uint8_t>(v >> 16);
}

// Exactly the answer's 3 bytes: where threads answer a chunk's partitions
// side by side, the byte after it may be another thread's to write.
inline uint32_t get_answer(const Chunk& c, uint32_t q) {
  const uint8_t* const at = c.answers + kTrevalinAnswerBytes * size_t{q - c.begin};
  return load16(at) | uint32_t{at[2]} << 16;
}

inline uint32_t tier_start(Tier tier, uint32_t base) {
  return base + (tier == kShort ? kTrevalinShortTierStart : tier == kMid ? kTrevalinMidTierStart : 0);
}

// The nearest tier whose start lies at or before newest (not the near one).
inline Tier tier_of(uint32_t newest, uint32_t base) {
  return newest >= base + kTrevalinShortTierStart ? kShort : newest >= base + kTrevalinMidTierStart ? kMid : kFull;
}

inline uint32_t tier_token_bytes(Tier tier) { return tier == kShort ? 2 : 3; }

// The near tier, start by start: at most 16 + 24 of them.
// REQUIRES: an 8-byte occurrence starts in [from, x - 8].
// On a cache line of its own: its 16-byte loop, the hot one on periodic
// inputs, then lies within one 32-byte fetch block (across one, the 4 MiB
// period inputs encoded 7-10% slower: quelvoran-trevalin's KB/s line).
[[gnu::aligned(64)]] uint32_t near_tier_token(const uint8_t* input, uint32_t from, uint32_t x) {
  QUELVORAN_REQUIRE(from + kTrevalinShortMatchBytes <= x);
  const uint64_t head = load64(input + x);
  const uint64_t tail = load64(input + x + 8);
  for (uint32_t c = from; c + kTrevalinLongMatchBytes <= x; ++c) {
    if (load64(input + c) == head && load64(input + c + 8) == tail) {
      return trevalin_token_value(1, x - c, kTrevalinLongMatchBytes);
    }
  }
  uint32_t c = from;
  while (load64(input + c) != head) ++c;
  QUELVORAN_REQUIRE(c + kTrevalinShortMatchBytes <= x);
  return trevalin_token_value(1, x - c, kTrevalinShortMatchBytes);
}

// A tier pointer moved on to the key's first element at or after start,
// which it keeps. REQUIRES: one lies at or before the key's newest.
template <typename After>
inline uint32_t leftmost_from(const uint32_t* list, uint32_t& at, uint32_t start, After&& after) {
  while (list[at] < start) at = after(at);
  return at;
}

// The 8-byte answer at q, whose key's newest occurrence so far is list[tail]
// (kNone: none). at: the key's tier pointers, moved on; after: the links of
// the key's list.
template <typename After>
inline uint32_t answer8(const Chunk& c, const uint32_t* list, uint32_t q, uint32_t newest_index, uint32_t* at,
                        After&& after) {
  const uint32_t base = trevalin_window_base(q);
  if (newest_index == kNone || list[newest_index] < base) return 0;
  const uint32_t newest = list[newest_index];
  if (newest >= base + kTrevalinNearTierStart) return near_tier_token(c.input, base + kTrevalinNearTierStart, q);
  const Tier tier = tier_of(newest, base);
  QUELVORAN_REQUIRE(tier_start(tier, base) <= newest);
  const uint32_t first = leftmost_from(list, at[tier], tier_start(tier, base), after);
  QUELVORAN_REQUIRE(first <= newest_index);
  return trevalin_token_value(tier_token_bytes(tier), q - list[first], kTrevalinShortMatchBytes);
}

// The 16-byte answer at q in the tier of its 8-byte answer, or that answer:
// as answer8, for the 16-byte key.
template <typename After>
inline uint32_t answer16(const uint32_t* list, uint32_t q, uint32_t answer, uint32_t newest_index, uint32_t* at,
                         After&& after) {
  const uint32_t k = answer & kTrevalinTagMask;
  if (k < 2 || newest_index == kNone) return answer;
  // The tier from the 8-byte answer: 2 bytes, the short one; 3, the mid
  // tier if the leftmost 8-byte occurrence lies in it (the full tier's lies
  // before it, or the mid tier would hold the 8 bytes).
  const uint32_t base = trevalin_window_base(q);
  const uint32_t first8 = q - (answer >> kTrevalinDistanceShift);
  const Tier tier = k == 2 ? kShort : first8 >= base + kTrevalinMidTierStart ? kMid : kFull;
  const uint32_t start = tier_start(tier, base);
  if (list[newest_index] < start) return answer;
  const uint32_t first = leftmost_from(list, at[tier], start, after);
  QUELVORAN_REQUIRE(first <= newest_index);
  return trevalin_token_value(k, q - list[first], kTrevalinLongMatchBytes);
}

// Slots for a list of m elements: at least 2.5 per element up to the most
// there are, so that a list of 2,048 keys takes the full table (a load of
// a quarter) rather than half of it (a half: 6% slower on random-medium,
// 2% on binary-medium). Lists of about 1,536 keep 4,096 slots: 8,192
// measured 1-2% slower on the 64 MiB files (quelvoran-bench --engines
// trevalin, as for the rest of this file).
uint32_t table_bits(uint32_t m) {
  const uint32_t slots = std::clamp<uint32_t>(2 * m + m / 2, 16, kTableSlots);
  return static_cast<uint32_t>(std::countr_zero(std::bit_ceil(slots)));
}

// In a list of one key, the elements that end at or before q: a count
// that only grows as q does (one step per element over the list).
struct EndedBefore {
  uint32_t count = 0;
  // The newest such element before i, or kNone.
  uint32_t newest(const uint32_t* list, uint32_t i, uint32_t q, uint32_t key_bytes) {
    while (count < i && list[count] + key_bytes <= q) ++count;
    return count > 0 ? count - 1 : kNone;
  }
};

// A list of one key, walked for the answers of its elements [from, to):
// answer(q, newest, at, next) gets each query element q with the newest
// element that ends at or before it (kNone: none), the key's tier pointers
// and its links, which in such a list are the next element. A walk from
// an element past the first starts where one from the first would stand
// there: the count of elements that end before it, and each tier pointer
// at the first element in its tier (the walk moves it to the first at or
// after the tier's start of each query, which only grows).
template <typename Answer>
void walk_one_key(const Chunk& c, const uint32_t* list, uint32_t m, uint32_t from, uint32_t to, uint32_t key_bytes,
                  Answer&& answer) {
  uint32_t at[3] = {0, 0, 0};
  EndedBefore ended;
  if (from > 0) {
    const uint32_t first = list[from];
    const uint32_t base = trevalin_window_base(first);
    for (const Tier tier : {kShort, kMid, kFull}) {
      at[tier] = static_cast<uint32_t>(std::lower_bound(list, list + m, tier_start(tier, base)) - list);
    }
    if (first >= key_bytes) {
      ended.count = static_cast<uint32_t>(std::upper_bound(list, list + from, first - key_bytes) - list);
    }
  }
  const auto next = [](uint32_t e) { return e + 1; };
  for (uint32_t i = from; i < to; ++i) {
    const uint32_t q = list[i];
    const uint32_t newest = ended.newest(list, i, q, key_bytes);
    if (q >= c.begin) answer(q, newest, at, next);
  }
}

// The 8-byte answers of elements [from, to) of a list of one key.
void pass8_one_key(const Chunk& c, const uint32_t* list, uint32_t m, uint32_t from, uint32_t to) {
  walk_one_key(c, list, m, from, to, kTrevalinShortMatchBytes,
               [&](uint32_t q, uint32_t newest, uint32_t* at, auto next) {
                 put_answer(c, q, answer8(c, list, q, newest, at, next));
               });
}

// The 16-byte pass of a list of one 16-byte key, after the 8-byte answers.
void pass16_one_key(const Chunk& c, const uint32_t* list, uint32_t m) {
  walk_one_key(c, list, m, 0, m, kTrevalinLongMatchBytes, [&](uint32_t q, uint32_t newest, uint32_t* at, auto next) {
    const uint32_t answer = get_answer(c, q);
    if ((answer & kTrevalinTagMask) < 2) return;  // none, or the near tier's
    put_answer(c, q, answer16(list, q, answer, newest, at, next));
  });
}

// The leaf tables: both tables, then the links of both kinds of key.
struct Leaf {
  Record8* table8;
  Record16* table16;
  uint32_t* before8;
  uint32_t* after8;
  uint32_t* before16;
  uint32_t* after16;
  uint32_t* found_at;  // the matches found in the list, stored after it
  uint32_t* found;
  uint32_t mask;
  uint32_t bits;
  uint32_t origin;  // the stamp of tail 0
};

Leaf leaf_for(const Chunk& c, uint32_t m) {
  Leaf leaf;
  leaf.bits = table_bits(m);
  leaf.mask = (1u << leaf.bits) - 1;
  leaf.table8 = reinterpret_cast<Record8*>(c.table);
  leaf.table16 = reinterpret_cast<Record16*>(c.table + sizeof(Record8) * kTableSlots);
  leaf.before8 = reinterpret_cast<uint32_t*>(c.table + (sizeof(Record8) + sizeof(Record16)) * kTableSlots);
  leaf.after8 = leaf.before8 + kLeafElements;
  leaf.before16 = leaf.after8 + kLeafElements;
  leaf.after16 = leaf.before16 + kLeafElements;
  leaf.found_at = leaf.after16 + kLeafElements;
  leaf.found = leaf.found_at + kLeafElements;
  if (*c.leaf_epoch == kLastLeafEpoch) {
    std::memset(c.table, 0, (sizeof(Record8) + sizeof(Record16)) * kTableSlots);
    *c.leaf_epoch = 0;
  }
  leaf.origin = ++*c.leaf_epoch << kStampTailBits;
  return leaf;
}

// Where the probes for a key start in the leaf's tables.
inline uint32_t home8(const Chunk& c, const Leaf& leaf, uint64_t key) {
  return static_cast<uint32_t>((match_key8_hash(key, c.seed) * kSlotMultiplier) >> (64 - leaf.bits));
}

inline uint32_t home16(const Chunk& c, const Leaf& leaf, uint64_t key, uint64_t key2) {
  return static_cast<uint32_t>(match_key16_hash(key, key2, c.seed) >> (64 - leaf.bits));
}

// The 16-byte key's record, or the empty slot where it goes, probing from
// slot, its home.
inline Record16& find16_from(const Leaf& leaf, uint32_t slot, uint64_t key, uint64_t key2) {
  while (leaf.table16[slot].stamp >= leaf.origin &&
         (leaf.table16[slot].key != key || leaf.table16[slot].key2 != key2)) {
    slot = (slot + 1) & leaf.mask;
  }
  return leaf.table16[slot];
}

inline Record16& find16(const Chunk& c, const Leaf& leaf, uint64_t key, uint64_t key2) {
  return find16_from(leaf, home16(c, leaf, key, key2), key, key2);
}

inline void append16(const Leaf& leaf, Record16& r, uint32_t i, uint64_t key, uint64_t key2) {
  if (r.stamp < leaf.origin) {
    r.key = key;
    r.key2 = key2;
    r.at[0] = r.at[1] = r.at[2] = i;
    leaf.before16[i] = kNone;
  } else {
    leaf.before16[i] = r.stamp - leaf.origin;
    leaf.after16[r.stamp - leaf.origin] = i;
  }
  r.stamp = leaf.origin + i;
}

// The newest element of a key's list, from its tail, that ends at or before q.
inline uint32_t newest_linked(const uint32_t* list, const uint32_t* before, uint32_t tail, uint32_t q,
                              uint32_t key_bytes) {
  uint32_t t = tail;
  while (t != kNone && list[t] + key_bytes > q) t = before[t];
  return t;
}

// The 16-byte pass over a leaf list of one 8-byte key (split by its next 8
// bytes), after the 8-byte answers.
void pass16_leaf(const Chunk& c, const uint32_t* list, uint32_t m) {
  QUELVORAN_REQUIRE(m <= kLeafElements);
  const Leaf leaf = leaf_for(c, m);
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t q = list[i];
    const uint64_t key = load64(c.input + q);
    const uint64_t key2 = load64(c.input + q + 8);
    Record16& r = find16(c, leaf, key, key2);
    if (q >= c.begin && r.stamp >= leaf.origin) {
      const uint32_t newest = newest_linked(list, leaf.before16, r.stamp - leaf.origin, q, kTrevalinLongMatchBytes);
      put_answer(c, q, answer16(list, q, get_answer(c, q), newest, r.at, [&](uint32_t e) { return leaf.after16[e]; }));
    }
    append16(leaf, r, i, key, key2);
  }
}

// Both passes at once over a list of at most kLeafElements elements.
// A 16-byte key enters its table only once its 8-byte key has a second
// occurrence: until then nothing can ask for it (every 16-byte occurrence
// is an 8-byte one), and in random-like data most keys never get that far.
// When the second occurrence comes, the first enters before it, so each
// 16-byte key's list stays in order.
void pass_leaf(const Chunk& c, const uint32_t* list, uint32_t m) {
  QUELVORAN_REQUIRE(m <= kLeafElements);
  const Leaf leaf = leaf_for(c, m);
  uint32_t found_count = 0;
  const uint8_t* const input = c.input;
  // The home slots of the elements fetched ahead, kept for their own probes
  // so that each key is hashed once.
  uint32_t homes8[kSlotRing];
  uint32_t homes16[kSlotRing];
  const auto fetch_homes = [&](uint32_t e) {
    const uint32_t at = list[e];
    const uint64_t key = load64(input + at);
    homes8[e % kSlotRing] = home8(c, leaf, key);
    homes16[e % kSlotRing] = home16(c, leaf, key, load64(input + at + 8));
    __builtin_prefetch(&leaf.table8[homes8[e % kSlotRing]]);
    __builtin_prefetch(&leaf.table16[homes16[e % kSlotRing]]);
  };
  for (uint32_t e = 0; e < std::min(m, kSlotFetchAhead); ++e) fetch_homes(e);
  for (uint32_t i = 0; i < m; ++i) {
    if (i + kFetchAhead < m) __builtin_prefetch(input + list[i + kFetchAhead]);
    if (i + kSlotFetchAhead < m) fetch_homes(i + kSlotFetchAhead);
    const uint32_t q = list[i];
    const uint64_t key = load64(input + q);
    uint32_t slot = homes8[i % kSlotRing];
    while (leaf.table8[slot].stamp >= leaf.origin && leaf.table8[slot].key != key) slot = (slot + 1) & leaf.mask;
    Record8& r = leaf.table8[slot];
    if (r.stamp < leaf.origin) {
      r.key = key;
      r.at[0] = r.at[1] = r.at[2] = i;
      r.stamp = leaf.origin + i;
      leaf.before8[i] = kNone;
      continue;
    }
    const uint32_t tail = r.stamp - leaf.origin;
    const uint64_t key2 = load64(input + q + 8);
    if (leaf.before8[tail] == kNone) {
      const uint64_t first2 = load64(input + list[tail] + 8);
      append16(leaf, find16(c, leaf, key, first2), tail, key, first2);
    }
    Record16& r16 = find16_from(leaf, homes16[i % kSlotRing], key, key2);
    if (q >= c.begin) {
      const uint32_t newest8 = newest_linked(list, leaf.before8, tail, q, kTrevalinShortMatchBytes);
      uint32_t answer = answer8(c, list, q, newest8, r.at, [&](uint32_t e) { return leaf.after8[e]; });
      if (r16.stamp >= leaf.origin) {
        const uint32_t newest16 =
            newest_linked(list, leaf.before16, r16.stamp - leaf.origin, q, kTrevalinLongMatchBytes);
        answer = answer16(list, q, answer, newest16, r16.at, [&](uint32_t e) { return leaf.after16[e]; });
      }
      if (answer != 0) {
        leaf.found_at[found_count] = q;
        leaf.found[found_count++] = answer;
      }
    }
    append16(leaf, r16, i, key, key2);
    leaf.before8[i] = tail;
    leaf.after8[tail] = i;
    r.stamp = leaf.origin + i;
  }
  // The answers' lines are far apart: stored in one loop of their own, each
  // fetched a few stores ahead, rather than among the walk's loads.
  for (uint32_t f = 0; f < found_count; ++f) {
    if (f + kFetchAhead < found_count) {
      __builtin_prefetch(c.answers + kTrevalinAnswerBytes * size_t{leaf.found_at[f + kFetchAhead] - c.begin}, 1);
    }
    put_answer(c, leaf.found_at[f], leaf.found[f]);
  }
}

// Stable split of list by the 8-bit digit digit_of gives; then each part.
// The largest part moves up in place and the others through the scratch.
// Where they are more than it holds, but at most kScratchRounds times as
// many and each part alone fits, groups of parts that fit leave through the
// scratch first, one pass each, to the list's end, while the elements yet
// to split close up in place in front of them. Else (two or more keys of
// many occurrences sharing a list, by chance) the parts are made in place,
// out of order, and each then sorted back into increasing order. The parts
// answer apart, so their order in the list changes no answer.
template <typename DigitOf, typename EachPart>
void split(const Chunk& c, uint32_t* list, uint32_t m, DigitOf&& digit_of, EachPart&& each_part) {
  constexpr uint32_t kDigits = 1u << kSplitBits;
  uint32_t counts[kDigits] = {};
  for (uint32_t i = 0; i < m; ++i) ++counts[digit_of(list[i])];
  uint32_t largest = 0;
  for (uint32_t d = 1; d < kDigits; ++d) largest = counts[d] > counts[largest] ? d : largest;
  const uint32_t big = counts[largest];
  uint32_t second = 0;
  for (uint32_t d = 0; d < kDigits; ++d) second = d != largest ? std::max(second, counts[d]) : second;
  const uint32_t room = c.scratch_elements;
  uint32_t part_at[kDigits];  // where part d lies once split
  uint32_t fill[kDigits];
  if (m - big <= uint64_t{kScratchRounds} * room && second <= room) {
    uint32_t rest = m;  // list[0, rest): the elements yet to split
    uint32_t others = m - big;
    bool left[kDigits] = {};  // the part has left through the scratch
    while (others > room) {
      bool leaves[kDigits] = {};
      uint32_t group = 0;
      for (uint32_t d = 0; d < kDigits; ++d) {
        if (d == largest || left[d] || group + counts[d] > room) continue;
        leaves[d] = true;
        fill[d] = group;
        group += counts[d];
      }
      uint32_t kept = 0;
      for (uint32_t i = 0; i < rest; ++i) {
        const uint32_t q = list[i];
        const uint32_t d = digit_of(q);
        if (leaves[d]) {
          c.scratch[fill[d]++] = q;
        } else {
          list[kept++] = q;
        }
      }
      rest = kept;
      std::memcpy(list + rest, c.scratch, sizeof(uint32_t) * size_t{group});
      for (uint32_t d = 0; d < kDigits; ++d) {
        if (leaves[d]) {
          part_at[d] = rest + fill[d] - counts[d];
          left[d] = true;
        }
      }
      others -= group;
    }
    // The rest: the scratch holds its other parts back to back, in digit
    // order, and the largest moves up in place between them.
    uint32_t at = 0;
    for (uint32_t d = 0; d < kDigits; ++d) {
      if (left[d]) continue;
      part_at[d] = at;
      fill[d] = d < largest ? at : at - big;
      at += counts[d];
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < rest; ++i) {
      const uint32_t q = list[i];
      const uint32_t d = digit_of(q);
      if (d == largest) {
        list[kept++] = q;
      } else {
        c.scratch[fill[d]++] = q;
      }
    }
    const uint32_t big_at = part_at[largest];
    std::memmove(list + big_at, list, sizeof(uint32_t) * size_t{big});
    std::memcpy(list, c.scratch, sizeof(uint32_t) * size_t{big_at});
    std::memcpy(list + big_at + big, c.scratch + big_at, sizeof(uint32_t) * size_t{rest - big_at - big});
  } else {
    // Each element is swapped straight into the next free slot of its part.
    uint32_t starts[kDigits + 1];
    starts[0] = 0;
    for (uint32_t d = 0; d < kDigits; ++d) starts[d + 1] = starts[d] + counts[d];
    std::memcpy(fill, starts, sizeof fill);
    for (uint32_t d = 0; d < kDigits; ++d) {
      while (fill[d] < starts[d + 1]) {
        uint32_t q = list[fill[d]];
        for (uint32_t e = digit_of(q); e != d; e = digit_of(q)) std::swap(q, list[fill[e]++]);
        list[fill[d]++] = q;
      }
      std::sort(list + starts[d], list + starts[d + 1]);
      part_at[d] = starts[d];
    }
  }
  for (uint32_t d = 0; d < kDigits; ++d) {
    if (counts[d] > 0) each_part(list + part_at[d], counts[d]);
  }
}

// The kSplitBits of the hash of the 8 bytes at q that follow its top `used`.
inline uint32_t split_digit(const Chunk& c, uint32_t q, uint32_t used) {
  return static_cast<uint32_t>((match_key8_hash(load64(c.input + q), c.seed) << used) >> (64 - kSplitBits));
}

bool one_key_at(const uint8_t* input, const uint32_t* list, uint32_t m, uint32_t offset) {
  const uint64_t first = load64(input + list[0] + offset);
  for (uint32_t i = 1; i < m; ++i) {
    if (load64(input + list[i] + offset) != first) return false;
  }
  return true;
}

// The 16-byte pass of a list of one 8-byte key, split by its next 8 bytes
// until each part fits the tables or holds one key. used: hash bits split on.
void solve16(const Chunk& c, uint32_t* list, uint32_t m, uint32_t used) {
  if (m <= kLeafElements) {
    pass16_leaf(c, list, m);
    return;
  }
  if (one_key_at(c.input, list, m, 8)) {
    pass16_one_key(c, list, m);
    return;
  }
  // Distinct next 8 bytes differ in some bit of their hash (a bijection),
  // so used stays below 64 here.
  QUELVORAN_REQUIRE(used < 64);
  split(
      c, list, m, [&](uint32_t q) { return split_digit(c, q + 8, used); },
      [&](uint32_t* part, uint32_t n) {
        if (!handed_on(c, part, n, used + kSplitBits, true)) solve16(c, part, n, used + kSplitBits);
      });
}

// Both passes of a list whose elements share the top `used` bits of their
// 8-byte hash.
void solve(const Chunk& c, uint32_t* list, uint32_t m, uint32_t used) {
  if (m <= kLeafElements) {
    pass_leaf(c, list, m);
    return;
  }
  if (one_key_at(c.input, list, m, 0)) {
    if (c.hand_on != nullptr && m >= c.hand_on->one_key_elements) {
      c.hand_on->take_one_key(c.hand_on->context, TrevalinChunkList{list, m, 0, true});
      return;
    }
    pass8_one_key(c, list, m, 0, m);
    solve16(c, list, m, 0);
    return;
  }
  // As in solve16: distinct 8-byte keys differ in some bit of their hash.
  QUELVORAN_REQUIRE(used < 64);
  split(
      c, list, m, [&](uint32_t q) { return split_digit(c, q, used); },
      [&](uint32_t* part, uint32_t n) {
        if (!handed_on(c, part, n, used + kSplitBits, false)) solve(c, part, n, used + kSplitBits);
      });
}

}  // namespace

TrevalinChunkFinder trevalin_chunk_finder_start(uint8_t* workspace, uint32_t input_size, uint32_t chunk_positions,
                                                uint32_t scratch_elements) {
  QUELVORAN_REQUIRE(chunk_positions > 0 && chunk_positions <= kTrevalinChunkPositions);
  QUELVORAN_REQUIRE(scratch_elements <= kTrevalinChunkScratchElements);
  const TrevalinChunkLayout l = trevalin_chunk_layout(input_size);
  uint8_t* const at = match_index_aligned(workspace);
  TrevalinChunkFinder finder;
  finder.answers = at;
  finder.order = reinterpret_cast<uint32_t*>(at + l.order);
  finder.scratch = reinterpret_cast<uint32_t*>(at + l.scratch);
  finder.scratch_elements = std::min(scratch_elements, static_cast<uint32_t>((l.table - l.scratch) / 4));
  finder.table = at + l.table;
  finder.counts = reinterpret_cast<uint32_t*>(at + l.counts);
  finder.seed = match_index_seed(workspace);
  finder.query_end = input_size > kTrevalinTailMargin ? input_size - kTrevalinTailMargin : 0;
  finder.chunk_positions = chunk_positions;
  finder.chunk_begin = 0;
  finder.chunk_end = 0;
  return finder;
}

void trevalin_chunk_answer(TrevalinChunkFinder& finder, const uint8_t* input, uint32_t position) {
  const uint32_t begin = position;
  const uint32_t end = std::min(position + finder.chunk_positions, finder.query_end);
  const uint32_t first = trevalin_window_base(begin);
  const uint32_t elements = end - first;
  // The chunk follows the last one and fits the elements' array.
  QUELVORAN_REQUIRE(begin >= finder.chunk_end && begin < end);
  QUELVORAN_REQUIRE(elements <= kTrevalinChunkElements);
  finder.chunk_begin = begin;
  finder.chunk_end = end;

  uint32_t bits = 1;
  while (bits < kMostPartitionBits && (elements >> bits) > kPartitionElements) ++bits;
  const uint32_t parts = 1u << bits;
  const uint32_t shift = 64 - bits;
  uint32_t* const counts = finder.counts;
  std::memset(counts, 0, sizeof(uint32_t) * (size_t{parts} + 1));
  for (uint32_t q = first; q < end; ++q) ++counts[(match_key8_hash(load64(input + q), finder.seed) >> shift) + 1];
  for (uint32_t p = 0; p < parts; ++p) counts[p + 1] += counts[p];
  // Scatter with counts[p] as the fill point of p: afterwards it is p's end,
  // and the one before it p's start. The partitions fill their lines of the
  // elements side by side, too many streams for the hardware to fetch
  // ahead, so each store fetches the line its partition fills next (past
  // the last element, the scratch still: inside the workspace): the 4 MiB
  // files 1-5% faster (quelvoran-bench --engines trevalin).
  for (uint32_t q = first; q < end; ++q) {
    const uint32_t fill = counts[match_key8_hash(load64(input + q), finder.seed) >> shift]++;
    __builtin_prefetch(finder.order + fill + kFillFetchAhead, 1);
    finder.order[fill] = q;
  }
  std::memset(finder.answers, 0, kTrevalinAnswerBytes * size_t{end - begin});
  // The first leaf clears the tables: stamps of another run or chunk may
  // lie in them.
  uint32_t leaf_epoch = kLastLeafEpoch;
  const Chunk c{input, finder.answers,          finder.scratch, finder.table, finder.seed,
                begin, finder.scratch_elements, &leaf_epoch,    nullptr};
  uint32_t start = 0;
  for (uint32_t p = 0; p < parts; ++p) {
    if (counts[p] > start) solve(c, finder.order + start, counts[p] - start, bits);
    start = counts[p];
  }
}

TrevalinChunkPlan trevalin_chunk_plan(uint32_t begin, uint32_t end) {
  const uint32_t first = trevalin_window_base(begin);
  QUELVORAN_REQUIRE(begin < end && end - first <= kTrevalinChunkElements);
  const uint32_t elements = end - first;
  uint32_t bits = 1;
  while (bits < kMostPartitionBits && (elements >> bits) > kPartitionElements) ++bits;
  return {begin, end, first, bits};
}

void trevalin_chunk_count(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t from,
                          uint32_t to, uint32_t* counts) {
  const uint32_t shift = 64 - plan.bits;
  std::memset(counts, 0, sizeof(uint32_t) * (size_t{1} << plan.bits));
  for (uint32_t q = from; q < to; ++q) ++counts[match_key8_hash(load64(input + q), seed) >> shift];
}

void trevalin_chunk_scatter(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t from,
                            uint32_t to, uint32_t* fill, uint32_t* order) {
  const uint32_t shift = 64 - plan.bits;
  // As in trevalin_chunk_answer: each store fetches its partition's next line.
  for (uint32_t q = from; q < to; ++q) {
    const uint32_t at = fill[match_key8_hash(load64(input + q), seed) >> shift]++;
    __builtin_prefetch(order + at + kFillFetchAhead, 1);
    order[at] = q;
  }
}

uint32_t trevalin_chunk_fresh_epoch() { return kLastLeafEpoch; }

void trevalin_chunk_solve(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan, uint32_t* order,
                          const uint32_t* ends, uint32_t p_from, uint32_t p_to, uint8_t* answers,
                          TrevalinSolveScratch& scratch, uint32_t skip_elements) {
  QUELVORAN_REQUIRE(scratch.scratch_elements <= kTrevalinChunkScratchElements);
  const Chunk c{input,  answers,    scratch.scratch,          scratch.table,
                seed,   plan.begin, scratch.scratch_elements, &scratch.leaf_epoch,
                nullptr};
  for (uint32_t p = p_from; p < p_to; ++p) {
    const uint32_t start = p == 0 ? 0 : ends[p - 1];
    if (ends[p] > start && ends[p] - start < skip_elements) solve(c, order + start, ends[p] - start, plan.bits);
  }
}

void trevalin_chunk_answer_one_key(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan,
                                   const TrevalinChunkList& list, uint32_t from, uint32_t to, uint8_t* answers) {
  QUELVORAN_REQUIRE(from < to && to <= list.elements);
  const Chunk c{input, answers, nullptr, nullptr, seed, plan.begin, 0, nullptr, nullptr};
  pass8_one_key(c, list.list, list.elements, from, to);
}

void trevalin_chunk_solve_list(const uint8_t* input, uint64_t seed, const TrevalinChunkPlan& plan,
                               const TrevalinChunkList& list, uint8_t* answers, TrevalinSolveScratch& scratch,
                               const TrevalinHandOn& hand_on) {
  QUELVORAN_REQUIRE(scratch.scratch_elements <= kTrevalinChunkScratchElements);
  const Chunk c{input,   answers,    scratch.scratch,          scratch.table,
                seed,    plan.begin, scratch.scratch_elements, &scratch.leaf_epoch,
                &hand_on};
  if (list.sixteen) {
    solve16(c, list.list, list.elements, list.used);
  } else {
    solve(c, list.list, list.elements, list.used);
  }
}
// The Trevalin match finder for inputs that only ever see the full tier:
// the same TrevalinMatch as trevalin_find_match_literal, from two tables of
// first occurrences, with no links, heads or rings.
//
// Why it is enough. A match is looked for at position p only while p + 17 <
// input_size, so in an input of at most kTrevalinFullTierOnlyBytes bytes
// every searched p is at most the mid tier's start (1,966,080): the window
// base is the input start and only the full tier, [0, p), exists. Its
// answer, the leftmost occurrence of the n bytes at p that ends at or before
// p, is then the key's FIRST occurrence in the input, if that one ends at or
// before p; if it does not, every later one ends later still, and there is
// none.
//
// The two tables (open addressing, linear probing, uint32 slots holding a
// position + 1 under a few hash bits, so that an empty slot is zero and
// fresh pages need no fill; the key is compared in the input at the stored
// position, the hash only picks the slot and filters it, seeded per run as
// match_key_hash is, so no input can be built to make its keys share slots):
// - first8: the first position of every 8-byte key. Position q is inserted
//   if its key is absent, and the insertion answers with the key's first
//   position (q itself when new).
// - first16: the first position of a 16-byte key, but only where that is
//   not already known from first8. Let f be the first position of q's 8
//   bytes. Every occurrence of q's 16 bytes is an occurrence of its 8, so
//   none lies before f, and
//   - if f == q (the 8 bytes are new), the 16 are new too: no insertion;
//   - if the 16 bytes at f equal those at q, f is their first position:
//     every later position with those 16 bytes finds the same f and asks
//     nothing more, so first16 need not hold them;
//   - otherwise their first position lies after f, where the 8 bytes were
//     not new and the 16 at the 8-byte key's first did not match: exactly
//     the positions first16 takes, so insert-if-absent into first16 answers.
//
// Every position is entered once, in order, searched or not (a match skips
// positions, which the next search catches up on), and the search at p is
// p's own insertion: its answer already holds only positions up to p, and
// the "ends at or before p" test drops the rest.
//
// Bound per position: one probe run in first8 and at most one in first16,
// each expected O(1) (about 1.5 slots for a key present, 2.5 for a new one,
// at the highest load of one half): at worst the run of filled slots its
// home lies in, which the seeded hash keeps short on any input. A passed
// slot costs a read of the input only when its tag matches. Nothing walks
// along the occurrences of a key: a table holds one position per key. Plus
// two hashes and two prefetches per position.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "common/codec.h"
#include "common/invariant.h"
#include "common/load_store.h"
#include "common/match_index.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_match.h"
#include "trevalin/trevalin_novelty.h"

// The largest input whose searched positions (p + 17 < input_size) all lie
// at or before the mid tier's start, so that only the full tier exists.
inline constexpr uint32_t kTrevalinFullTierOnlyBytes = kTrevalinMidTierStart + kTrevalinTailMargin + 1;
static_assert(kTrevalinFullTierOnlyBytes == 1966098);

// Look-ahead: the hashes of the positions to come, and their home lines
// fetched kMatchIndexPrefetchAhead positions before they are entered, held in
// a ring of kMatchIndexHashRing.
static_assert(kMatchIndexPrefetchAhead < kMatchIndexHashRing);

// A slot: the position + 1 in the low bits, and above it a tag of the key's
// hash, so that a probe passes other keys' slots without reading the input
// at them (on random data nearly every passed slot, each a read far from
// the needle).
inline constexpr uint32_t kFirstOccurrencePositionBits = 21;
inline constexpr uint32_t kFirstOccurrencePositionMask = (1u << kFirstOccurrencePositionBits) - 1;
inline constexpr uint32_t kFirstOccurrenceTagBits = 32 - kFirstOccurrencePositionBits;
static_assert(kTrevalinFullTierOnlyBytes <= kFirstOccurrencePositionMask, "every position + 1 fits");

struct TrevalinFirstOccurrenceFinder {
  uint32_t* first8;   // slots: tag, and the key's first position + 1; 0 if empty
  uint32_t* first16;  // as first8, for the 16-byte keys it takes (above)
  uint64_t seed;
  uint32_t slot_shift;  // 64 - log2(slot count)
  uint32_t slot_mask;
  uint32_t entered;  // positions [0, entered) are in the tables
  uint32_t hashed;   // positions [0, hashed) have had their hashes taken
  uint32_t key_end;  // one past the last position with 16 bytes in the input
  uint32_t novelty;  // the share of recent positions whose 8 bytes were new
  uint64_t hashes8[kMatchIndexHashRing];
};

// Slots of each table: at most input_size keys, and at least twice as many
// slots keeps the load at or below one half.
inline constexpr uint32_t trevalin_first_occurrence_slots(uint32_t input_size) {
  return std::bit_ceil(std::max<uint32_t>(2 * input_size, 64));
}

inline constexpr uint64_t trevalin_first_occurrence_table_bytes(uint32_t slots) {
  return match_index_round_up(sizeof(uint32_t) * uint64_t{slots}) + kMatchIndexAlign;
}

// The leading workspace bytes a finder for input_size bytes touches: both
// tables, back to back from the start.
// REQUIRES: input_size <= kTrevalinFullTierOnlyBytes.
inline constexpr uint64_t trevalin_first_occurrence_used_bytes(uint32_t input_size) {
  QUELVORAN_REQUIRE(input_size <= kTrevalinFullTierOnlyBytes);
  return 2 * trevalin_first_occurrence_table_bytes(trevalin_first_occurrence_slots(input_size));
}

// A finder for one encoder run over input_size <= kTrevalinFullTierOnlyBytes
// bytes. workspace: trevalin_first_occurrence_used_bytes(input_size) bytes,
// emptied here unless contents says they are zero already.
TrevalinFirstOccurrenceFinder trevalin_first_occurrence_start(uint8_t* workspace, uint32_t input_size,
                                                              WorkspaceContents contents);

// Insert-if-absent of the key at q: the key's first position, q if it was new.
template <uint32_t kKeyBytes>
[[gnu::always_inline]] inline uint32_t first_occurrence_insert(const TrevalinFirstOccurrenceFinder& finder,
                                                               uint32_t* table, const uint8_t* input, uint32_t q,
                                                               uint64_t hash) {
  uint32_t slot = static_cast<uint32_t>(hash >> finder.slot_shift);
  // The hash bits just below the home's: keys that share a home differ there.
  const uint32_t tag = static_cast<uint32_t>(hash >> (finder.slot_shift - kFirstOccurrenceTagBits)) &
                       ((1u << kFirstOccurrenceTagBits) - 1);
  for (;;) {
    const uint32_t stored = table[slot];
    if (stored == 0) {
      table[slot] = tag << kFirstOccurrencePositionBits | (q + 1);
      return q;
    }
    const uint32_t at = (stored & kFirstOccurrencePositionMask) - 1;
    if ((stored >> kFirstOccurrencePositionBits) == tag && match_keys_equal<kKeyBytes>(input + at, input + q)) {
      return at;
    }
    slot = (slot + 1) & finder.slot_mask;
  }
}

// Hashes (and fetches the home lines of) the positions up to end. Above the
// novelty threshold (trevalin/trevalin_novelty.h: random-like data) nearly
// every position ends at the 8-byte table, so the 16-byte table's lines are
// not fetched there: fetching them cost a third on random data, and not
// fetching them a third or more on text and binary data
// (quelvoran-bench --engines trevalin on the 1 MiB files).
[[gnu::always_inline]] inline void first_occurrence_look_ahead(TrevalinFirstOccurrenceFinder& finder,
                                                               const uint8_t* input, uint32_t end) {
  for (; finder.hashed < end; ++finder.hashed) {
    const uint8_t* key = input + finder.hashed;
    const uint64_t h8 = match_key_hash<8>(key, finder.seed);
    finder.hashes8[finder.hashed % kMatchIndexHashRing] = h8;
    __builtin_prefetch(finder.first8 + (h8 >> finder.slot_shift), 1, 3);
    if (!trevalin_novel_stretch(finder.novelty)) {
      __builtin_prefetch(finder.first16 + (match_key_hash<16>(key, finder.seed) >> finder.slot_shift), 1, 3);
    }
  }
}

struct FirstPositions {
  uint32_t of8;   // the first position of the 8 bytes at q
  uint32_t of16;  // the first position of the 16 bytes at q
};

// Enters q into the tables, answering with its keys' first positions (see
// the top of this file for why first16 is asked only in the last case).
// REQUIRES: q < key_end, q's hashes held.
[[gnu::always_inline]] inline FirstPositions first_occurrence_enter(TrevalinFirstOccurrenceFinder& finder,
                                                                    const uint8_t* input, uint32_t q) {
  QUELVORAN_REQUIRE(q < finder.key_end && q < finder.hashed && finder.hashed <= q + kMatchIndexHashRing);
  const uint32_t at = q % kMatchIndexHashRing;
  const uint32_t f8 = first_occurrence_insert<8>(finder, finder.first8, input, q, finder.hashes8[at]);
  finder.novelty = trevalin_novelty_after(finder.novelty, f8 == q);
  if (f8 == q) return {q, q};
  if (load64(input + f8 + 8) == load64(input + q + 8)) return {f8, f8};
  const uint64_t h16 = match_key_hash<16>(input + q, finder.seed);
  return {f8, first_occurrence_insert<16>(finder, finder.first16, input, q, h16)};
}

// REQUIRES: as trevalin_find_match_literal (so the window base is 0 here);
// calls with one finder come at increasing positions of the same input.
// Reads only input[0, input_size). Inline, as the Morsquet finder is: the
// encoder searches at nearly every position.
[[gnu::always_inline]] inline TrevalinMatch trevalin_find_match_first_occurrence(
    TrevalinFirstOccurrenceFinder& finder, const uint8_t* input, uint32_t position) {
  // position + 17 < input_size, key_end being input_size - 15.
  QUELVORAN_REQUIRE(position + kTrevalinTailMargin < finder.key_end + kTrevalinLongMatchBytes - 1);
  QUELVORAN_REQUIRE(position >= finder.entered);
  // hashed never runs more than kMatchIndexPrefetchAhead past the position
  // entered, so every entered position's hashes are still in the ring.
  for (; finder.entered < position; ++finder.entered) {
    first_occurrence_look_ahead(finder, input, std::min(finder.entered + kMatchIndexPrefetchAhead, finder.key_end));
    first_occurrence_enter(finder, input, finder.entered);
  }
  first_occurrence_look_ahead(finder, input, std::min(position + kMatchIndexPrefetchAhead, finder.key_end));
  const FirstPositions first = first_occurrence_enter(finder, input, position);
  finder.entered = position + 1;
  // A first position that does not end at or before the needle: no
  // occurrence of that length does (q itself, when new, never does).
  if (first.of16 + kTrevalinLongMatchBytes <= position) return {kTrevalinLongMatchBytes, 3, position - first.of16};
  if (first.of8 + kTrevalinShortMatchBytes <= position) return {kTrevalinShortMatchBytes, 3, position - first.of8};
  return {0, 0, 0};
}

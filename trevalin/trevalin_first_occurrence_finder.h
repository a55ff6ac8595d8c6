// The Trevalin match finder for inputs that only ever see the full tier:
// the same TrevalinMatch as trevalin_find_match_literal, from two tables of
// first occurrences, with no links, heads, rings or sweeps.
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
// position + 1, so that an empty slot is zero and fresh pages need no fill;
// the key is compared in the input at the stored position, the hash only
// picks the slot, seeded per run as match_key_hash is, so no input can be
// built to make its keys share slots):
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
// each expected O(1) at a load of at most one half with a seeded hash; a
// probe compares 8 or 16 bytes in the input per slot passed. Nothing walks
// along the occurrences of a key: a table holds one position per key.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "driver/codec.h"
#include "search/match_index.h"
#include "trevalin/trevalin_match.h"

// The largest input whose searched positions (p + 17 < input_size) all lie
// at or before the mid tier's start, so that only the full tier exists.
inline constexpr uint32_t kTrevalinFullTierOnlyBytes = kTrevalinMidTierStart + kTrevalinTailMargin + 1;
static_assert(kTrevalinFullTierOnlyBytes == 1966098);

// Look-ahead: the hashes of the positions to come, and their home lines
// fetched this many positions before they are entered.
inline constexpr uint32_t kFirstOccurrenceAhead = 32;
inline constexpr uint32_t kFirstOccurrenceHashRing = 64;
static_assert(kFirstOccurrenceAhead < kFirstOccurrenceHashRing);

struct TrevalinFirstOccurrenceFinder {
  uint32_t* first8;   // slots: the key's first position + 1, 0 if empty
  uint32_t* first16;  // as first8, for the 16-byte keys it takes (above)
  uint64_t seed;
  uint32_t slot_shift;  // 64 - log2(slot count)
  uint32_t slot_mask;
  uint32_t entered;  // positions [0, entered) are in the tables
  uint32_t hashed;   // positions [0, hashed) have had their hashes taken
  uint32_t key_end;  // one past the last position with 16 bytes in the input
  uint64_t hashes8[kFirstOccurrenceHashRing];
  uint64_t hashes16[kFirstOccurrenceHashRing];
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
  return 2 * trevalin_first_occurrence_table_bytes(trevalin_first_occurrence_slots(input_size));
}

// A finder for one encoder run over input_size <= kTrevalinFullTierOnlyBytes
// bytes. workspace: trevalin_first_occurrence_used_bytes(input_size) bytes,
// emptied here unless contents says they are zero already.
TrevalinFirstOccurrenceFinder trevalin_first_occurrence_start(uint8_t* workspace, uint32_t input_size,
                                                              WorkspaceContents contents);

// REQUIRES: as trevalin_find_match_literal (so window_base is 0 here); calls
// with one finder come at increasing positions of the same input. Reads only
// input[0, input_size).
TrevalinMatch trevalin_find_match_first_occurrence(TrevalinFirstOccurrenceFinder& finder, const uint8_t* input,
                                                   uint32_t position);

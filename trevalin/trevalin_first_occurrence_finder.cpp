#include "trevalin/trevalin_first_occurrence_finder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "search/load_store.h"
#include "trevalin/trevalin_format.h"

namespace {

uint32_t home_of(const TrevalinFirstOccurrenceFinder& finder, uint64_t hash) {
  return static_cast<uint32_t>(hash >> finder.slot_shift);
}

// Insert-if-absent of the key at q: the key's first position, q if it was new.
template <uint32_t kKeyBytes>
uint32_t insert_first(const TrevalinFirstOccurrenceFinder& finder, uint32_t* table, const uint8_t* input, uint32_t q,
                      uint64_t hash) {
  uint32_t slot = home_of(finder, hash);
  for (;;) {
    const uint32_t stored = table[slot];
    if (stored == 0) {
      table[slot] = q + 1;
      return q;
    }
    if (match_keys_equal<kKeyBytes>(input + stored - 1, input + q)) return stored - 1;
    slot = (slot + 1) & finder.slot_mask;
  }
}

// Hashes (and fetches the home lines of) the positions up to end.
void look_ahead(TrevalinFirstOccurrenceFinder& finder, const uint8_t* input, uint32_t end) {
  for (; finder.hashed < end; ++finder.hashed) {
    const uint8_t* key = input + finder.hashed;
    const uint64_t h8 = match_key_hash<8>(key, finder.seed);
    const uint64_t h16 = match_key_hash<16>(key, finder.seed);
    finder.hashes8[finder.hashed % kFirstOccurrenceHashRing] = h8;
    finder.hashes16[finder.hashed % kFirstOccurrenceHashRing] = h16;
    __builtin_prefetch(finder.first8 + home_of(finder, h8), 1, 3);
    __builtin_prefetch(finder.first16 + home_of(finder, h16), 1, 3);
  }
}

struct FirstPositions {
  uint32_t of8;   // the first position of the 8 bytes at q
  uint32_t of16;  // the first position of the 16 bytes at q
};

// Enters q into the tables, answering with its keys' first positions (see
// the header for why first16 is asked only in the last case).
// REQUIRES: q < key_end, q's hashes held.
FirstPositions enter(TrevalinFirstOccurrenceFinder& finder, const uint8_t* input, uint32_t q) {
  const uint32_t at = q % kFirstOccurrenceHashRing;
  const uint32_t f8 = insert_first<8>(finder, finder.first8, input, q, finder.hashes8[at]);
  if (f8 == q) return {q, q};
  if (load64(input + f8 + 8) == load64(input + q + 8)) return {f8, f8};
  return {f8, insert_first<16>(finder, finder.first16, input, q, finder.hashes16[at])};
}

}  // namespace

TrevalinFirstOccurrenceFinder trevalin_first_occurrence_start(uint8_t* workspace, uint32_t input_size,
                                                              WorkspaceContents contents) {
  const uint32_t slots = trevalin_first_occurrence_slots(input_size);
  TrevalinFirstOccurrenceFinder finder;
  finder.first8 = reinterpret_cast<uint32_t*>(match_index_aligned(workspace));
  finder.first16 = reinterpret_cast<uint32_t*>(match_index_aligned(workspace + trevalin_first_occurrence_table_bytes(slots)));
  if (contents != WorkspaceContents::kAllZero) {
    std::memset(finder.first8, 0, sizeof(uint32_t) * size_t{slots});
    std::memset(finder.first16, 0, sizeof(uint32_t) * size_t{slots});
  }
  // As match_index_attach: the workspace's address, new on every run, seeds
  // the hash; the streams never depend on it.
  finder.seed = match_mix64(reinterpret_cast<uintptr_t>(workspace) ^ 0x9E3779B97F4A7C15ull);
  finder.slot_shift = 64 - static_cast<uint32_t>(std::countr_zero(slots));
  finder.slot_mask = slots - 1;
  finder.entered = 0;
  finder.hashed = 0;
  finder.key_end = input_size >= kTrevalinLongMatchBytes ? input_size - kTrevalinLongMatchBytes + 1 : 0;
  return finder;
}

TrevalinMatch trevalin_find_match_first_occurrence(TrevalinFirstOccurrenceFinder& finder, const uint8_t* input,
                                                   uint32_t position) {
  // hashed never runs more than kFirstOccurrenceAhead past the position
  // entered, so every entered position's hashes are still in the ring.
  for (; finder.entered < position; ++finder.entered) {
    look_ahead(finder, input, std::min(finder.entered + kFirstOccurrenceAhead, finder.key_end));
    enter(finder, input, finder.entered);
  }
  look_ahead(finder, input, std::min(position + kFirstOccurrenceAhead, finder.key_end));
  const FirstPositions first = enter(finder, input, position);
  finder.entered = position + 1;
  // A first position that does not end at or before the needle: no
  // occurrence of that length does (q itself, when new, never does).
  if (first.of16 + kTrevalinLongMatchBytes <= position) {
    return {kTrevalinLongMatchBytes, 3, position - first.of16};
  }
  if (first.of8 + kTrevalinShortMatchBytes <= position) return {kTrevalinShortMatchBytes, 3, position - first.of8};
  return {0, 0, 0};
}

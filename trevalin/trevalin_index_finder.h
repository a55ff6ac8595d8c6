// The Trevalin match finder the product uses for inputs above 1,966,098
// bytes, where the nearer tiers come into use (smaller inputs only ever see
// the full tier: trevalin/trevalin_first_occurrence_finder.h): the same
// TrevalinMatch as trevalin_find_match_literal at every position, from two
// exact indexes of the window (search/match_index.h) instead of up to six
// scans of it. Its tests hold it on inputs of any size.
//
// Facts the answer is built from:
//
// 1. The tier is the nearest one holding the 8 bytes at all. Every 16-byte
//    occurrence is an 8-byte one, and the tiers are nested with a shared
//    end, so the literal form stops in the nearest tier that holds an 8-byte
//    occurrence; that is the nearest tier whose start is at or before the
//    newest 8-byte occurrence, which the 8-byte index keeps per key.
// 2. Within that tier the leftmost 16-byte occurrence wins, else the leftmost
//    8-byte one: each index keeps a head per tier (short, mid and the full
//    window), moved on lazily, and the 16-byte index says whether the tier
//    holds a 16-byte occurrence by its own newest one.
// 3. The near tier is at most 31 bytes: it is compared start by start, and
//    only when the newest 8-byte occurrence lies in it.
//
// 4. A key with one occurrence needs no 16-byte index: its 16-byte question
//    is one comparison at that occurrence. The 16-byte index leaves out a
//    position whose 8 bytes were new when it entered the 8-byte index, and
//    takes it in when the key's second occurrence arrives; a key with two
//    or more occurrences has all of them there, as if none were left out.
//
// 5. A lazy head of the 8-byte index that lags far behind its tier start is
//    raced by a walk back from the tail (see leftmost in the .cpp file).
//
// Position q enters the 8-byte index once q + 8 <= the searched position and
// the 16-byte index (unless left out) once q + 16 <= it; it leaves both when
// the window base passes it, and a record whose positions all left goes at
// the next sweep (trevalin/trevalin_window_sweep.h). The encoder asks at
// increasing positions, so the indexes catch up between calls, positions
// inside matches included.
//
// Worst case per position: see search/match_index.h and
// trevalin/trevalin_window_sweep.h; the walk back at most doubles the lazy
// walks; the near tier adds at most 16 + 24 comparisons, and only when the
// 8 bytes occur in it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#include "search/match_index.h"
#include "trevalin/trevalin_match.h"
#include "trevalin/trevalin_window_sweep.h"

// Lazy heads: 0 for the short tier, 1 for the mid tier.
using TrevalinIndex8 = MatchIndex<8, 2>;
using TrevalinIndex16 = MatchIndex<16, 2>;

// The ring outlasts two windows (trevalin_window_sweep.h).
inline constexpr uint32_t kTrevalinRingSlots = kTrevalinSweepRingSlots;

// Table slots for at most live_keys records: a power of two at least 4/3 of
// them, so the load stays at or below three quarters (the sweep's stride
// sets how close to that the lookups come: trevalin_window_sweep.h).
inline constexpr uint32_t trevalin_table_slots(uint32_t live_keys) {
  return std::bit_ceil(std::max<uint32_t>(live_keys + live_keys / 3, 64));
}

// Both indexes sized for the most records either can hold: the keys of a
// window and a sweep stride.
inline constexpr uint64_t kTrevalinIndex8Bytes =
    match_index_bytes<TrevalinIndex8>(trevalin_table_slots(kTrevalinSweepLiveKeys), kTrevalinRingSlots);
inline constexpr uint64_t kTrevalinIndex16Bytes =
    match_index_bytes<TrevalinIndex16>(trevalin_table_slots(kTrevalinSweepLiveKeys), kTrevalinRingSlots);
// For the 8-byte index a ring of links back (see leftmost in
// trevalin_index_finder.cpp): the 16-byte index's walks are fewer and
// shorter, and measured no faster with one.
inline constexpr uint64_t trevalin_prev_ring_bytes(uint32_t ring_slots) {
  return match_index_round_up(sizeof(uint32_t) * uint64_t{ring_slots}) + kMatchIndexAlign;
}
inline constexpr uint64_t kTrevalinPrevRingBytes = trevalin_prev_ring_bytes(kTrevalinRingSlots);
// And one byte per ring slot: which positions the 16-byte index leaves out.
inline constexpr uint64_t kTrevalinWorkspaceBytes =
    kTrevalinIndex8Bytes + kTrevalinPrevRingBytes + kTrevalinIndex16Bytes + kTrevalinRingSlots;

// The leading part of the workspace an encode of input_size bytes uses: a
// smaller input needs smaller tables and rings, laid out back to back from
// the start, so that what it touches is one prefix the driver can make
// resident before the clock.
uint64_t trevalin_workspace_used_bytes(uint32_t input_size);

struct TrevalinIndexFinder {
  TrevalinIndex8 index8;
  TrevalinIndex16 index16;
  MatchIndexProgress progress8;
  MatchIndexProgress progress16;
  uint32_t swept;  // the window start at the last sweep
  uint32_t novelty;  // the share of recent positions whose 8 bytes were new
  uint32_t* prev8;       // ring: the previous occurrence of the same 8 bytes
  uint8_t* unindexed16;  // ring: 1 where the 16-byte index leaves the position out
  uint32_t key_end;  // one past the last position with 16 bytes in the input
};

// A finder for one encoder run. workspace: kTrevalinWorkspaceBytes bytes;
// only the part an input of input_size bytes can fill is touched.
TrevalinIndexFinder trevalin_index_finder_start(uint8_t* workspace, uint32_t input_size,
                                                WorkspaceContents contents = WorkspaceContents::kAny);

// REQUIRES: as trevalin_find_match_literal; calls with one finder come at
// increasing positions of the same input. Reads only input[0, input_size).
TrevalinMatch trevalin_find_match_indexed(TrevalinIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                          uint32_t position);

// The Trevalin match finder the product uses. It returns the same
// TrevalinMatch as trevalin_find_match_literal at every position, but scans
// the window once for several positions instead of up to six times for each.
//
// Facts that let it skip work without changing any answer:
//
// 1. One scan per tier serves both needles. Every 16-byte occurrence is an
//    8-byte occurrence at the same start, so one left-to-right pass meets
//    both; it keeps the first 8-byte occurrence and goes on looking for a
//    16-byte one, which wins wherever it lies in the tier.
// 2. A farther tier rescans nothing a nearer one cleared. The search goes on
//    past a tier only when that tier held no 8-byte occurrence at all, hence
//    no 16-byte one either, at any start from the tier's start up to
//    current - 8. The tiers are nested and share their end, so a farther
//    tier's leftmost occurrence, if it has one, starts before the nearer
//    tier's start: only the starts [tier start, nearer start) are scanned.
// 3. Every candidate must end by current: a 16-byte one starts at most at
//    current - 16, an 8-byte one at most at current - 8. The candidate ranges
//    are capped so, which also keeps the scan off the needle's bytes.
// 4. One pass answers several positions. The answer at a position depends
//    only on the input and the position, not on how the encoder got there,
//    so the finder answers positions p .. p + 5 in one scan per tier (see
//    trevalin_anchor_scan.h for the shared filter) and keeps the answers for
//    the calls that follow. A position after one with a match is never asked
//    for (the match covers at least 8 bytes), so the scan gives up on every
//    position after the first one that has a match.
//
// A tier whose start is not before the position does not exist yet and is
// passed over, exactly as in the literal form. With a full window a stretch
// without matches costs one pass over the window per six positions.
#pragma once

#include <cstdint>

#include "trevalin/trevalin_match.h"

// Positions answered by one scan. At most 8, so that no answer is kept for a
// position a match before it would cover; the needles of 6 positions still
// share 3 bytes for the filter.
inline constexpr uint32_t kTrevalinBatchPositions = 6;

// The answers of the last scan, for the calls that follow it.
struct TrevalinFastFinder {
  uint32_t input_size;
  uint32_t batch_position;  // the position of answers[0]
  uint32_t batch_count;     // answers held, for batch_position .. + batch_count - 1
  TrevalinMatch answers[kTrevalinBatchPositions];
};

// A finder for one encoder run over an input of input_size bytes.
TrevalinFastFinder trevalin_fast_finder_start(uint32_t input_size);

// REQUIRES: as trevalin_find_match_literal; calls with one finder come at
// increasing positions of the same input. Reads only input[window_base,
// input_size). Allocates nothing.
TrevalinMatch trevalin_find_match_fast(TrevalinFastFinder& finder, const uint8_t* input, uint32_t window_base,
                                       uint32_t position);

// The Morsquet match finder the product uses. It returns the same distance as
// morsquet_find_match_literal at every position, but scans the window once
// for several positions instead of once or more for each.
//
// Facts that let it skip work without changing any answer:
//
// 1. A rejected occurrence need not restart the search. The literal form
//    searches again from the byte after each occurrence at a distance that
//    is a multiple of 8; a scan that simply passes over the starts at such
//    distances and goes on reaches the same first accepted occurrence.
// 2. The full tier need not rescan the near tier. The search reaches the
//    full tier only when the near tier accepted nothing; an occurrence at a
//    start inside the near tier has the same distance in both tiers and is
//    judged by the same rule, so it is rejected again. The full tier's answer,
//    if any, starts before the near tier's start: only the starts
//    [window base, near start) are scanned.
// 3. Candidates must end by the position, so no start past position - 8 is
//    scanned.
// 4. One pass answers several positions. The answer at a position depends
//    only on the input and the position, so the finder answers positions
//    p .. p + 5 in one scan per tier (see morsquet_anchor_scan.h) and keeps
//    the answers for the calls that follow. A match covers 8 bytes, so no
//    position after one with a match is asked for, and the scan gives up on
//    all of them.
#pragma once

#include <cstdint>

// Positions answered by one scan: at most 8 (see above); the needles of 6
// positions still share 3 bytes for the filter.
inline constexpr uint32_t kMorsquetBatchPositions = 6;

// The answers of the last scan, for the calls that follow it.
struct MorsquetFastFinder {
  uint32_t input_size;
  uint32_t batch_position;  // the position of distances[0]
  uint32_t batch_count;     // answers held, for batch_position .. + batch_count - 1
  uint32_t distances[kMorsquetBatchPositions];
};

// A finder for one encoder run over an input of input_size bytes.
MorsquetFastFinder morsquet_fast_finder_start(uint32_t input_size);

// REQUIRES: as morsquet_find_match_literal, and position + 9 < input_size;
// calls with one finder come at increasing positions of the same input.
// Reads only input[window_base, input_size). Allocates nothing.
uint32_t morsquet_find_match_fast(MorsquetFastFinder& finder, const uint8_t* input, uint32_t window_base,
                                  uint32_t position);

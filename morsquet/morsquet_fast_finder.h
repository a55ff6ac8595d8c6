// The Morsquet match finder the product uses. It returns the same distance as
// morsquet_find_match_literal at every position, reading each window byte at
// most once per position.
//
// Two facts let it skip work without changing any answer:
//
// 1. A rejected occurrence need not restart the search. The literal form
//    searches again from the byte after each occurrence at a distance that
//    is a multiple of 8; a scan that simply passes over the starts at such
//    distances (one residue mod 8) and goes on reaches the same first
//    accepted occurrence (fast_search_8_skipping_multiples_of_8).
// 2. The full tier need not rescan the near tier. The search reaches the
//    full tier only when the near tier accepted nothing; an occurrence at a
//    start inside the near tier has the same distance in both tiers and is
//    judged by the same rule, so it is rejected again. The full tier's answer,
//    if any, starts before the near tier's start: only the starts
//    [window base, near start) are scanned.
//
// Candidates must end by current, so no start past current - 8 is scanned.
#pragma once

#include <cstdint>

// REQUIRES: as morsquet_find_match_literal. Reads only input[window_base,
// position + 8). Allocates nothing.
uint32_t morsquet_find_match_fast(const uint8_t* input, uint32_t window_base, uint32_t position);

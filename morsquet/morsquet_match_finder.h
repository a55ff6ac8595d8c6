// The Morsquet encoder's match finders. The encode loop asks a finder, at
// each position it may search, for one distance; every finder must give the
// same answer as the literal form below, so that every input has exactly one
// stream.
//
// The answer: the needle is the 8 bytes at position. Search the near tier
// [window_base + 49,152, position) first, then the full tier
// [window_base, position); within a tier take the leftmost occurrence whose
// distance is not a multiple of 8 (such a distance would read as a run
// header). The first tier that has one decides; otherwise there is no match.
#pragma once

#include <cstdint>

#include "morsquet/morsquet_format.h"

inline constexpr uint32_t kNoMorsquetMatch = 0;

// Offset of the window's first byte: position - 65,535 once that is
// positive, else the input start.
inline constexpr uint32_t morsquet_window_base(uint32_t position) {
  return position >= kMorsquetWindowBytes ? position - kMorsquetWindowBytes : 0;
}

// The literal form: bigram_search on each tier, searching again from the
// byte after every occurrence passed over. Slow on periodic data (one search
// per rejected occurrence) but the reference every faster finder must match.
// Returns a distance in 9..65,535 that is not a multiple of 8, or
// kNoMorsquetMatch. REQUIRES: window_base == morsquet_window_base(position)
// and position + 8 <= the input's size; reads only input[window_base,
// position + 8).
uint32_t morsquet_find_match_literal(const uint8_t* input, uint32_t window_base, uint32_t position);

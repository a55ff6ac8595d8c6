// The Morsquet encoder's match finders. The encode loop asks a finder, at
// each position it may search, for one distance; every finder must give the
// same answer as the literal form (reference/morsquet_literal_match_finder.h), so that every input has exactly one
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

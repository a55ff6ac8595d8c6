// The vector filter under the Morsquet finder's multi-position scan.
//
// The finder looks for the needles of several consecutive positions in one
// pass over the window. Their needles overlap: the needle of position p + j
// is input[p + j, p + j + 8), so all of them hold the bytes input[p + K - 1,
// p + 8) for K positions. An occurrence of needle j at start i puts those
// shared bytes at the same haystack place for every j once it is counted
// from the anchor a = i + (K - 1 - j). A filter on a few of the shared bytes
// at fixed offsets from the anchor therefore lets through every occurrence of
// every needle at once; this file finds the anchors that pass.
//
// The distance of that occurrence, (p + j) - i = p + K - 1 - a, does not
// depend on j either: the anchors whose occurrences would lie at a multiple
// of 8 are one residue mod 8, the same for all needles, and are dropped here
// before anything is compared, so data that repeats every 8 bytes costs no
// more than any other.
//
// Every path (AVX2, SSE2, portable) returns the same blocks; the one used
// follows the search path the rest of the encoder uses (use_search_path).
#pragma once

#include <cstdint>

inline constexpr uint32_t kMorsquetAnchorFilterBytes = 3;
inline constexpr uint32_t kMorsquetAnchorBlock = 32;

// An anchor a passes when a mod 8 != banned_residue and
// haystack[a + offsets[k]] == bytes[k] for every k.
struct MorsquetAnchorFilter {
  uint8_t bytes[kMorsquetAnchorFilterBytes];
  uint32_t offsets[kMorsquetAnchorFilterBytes];
  uint32_t banned_residue;  // 0..7
};

// Anchors base .. base + 31; bit k of mask set for anchor base + k passing
// the filter. mask 0: no anchor left in the range.
struct MorsquetAnchorBlock {
  uint32_t base;
  uint32_t mask;
};

// The first block of anchors from `from` on that holds one passing the
// filter, with the bits of anchors outside [from, end) cleared; the next call
// may go on from base + 32. Blocks may reach back as far as lo.
// REQUIRES: lo <= from <= end; haystack[a + offsets[k]] readable for every
// anchor a in [lo, end) and every k.
using MorsquetNextAnchorBlock = MorsquetAnchorBlock (*)(const uint8_t* haystack, uint32_t lo, uint32_t from,
                                                        uint32_t end, const MorsquetAnchorFilter& filter);

// The variant of the active search path.
MorsquetNextAnchorBlock morsquet_next_anchor_block_for_active_path();

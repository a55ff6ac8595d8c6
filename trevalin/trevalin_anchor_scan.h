// The vector filter under the Trevalin finder's multi-position scan.
//
// The finder looks for the needles of several consecutive positions in one
// pass over the window. Their 8-byte needles overlap: the needle of position
// p + j is input[p + j, p + j + 8), so all of them hold the bytes input[p + K
// - 1, p + 8) for K positions. An occurrence of needle j at start i puts
// those shared bytes at the same haystack place for every j once it is
// counted from the anchor a = i + (K - 1 - j). A filter on a few of the shared
// bytes at fixed offsets from the anchor therefore lets through every
// occurrence of every needle at once; this file finds the anchors that pass.
//
// Every path (AVX2, SSE2, portable) returns the same blocks; the one used
// follows the search path the rest of the encoder uses (use_search_path).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTrevalinAnchorFilterBytes = 3;
inline constexpr uint32_t kTrevalinAnchorBlock = 32;

// An anchor a passes when haystack[a + offsets[k]] == bytes[k] for every k.
struct TrevalinAnchorFilter {
  uint8_t bytes[kTrevalinAnchorFilterBytes];
  uint32_t offsets[kTrevalinAnchorFilterBytes];
};

// Anchors base .. base + 31; bit k of mask set for anchor base + k passing
// the filter. mask 0: no anchor left in the range.
struct TrevalinAnchorBlock {
  uint32_t base;
  uint32_t mask;
};

// The first block of anchors from `from` on that holds one passing the
// filter, with the bits of anchors outside [from, end) cleared; the next call
// may go on from base + 32. Blocks may reach back as far as lo.
// REQUIRES: lo <= from <= end; haystack[a + offsets[k]] readable for every
// anchor a in [lo, end) and every k.
using TrevalinNextAnchorBlock = TrevalinAnchorBlock (*)(const uint8_t* haystack, uint32_t lo, uint32_t from,
                                                        uint32_t end, const TrevalinAnchorFilter& filter);

// The variant of the active search path.
TrevalinNextAnchorBlock trevalin_next_anchor_block_for_active_path();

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
// Every path (AVX2, SSE2, portable) lists the same anchors; the one used
// follows the search path the rest of the encoder uses (use_search_path).
#pragma once

#include <cstdint>

inline constexpr uint32_t kTrevalinAnchorFilterBytes = 3;
inline constexpr uint32_t kTrevalinAnchorBlock = 32;
// A call lists the passing anchors of whole blocks or groups of four blocks,
// and only while it holds fewer than it was asked for, at most a group's
// worth: the list never holds more than two groups' worth.
inline constexpr uint32_t kTrevalinAnchorGroup = 4 * kTrevalinAnchorBlock;
inline constexpr uint32_t kTrevalinPassingCapacity = 2 * kTrevalinAnchorGroup;

// An anchor a passes when haystack[a + offsets[k]] == bytes[k] for every k.
struct TrevalinAnchorFilter {
  uint8_t bytes[kTrevalinAnchorFilterBytes];
  uint32_t offsets[kTrevalinAnchorFilterBytes];
};

// What one call found: anchors[0, count) in increasing order, all of the
// passing anchors in [from, resume).
struct TrevalinPassingAnchors {
  uint32_t count;
  uint32_t resume;  // the first anchor not looked at; the range's end once all were
  uint32_t anchors[kTrevalinPassingCapacity];
};

// Looks at the anchors from `from` on, in increasing order, and lists the
// ones that pass, until at least `wanted` are listed (checked after each
// block or group of blocks) or the range ends; the next call goes on from
// passing.resume. A caller that asks for more each
// time stops early where the first passing anchor settles the search, and
// still makes few calls where data passes the filter often.
// REQUIRES: lo <= from < end; 1 <= wanted <= kTrevalinAnchorGroup;
// haystack[a + offsets[k]] readable for every anchor a in [lo, end) and every
// k (the last block may reach back to lo).
using TrevalinListPassingAnchors = void (*)(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                                            const TrevalinAnchorFilter& filter, uint32_t wanted,
                                            TrevalinPassingAnchors& passing);

// The variant of the active search path.
TrevalinListPassingAnchors trevalin_list_passing_anchors_for_active_path();

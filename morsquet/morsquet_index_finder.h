// The Morsquet match finder the product uses: the same distance as
// morsquet_find_match_literal at every position, from an exact index of the
// window (morsquet/morsquet_window_index.h) with its runs of equal position
// mod 8.
//
// The literal form takes, in the nearest tier that has one, the leftmost
// occurrence whose distance is not a multiple of 8, that is whose start
// differs from the position mod 8. The index keeps a head for the near tier
// and one for the whole window; from a head, that occurrence is the head
// itself or the first one of the run after the head's run. The full window
// is asked only when the near tier had none, so its answer starts before
// the near tier anyway.
//
// Position q enters the index when a search reaches it (the search's own
// insertion finds the entry it asks) and leaves it when the window base
// passes it; the encoder asks at increasing positions, so the index catches
// up between calls.
#pragma once

#include <cstdint>

#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_match_finder.h"
#include "morsquet/morsquet_window_index.h"
#include "morsquet/morsquet_workspace.h"

struct MorsquetIndexFinder {
  WindowIndex index;
  WindowProgress progress;
  uint32_t key_end;  // one past the last position with 8 bytes in the input
};

// A finder for one encoder run over input[0, input_size). workspace:
// kMorsquetWorkspaceBytes bytes; only the part the input can fill is touched.
MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, const uint8_t* input, uint32_t input_size,
                                                WorkspaceContents contents = WorkspaceContents::kAny);

// REQUIRES: as morsquet_find_match_literal, and position + 9 < input_size;
// calls with one finder come at increasing positions of the same input.
// Reads only input[0, input_size). Inline: in its own function the call and
// the finder's state going through memory cost 2% on text and 11% on random
// data, where the encoder searches at every position (quelvoran-bench
// --engines morsquet unicode-small random-small).
[[gnu::always_inline]] inline uint32_t morsquet_find_match_indexed(MorsquetIndexFinder& finder, const uint8_t* input,
                                                                   uint32_t window_base, uint32_t position) {
  QUELVORAN_REQUIRE(window_base == morsquet_window_base(position));
  // position + 9 < input_size, key_end being input_size - 7.
  QUELVORAN_REQUIRE(position + kMorsquetTailMargin < finder.key_end + kMorsquetMatchBytes - 1);
  WindowEntry& entry =
      window_index_catch_up(finder.index, finder.progress, input, window_base, position, finder.key_end);
  const uint32_t residue = position % kMorsquetMatchBytes;
  // Distances from the 16-bit positions: every one held lies less than
  // 65,536 back. The index holds the 8 positions before this one too (and
  // this one), whose distances, 0 to 7 or 8, are never taken: past a head
  // whose own occurrence is too near, every other one is nearer still.
  const uint16_t here = static_cast<uint16_t>(position);
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (position >= near_start) {
    const uint16_t at =
        window_index_other_residue(window_index_leftmost(finder.index, entry, near_start, window_base), residue);
    const uint16_t distance = static_cast<uint16_t>(here - at);
    // A usable distance names an occurrence of the needle in the window.
    QUELVORAN_REQUIRE((at & 7u) == residue || distance <= kMorsquetMatchBytes ||
                      (distance <= position && load64(input + position - distance) == load64(input + position)));
    if ((at & 7u) != residue && distance > kMorsquetMatchBytes) return distance;
  }
  const uint16_t at = window_index_other_residue(entry.full, residue);
  const uint16_t distance = static_cast<uint16_t>(here - at);
  QUELVORAN_REQUIRE((at & 7u) == residue || distance <= kMorsquetMatchBytes ||
                    (distance <= position && load64(input + position - distance) == load64(input + position)));
  return (at & 7u) != residue && distance > kMorsquetMatchBytes ? distance : kNoMorsquetMatch;
}

#include "morsquet/morsquet_index_finder.h"

#include <algorithm>

#include "morsquet/morsquet_match_finder.h"

MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, uint32_t input_size) {
  MorsquetIndexFinder finder;
  finder.index = window_index_attach(workspace, window_index_buckets(std::min(input_size, kMorsquetWindowBytes)));
  finder.progress = window_progress_start();
  finder.key_end = input_size >= kMorsquetMatchBytes ? input_size - kMorsquetMatchBytes + 1 : 0;
  return finder;
}

uint32_t morsquet_find_match_indexed(MorsquetIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                     uint32_t position) {
  window_index_catch_up(finder.index, finder.progress, input, window_base, position, finder.key_end);
  const uint32_t tag = window_held_tag(finder.index, finder.progress.tags, finder.progress.hashed, position, input);
  const WindowSlot found = window_index_find(finder.index, input, window_base, load64(input + position), tag);
  if (found.bucket->tags[found.slot] == 0) return kNoMorsquetMatch;
  WindowEntry& entry = found.bucket->entries[found.slot];
  const uint32_t residue = position % kMorsquetMatchBytes;
  // Distances from the 16-bit positions: every one held lies less than
  // 65,536 back.
  const uint16_t here = static_cast<uint16_t>(position);
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (position_from(entry.tail, window_base) >= near_start) {
    const uint16_t at =
        window_index_other_residue(window_index_leftmost(finder.index, entry, near_start, window_base), residue);
    if ((at & 7u) != residue) return static_cast<uint16_t>(here - at);
  }
  const uint16_t at = window_index_other_residue(entry.full, residue);
  return (at & 7u) != residue ? static_cast<uint16_t>(here - at) : kNoMorsquetMatch;
}

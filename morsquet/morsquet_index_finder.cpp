#include "morsquet/morsquet_index_finder.h"

#include <algorithm>

#include "morsquet/morsquet_match_finder.h"

MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, uint32_t input_size) {
  const uint32_t table_slots =
      match_index_table_slots(std::min(input_size, kMorsquetWindowBytes), kMorsquetSlotsPerKey);
  MorsquetIndexFinder finder;
  finder.index = window_index_attach(workspace, table_slots);
  finder.progress = match_index_progress_start();
  finder.key_end = input_size >= kMorsquetMatchBytes ? input_size - kMorsquetMatchBytes + 1 : 0;
  return finder;
}

uint32_t morsquet_find_match_indexed(MorsquetIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                     uint32_t position) {
  window_index_catch_up(finder.index, finder.progress, input, window_base, position, finder.key_end);
  const uint64_t hash =
      match_index_held_hash(finder.index, finder.progress.hashes, finder.progress.hashed, position, input);
  WindowRecord& record = finder.index.slots[window_index_slot(finder.index, input, window_base,
                                                              load64(input + position), window_tag(hash))];
  if (record.tag == 0) return kNoMorsquetMatch;
  const uint32_t residue = position % kMorsquetMatchBytes;
  // Distances from the 16-bit positions: every one held lies less than
  // 65,536 back.
  const uint16_t here = static_cast<uint16_t>(position);
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (position_from(record.tail, window_base) >= near_start) {
    const uint16_t found =
        window_index_other_residue(window_index_leftmost(finder.index, record, near_start, window_base), residue);
    if ((found & 7u) != residue) return static_cast<uint16_t>(here - found);
  }
  const uint16_t found = window_index_other_residue(record.full, residue);
  return (found & 7u) != residue ? static_cast<uint16_t>(here - found) : kNoMorsquetMatch;
}

#include "morsquet/morsquet_index_finder.h"

#include <algorithm>

#include "morsquet/morsquet_match_finder.h"

namespace {

constexpr uint32_t kNearHead = 0;

}  // namespace

MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, uint32_t input_size) {
  const uint32_t table_slots =
      match_index_table_slots(std::min(input_size, kMorsquetWindowBytes), kMorsquetSlotsPerKey);
  MorsquetIndexFinder finder;
  finder.index = match_index_attach<MorsquetIndex>(workspace, table_slots, kMorsquetRingSlots);
  finder.progress = match_index_progress_start();
  finder.key_end = input_size >= kMorsquetMatchBytes ? input_size - kMorsquetMatchBytes + 1 : 0;
  return finder;
}

uint32_t morsquet_find_match_indexed(MorsquetIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                     uint32_t position) {
  match_index_catch_up(finder.index, finder.progress, input, window_base, position, finder.key_end);
  MorsquetIndex::Record* record = match_index_find_at(finder.index, finder.progress, input, position);
  if (record == nullptr) return kNoMorsquetMatch;
  const uint32_t residue = position % kMorsquetMatchBytes;
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (record->tail >= near_start) {
    const uint32_t found =
        match_index_other_residue(match_index_leftmost(finder.index, *record, kNearHead, near_start), residue);
    if (found != kNoPosition) return position - found;
  }
  const uint32_t found = match_index_other_residue(record->full, residue);
  return found != kNoPosition ? position - found : kNoMorsquetMatch;
}

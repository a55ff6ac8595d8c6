#include "trevalin/trevalin_index_finder.h"

#include <algorithm>

#include "search/load_store.h"
#include "trevalin/trevalin_format.h"

namespace {

constexpr uint32_t kShortHead = 0;
constexpr uint32_t kMidHead = 1;

// The near tier, start by start: the leftmost 16-byte occurrence in [from,
// position - 16] when there may be one, else the leftmost 8-byte one.
// REQUIRES: an 8-byte occurrence starts in [from, position - 8].
TrevalinMatch scan_near_tier(const uint8_t* input, uint32_t from, uint32_t position, bool may_hold16) {
  const uint8_t* needle = input + position;
  if (may_hold16) {
    const uint64_t head = load64(needle);
    const uint64_t tail = load64(needle + 8);
    for (uint32_t c = from; c + kTrevalinLongMatchBytes <= position; ++c) {
      if (load64(input + c) == head && load64(input + c + 8) == tail) return {kTrevalinLongMatchBytes, 1, position - c};
    }
  }
  const uint64_t head = load64(needle);
  uint32_t c = from;
  while (load64(input + c) != head) ++c;
  return {kTrevalinShortMatchBytes, 1, position - c};
}

}  // namespace

TrevalinIndexFinder trevalin_index_finder_start(uint8_t* workspace, uint32_t input_size) {
  const uint32_t table_slots = match_index_table_slots(std::min(input_size, kTrevalinWindowBytes), kTrevalinSlotsPerKey);
  TrevalinIndexFinder finder;
  finder.index8 = match_index_attach<TrevalinIndex8>(workspace, table_slots, kTrevalinRingSlots);
  finder.index16 = match_index_attach<TrevalinIndex16>(workspace + kTrevalinIndex8Bytes, table_slots,
                                                       kTrevalinRingSlots);
  finder.progress8 = match_index_progress_start();
  finder.progress16 = match_index_progress_start();
  finder.key_end = input_size >= kTrevalinLongMatchBytes ? input_size - kTrevalinLongMatchBytes + 1 : 0;
  return finder;
}

TrevalinMatch trevalin_find_match_indexed(TrevalinIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                          uint32_t position) {
  match_index_catch_up(finder.index8, finder.progress8, input, window_base, position, finder.key_end);
  match_index_catch_up(finder.index16, finder.progress16, input, window_base, position, finder.key_end);
  TrevalinIndex8::Record* record8 = match_index_find_at(finder.index8, finder.progress8, input, position);
  if (record8 == nullptr) return {0, 0, 0};
  TrevalinIndex16::Record* record16 = match_index_find_at(finder.index16, finder.progress16, input, position);

  const uint32_t newest8 = record8->tail;
  const uint32_t near_start = window_base + kTrevalinNearTierStart;
  if (newest8 >= near_start) {
    return scan_near_tier(input, near_start, position, record16 != nullptr && record16->tail >= near_start);
  }
  uint32_t token_bytes = 3;
  uint32_t start = window_base;
  uint32_t head = kNoPosition;  // the lazy head of the tier, none for the full window
  if (newest8 >= window_base + kTrevalinShortTierStart) {
    token_bytes = 2;
    start = window_base + kTrevalinShortTierStart;
    head = kShortHead;
  } else if (newest8 >= window_base + kTrevalinMidTierStart) {
    start = window_base + kTrevalinMidTierStart;
    head = kMidHead;
  }
  if (record16 != nullptr && record16->tail >= start) {
    const uint32_t first16 =
        head == kNoPosition ? record16->full.at : match_index_leftmost(finder.index16, *record16, head, start).at;
    return {kTrevalinLongMatchBytes, token_bytes, position - first16};
  }
  const uint32_t first8 =
      head == kNoPosition ? record8->full.at : match_index_leftmost(finder.index8, *record8, head, start).at;
  return {kTrevalinShortMatchBytes, token_bytes, position - first8};
}

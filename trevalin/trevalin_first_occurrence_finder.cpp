/*
 * Lays two equally sized slot tables back to back in the workspace and returns a finder that has
 * entered no position yet.
 */
#include "trevalin/trevalin_first_occurrence_finder.h"

#include <bit>
#include <cstring>

TrevalinFirstOccurrenceFinder trevalin_first_occurrence_start(uint8_t* workspace, uint32_t input_size,
                                                              WorkspaceContents contents) {
  QUELVORAN_REQUIRE(input_size <= kTrevalinFullTierOnlyBytes);
  const uint32_t slots = trevalin_first_occurrence_slots(input_size);
  TrevalinFirstOccurrenceFinder finder;
  finder.first8 = reinterpret_cast<uint32_t*>(match_index_aligned(workspace));
  uint8_t* const second = workspace + trevalin_first_occurrence_table_bytes(slots);
  finder.first16 = reinterpret_cast<uint32_t*>(match_index_aligned(second));
  // A leftover nonzero slot would be read as a stored position.
  if (contents != WorkspaceContents::kAllZero) {
    std::memset(finder.first8, 0, sizeof(uint32_t) * size_t{slots});
    std::memset(finder.first16, 0, sizeof(uint32_t) * size_t{slots});
  }
  finder.seed = match_index_seed(workspace);
  // The slot count is a power of two, so this is 64 - log2: 1,000 input bytes give 2,048 slots and
  // shift 53.
  finder.slot_shift = 64 - static_cast<uint32_t>(std::countr_zero(slots));
  finder.slot_mask = slots - 1;
  finder.entered = 0;
  finder.hashed = 0;
  finder.novelty = 0;
  // Under 16 bytes no 16-byte key fits and the subtraction would wrap; exactly 16 give 1.
  finder.key_end = input_size >= kTrevalinLongMatchBytes ? input_size - kTrevalinLongMatchBytes + 1 : 0;
  return finder;
}

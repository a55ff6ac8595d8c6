// The sweep on tables small enough that probe runs are long, hold several
// dead records each and wrap past the table's end: afterwards every live
// key is found with its record unchanged, no dead one is, and nothing else
// is left in the table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "trevalin/trevalin_window_sweep.h"

namespace {

using Index = MatchIndex<8, 2>;

constexpr uint32_t kSlots = 64;
constexpr uint32_t kRingSlots = 256;

// Distinct 8-byte keys at every position: key q is q itself, little-endian.
std::vector<uint8_t> counting_input(uint32_t keys) {
  std::vector<uint8_t> input(8 * keys + 8);
  for (uint32_t q = 0; q < keys; ++q) {
    const uint64_t key = q * 0x0101010101010101ull + 1;
    std::memcpy(input.data() + 8 * q, &key, 8);
  }
  return input;
}

TEST(TrevalinSweep, LeavesExactlyTheLiveKeysFindable) {
  std::vector<uint8_t> workspace(match_index_bytes<Index>(kSlots, kRingSlots) + 64 * 40);
  // 48 keys in 64 slots: the load the tables are sized for at most.
  const uint32_t keys = kSlots * 3 / 4;
  const std::vector<uint8_t> input = counting_input(keys);
  // Each offset moves the workspace, so the hash seed, and with it how the
  // keys share runs.
  for (uint32_t offset = 0; offset < 64 * 40; offset += 64) {
    for (const uint32_t window_start : {1u, 7u, 24u, 40u, 47u, 48u}) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << ", window start " << window_start);
      Index index = match_index_attach<Index>(workspace.data() + offset, kSlots, kRingSlots, WorkspaceContents::kAny);
      // Positions are multiples of 8 so that keys do not overlap; a key is
      // dead when its position lies before 8 * window_start.
      for (uint32_t k = 0; k < keys; ++k) {
        const uint32_t q = 8 * k;
        const uint64_t hash = match_key_hash<8>(input.data() + q, index.seed);
        trevalin_sweep_insert_at(index, nullptr, q, 0, match_index_slot(index, input.data(), input.data() + q, hash));
      }
      trevalin_sweep(index, input.data(), 8 * window_start);
      uint32_t held = 0;
      for (uint32_t slot = 0; slot < kSlots; ++slot) held += match_record_tail(index.slots[slot]) != kNoPosition;
      EXPECT_EQ(held, keys - window_start);
      for (uint32_t k = 0; k < keys; ++k) {
        const uint32_t q = 8 * k;
        const Index::Record& record = index.slots[match_index_slot(
            index, input.data(), input.data() + q, match_key_hash<8>(input.data() + q, index.seed))];
        if (k < window_start) {
          EXPECT_EQ(match_record_tail(record), kNoPosition) << "dead key " << k;
        } else {
          EXPECT_EQ(match_record_tail(record), q) << "live key " << k;
          EXPECT_EQ(record.full.at, q) << "live key " << k;
        }
      }
    }
  }
}

}  // namespace

// The Trevalin encoder's workspace: the first-occurrence finder's tables for
// inputs that only ever see the full tier, the chunk finder's arrays above.
#pragma once

#include <algorithm>
#include <cstdint>

#include "trevalin/trevalin_chunk_finder.h"
#include "trevalin/trevalin_first_occurrence_finder.h"

inline constexpr uint64_t kTrevalinWorkspaceBytes =
    std::max(trevalin_first_occurrence_used_bytes(kTrevalinFullTierOnlyBytes), trevalin_chunk_used_bytes(UINT32_MAX));

// The leading part of the workspace an encode of input_size bytes uses: what
// the driver makes resident before the clock.
inline constexpr uint64_t trevalin_workspace_used_bytes(uint32_t input_size) {
  return input_size <= kTrevalinFullTierOnlyBytes ? trevalin_first_occurrence_used_bytes(input_size)
                                                  : trevalin_chunk_used_bytes(input_size);
}

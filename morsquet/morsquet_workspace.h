// The Morsquet encoder's workspace: its window index.
#pragma once

#include <cstdint>

#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_window_index.h"

// Room for twice the buckets of a full window: see morsquet_index_finder_start.
inline constexpr uint64_t kMorsquetWorkspaceBytes =
    window_index_bytes(2 * window_index_buckets(kMorsquetWindowBytes));

// Reads a Morsquet stream item by item, for tests that check which tokens the
// encoder chose rather than only that the stream decodes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/stream_builders.h"

struct MorsquetItem {
  uint32_t stream_offset;
  uint32_t decoded_position;  // decoded length before the item
  uint32_t count;             // literals in a run; 0 for a match
  uint32_t distance;          // 0 for a literal run
};

// Every item of a well-formed stream, in order; an item cut short by the
// stream's end ends the walk.
std::vector<MorsquetItem> walk_morsquet_stream(const Bytes& stream);

// Reads a Trevalin stream item by item, for tests that check which tokens an
// encoder chose rather than only that the stream decodes.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/stream_builders.h"

struct TrevalinItem {
  uint32_t stream_offset;
  uint32_t decoded_position;  // decoded length before the item
  uint32_t token_bytes;       // 0 for a literal run
  uint32_t length;            // match length, or the run's count
  uint32_t distance;          // 0 for a literal run
};

// Every item of a well-formed stream, in order. An item cut short by the
// stream's end ends the walk.
std::vector<TrevalinItem> walk_trevalin_stream(const Bytes& stream);

// The match that starts at decoded_position, or nullptr when none does.
const TrevalinItem* trevalin_match_at(const std::vector<TrevalinItem>& items, uint32_t decoded_position);

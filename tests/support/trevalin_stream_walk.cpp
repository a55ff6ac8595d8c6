/*
 * Splits a stream into items using only their own bits, keeping a running decoded length. The
 * lookup then searches those items by decoded position. Distances are recorded but not checked
 * against the decoded length.
 */
#include "tests/support/trevalin_stream_walk.h"

#include <algorithm>

std::vector<TrevalinItem> walk_trevalin_stream(const Bytes& stream) {
  std::vector<TrevalinItem> items;
  size_t in = 0;
  uint32_t decoded = 0;
  while (in < stream.size()) {
    const uint32_t token_bytes = stream[in] & 3u;
    TrevalinItem item{static_cast<uint32_t>(in), decoded, token_bytes, 0, 0};
    if (token_bytes == 0) {
      item.length = stream[in] >> 3;
      // A run ending exactly at the stream's end is kept. Breaking before push_back leaves a
      // cut-off item out of the result.
      if (in + 1 + item.length > stream.size()) break;
      in += 1 + item.length;
    } else {
      if (in + token_bytes > stream.size()) break;
      uint32_t value = 0;
      for (uint32_t i = 0; i < token_bytes; ++i) value |= uint32_t{stream[in + i]} << (8 * i);
      item.length = (value & 4u) ? 16 : 8;
      item.distance = value >> 3;
      in += token_bytes;
    }
    decoded += item.length;
    items.push_back(item);
  }
  return items;
}

const TrevalinItem* trevalin_match_at(const std::vector<TrevalinItem>& items, uint32_t decoded_position) {
  // Lengths only add up, so positions never decrease and the binary search holds.
  auto it = std::lower_bound(items.begin(), items.end(), decoded_position,
                             [](const TrevalinItem& item, uint32_t p) { return item.decoded_position < p; });
  // Several items (empty runs) may share a position; the match is the first
  // non-empty one there.
  for (; it != items.end() && it->decoded_position == decoded_position; ++it) {
    if (it->token_bytes != 0) return &*it;
    // Literals cover this position, so no later item can start here.
    if (it->length != 0) return nullptr;
  }
  return nullptr;
}

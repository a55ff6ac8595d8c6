/*
 * The walk keeps two running offsets, one into the stream and one into the decoded data, and the
 * lookup relies on the second never decreasing from item to item.
 */
#include "tests/support/trevalin_stream_walk.h"

#include <algorithm>

#include "trevalin/trevalin_item.h"

std::vector<TrevalinItem> walk_trevalin_stream(const Bytes& stream) {
  std::vector<TrevalinItem> items;
  const uint32_t size = static_cast<uint32_t>(stream.size());
  uint32_t in = 0;
  uint32_t decoded = 0;
  while (in < size) {
    DecodeItem read;
    if (!read_trevalin_item(stream.data(), size, in, read)) break;
    // Recorded before decoded advances, so the item holds its own start.
    items.push_back({in, decoded, read.is_match ? read.stream_bytes : 0, read.decoded_bytes, read.distance});
    decoded += read.decoded_bytes;
    in += read.stream_bytes;
  }
  return items;
}

const TrevalinItem* trevalin_match_at(const std::vector<TrevalinItem>& items, uint32_t decoded_position) {
  // Binary search for the first item at or past the position. The pointer returned points into
  // items and lasts only while that vector is unchanged.
  auto it = std::lower_bound(items.begin(), items.end(), decoded_position,
                             [](const TrevalinItem& item, uint32_t p) { return item.decoded_position < p; });
  // Several items (empty runs) may share a position; the match is the first
  // non-empty one there.
  for (; it != items.end() && it->decoded_position == decoded_position; ++it) {
    if (it->token_bytes != 0) return &*it;
    // A non-empty literal run covers this position, so no match starts here.
    if (it->length != 0) return nullptr;
  }
  return nullptr;
}

// The one reader of a Trevalin item: the decoder's careful items, the
// decoded length the driver makes resident, the library's exact edges and
// the tests' stream walks all read items here.
#pragma once

#include <cstdint>

#include "decode/decode_item.h"
#include "trevalin/trevalin_format.h"

// The item whose first byte is first, as far as that byte tells: its size
// in the stream and decoded, the distance left 0.
inline DecodeItem trevalin_item_of_first_byte(uint32_t first) {
  const uint32_t token_bytes = first & kTrevalinTagMask;
  if (token_bytes == 0) {
    const uint32_t count = first >> kTrevalinCountShift;
    return {1 + count, count, 0, false};
  }
  return {token_bytes, kTrevalinShortMatchBytes + 2 * (first & kTrevalinLongMatchBit), 0, true};
}

// Reads the item at stream[in] without touching a byte at or past
// stream_size. Returns false when the item runs past it; item then holds
// what its first byte tells. REQUIRES: in < stream_size.
inline bool read_trevalin_item(const uint8_t* stream, uint32_t stream_size, uint32_t in, DecodeItem& item) {
  const uint32_t bytes_left = stream_size - in;
  const uint32_t first = stream[in];
  item = trevalin_item_of_first_byte(first);
  if (item.stream_bytes > bytes_left) return false;
  if (item.is_match) {
    uint32_t token = first;
    for (uint32_t b = 1; b < item.stream_bytes; ++b) token |= uint32_t{stream[in + b]} << (8 * b);
    item.distance = token >> kTrevalinDistanceShift;
  }
  return true;
}

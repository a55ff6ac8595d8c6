// One item of a stream as both decoders see it, and the rule every item
// must pass whichever edge decodes it.
#pragma once

#include <cstdint>

// What an item reader gives: the item's size in the stream and decoded,
// and, for a match, its distance.
struct DecodeItem {
  uint32_t stream_bytes;
  uint32_t decoded_bytes;
  uint32_t distance;  // of a match; 0 for a literal run
  bool is_match;
};

// The shortest distance a match may have: its 8-byte moves then read only
// bytes already decoded. Both formats share it, and below 8 bytes of output
// no match can pass, so the decode loops take those items one at a time.
inline constexpr uint32_t kShortestDistance = 8;

// A match copies from 8 to out bytes back; a run is always sound once read.
inline bool item_is_sound(const DecodeItem& item, uint32_t out) {
  return !item.is_match || (item.distance >= kShortestDistance && item.distance <= out);
}

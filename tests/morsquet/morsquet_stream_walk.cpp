/*
 * Splits a stream into runs and matches by the low three bits of each item's first byte, tracking
 * stream offset and decoded length side by side.
 */
#include "tests/morsquet/morsquet_stream_walk.h"

std::vector<MorsquetItem> walk_morsquet_stream(const Bytes& stream) {
  std::vector<MorsquetItem> items;
  size_t in = 0;
  uint32_t decoded = 0;
  while (in < stream.size()) {
    const uint8_t first = stream[in];
    if ((first & 7) == 0) {
      const uint32_t count = first >> 3u;
      if (in + 1 + count > stream.size()) break;
      items.push_back({static_cast<uint32_t>(in), decoded, count, 0});
      decoded += count;
      in += 1 + count;
    } else {
      if (in + 2 > stream.size()) break;
      // Low byte first: 0x01 0x02 gives 1 + 512 = 513.
      const uint32_t distance = first | (uint32_t{stream[in + 1]} << 8);
      items.push_back({static_cast<uint32_t>(in), decoded, 0, distance});
      decoded += 8;
      in += 2;
    }
  }
  return items;
}

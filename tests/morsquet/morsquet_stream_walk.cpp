/*
 * Steps through the stream with the codec's item reader, adding up stream offset and decoded
 * length.
 */
#include "tests/morsquet/morsquet_stream_walk.h"

#include "morsquet/morsquet_item.h"

std::vector<MorsquetItem> walk_morsquet_stream(const Bytes& stream) {
  std::vector<MorsquetItem> items;
  const uint32_t size = static_cast<uint32_t>(stream.size());
  uint32_t in = 0;
  uint32_t decoded = 0;
  while (in < size) {
    DecodeItem read;
    if (!read_morsquet_item(stream.data(), size, in, read)) break;
    // Both sums still exclude this item, so the first one gets 0 and 0.
    items.push_back({in, decoded, read.is_match ? 0 : read.decoded_bytes, read.distance});
    decoded += read.decoded_bytes;
    in += read.stream_bytes;
  }
  return items;
}

// The decode behind the public API, shared by both codecs: the codec's bulk
// entry point takes every item it can move in whole blocks, and the items it
// leaves, at the start of the output and within a block of either buffer's
// end, are decoded here one at a time, copying exactly their own bytes.
//
// Both formats have the same soundness rule for an item: it ends inside the
// stream, a match copies from 8 to out bytes back, and the decoded data stays
// within kMaxDecodedBytes. Only how an item is read differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/buffer_layout.h"
#include "quelvoran/quelvoran.h"
#include "common/load_store.h"

namespace quelvoran {

struct StreamItem {
  uint32_t stream_bytes;
  uint32_t decoded_bytes;
  uint32_t distance;  // of a match; 0 for a literal run
  bool is_match;
};

// Reads the item at src[in] without touching a byte at or past src_size.
// Returns false when the item runs past it. REQUIRES: in < src_size.
using ReadItemFunction = bool (*)(const uint8_t* src, uint32_t src_size, uint32_t in, StreamItem& item);

// As trevalin_decompress_bulk and morsquet_decompress_bulk.
using DecompressBulkFunction = bool (*)(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                                        uint32_t& in, uint32_t& out);

// The shortest distance a match may have: its 8-byte moves then read only
// bytes already decoded.
inline constexpr uint32_t kShortestDistance = 8;

inline bool item_is_sound(const StreamItem& item, uint32_t out) {
  return !item.is_match || (item.distance >= kShortestDistance && item.distance <= out);
}

// The decoded length of src[in, src_size) added to out, or a damaged-stream
// error. REQUIRES: in, out an item boundary; out <= kMaxDecodedBytes.
template <ReadItemFunction read_item>
size_t walk_stream(const uint8_t* src, uint32_t src_size, uint32_t in, uint32_t out) {
  while (in < src_size) {
    StreamItem item;
    if (!read_item(src, src_size, in, item) || !item_is_sound(item, out) ||
        item.decoded_bytes > kMaxDecodedBytes - out) {
      return error_result(Error::kDamagedStream);
    }
    out += item.decoded_bytes;
    in += item.stream_bytes;
  }
  return out;
}

template <ReadItemFunction read_item>
size_t decoded_size_of(const void* src, size_t src_size) {
  if (src_size > kMaxStreamSize) return error_result(Error::kSourceTooLarge);
  return walk_stream<read_item>(static_cast<const uint8_t*>(src), static_cast<uint32_t>(src_size), 0, 0);
}

// Copies one sound item's own bytes and nothing more. A match's 8-byte moves
// each read before they write, and with a distance of at least 8 that is the
// byte-wise back-reference.
inline void copy_item_exactly(const uint8_t* src, uint32_t in, uint8_t* dst, uint32_t out, const StreamItem& item) {
  if (item.is_match) {
    for (uint32_t done = 0; done < item.decoded_bytes; done += 8) {
      store64(dst + out + done, load64(dst + out + done - item.distance));
    }
  } else if (item.decoded_bytes > 0) {
    std::memcpy(dst + out, src + in + 1, item.decoded_bytes);
  }
}

template <ReadItemFunction read_item, DecompressBulkFunction decompress_bulk>
size_t decompress_into(const void* src_bytes, size_t src_size, void* dst_bytes, size_t dst_capacity) {
  if (src_size > kMaxStreamSize) return error_result(Error::kSourceTooLarge);
  const uint8_t* const src = static_cast<const uint8_t*>(src_bytes);
  uint8_t* const dst = static_cast<uint8_t*>(dst_bytes);
  const uint32_t size = static_cast<uint32_t>(src_size);
  const uint32_t capacity = static_cast<uint32_t>(dst_capacity < kMaxDecodedBytes ? dst_capacity : kMaxDecodedBytes);
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < size) {
    if (!decompress_bulk(src, size, dst, capacity, in, out)) return error_result(Error::kDamagedStream);
    if (in == size) break;
    StreamItem item;
    if (!read_item(src, size, in, item) || !item_is_sound(item, out)) return error_result(Error::kDamagedStream);
    if (item.decoded_bytes > capacity - out) {
      // Out of room: whether the stream is sound decides the error, and the
      // rest of it is walked without a write. Past 1 GiB the walk finds the
      // stream damaged; a sound total is beyond the capacity.
      const size_t total = walk_stream<read_item>(src, size, in, out);
      return is_error(total) ? total : error_result(Error::kDestinationTooSmall);
    }
    copy_item_exactly(src, in, dst, out, item);
    out += item.decoded_bytes;
    in += item.stream_bytes;
  }
  return out;
}

}  // namespace quelvoran

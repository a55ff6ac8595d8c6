// The decode into buffers that end with the data, as the public API takes
// them: the codec's bulk entry point (*_decompress_bulk) takes every item it
// can move in whole blocks, and the items it leaves, at the start of the
// output and within a block of either buffer's end, are decoded here one at
// a time by the format's item reader, copying exactly their own bytes.
//
// Both formats have the same soundness rule for an item: it ends inside the
// stream, a match copies from 8 to out bytes back, and the decoded data stays
// within kMaxDecodedBytes. Only how an item is read differs.
#pragma once

#include <cstdint>

#include "common/buffer_layout.h"
#include "common/codec.h"
#include "common/invariant.h"
#include "decode/decode_item.h"
#include "decode/decode_skeleton.h"

// What decode_exact returns, beside a length and kDamagedStream, when the
// stream is sound but decodes to more than the capacity. Above every length.
inline constexpr uint32_t kExactDestinationTooSmall = kDamagedStream - 1;
static_assert(kExactDestinationTooSmall > kMaxDecodedBytes);

// The body of *_decompress_bulk (see trevalin/trevalin_decompress_bulk.h):
// the stretches, where every block lies inside src[0, src_size) and
// dst[0, dst_capacity) with no slack at all. An item starting below
// src_size - 32 reads at most src[in, in + 33) (a run's block), and the
// stretch lengths and the chain ends keep every output block below the
// capacity.
// REQUIRES: in, out an item boundary; in <= src_size <= kMaxCheckedBytes;
// out <= dst_capacity <= kMaxDecodedBytes.
template <class Format>
inline bool decode_bulk_exact(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity, uint32_t& in,
                              uint32_t& out) {
  static_assert(Format::kLimits.output_room + Format::kLimits.most_decoded_per_stream_byte >= Format::kRunBlockBytes);
  static_assert(Format::kMatchBlockBytes <= Format::kRunBlockBytes);
  QUELVORAN_REQUIRE(in <= src_size && src_size <= kMaxCheckedBytes);
  QUELVORAN_REQUIRE(out <= dst_capacity && dst_capacity <= kMaxDecodedBytes);
  // The stretches test a distance against the output start only from 8
  // bytes of output on.
  if (out < kShortestDistance) return true;
  return decode_stretches<Format>(src, stretches_stream_end<Format>(src_size), dst, dst_capacity, in, out);
}

// The decoded length of src[in, src_size) added to out, or kDamagedStream.
// REQUIRES: in, out an item boundary; out <= kMaxDecodedBytes.
template <class Format>
uint32_t walk_exact(const uint8_t* src, uint32_t src_size, uint32_t in, uint32_t out) {
  QUELVORAN_REQUIRE(out <= kMaxDecodedBytes);
  while (in < src_size) {
    DecodeItem item;
    if (!Format::read_item(src, src_size, in, item) || !item_is_sound(item, out) ||
        item.decoded_bytes > kMaxDecodedBytes - out) {
      return kDamagedStream;
    }
    out += item.decoded_bytes;
    in += item.stream_bytes;
  }
  return out;
}

// As decompress_bulk, the format's *_decompress_bulk.
using DecompressBulkFunction = bool (*)(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity,
                                        uint32_t& in, uint32_t& out);

// Decodes src[0, src_size) into dst[0, dst_capacity), touching nothing
// outside either. Returns the decoded length; kDamagedStream when the stream
// is damaged anywhere; else kExactDestinationTooSmall when it decodes to more
// than dst_capacity bytes.
// REQUIRES: src_size <= kMaxCheckedBytes; dst_capacity <= kMaxDecodedBytes.
template <class Format, DecompressBulkFunction decompress_bulk>
uint32_t decode_exact(const uint8_t* src, uint32_t src_size, uint8_t* dst, uint32_t dst_capacity) {
  QUELVORAN_REQUIRE(src_size <= kMaxCheckedBytes && dst_capacity <= kMaxDecodedBytes);
  uint32_t in = 0;
  uint32_t out = 0;
  while (in < src_size) {
    if (!decompress_bulk(src, src_size, dst, dst_capacity, in, out)) return kDamagedStream;
    if (in == src_size) break;
    DecodeItem item;
    if (!Format::read_item(src, src_size, in, item) || !item_is_sound(item, out)) return kDamagedStream;
    if (item.decoded_bytes > dst_capacity - out) {
      // Out of room: whether the stream is sound decides the error, and the
      // rest of it is walked without a write. Past 1 GiB the walk finds the
      // stream damaged; a sound total is beyond the capacity.
      const uint32_t total = walk_exact<Format>(src, src_size, in, out);
      return total == kDamagedStream ? kDamagedStream : kExactDestinationTooSmall;
    }
    ExactEdges::copy_item<Format>(src, in, dst, out, item);
    out += item.decoded_bytes;
    in += item.stream_bytes;
  }
  return out;
}

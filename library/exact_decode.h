// The public API's decode and decoded size, both codecs: the exact edges of
// decode/exact_edges.h, their results turned into the API's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/exact_edges.h"
#include "library/results.h"
#include "quelvoran/quelvoran.h"

namespace quelvoran::internal {

// The sentinels are compared while the result is still 32 bits wide. Other values are decoded
// lengths and widen unchanged.
inline size_t public_result(uint32_t result) {
  if (result == kDamagedStream) return error_result(QUELVORAN_ERROR_DAMAGED_STREAM);
  if (result == kExactDestinationTooSmall) return error_result(QUELVORAN_ERROR_DESTINATION_TOO_SMALL);
  return result;
}

template <class Format>
size_t decoded_size_of(const void* src, size_t src_size) {
  // This test must come before the cast to uint32_t: with a 64-bit size_t, a size of 4 GiB + 5
  // would otherwise be walked as 5 bytes.
  if (src_size > QUELVORAN_MAX_STREAM_SIZE) return error_result(QUELVORAN_ERROR_SOURCE_TOO_LARGE);
  return public_result(walk_exact<Format>(static_cast<const uint8_t*>(src), static_cast<uint32_t>(src_size), 0, 0));
}

template <class Format, DecompressBulkFunction decompress_bulk>
size_t decompress_into(const void* src, size_t src_size, void* dst, size_t dst_capacity) {
  if (src_size > QUELVORAN_MAX_STREAM_SIZE) return error_result(QUELVORAN_ERROR_SOURCE_TOO_LARGE);
  // Clamping before narrowing keeps a huge destination from wrapping, as 4 GiB would become a
  // capacity of 0. No room is lost, since no valid stream decodes to more than kMaxDecodedBytes.
  const uint32_t capacity = static_cast<uint32_t>(dst_capacity < kMaxDecodedBytes ? dst_capacity : kMaxDecodedBytes);
  return public_result(decode_exact<Format, decompress_bulk>(static_cast<const uint8_t*>(src),
                                                             static_cast<uint32_t>(src_size),
                                                             static_cast<uint8_t*>(dst), capacity));
}

}  // namespace quelvoran::internal

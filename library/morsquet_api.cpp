/*
 * Binds the shared compression and decode paths to the Morsquet codec. Its own part is the item
 * reader, which both decompress and decoded_size take as a template argument, so the two judge a
 * stream by the same rules.
 */
#include "quelvoran/quelvoran.h"

#include "library/compress_into.h"
#include "library/exact_decode.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_decompress_bulk.h"
#include "morsquet/morsquet_format.h"

namespace quelvoran::morsquet {
namespace {

bool read_morsquet_item(const uint8_t* src, uint32_t src_size, uint32_t in, StreamItem& item) {
  const uint32_t bytes_left = src_size - in;
  const uint32_t first = src[in];
  // The tag bits belong to the distance itself, so a distance with all of them clear cannot be a
  // token: it would read as a literal header.
  if ((first & kMorsquetTagMask) == 0) {
    const uint32_t count = first >> kMorsquetCountShift;
    item = {1 + count, count, 0, false};
    // The header counts too: 5 literals need 6 bytes left.
    return count < bytes_left;
  }
  if (bytes_left < kMorsquetTokenBytes) return false;
  item = {kMorsquetTokenBytes, kMorsquetMatchBytes, first | uint32_t{src[in + 1]} << 8, true};
  return true;
}

}  // namespace

size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return compress_into(kMorsquetCodec, src, src_size, dst, dst_capacity, nullptr);
}

size_t workspace_size() noexcept { return static_cast<size_t>(kMorsquetCodec.workspace_bytes); }

size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, void* workspace) noexcept {
  // Refused here because compress_into takes null as a request to allocate a workspace.
  return workspace == nullptr ? error_result(Error::kOutOfMemory)
                              : compress_into(kMorsquetCodec, src, src_size, dst, dst_capacity, workspace);
}

size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return decompress_into<read_morsquet_item, morsquet_decompress_bulk>(src, src_size, dst, dst_capacity);
}

size_t decoded_size(const void* src, size_t src_size) noexcept {
  return decoded_size_of<read_morsquet_item>(src, src_size);
}

}  // namespace quelvoran::morsquet

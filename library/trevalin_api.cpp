/*
 * Binds the shared compression and decode paths to the Trevalin codec. The item reader serves
 * decompress, for items the bulk decoder leaves, and decoded_size, which walks the whole stream
 * with it. It checks only that an item ends inside the stream; item_is_sound judges the distance
 * afterwards.
 */
#include "quelvoran/quelvoran.h"

#include "library/compress_into.h"
#include "library/exact_decode.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_decompress_bulk.h"
#include "trevalin/trevalin_format.h"

namespace quelvoran::trevalin {
namespace {

bool read_trevalin_item(const uint8_t* src, uint32_t src_size, uint32_t in, StreamItem& item) {
  const uint32_t bytes_left = src_size - in;
  const uint32_t first = src[in];
  const uint32_t token_bytes = first & kTrevalinTagMask;
  if (token_bytes == 0) {
    const uint32_t count = first >> kTrevalinCountShift;
    item = {1 + count, count, 0, false};
    return count < bytes_left;
  }
  // The tag is the token's own size, so this must come before the loop reads the later bytes.
  if (token_bytes > bytes_left) return false;
  uint32_t token = first;
  // Low byte first: 0x07 0x00 0x01 gives 0x10007, a 16-byte match at distance 8192.
  for (uint32_t b = 1; b < token_bytes; ++b) token |= uint32_t{src[in + b]} << (8 * b);
  const uint32_t length = (token & kTrevalinLongMatchBit) != 0 ? kTrevalinLongMatchBytes : kTrevalinShortMatchBytes;
  item = {token_bytes, length, token >> kTrevalinDistanceShift, true};
  return true;
}

}  // namespace

size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return compress_into(kTrevalinCodec, src, src_size, dst, dst_capacity, nullptr);
}

size_t workspace_size() noexcept { return static_cast<size_t>(kTrevalinCodec.workspace_bytes); }

size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, void* workspace) noexcept {
  // A null workspace must stop here, even for empty input, or compress_into would allocate one.
  return workspace == nullptr ? error_result(Error::kOutOfMemory)
                              : compress_into(kTrevalinCodec, src, src_size, dst, dst_capacity, workspace);
}

size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return decompress_into<read_trevalin_item, trevalin_decompress_bulk>(src, src_size, dst, dst_capacity);
}

size_t decoded_size(const void* src, size_t src_size) noexcept {
  return decoded_size_of<read_trevalin_item>(src, src_size);
}

}  // namespace quelvoran::trevalin

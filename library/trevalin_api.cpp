/*
 * Offers the other codec as noexcept C++ functions over the same shared helpers as the C
 * functions. The compress overloads differ in whether the caller lends the workspace.
 */
#include "quelvoran/quelvoran.h"

#include "library/compress_into.h"
#include "library/exact_decode.h"
#include "trevalin/trevalin.h"
#include "trevalin/trevalin_decompress_bulk.h"
#include "trevalin/trevalin_decode_traits.h"

namespace quelvoran::trevalin {

size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return compress_into(kTrevalinCodec, src, src_size, dst, dst_capacity, nullptr);
}

size_t workspace_size() noexcept { return static_cast<size_t>(kTrevalinCodec.workspace_bytes); }

// No workspace length is passed, so the caller must supply at least workspace_size() bytes. Their
// contents may be anything.
size_t compress(const void* src, size_t src_size, void* dst, size_t dst_capacity, void* workspace) noexcept {
  // Null is an error in this overload and does not fall back to allocating.
  return workspace == nullptr ? error_result(Error::kOutOfMemory)
                              : compress_into(kTrevalinCodec, src, src_size, dst, dst_capacity, workspace);
}

size_t decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) noexcept {
  return decompress_into<TrevalinDecode, trevalin_decompress_bulk>(src, src_size, dst, dst_capacity);
}

size_t decoded_size(const void* src, size_t src_size) noexcept {
  return decoded_size_of<TrevalinDecode>(src, src_size);
}

}  // namespace quelvoran::trevalin

#include "quelvoran/quelvoran.h"

#include "library/compress_into.h"
#include "library/exact_decode.h"
#include "library/results.h"
#include "morsquet/morsquet.h"
#include "morsquet/morsquet_decompress_bulk.h"
#include "morsquet/morsquet_decode_traits.h"

using namespace quelvoran::internal;

extern "C" {

size_t quelvoran_morsquet_compress(const void* src, size_t src_size, void* dst, size_t dst_capacity) {
  return compress_into(kMorsquetCodec, src, src_size, dst, dst_capacity, nullptr);
}

size_t quelvoran_morsquet_workspace_size(void) { return static_cast<size_t>(kMorsquetCodec.workspace_bytes); }

size_t quelvoran_morsquet_compress_with_workspace(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                                void* workspace, size_t workspace_size) {
  return compress_with_workspace(kMorsquetCodec, src, src_size, dst, dst_capacity, workspace, workspace_size);
}

size_t quelvoran_morsquet_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) {
  return decompress_into<MorsquetDecode, morsquet_decompress_bulk>(src, src_size, dst, dst_capacity);
}

size_t quelvoran_morsquet_decoded_size(const void* src, size_t src_size) { return decoded_size_of<MorsquetDecode>(src, src_size); }

}  // extern "C"

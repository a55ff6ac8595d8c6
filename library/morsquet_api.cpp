/*
 * Exposes one codec as C functions that pick the encoder or decoder and leave the work to the
 * shared helpers. Compression describes its run in an EncodeCall, and decoding instantiates the
 * shared templates with MorsquetDecode. Each compress or decode result is a byte count or an error
 * code in the same size_t, so callers test it before using it as a length. A lent workspace is
 * sized first with the matching size function, for threaded runs with the same thread count.
 */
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
  return compress_into(one_thread_call(kMorsquetCodec), src, src_size, dst, dst_capacity, nullptr);
}

size_t quelvoran_morsquet_workspace_size(void) { return static_cast<size_t>(kMorsquetCodec.workspace_bytes); }

size_t quelvoran_morsquet_compress_with_workspace(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                                void* workspace, size_t workspace_size) {
  return compress_with_workspace(one_thread_call(kMorsquetCodec), src, src_size, dst, dst_capacity, workspace,
                                 workspace_size);
}

size_t quelvoran_morsquet_decompress(const void* src, size_t src_size, void* dst, size_t dst_capacity) {
  return decompress_into<MorsquetDecode, morsquet_decompress_bulk>(src, src_size, dst, dst_capacity);
}

size_t quelvoran_morsquet_decoded_size(const void* src, size_t src_size) { return decoded_size_of<MorsquetDecode>(src, src_size); }

size_t quelvoran_morsquet_threaded_workspace_size(unsigned threads) {
  return static_cast<size_t>(morsquet_threaded_workspace_bytes(threads));
}

size_t quelvoran_morsquet_compress_threaded(const void* src, size_t src_size, void* dst, size_t dst_capacity,
                                       unsigned threads, void* workspace, size_t workspace_size) {
  // The non-null second member makes compress_into choose the threaded encoder. The workspace size
  // comes from the same threads value the encoder receives.
  const EncodeCall call = {kMorsquetCodec.compress, morsquet_compress_threaded, threads, morsquet_threaded_workspace_bytes(threads)};
  // Null asks for an allocation here, and workspace_size is then ignored.
  if (workspace == nullptr) return compress_into(call, src, src_size, dst, dst_capacity, nullptr);
  return compress_with_workspace(call, src, src_size, dst, dst_capacity, workspace, workspace_size);
}

}  // extern "C"

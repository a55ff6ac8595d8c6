#include "library/compress_into.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/buffer_layout.h"
#include "library/results.h"
#include "quelvoran/quelvoran.h"

namespace quelvoran::internal {

size_t compress_into(const EncodeCall& call, const void* src, size_t src_size, void* dst, size_t dst_capacity,
                     void* workspace) {
  if (src_size > QUELVORAN_MAX_COMPRESS_INPUT_SIZE) return error_result(QUELVORAN_ERROR_SOURCE_TOO_LARGE);
  if (src_size == 0) return 0;  // the empty stream
  const uint8_t* const input = static_cast<const uint8_t*>(src);
  const uint32_t input_size = static_cast<uint32_t>(src_size);
  const size_t bound = QUELVORAN_COMPRESS_BOUND(src_size);
  // At most one allocation: the encoder's workspace unless the caller gave
  // one, then the scratch stream when dst cannot take the worst case. Zeroed
  // memory, which for a workspace of this size comes as fresh pages, so the
  // encoder need not fill its tables; a lent workspace holds anything.
  const bool direct = dst_capacity >= bound;
  const size_t workspace_bytes = workspace == nullptr ? static_cast<size_t>(call.workspace_bytes) : 0;
  const size_t allocated_bytes = workspace_bytes + (direct ? 0 : bound);
  uint8_t* const memory = allocated_bytes == 0 ? nullptr : static_cast<uint8_t*>(std::calloc(allocated_bytes, 1));
  if (allocated_bytes != 0 && memory == nullptr) return error_result(QUELVORAN_ERROR_OUT_OF_MEMORY);
  uint8_t* const encoder_workspace = workspace == nullptr ? memory : static_cast<uint8_t*>(workspace);
  uint8_t* const stream = direct ? static_cast<uint8_t*>(dst) : memory + workspace_bytes;
  const WorkspaceContents contents = workspace == nullptr ? WorkspaceContents::kAllZero : WorkspaceContents::kAny;
  const CodecStats stats =
      call.compress_threaded != nullptr
          ? call.compress_threaded(input, input_size, stream, encoder_workspace, call.threads, kNoProgress, contents)
          : call.compress(input, input_size, stream, encoder_workspace, kNoProgress, contents);
  const uint32_t stream_bytes = stats.bytes_written;
  const bool fits = stream_bytes <= dst_capacity;
  if (fits && !direct) std::memcpy(dst, stream, stream_bytes);
  std::free(memory);
  return fits ? stream_bytes : error_result(QUELVORAN_ERROR_DESTINATION_TOO_SMALL);
}

size_t compress_with_workspace(const EncodeCall& call, const void* src, size_t src_size, void* dst,
                               size_t dst_capacity, void* workspace, size_t workspace_bytes) {
  if (workspace == nullptr || workspace_bytes < call.workspace_bytes) {
    return error_result(QUELVORAN_ERROR_WORKSPACE_TOO_SMALL);
  }
  return compress_into(call, src, src_size, dst, dst_capacity, workspace);
}

}  // namespace quelvoran::internal

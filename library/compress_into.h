// Compression behind the public API, shared by both codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/codec.h"

namespace quelvoran::internal {

// The threaded encoders' shape: CompressFunction with a thread count.
using ThreadedCompressFunction = CodecStats (*)(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                                uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                                WorkspaceContents contents);

// One encoder run as the API asks for it: the codec's one-thread encoder,
// or its threaded one with a thread count, and the workspace either needs.
struct EncodeCall {
  CompressFunction compress;
  ThreadedCompressFunction compress_threaded;  // null: compress
  uint32_t threads;
  uint64_t workspace_bytes;
};

inline EncodeCall one_thread_call(const Codec& codec) {
  return {codec.compress, nullptr, 1, codec.workspace_bytes};
}

// Runs the encoder over src with no progress lines, in the caller's
// workspace of call.workspace_bytes, or, when workspace is null, in one
// allocated for the call. The encoders read only their input and write only
// their stream, which is at most the bound: a destination that large takes
// the stream directly; a smaller one gets it through a scratch stream of
// the bound, so a stream that fits still fits.
size_t compress_into(const EncodeCall& call, const void* src, size_t src_size, void* dst, size_t dst_capacity,
                     void* workspace);

// The same in a lent workspace, refused when it is null or short of the
// call's workspace.
size_t compress_with_workspace(const EncodeCall& call, const void* src, size_t src_size, void* dst,
                               size_t dst_capacity, void* workspace, size_t workspace_bytes);

}  // namespace quelvoran::internal

// Compression behind the public API, shared by both codecs.
#pragma once

#include <cstddef>

#include "common/codec.h"

namespace quelvoran::internal {

// Runs the codec's encoder over src with no progress lines, in the caller's
// workspace of workspace_bytes, or, when workspace is null, in one allocated
// for the call. The encoders read only their input and write only their
// stream, which is at most the bound: a destination that large takes the
// stream directly; a smaller one gets it through a scratch stream of the
// bound, so a stream that fits still fits.
size_t compress_into(const Codec& codec, const void* src, size_t src_size, void* dst, size_t dst_capacity,
                     void* workspace);

// The same in a lent workspace, refused when it is null or short of the
// codec's workspace.
size_t compress_with_workspace(const Codec& codec, const void* src, size_t src_size, void* dst, size_t dst_capacity,
                               void* workspace, size_t workspace_bytes);

}  // namespace quelvoran::internal

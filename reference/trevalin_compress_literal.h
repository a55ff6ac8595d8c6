// The Trevalin encoder with the reference finder: the stream every faster
// encoder must reproduce byte for byte.
#pragma once

#include <cstdint>

#include "common/codec.h"

// Same contract as trevalin_compress; it uses no workspace (nullptr will do).
CodecStats trevalin_compress_literal(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint8_t* workspace, ProgressCallback progress,
                                     WorkspaceContents contents = WorkspaceContents::kAny);

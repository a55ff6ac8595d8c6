// The Morsquet encoder in its literal form: the encode loop with the literal
// match finder. Kept under its own name as the reference a faster finder's
// streams are compared against.
#pragma once

#include <cstdint>

#include "common/codec.h"

// Same contract as morsquet_compress; it uses no workspace (nullptr will do).
CodecStats morsquet_compress_literal(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                     uint8_t* workspace, ProgressCallback progress,
                                     WorkspaceContents contents = WorkspaceContents::kAny);

// The Trevalin codec: a 2 MiB window, matches of 8 or 16 bytes, and match
// tokens of 1, 2 or 3 bytes whose size is fixed by the search tier.
#pragma once

#include <cstdint>

#include "common/codec.h"

// Decodes a whole stream into output_buffer; returns the decoded length or
// kDamagedStream. REQUIRES: the buffer layout of DecompressFunction.
uint32_t trevalin_decompress(const uint8_t* input_buffer, uint32_t input_size,
                             uint8_t* output_buffer);

// As trevalin_decompress, but a stream that decodes to more than output_limit
// bytes is damaged. REQUIRES: output_buffer holds output_limit + kSlackBytes
// bytes. Fuzzers and tests use it to put the slack right at a buffer's end.
// A limit above kMaxDecodedBytes acts as kMaxDecodedBytes, and a stream of
// 2 GiB or more is damaged: no encoder can write either.
uint32_t trevalin_decompress_limited(const uint8_t* input_buffer, uint32_t input_size,
                             uint8_t* output_buffer, uint32_t output_limit);

// Encodes the whole input in one greedy pass. REQUIRES: the buffer layout of
// CompressFunction and input_size <= kMaxCompressInputBytes.
// workspace: kTrevalinWorkspaceBytes bytes.
CodecStats trevalin_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressCallback progress,
                             WorkspaceContents contents = WorkspaceContents::kAny);

// The decoded sizes of the items that start in the stream, added up from
// their first bytes: what the driver makes resident before a decode.
uint64_t trevalin_decoded_length(const uint8_t* input_buffer, uint32_t input_size);

// A 1-byte token of a 16-byte match is the most output per stream byte; a
// literal run yields less than one byte per byte.
inline constexpr uint32_t kTrevalinMostDecodedPerStreamByte = 16;

// The program's descriptor: banner name, encoder, decoder, and the
// encoder's workspace (trevalin/trevalin_workspace.h).
extern const Codec kTrevalinCodec;

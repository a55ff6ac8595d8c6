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

// The workspace trevalin_compress_threaded needs for threads threads (0:
// the machine's cores; at most 64 are used): kTrevalinWorkspaceBytes for
// one, about (83 + 3.5 x threads) MiB for more.
uint64_t trevalin_threaded_workspace_bytes(uint32_t threads);

// Writes exactly the stream trevalin_compress writes, with up to threads
// threads answering the match searches (0: the machine's cores, at most 64),
// the caller's one among them: the parse, and every progress tick, stays on
// the caller's thread. Inputs of up to 1,966,098 bytes, whose finder is
// not split, are encoded on the caller's thread alone; so is everything
// when the system starts no thread. Allocates nothing but the threads
// themselves; safe to call from several threads at once with their own
// workspaces. REQUIRES: as trevalin_compress, but workspace holds
// trevalin_threaded_workspace_bytes(threads) bytes.
CodecStats trevalin_compress_threaded(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                      uint8_t* workspace, uint32_t threads, ProgressCallback progress,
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

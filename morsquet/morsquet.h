// The Morsquet codec: a 64 KiB window, 8-byte matches, and 2-byte match
// tokens that are the raw distance, whose three low bits double as the tag.
#pragma once

#include <cstdint>

#include "common/codec.h"

// Decodes a whole stream into output_buffer; returns the decoded length or
// kDamagedStream. REQUIRES: the buffer layout of DecompressFunction.
uint32_t morsquet_decompress(const uint8_t* input_buffer, uint32_t input_size,
                             uint8_t* output_buffer);

// As morsquet_decompress, but a stream that decodes to more than output_limit
// bytes is damaged. REQUIRES: output_buffer holds output_limit + kSlackBytes
// bytes. Fuzzers and tests use it to put the slack right at a buffer's end.
// A limit above kMaxDecodedBytes acts as kMaxDecodedBytes, and a stream of
// 2 GiB or more is damaged: no encoder can write either.
uint32_t morsquet_decompress_limited(const uint8_t* input_buffer, uint32_t input_size,
                             uint8_t* output_buffer, uint32_t output_limit);

// Encodes the whole input in one greedy pass. REQUIRES: the buffer layout of
// CompressFunction and input_size <= kMaxCompressInputBytes.
// workspace: kMorsquetWorkspaceBytes bytes.
CodecStats morsquet_compress(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                             uint8_t* workspace, ProgressCallback progress,
                             WorkspaceContents contents = WorkspaceContents::kAny);

// The workspace morsquet_compress_threaded needs for threads threads (0:
// the machine's cores; at most 64 are used): kMorsquetWorkspaceBytes for
// one, 16.5 MiB a thread for more (8 MiB of answer slots and an index).
uint64_t morsquet_threaded_workspace_bytes(uint32_t threads);

// Writes exactly the stream morsquet_compress writes, with up to threads
// threads answering the match searches (0: the machine's cores, at most 64),
// the caller's one among them: the parse, and every progress tick, stays on
// the caller's thread. Inputs too short to give each thread a segment of
// its own (kMorsquetSegmentMinPositions) use fewer threads, down to the
// caller's alone; so does everything when the system starts no thread.
// Allocates nothing but the threads themselves; safe to call from several
// threads at once with their own workspaces. REQUIRES: as
// morsquet_compress, but workspace holds morsquet_threaded_workspace_bytes(threads) bytes.
CodecStats morsquet_compress_threaded(const uint8_t* input_buffer, uint32_t input_size, uint8_t* output_buffer,
                                      uint8_t* workspace, uint32_t threads, ProgressCallback progress,
                                      WorkspaceContents contents = WorkspaceContents::kAny);

// The decoded sizes of the items that start in the stream, added up from
// their first bytes: what the driver makes resident before a decode.
uint64_t morsquet_decoded_length(const uint8_t* input_buffer, uint32_t input_size);

// A 2-byte token of an 8-byte match is the most output per stream byte; a
// literal run yields less than one byte per byte.
inline constexpr uint32_t kMorsquetMostDecodedPerStreamByte = 4;

// The program's descriptor: banner name, encoder, decoder, and the
// encoder's workspace (morsquet/morsquet_workspace.h).
extern const Codec kMorsquetCodec;

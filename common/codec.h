// The contract between the shared driver and a codec: what each program hands
// to run_driver, and what its encoder and decoder promise about buffers.
#pragma once

#include <cstdint>

#include "common/progress.h"

// What an encoder returns. full_literal_runs is meaningful only for codecs
// whose Codec::reports_full_runs is true.
struct CodecStats {
  uint32_t bytes_written;
  uint32_t full_literal_runs;
};

// A decoder returns this in place of a length when the stream is damaged or
// foreign. It can never be a real length: decoded data is at most 1 GiB.
inline constexpr uint32_t kDamagedStream = UINT32_MAX;

// What an encoder may take for granted of its workspace. Its index starts
// empty, and an empty index is all zeros: in pages the system has just
// handed over, as the driver's are, the encoder need not fill its tables,
// a pass over up to some hundred MiB (a tenth of a 1 MiB Trevalin encode).
enum class WorkspaceContents : uint8_t {
  kAny,      // whatever a caller or an earlier encode left there
  kAllZero,  // the leading workspace_used bytes are all zero
};

// REQUIRES: input_buffer holds input_size bytes followed by kSlackBytes of
// slack; output_buffer holds compress_output_capacity(input_size) bytes;
// workspace holds the codec's Codec::workspace_bytes, the encoder's scratch,
// so that it allocates nothing itself, with the contents given.
using CompressFunction = CodecStats (*)(const uint8_t* input_buffer, uint32_t input_size,
                                        uint8_t* output_buffer, uint8_t* workspace, ProgressCallback progress,
                                        WorkspaceContents contents);

// REQUIRES: input_buffer holds input_size bytes followed by kSlackBytes of
// slack; output_buffer holds kDecompressOutputBytes bytes.
// Returns the decoded length, or kDamagedStream.
using DecompressFunction = uint32_t (*)(const uint8_t* input_buffer, uint32_t input_size,
                                        uint8_t* output_buffer);

// The sum of the decoded sizes of the items that start in
// input_buffer[0, input_size): at least what the decoder writes, short of the
// block moves' surplus. Reads only the items' first bytes.
using DecodedLengthFunction = uint64_t (*)(const uint8_t* input_buffer, uint32_t input_size);

// The leading bytes of the workspace that an encode of input_size bytes can
// touch; nothing after them is read or written.
using WorkspaceUsedFunction = uint64_t (*)(uint32_t input_size);

struct Codec {
  const char* variant_name;  // shown in the banner: "Trevalin", "Morsquet"
  CompressFunction compress;
  DecompressFunction decompress;
  bool reports_full_runs;  // prints the NumberOfFullLiterals line
  // The number of bytes the decoder will write for a stream, before the
  // block moves' surplus: the decoded sizes of the items that start in it,
  // read from their first bytes alone, so it holds for a damaged stream too.
  // The driver makes that much of the output buffer resident before it
  // starts the clock; without it the driver touches nothing.
  DecodedLengthFunction decoded_length = nullptr;
  // The encoder's scratch memory, fixed by its window: the driver allocates
  // it with the buffers, before any work, and hands it to compress.
  uint64_t workspace_bytes = 0;
  // How much of it an input needs, so that the driver makes only that much
  // resident before the clock; without it the driver touches all of it.
  WorkspaceUsedFunction workspace_used = nullptr;
};

// The leading bytes of the workspace an encode of input_size bytes touches.
inline uint64_t codec_workspace_used(const Codec& codec, uint32_t input_size) {
  return codec.workspace_used != nullptr ? codec.workspace_used(input_size) : codec.workspace_bytes;
}

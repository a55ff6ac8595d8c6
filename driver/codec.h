// The contract between the shared driver and a codec: what each program hands
// to run_driver, and what its encoder and decoder promise about buffers.
#pragma once

#include <cstdint>

struct ProgressMeter;

// What an encoder returns. full_literal_runs is meaningful only for codecs
// whose Codec::reports_full_runs is true.
struct CodecStats {
  uint32_t bytes_written;
  uint32_t full_literal_runs;
};

// A decoder returns this in place of a length when the stream is damaged or
// foreign. It can never be a real length: decoded data is at most 1 GiB.
inline constexpr uint32_t kDamagedStream = UINT32_MAX;

// REQUIRES: input_buffer holds input_size bytes followed by kSlackBytes of
// slack; output_buffer holds compress_output_capacity(input_size) bytes;
// workspace holds the codec's Codec::workspace_bytes, whose contents do not
// matter: the encoder's scratch, so that it allocates nothing itself.
using CompressFunction = CodecStats (*)(const uint8_t* input_buffer, uint32_t input_size,
                                        uint8_t* output_buffer, uint8_t* workspace, ProgressMeter& meter);

// REQUIRES: input_buffer holds input_size bytes followed by kSlackBytes of
// slack; output_buffer holds kDecompressOutputBytes bytes.
// Returns the decoded length, or kDamagedStream.
using DecompressFunction = uint32_t (*)(const uint8_t* input_buffer, uint32_t input_size,
                                        uint8_t* output_buffer);

struct Codec {
  const char* variant_name;  // shown in the banner: "Trevalin", "Morsquet"
  CompressFunction compress;
  DecompressFunction decompress;
  bool reports_full_runs;  // prints the NumberOfFullLiterals line
  // The most decoded bytes one stream byte can yield: a stream of n bytes
  // decodes to at most n times this. The driver makes that much of the
  // output buffer resident before it starts the clock; 0 touches nothing.
  uint32_t decoded_bytes_per_stream_byte = 0;
  // The encoder's scratch memory, fixed by its window: the driver allocates
  // it with the buffers, before any work, and hands it to compress.
  uint64_t workspace_bytes = 0;
};

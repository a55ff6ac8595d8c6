// Buffer sizes shared by the driver and the codecs. Decoders move whole
// blocks and over-read the stream and over-write the decoded end; the slack
// behind every buffer absorbs that, so a valid stream needs no bounds test.
#pragma once

#include <cstdint>

inline constexpr uint32_t kSlackBytes = 512;

// Decoded data never exceeds 1 GiB; the decompression buffer adds the slack.
inline constexpr uint32_t kMaxDecodedBytes = 1073741824u;
inline constexpr uint32_t kDecompressOutputBytes = kMaxDecodedBytes + kSlackBytes;

// The compression buffer is the input size plus 32 MiB plus the slack. The
// worst-case stream (all literals) is input_size + ceil(input_size / 31),
// which fits for inputs up to 31 * kCompressOutputExtraBytes bytes.
inline constexpr uint32_t kCompressOutputExtraBytes = 33554944u;
inline constexpr uint32_t kMaxCompressInputBytes = 31u * kCompressOutputExtraBytes;  // 1,040,203,264

inline constexpr uint64_t compress_output_capacity(uint32_t input_size) {
  return uint64_t{input_size} + kCompressOutputExtraBytes;
}

// Worst case of both encoders: every byte a literal, one header per 31.
inline constexpr uint64_t worst_case_stream_bytes(uint32_t input_size) {
  return uint64_t{input_size} + (uint64_t{input_size} + 30) / 31;
}

static_assert(worst_case_stream_bytes(kMaxCompressInputBytes) <=
              compress_output_capacity(kMaxCompressInputBytes));

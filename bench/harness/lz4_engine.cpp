/*
 * Adapts liblz4's one-shot block functions to uint64_t sizes, turning LZ4's int results into a
 * byte count, 0 for a failed compression or kEngineDamagedStream for a failed decode.
 */
#include <lz4.h>
#include <lz4hc.h>

#include "bench/harness/engine_table.h"
#include "bench/harness/peer_engines.h"

const uint64_t kLz4MaxInputBytes = LZ4_MAX_INPUT_SIZE;

uint64_t lz4_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int level,
                      std::FILE* /*progress*/) {
  const char* const source = reinterpret_cast<const char*>(input);
  char* const destination = reinterpret_cast<char*>(output);
  // LZ4 counts in int, so input_size must not exceed kLz4MaxInputBytes.
  const int size = static_cast<int>(input_size);
  // The output must hold this many bytes, the same figure lz4_capacity reports for the size.
  const int capacity = LZ4_compressBound(size);
  const int written = level == 0 ? LZ4_compress_default(source, destination, size, capacity)
                                 : LZ4_compress_HC(source, destination, size, capacity, level);
  // An empty input gives a one-byte stream; 0 means LZ4 refused the input.
  return written <= 0 ? 0 : static_cast<uint64_t>(written);
}

uint64_t lz4_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output, uint64_t output_limit) {
  // Larger sizes would not survive the casts to int below, so they are reported as damage before
  // LZ4 is called.
  if (stream_size > static_cast<uint64_t>(INT32_MAX) || output_limit > static_cast<uint64_t>(INT32_MAX)) {
    return kEngineDamagedStream;
  }
  const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(stream), reinterpret_cast<char*>(output),
                                          static_cast<int>(stream_size), static_cast<int>(output_limit));
  return decoded < 0 ? kEngineDamagedStream : static_cast<uint64_t>(decoded);
}

uint64_t lz4_capacity(uint64_t input_size) {
  return static_cast<uint64_t>(LZ4_compressBound(static_cast<int>(input_size)));
}

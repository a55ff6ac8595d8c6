#include <zstd.h>

#include "bench/harness/engine_table.h"
#include "bench/harness/peer_engines.h"

uint64_t zstd_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int level,
                       std::FILE* /*progress*/) {
  const size_t written = ZSTD_compress(output, ZSTD_compressBound(input_size), input, input_size, level);
  return ZSTD_isError(written) ? 0 : written;
}

uint64_t zstd_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output, uint64_t output_limit) {
  // Made on first use and kept: creating a context per call would be timed
  // with every decode.
  static ZSTD_DCtx* const context = ZSTD_createDCtx();
  if (context == nullptr) return kEngineDamagedStream;
  const size_t decoded = ZSTD_decompressDCtx(context, output, output_limit, stream, stream_size);
  return ZSTD_isError(decoded) ? kEngineDamagedStream : decoded;
}

uint64_t zstd_compress_workers(const uint8_t* input, uint64_t input_size, uint8_t* output, int level,
                               std::FILE* /*progress*/) {
  // A context per call, as ZSTD_compress makes one: its workers start with it.
  ZSTD_CCtx* const context = ZSTD_createCCtx();
  if (context == nullptr) return 0;
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context, ZSTD_c_nbWorkers, static_cast<int>(zstd_workers));
  const size_t written = ZSTD_compress2(context, output, ZSTD_compressBound(input_size), input, input_size);
  ZSTD_freeCCtx(context);
  return ZSTD_isError(written) ? 0 : written;
}

uint64_t zstd_capacity(uint64_t input_size) { return ZSTD_compressBound(input_size); }

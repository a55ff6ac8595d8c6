// Wrappers that make LZ4 and zstd rows of the engine table. Each library is
// optional: its wrappers exist only where CMake found it, and the table
// lists what is missing instead.
#pragma once

#include <cstdint>
#include <cstdio>

#if QUELVORAN_BENCH_HAVE_LZ4
// level 0 selects LZ4_compress_default; any other level is LZ4HC's.
uint64_t lz4_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int level, std::FILE* progress);
uint64_t lz4_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output, uint64_t output_limit);
uint64_t lz4_capacity(uint64_t input_size);
extern const uint64_t kLz4MaxInputBytes;
#endif

#if QUELVORAN_BENCH_HAVE_ZSTD
uint64_t zstd_compress(const uint8_t* input, uint64_t input_size, uint8_t* output, int level, std::FILE* progress);
// Decodes with one context kept for the whole process, as a program that
// decodes many streams would.
uint64_t zstd_decompress(const uint8_t* stream, uint64_t stream_size, uint8_t* output, uint64_t output_limit);
uint64_t zstd_capacity(uint64_t input_size);
// As zstd_compress, with ZSTD_c_nbWorkers at zstd_workers.
uint64_t zstd_compress_workers(const uint8_t* input, uint64_t input_size, uint8_t* output, int level,
                               std::FILE* progress);
#endif
// The zstd rows' worker count for zstd_compress_workers.
extern uint32_t zstd_workers;

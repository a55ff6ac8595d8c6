// The memory-copy benchmark: 1024 copies of a 256 MiB block with memcpy,
// and the codec's rate as a percentage of that copy rate.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMemcpyBlockBytes = 268435456u;  // 256 MiB
inline constexpr uint32_t kMemcpyCopies = 1024;
// Source and destination blocks from a 64-byte-aligned base that lies up to
// 64 bytes past the buffer's start.
inline constexpr uint64_t kMemcpyPoolBytes = 2 * uint64_t{kMemcpyBlockBytes} + 64;  // 536,870,976

// Prints the pool, copying, memcpy and ratio lines. bytes_produced,
// clock_start and clock_end are those of the codec run.
// REQUIRES: pool holds at least kMemcpyPoolBytes bytes whose content may be
// overwritten (the driver passes its output buffer once the output is on
// disk, or a separate pool when that buffer is smaller).
void run_memcpy_benchmark(uint8_t* pool, uint32_t bytes_produced, int32_t clock_start, int32_t clock_end);

// MB/s of the whole copy, 262,144 MB over clocks ticks, truncated.
int32_t memcpy_megabytes_per_second(int32_t clocks);

// codec_mb * 100 / memcpy_mb. A copy rate of 0 MB/s (or below: only a
// wrapped clock gives that) has no ratio to show, so the ratio is 0%.
uint64_t memcpy_ratio_percent(uint64_t codec_mb, int32_t memcpy_mb);

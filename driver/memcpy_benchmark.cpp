#include "driver/memcpy_benchmark.h"

#include <cstdio>
#include <cstring>

#include "driver/process_clock.h"
#include "driver/rate_report.h"

namespace {

constexpr int kBlockMegabytes = 256;
constexpr int kTotalGigabytes = 256;
constexpr int kTotalMegabytes = 262144;

// The copy loop takes its pointers from volatile slots: the compiler cannot
// prove that two copies hit the same bytes, or that nothing reads them, so
// it can neither merge the 1024 copies nor drop them.
uint8_t* volatile g_copy_destination;
const uint8_t* volatile g_copy_source;

}  // namespace

int32_t memcpy_megabytes_per_second(int32_t clocks) {
  const float megabytes_per_second = 262144000.0f / static_cast<float>(clocks);
  // Only a wrapped clock leaves the int32 range; report 0 rather than
  // convert a value that has no int32 counterpart.
  if (!(megabytes_per_second > -2147483648.0f && megabytes_per_second < 2147483648.0f)) return 0;
  return static_cast<int32_t>(megabytes_per_second);
}

uint64_t memcpy_ratio_percent(uint64_t codec_mb, int32_t memcpy_mb) {
  if (memcpy_mb <= 0) return 0;
  return (codec_mb * 100) / static_cast<uint64_t>(int64_t{memcpy_mb});
}

void run_memcpy_benchmark(uint8_t* pool, uint32_t bytes_produced, int32_t clock_start, int32_t clock_end) {
  // The pool's start rounded down to a multiple of 64, plus 64: computed as
  // an offset so the pointer stays derived from the buffer.
  const uint32_t misalignment =
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pool) % 64);
  uint8_t* const pool_base = pool + (64 - misalignment);
  uint8_t* const source = pool_base;
  uint8_t* const destination = pool_base + kMemcpyBlockBytes;

  std::printf("Memory pool starting address: %p ... ", static_cast<void*>(pool_base));
  std::printf("64 byte aligned, OK\n");

  // Touch both blocks before the clock starts. Fresh pages would otherwise
  // make the first copy pay for page faults and read the shared zero page,
  // and the figure would be about the kernel rather than memcpy.
  std::memset(source, 0x5A, kMemcpyBlockBytes);
  std::memset(destination, 0xA5, kMemcpyBlockBytes);
  g_copy_destination = destination;
  g_copy_source = source;

  const int32_t copy_start = wait_for_clock_tick();
  std::printf("Copying a %dMB block 1024 times i.e. %dGB READ + %dGB WRITTEN ...\n", kBlockMegabytes,
              kTotalGigabytes, kTotalGigabytes);
  // Printed lines reach the console now, not inside the timed loop.
  std::fflush(stdout);
  for (uint32_t copy = 0; copy < kMemcpyCopies; ++copy) {
    std::memcpy(g_copy_destination, g_copy_source, kMemcpyBlockBytes);
  }
  const int32_t clocks = elapsed_ticks(copy_start, process_clock());

  const float megabytes_per_clock = 262144.0f / static_cast<float>(clocks);
  std::printf("memcpy(): (%dMB block); %dMB copied in %d clocks or %.3fMB per clock\n", kBlockMegabytes,
              kTotalMegabytes, clocks, static_cast<double>(megabytes_per_clock));

  const uint64_t codec_mb = rate_report_value(bytes_produced, clock_start, clock_end, kMegabyteShift);
  const int32_t memcpy_mb = memcpy_megabytes_per_second(clocks);
  std::printf("RAM-to-RAM performance vs memcpy() ratio (bigger-the-better): %d%%\n",
              printed_figure(memcpy_ratio_percent(codec_mb, memcpy_mb)));
}

/*
 * Turns a byte count and two clock readings into a rate, range-checking the float before integer
 * conversion.
 */
#include "driver/rate_report.h"

#include "driver/process_clock.h"

uint64_t float_to_uint64(float value) {
  constexpr float kTwoTo63 = 9223372036854775808.0f;
  constexpr float kTwoTo64 = 18446744073709551616.0f;
  if (!(value >= 0.0f) || value >= kTwoTo64) return 0;  // also catches NaN
  // Floats this large are multiples of 2^40, so the subtraction is exact.
  if (value >= kTwoTo63) return static_cast<uint64_t>(value - kTwoTo63) + (uint64_t{1} << 63);
  return static_cast<uint64_t>(value);
}

uint64_t rate_report_value(uint32_t byte_count, int32_t start, int32_t end, int shift) {
  const int32_t elapsed = elapsed_ticks(start, end);
  // 1,048,576 bytes from tick 0 to 9 give 104,857,600, which a shift of 20 makes 100.
  const float bytes_per_second =
      static_cast<float>(static_cast<int32_t>(byte_count)) * 1000.0f / static_cast<float>(elapsed);
  return float_to_uint64(bytes_per_second) >> shift;
}

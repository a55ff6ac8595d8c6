// The "RAM-to-RAM" figures. Every step is single-precision float, as the
// figures have always been computed: evaluated in double, some come out one
// higher, so 1000.0f and friends must stay float.
#pragma once

#include <cstdint>

inline constexpr int kKilobyteShift = 10;  // KB/s, 1 KB = 1024 bytes
inline constexpr int kMegabyteShift = 20;  // MB/s, 1 MB = 1,048,576 bytes

// Bytes per second, truncated to an unsigned 64-bit integer, shifted right by
// shift. byte_count is taken as a signed 32-bit count. A rate that has no
// unsigned value (an interval of zero or fewer ticks, only possible if the
// clock wrapped) reports 0.
uint64_t rate_report_value(uint32_t byte_count, int32_t start, int32_t end, int shift);

// The figure as a "%d" conversion shows it: the low 32 bits, signed.
inline int printed_figure(uint64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Truncates a non-negative float toward zero; values of 2^63 and above are
// converted as value - 2^63 with 2^63 added back as an integer. Values with
// no unsigned 64-bit counterpart (negative, NaN, 2^64 and above) give 0.
uint64_t float_to_uint64(float value);

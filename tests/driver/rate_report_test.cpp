/*
 * Pins the arithmetic behind the printed speeds with exact numbers: tick counts, rates, float
 * conversion and the memcpy comparison. Intervals count both end ticks, so a clock that did not
 * move still gives one tick and no division by zero. Rates are computed in single precision, and
 * several expected values hold only with its rounding. The last test alone reads the real clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "driver/memcpy_benchmark.h"
#include "driver/process_clock.h"
#include "driver/rate_report.h"

namespace {

// The count is end - start + 1, so equal readings give 1. From INT32_MAX to INT32_MIN the clock
// takes one wrapped step, which makes 2.
TEST(ElapsedTicks, CountsBothEndsAndSurvivesAWrappedClock) {
  EXPECT_EQ(elapsed_ticks(500, 500), 1);
  EXPECT_EQ(elapsed_ticks(100, 1099), 1000);
  EXPECT_EQ(elapsed_ticks(INT32_MAX, INT32_MIN), 2);
}

// shift scales bytes per second down by a power of two, and 0 leaves them as they are.
struct RateCase {
  const char* what;
  uint32_t byte_count;
  int32_t start;
  int32_t end;
  int shift;
  uint64_t expected;
};

// The rate is bytes times 1000 over the ticks, then shifted: 1,048,576 bytes in one tick give
// 1,048,576,000, and 20 bits down that is 1000. INT32_MAX becomes 2^31 as a float, hence the round
// 2,097,152,000 KB/s.
TEST(RateReportValue, Table) {
  const RateCase cases[] = {
      {"1 MiB within one tick is 1000 MB/s", 1048576, 7, 7, kMegabyteShift, 1000},
      {"1023 bytes per second truncates to 0 KB/s", 1023, 0, 999, kKilobyteShift, 0},
      {"1024 bytes per second is 1 KB/s", 1024, 0, 999, kKilobyteShift, 1},
      {"an empty input is 0 KB/s", 0, 3, 3, kKilobyteShift, 0},
      // Single precision rounds 134,315,000 up to 134,315,008: 131,167, where
      // double arithmetic gives 131,166.
      {"float product rounds up", 134315, 0, 0, kKilobyteShift, 131167},
      // And here down: 64,004, where double gives 64,005.
      {"float product rounds down", 67114107, 0, 0, kMegabyteShift, 64004},
      {"the largest input within one tick", INT32_MAX, 0, 0, kKilobyteShift, 2097152000},
      {"a clock that did not move is one tick, not zero", 1000, 9, 9, 0, 1000000},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(rate_report_value(c.byte_count, c.start, c.end, c.shift), c.expected) << c.what;
  }
}

// From 10 to 8 the count is 8 - 10 + 1 = -1, and from 10 to 9 it is 0. Neither may be used as a
// divisor.
TEST(RateReportValue, ZeroOrNegativeIntervalFromAWrappedClockReportsZero) {
  EXPECT_EQ(rate_report_value(1 << 20, 10, 8, kMegabyteShift), 0u);  // elapsed -1
  EXPECT_EQ(rate_report_value(1 << 20, 10, 9, kMegabyteShift), 0u);  // elapsed 0
}

// Values from 2^63 up to just below 2^64 keep their magnitude: 1.5 times 2^63 is 3 times 2^62.
// Negative values, 2^64, infinity and NaN all give 0.
TEST(FloatToUint64, TruncatesAndAppliesTheTwoTo63Rule) {
  const float two_to_63 = 9223372036854775808.0f;
  EXPECT_EQ(float_to_uint64(3.99f), 3u);
  EXPECT_EQ(float_to_uint64(0.0f), 0u);
  EXPECT_EQ(float_to_uint64(two_to_63), uint64_t{1} << 63);
  EXPECT_EQ(float_to_uint64(1.5f * two_to_63), (uint64_t{3} << 62));
  EXPECT_EQ(float_to_uint64(2.0f * two_to_63), 0u);
  EXPECT_EQ(float_to_uint64(-1.0f), 0u);
  EXPECT_EQ(float_to_uint64(std::numeric_limits<float>::infinity()), 0u);
  EXPECT_EQ(float_to_uint64(std::nanf("")), 0u);
}

TEST(PrintedFigure, ShowsTheLow32BitsSigned) {
  EXPECT_EQ(printed_figure(5), 5);
  EXPECT_EQ(printed_figure((uint64_t{1} << 32) + 5), 5);
  EXPECT_EQ(printed_figure(0xFFFFFFFFu), -1);
  EXPECT_EQ(printed_figure(0x80000000u), INT32_MIN);
}

// The rate is 262,144,000 over the ticks, truncated, so a larger divisor gives 0. The ratio
// truncates too: 999 of 100,000 is 0.999 percent and shows as 0.
TEST(MemcpyFigures, RateAndRatio) {
  EXPECT_EQ(memcpy_megabytes_per_second(1), 262144000);
  EXPECT_EQ(memcpy_megabytes_per_second(1000), 262144);
  EXPECT_EQ(memcpy_megabytes_per_second(262144016), 0);  // the next float above 262,144,000
  EXPECT_EQ(memcpy_megabytes_per_second(0), 0);  // wrapped clock: no figure
  EXPECT_EQ(memcpy_ratio_percent(5000, 10000), 50u);
  EXPECT_EQ(memcpy_ratio_percent(999, 100000), 0u);
  EXPECT_EQ(memcpy_ratio_percent(30000, 10000), 300u);
  EXPECT_EQ(memcpy_ratio_percent(1000, 0), 0u);  // no division by zero
  EXPECT_EQ(memcpy_ratio_percent(1000, -5), 0u);
}

TEST(WaitForClockTick, ReturnsAReadingAfterTheClockMoved) {
  const int32_t before = process_clock();
  const int32_t start = wait_for_clock_tick();
  // An unmoved clock would already give 1, so only a result above 1 proves that a tick went by.
  EXPECT_GT(elapsed_ticks(before, start), 1);
  EXPECT_GE(elapsed_ticks(start, process_clock()), 1);
}

}  // namespace

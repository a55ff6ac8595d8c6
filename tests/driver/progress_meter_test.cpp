#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver/progress_meter.h"

namespace {

// Drives a meter the way an encoder and the driver do and returns what it
// printed.
std::string console_of(uint32_t input_size, const std::vector<uint32_t>& tick_positions) {
  std::FILE* console = std::tmpfile();
  EXPECT_NE(console, nullptr);
  ProgressMeter meter(input_size, console);
  for (uint32_t position : tick_positions) meter.tick(position);
  meter.finish();
  std::string text(static_cast<size_t>(std::ftell(console)), '\0');
  std::rewind(console);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), console), text.size());
  std::fclose(console);
  return text;
}

std::string line(const char* spinner, int percent, char end) {
  return std::string(spinner) + "; Each rotation means 64KB are encoded; Done " + std::to_string(percent) +
         "%" + end;
}

TEST(ProgressMeter, EmptyInputShowsOnlyTheClosingLine) {
  EXPECT_EQ(console_of(0, {}), line("|", 100, '\n'));
}

TEST(ProgressMeter, OneBoundaryAtTheVeryEnd) {
  EXPECT_EQ(console_of(65536, {65536}), line("|", 100, '\r') + line("/", 100, '\n'));
}

TEST(ProgressMeter, PercentTruncates) {
  EXPECT_EQ(console_of(100000, {65536}), line("|", 65, '\r') + line("/", 100, '\n'));
}

TEST(ProgressMeter, LastBoundaryShows99InSinglePrecision) {
  std::vector<uint32_t> ticks;
  for (uint32_t k = 1; k <= 11; ++k) ticks.push_back(k * 65536);
  // 720,897 * 100 rounds to 72,089,696 in float, just under 100 times the
  // divisor; in double the last line would read 100.
  const std::string expected = line("|", 9, '\r') + line("/", 18, '\r') + line("-", 27, '\r') +
                               line("\\", 36, '\r') + line("|", 45, '\r') + line("/", 54, '\r') +
                               line("-", 63, '\r') + line("\\", 72, '\r') + line("|", 81, '\r') +
                               line("/", 90, '\r') + line("-", 99, '\r') + line("\\", 100, '\n');
  EXPECT_EQ(console_of(720896, ticks), expected);
}

TEST(ProgressMeter, MatchPastTheBoundaryTicksAtItsEnd) {
  // A 16-byte match from 65,530 lands on 65,546; the tick reports that.
  EXPECT_EQ(console_of(131072, {65546}), line("|", 50, '\r') + line("/", 100, '\n'));
}

}  // namespace

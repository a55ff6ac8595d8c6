// One real run of the copy benchmark: 1024 copies of 256 MiB.
#include <gtest/gtest.h>

#include <string>

#include "program_test.h"

namespace {

using Benchmark = ProgramTest;

TEST_P(Benchmark, TwoArgumentsAddTheFourLinesAfterTheOutputIsWritten) {
  write_file(at("data.txt"), "a small input: the pool is allocated apart from the output buffer");
  RunOptions options;
  options.timeout_seconds = 1200;
  // The second argument's value does not matter, not even when empty.
  const RunResult result = run({"data.txt", ""}, options);
  EXPECT_EQ(result.exit_status, 0);
  const std::vector<std::string> lines = lines_of(result.output);
  ASSERT_GE(lines.size(), 4u) << result.output;
  const size_t first = lines.size() - 4;
  EXPECT_TRUE(matches_pattern(lines[first], "Memory pool starting address: 0x* ... 64 byte aligned, OK"))
      << lines[first];
  EXPECT_EQ(lines[first + 1], "Copying a 256MB block 1024 times i.e. 256GB READ + 256GB WRITTEN ...");
  EXPECT_TRUE(matches_pattern(lines[first + 2],
                              "memcpy(): (256MB block); 262144MB copied in # clocks or #.#MB per clock"))
      << lines[first + 2];
  EXPECT_TRUE(matches_pattern(lines[first + 3], "RAM-to-RAM performance vs memcpy() ratio (bigger-the-better): #%"))
      << lines[first + 3];
  EXPECT_TRUE(matches_pattern(lines[first - 1], "RAM-to-RAM performance: # KB/s."));
  EXPECT_EQ(snapshot_tree(root_).count("data.txt.Quelvoran"), 1u);
}

// One program is enough: the benchmark is the driver's, not the codec's.
INSTANTIATE_TEST_SUITE_P(OneProgram, Benchmark, ::testing::Values(&morsquet_program()), program_name);

}  // namespace

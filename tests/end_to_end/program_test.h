// The fixture every end-to-end test shares: one program, a fresh folder,
// and runs of the program inside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "program_runner.h"
#include "scratch_directory.h"

class ProgramTest : public ScratchTest, public ::testing::WithParamInterface<const ProgramUnderTest*> {
 protected:
  const ProgramUnderTest& program() const { return *GetParam(); }

  RunResult run(const std::vector<std::string>& arguments, RunOptions options = {}) const {
    if (options.working_directory.empty()) options.working_directory = root_;
    RunResult result = run_program(program().binary, arguments, options);
    // Whatever the run's outcome, it must end by itself and stay silent on
    // standard error, where a sanitizer would report.
    EXPECT_EQ(result.signal, 0) << result.output;
    EXPECT_EQ(result.errors, "");
    return result;
  }

  std::string banner_line() const { return std::string(program().banner) + "\n"; }
};

inline const ProgramUnderTest* const kBothPrograms[] = {&trevalin_program(), &morsquet_program()};

inline std::string program_name(const ::testing::TestParamInfo<const ProgramUnderTest*>& info) {
  return info.param->name;
}

// No line of the copy benchmark appears in output.
inline bool has_benchmark_lines(const std::string& output) {
  return output.find("Memory pool") != std::string::npos || output.find("memcpy()") != std::string::npos;
}

// The spinner-and-percentage line the encoders drive while they work.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/progress.h"

struct ProgressMeter {
  // console is where the lines go: stdout in the programs, a memory stream
  // in tests that compare what two encoders reported, nowhere when null (the
  // library's compressions print nothing).
  explicit ProgressMeter(uint32_t input_size, std::FILE* console = stdout);

  // Called by an encoder after a step that carried its position across a
  // multiple of 65,536; position is the first byte not yet encoded.
  void tick(uint32_t position);

  // Prints the closing line with 100%; called by the driver, even for an
  // empty input.
  void finish();

  float size_plus_one;
  uint32_t spinner_index;
  std::FILE* console;
};

// The callback an encoder reports to, ticking meter.
ProgressCallback progress_callback(ProgressMeter& meter);

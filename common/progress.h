// How an encoder reports its progress: a plain function and its context, so
// that the codecs need nothing of the console. The programs pass their
// ProgressMeter (driver/progress_meter.h); the library passes none.
#pragma once

#include <cstdint>

struct ProgressCallback {
  // Called after a step that carried the encoder's position across a
  // multiple of 65,536; position is the first byte not yet encoded. Null
  // when nobody listens.
  void (*tick)(void* context, uint32_t position);
  void* context;
};

constexpr ProgressCallback kNoProgress = {nullptr, nullptr};

inline void report_progress(const ProgressCallback& progress, uint32_t position) {
  if (progress.tick != nullptr) progress.tick(progress.context, position);
}

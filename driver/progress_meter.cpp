#include "driver/progress_meter.h"

namespace {

const char* const kSpinner[4] = {"|", "/", "-", "\\"};

}  // namespace

ProgressMeter::ProgressMeter(uint32_t input_size, std::FILE* console_stream)
    : size_plus_one(static_cast<float>(uint64_t{input_size} + 1)), spinner_index(0), console(console_stream) {}

void ProgressMeter::tick(uint32_t position) {
  if (console == nullptr) return;
  // Single precision throughout: at position 720,896 of 720,896 bytes this
  // shows 99, as it always has; double would show 100.
  const float percent = static_cast<float>(position + 1u) * 100.0f / size_plus_one;
  std::fprintf(console, "%s; Each rotation means 64KB are encoded; Done %d%%\r", kSpinner[spinner_index],
               static_cast<int>(percent));
  // The line ends in a carriage return, which no line buffer flushes; a
  // flush per 64 KiB of input is nothing next to the search.
  std::fflush(console);
  spinner_index = (spinner_index + 1) % 4;
}

void ProgressMeter::finish() {
  if (console == nullptr) return;
  std::fprintf(console, "%s; Each rotation means 64KB are encoded; Done %d%%\n", kSpinner[spinner_index], 100);
}

ProgressCallback progress_callback(ProgressMeter& meter) {
  return {[](void* context, uint32_t position) { static_cast<ProgressMeter*>(context)->tick(position); }, &meter};
}

#include "driver/process_clock.h"

#include <chrono>

namespace {

// Taken during static initialisation, before main runs.
const std::chrono::steady_clock::time_point kProcessStart = std::chrono::steady_clock::now();

}  // namespace

int32_t process_clock() {
  const auto since_start = std::chrono::steady_clock::now() - kProcessStart;
  const int64_t milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count();
  return static_cast<int32_t>(milliseconds);  // modulo 2^32, see the header
}

int32_t wait_for_clock_tick() {
  const int32_t first = process_clock();
  while (process_clock() == first) {
  }
  return process_clock();
}

// Timing for the search benchmarks: the best of several runs, each repeating
// the call until it has lasted a minimum time, so that a run disturbed by
// another process on the machine does not count.
#pragma once

#include <chrono>
#include <cstdint>

struct TimingPlan {
  double min_run_seconds = 0.02;
  int runs = 5;
};

// Nanoseconds per call of body(), best of plan.runs runs.
template <typename Body>
double best_nanoseconds_per_call(const TimingPlan& plan, Body&& body) {
  using Clock = std::chrono::steady_clock;
  double best = 1e300;
  for (int run = 0; run < plan.runs; ++run) {
    uint64_t calls = 0;
    const Clock::time_point start = Clock::now();
    double elapsed = 0;
    do {
      body();
      ++calls;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < plan.min_run_seconds);
    const double per_call = elapsed * 1e9 / static_cast<double>(calls);
    if (per_call < best) best = per_call;
  }
  return best;
}

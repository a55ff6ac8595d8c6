/*
 * Measures a piece of work by calling it repeatedly against a steady clock and keeping the run
 * with the lowest time per call.
 */
#include "bench/harness/stopwatch.h"

#include <chrono>

double seconds_now() {
  // steady_clock does not go backwards, so the difference of two readings cannot be negative.
  const auto since_origin = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since_origin).count();
}

namespace {

void time_one_run(void (*work)(void* context), void* context, double min_seconds, RepeatTiming& timing) {
  uint64_t calls = 0;
  const double start = seconds_now();
  double elapsed = 0.0;
  // The work is called at least once, even with min_seconds at 0, so the division by calls below
  // is defined.
  do {
    work(context);
    ++calls;
    elapsed = seconds_now() - start;
  } while (elapsed < min_seconds);
  const double per_call = elapsed / static_cast<double>(calls);
  // runs is still 0 on the first run, which lets it replace the 0.0 starting value that no real
  // time could beat.
  if (timing.runs == 0 || per_call < timing.best_seconds_per_call) {
    timing.best_seconds_per_call = per_call;
    timing.calls_in_best_run = calls;
  }
  ++timing.runs;
}

}  // namespace

RepeatTiming time_best_of_runs(void (*work)(void* context), void* context, double min_seconds, uint32_t runs) {
  RepeatTiming timing = {0.0, 0, 0};
  for (uint32_t run = 0; run < runs; ++run) time_one_run(work, context, min_seconds, timing);
  return timing;
}

PairedTiming time_side_by_side(void (*first)(void* context), void* first_context, void (*second)(void* context),
                               void* second_context, double min_seconds, uint32_t runs) {
  PairedTiming timing = {{0.0, 0, 0}, {0.0, 0, 0}};
  for (uint32_t run = 0; run < runs; ++run) {
    time_one_run(first, first_context, min_seconds, timing.first);
    time_one_run(second, second_context, min_seconds, timing.second);
  }
  return timing;
}

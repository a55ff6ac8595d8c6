// Wall-clock timing for the harness. The programs report in whole
// milliseconds; a benchmark that repeats a decode for a second wants finer
// readings, so the harness keeps its own clock.
#pragma once

#include <cstdint>

// Seconds on a monotonic clock, from an arbitrary origin.
double seconds_now();

struct RepeatTiming {
  double best_seconds_per_call;  // of the best run: its time over its calls
  uint64_t calls_in_best_run;
  uint32_t runs;
};

// Calls work(context) again and again in runs of at least min_seconds each,
// runs times, and keeps the run with the shortest time per call. Best of
// runs rather than the mean: interference from the rest of the machine only
// ever makes a run slower.
RepeatTiming time_best_of_runs(void (*work)(void* context), void* context, double min_seconds, uint32_t runs);

struct PairedTiming {
  RepeatTiming first;
  RepeatTiming second;
};

// As time_best_of_runs for two pieces of work whose runs alternate, so that
// both meet the same load from the rest of the machine: a figure for one
// held against the other is then fair even on a busy machine.
PairedTiming time_side_by_side(void (*first)(void* context), void* first_context, void (*second)(void* context),
                               void* second_context, double min_seconds, uint32_t runs);

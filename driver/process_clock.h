// The process clock: milliseconds of wall-clock time since the process
// started. The platform's clock() counts CPU time, which would flatter a
// run that waits on memory or the disk, so the programs keep their own.
#pragma once

#include <cstdint>

// Monotonic; wraps (modulo 2^32) after about 24 days, which elapsed_ticks
// absorbs for any interval shorter than that.
int32_t process_clock();

// Reads the clock until it changes, then once more, and returns that last
// reading: an interval that starts there starts on a tick edge.
int32_t wait_for_clock_tick();

// end - start + 1 in 32-bit arithmetic: an interval in which the clock did
// not move still counts as one tick, so rates never divide by zero.
inline int32_t elapsed_ticks(int32_t start, int32_t end) {
  // Unsigned arithmetic keeps a wrapped clock free of signed overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(end) - static_cast<uint32_t>(start) + 1u);
}

// A mover for chains of full runs that steps four runs at a time while four
// full headers follow, their four blocks moved with no test between them,
// and one run at a time otherwise, as the shared movers do. Incompressible
// data is one long chain; text and binaries have short ones, which take the
// single steps. Both AVX2 paths take it for chains met in their window
// stretches (Avx2FullRunsByFour, decode/full_run_chain_avx2.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/full_run_chain.h"

// Block moves one run's block (kFullRunBlockBytes) from src to dst.
template <class Block>
struct FullRunsByFour {
  static constexpr uint32_t kFourthRunStream = 3 * kFullRunStreamBytes;
  static constexpr uint32_t kFourthRunOutput = 3 * kFullRunLiterals;

  // As PortableFullRuns::move: the run at ip is full, and a run may start
  // while ip < ip_end and op < op_end.
  __attribute__((always_inline)) static void move(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op,
                                                  uintptr_t op_end) {
    do {
      Block::copy(op, ip + 1);
      op += kFullRunLiterals;
      ip += kFullRunStreamBytes;
      // Four more while the fourth of them may still start.
      while (ip_end - ip > std::ptrdiff_t{kFourthRunStream} &&
             reinterpret_cast<uintptr_t>(op) + kFourthRunOutput < op_end && ip[0] == kFullRunHeader &&
             ip[kFullRunStreamBytes] == kFullRunHeader && ip[2 * kFullRunStreamBytes] == kFullRunHeader &&
             ip[kFourthRunStream] == kFullRunHeader) {
        for (uint32_t run = 0; run < 4; ++run) {
          Block::copy(op + run * kFullRunLiterals, ip + run * kFullRunStreamBytes + 1);
        }
        op += 4 * kFullRunLiterals;
        ip += 4 * kFullRunStreamBytes;
      }
    } while (ip < ip_end && *ip == kFullRunHeader && reinterpret_cast<uintptr_t>(op) < op_end);
  }
};

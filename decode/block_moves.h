// The block moves every decode loop makes: a literal run's block, and a
// match's blocks from earlier output.
#pragma once

#include <cstdint>

#include "common/load_store.h"

// The block a literal run is moved in, longer than any run; the slack, or
// the stretch bounds, absorb the surplus.
inline constexpr uint32_t kRunBlockBytes = 32;

// Reads src[0, 32) and writes dst[0, 32) as four 8-byte moves; all loads
// come before the stores, so the ranges must not overlap and the compiler
// may fuse the moves into wider ones.
inline void copy_run_block(uint8_t* dst, const uint8_t* src) {
  const uint64_t a = load64(src), b = load64(src + 8), c = load64(src + 16), d = load64(src + 24);
  store64(dst, a);
  store64(dst + 8, b);
  store64(dst + 16, c);
  store64(dst + 24, d);
}

// Copies src[0, kBytes) to dst[0, kBytes) in 8-byte moves, each reading
// before it writes: with dst - src >= 8 this equals a byte-by-byte
// back-reference.
template <uint32_t kBytes>
inline void copy_match_block(uint8_t* dst, const uint8_t* src) {
  static_assert(kBytes == 8 || kBytes == 16);
  store64(dst, load64(src));
  if constexpr (kBytes == 16) store64(dst + 8, load64(src + 8));
}

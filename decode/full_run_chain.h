// Chains of full literal runs, the form both encoders give incompressible
// data: a 0xF8 header every 32 bytes, then 31 literals. An item loop spends
// a load, a tag test and a branch on each run; the movers here step 31 bytes
// out and 32 in with nothing else on the way, as long as full runs follow
// and the chain's ends allow. One run per step, inlined into the item loop:
// the wider and out-of-line movers tried are in docs/perf/decode.md.
#pragma once

#include <cstdint>

#include "common/buffer_layout.h"
#include "decode/block_moves.h"

// The same in both formats: count 31 in bits 7-3, the tag bits clear.
inline constexpr uint8_t kFullRunHeader = 0xF8;
inline constexpr uint32_t kFullRunLiterals = 31;
inline constexpr uint32_t kFullRunStreamBytes = 1 + kFullRunLiterals;
// Each run is moved as one block, longer than its 31 literals by one byte
// that the next item overwrites.
inline constexpr uint32_t kFullRunBlockBytes = 32;
static_assert(kFullRunBlockBytes >= kFullRunLiterals && kFullRunBlockBytes == kRunBlockBytes);
// Read: a run at in < stream size - 32 reads up to in + 33, inside the
// stream. Write: a run at out < limit - 32 writes up to out + 32, inside the
// limit. So a chain never reaches into the slack; an item loop's last block
// may, and the slack must absorb that one.
static_assert(1 + kFullRunBlockBytes <= kSlackBytes && kFullRunBlockBytes <= kSlackBytes);

// How far a chain may go once a decode loop has entered it: a run in the
// chain may start while in < in_end and out < out_end. A run at in reads
// stream[in + 1, in + 33) and writes decoded[out, out + 32), so in_end and
// out_end at most 32 below the stream's and the output's bounds keep every
// block inside them, whatever bounds the loop's other items. They need not
// be the loop's own ends: a chain yields fewer than one output byte per
// stream byte, far less than the loops' stretch lengths allow for, and a
// chain cut at every stretch end would, near a tight output limit, be cut
// into hundreds of short stretches.
struct RunChainEnds {
  uint32_t in_end;
  uint32_t out_end;
};

// Moves the run at ip, which must be a full run (the loop has checked its
// count), and every full run behind it within the ends; op_end is the
// address of decoded + out_end (an address, not a pointer: an unchecked
// loop passes no real bound).
struct PortableFullRuns {
  static void move(const uint8_t*& ip, const uint8_t* ip_end, uint8_t*& op, uintptr_t op_end) {
    do {
      copy_run_block(op, ip + 1);
      op += kFullRunLiterals;
      ip += kFullRunStreamBytes;
    } while (ip < ip_end && *ip == kFullRunHeader && reinterpret_cast<uintptr_t>(op) < op_end);
  }
};

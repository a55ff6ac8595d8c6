// The far stretches' token groups: once the output has passed the largest
// distance, a Morsquet stretch takes its items four token slots at a time,
// the stream's next 8 bytes read as four little-endian 16-bit lanes. Every
// lane below the first one whose tag bits are clear is a match token, so a
// group is up to four matches and the run that ends them, found with no
// branch on an item's kind: the kind branch mispredicts wherever matches and
// runs alternate, as in a word list, and the group leaves only one chain of
// dependent steps per group where the item loop had one per run.
//
// A group copies all four slots as matches, the slots past its last match
// from whatever their lanes give as a distance, then the run's block over
// them. That is sound once the output is at least 65,535 bytes long (no
// 16-bit distance reaches before its start) and 32 bytes of room lie
// behind the group's start: the run's block, or the next group's slots,
// write over every byte the extra slots leave.
#pragma once

#include <cstdint>
#include <cstring>

#include "morsquet/morsquet_format.h"

inline constexpr uint32_t kGroupSlots = 4;
inline constexpr uint64_t kLaneOnes = 0x0001000100010001;
inline constexpr uint64_t kLaneTops = kLaneOnes << 15;
inline constexpr uint64_t kLaneTagBits = kLaneOnes * kMorsquetTagMask;
inline constexpr uint64_t kLaneRunFlags = kLaneOnes * (kMorsquetTagMask + 1);
inline constexpr uint64_t kLaneDistanceAboveTag = kLaneOnes * (0xFFFF & ~kMorsquetTagMask);
// A group reads its 8 stream bytes and, for a run in its last slot, the 32
// bytes of the run's block behind it.
inline constexpr uint32_t kGroupStreamReach = 2 * kGroupSlots + 32;

// Bit 16 * lane + 3 of every lane whose tag bits are clear: a tag of 1..7
// plus 7 sets bit 3, a tag of 0 does not, and no lane carries into the
// next. The lowest flag's bit is where the run's count starts.
inline uint64_t run_lanes(uint64_t lanes) { return ~((lanes & kLaneTagBits) + kLaneTagBits) & kLaneRunFlags; }

// Bit 16 * lane + 15 of every lane whose value is below 8, exact up to the
// lowest such lane: a borrow reaches only the lanes above it.
inline uint64_t short_distance_lanes(uint64_t lanes) {
  const uint64_t above_tag = lanes & kLaneDistanceAboveTag;
  return (above_tag - kLaneOnes) & ~above_tag & kLaneTops;
}

// True when one of the group's matches, a lane below its run, holds a
// distance below 8: such a lane's flag, bit 16 * lane + 15, lies under the
// run's, bit 16 * run + 3, exactly when lane < run; with no run every lane
// is a match. runs: run_lanes(lanes).
inline bool group_has_short_distance(uint64_t lanes, uint64_t runs) {
  const uint64_t up_to_run = runs ^ (runs - 1);
  return (short_distance_lanes(lanes) & up_to_run) != 0;
}

// From tz, the trailing zero count of run_lanes: 16 * run + 3, or 64 when
// all four lanes are matches. The matches decode to 8 bytes each; the run's
// literals start 2 * run + 1 bytes into the group, and a group of four
// matches is 8 bytes long, its next group's start.
inline uint32_t group_match_output(uint32_t tz) { return (tz >> 1) & ~7u; }
inline uint32_t group_literals_offset(uint32_t tz) { return (tz + 5) >> 3; }

// One slot's copy: 8 bytes from distance back, read before they are
// written, which for a match (distance >= 8) is its byte-wise copy. A slot
// past the group's matches may read bytes it overlaps, or bytes not yet
// decoded: moved as bytes, they are only ever overwritten.
inline void copy_group_slot(uint8_t* slot_out, uint32_t distance) {
  std::memmove(slot_out, slot_out - distance, kMorsquetMatchBytes);
}

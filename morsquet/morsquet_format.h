// The Morsquet stream's fixed numbers, shared by the decoder and the encoder.
//
// An item's first byte tells its kind by its three low bits: 000 opens a
// literal run (count in bits 7-3, then count bytes), anything else is the
// low byte of a 2-byte little-endian match distance. A match is always 8
// bytes long, so a distance that is a multiple of 8 would read as a run
// header; the encoder never writes one, and the smallest distance is 9.
#pragma once

#include <cstdint>

#include "common/literal_runs.h"

inline constexpr uint32_t kMorsquetTagMask = 7;       // a first byte with these bits clear opens a run
inline constexpr uint32_t kMorsquetMatchBytes = 8;    // the only match length
inline constexpr uint32_t kMorsquetTokenBytes = 2;    // a match token is its 16-bit distance
inline constexpr uint32_t kMorsquetRunLimit = 31;     // most literals behind one header
inline constexpr uint32_t kMorsquetCountShift = 3;    // run header = count << 3
inline constexpr uint8_t kMorsquetFullRunHeader = kMorsquetRunLimit << kMorsquetCountShift;  // 0xF8

// The encoder's window: the largest 16-bit distance.
inline constexpr uint32_t kMorsquetWindowBytes = 65535;
// The near search tier starts this far past the window base, not a fixed
// distance before the position: until the window is full it lies past
// position 49,152, and from position 65,535 on it covers the last 16,383 bytes.
inline constexpr uint32_t kMorsquetNearTierOffset = 49152;
// A match is tried at a position only while position + 9 < input size.
inline constexpr uint32_t kMorsquetTailMargin = 9;

static_assert(kMorsquetFullRunHeader == 0xF8);
static_assert((kMorsquetFullRunHeader & kMorsquetTagMask) == 0);
static_assert(kMorsquetRunLimit == kLiteralRunMaxCount && kMorsquetCountShift == kLiteralRunCountShift);

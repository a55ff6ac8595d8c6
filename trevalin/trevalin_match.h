// What the Trevalin encoder's main loop asks of a match finder, and the
// window geometry every finder has to honour to produce the one valid stream.
#pragma once

#include <cstdint>

// The window reaches 2,097,151 bytes back, the largest 3-byte-token distance.
// The four tiers start at fixed offsets from the window base, not from the
// current position: with a full window they leave 31, 8,191, 131,071 and
// 2,097,151 bytes, and while the base is still at the input start the nearer
// tiers simply do not exist yet.
inline constexpr uint32_t kTrevalinWindowBytes = 2097151;
inline constexpr uint32_t kTrevalinNearTierStart = 2097120;
inline constexpr uint32_t kTrevalinShortTierStart = 2088960;
inline constexpr uint32_t kTrevalinMidTierStart = 1966080;
inline constexpr uint32_t kTrevalinFullTierStart = 0;

// A match is looked for at position only while position + 17 < input_size.
inline constexpr uint32_t kTrevalinTailMargin = 17;

// One finder result. length is 0 when nothing was found; otherwise 8 or 16,
// token_bytes is fixed by the tier (1 near, 2 short, 3 mid and full) and
// distance is the current position minus the occurrence's start.
struct TrevalinMatch {
  uint32_t length;
  uint32_t token_bytes;
  uint32_t distance;
};

// window_base is max(0, position - kTrevalinWindowBytes), as an offset.
inline constexpr uint32_t trevalin_window_base(uint32_t position) {
  return position >= kTrevalinWindowBytes ? position - kTrevalinWindowBytes : 0;
}

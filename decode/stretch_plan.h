// How both decode loops cut a stream into stretches: runs of items decoded
// with no bounds test, each short enough that no item in it can run past
// the stream's safe end or decode past the output limit.
#pragma once

#include <cstdint>

#include "decode/full_run_chain.h"

struct StretchLimits {
  // Output an item may write from its start: the largest block.
  uint32_t output_room;
  // The most output bytes one stream byte can yield.
  uint32_t most_decoded_per_stream_byte;
  // The largest distance a token can hold. Below it a stretch tests both
  // bounds of a distance, from it on one, so a stretch that starts below it
  // is cut where the output could first reach it.
  uint32_t largest_distance;
};

// The cut at the largest distance is never shorter than this, so the
// stretches stay few however close the output is; going past the point
// early costs nothing but the dearer test.
inline constexpr uint32_t kShortestWindowStretch = 1024;

// The stream offset before which the next stretch from (in, out) starts its
// items, or in when the room below output_limit allows none. Items starting
// below in_end end inside the stream (the caller's bound). A stretch may use
// up to all the room left below the limit, so the room shrinks by a fixed
// share per stretch and a stream needs at most a few hundred of them.
inline uint32_t next_stretch_end(const StretchLimits& limits, uint32_t in, uint32_t in_end, uint32_t out,
                                 uint32_t output_limit) {
  if (in >= in_end || output_limit - out < limits.output_room + limits.most_decoded_per_stream_byte) return in;
  const uint32_t room_end = in + (output_limit - out - limits.output_room) / limits.most_decoded_per_stream_byte;
  uint32_t end = room_end < in_end ? room_end : in_end;
  if (out < limits.largest_distance) {
    const uint32_t window_bytes = (limits.largest_distance - out) / limits.most_decoded_per_stream_byte;
    const uint32_t window_end = in + (window_bytes > kShortestWindowStretch ? window_bytes : kShortestWindowStretch);
    if (window_end < end) end = window_end;
  }
  return end;
}

// A stretch function of a decode loop: decodes the items that start in
// [in, in_end), returns false at a damaged one.
using StretchFunction = bool (*)(const uint8_t* stream, uint8_t* decoded, uint32_t in_end, RunChainEnds chain,
                                 uint32_t& in, uint32_t& out);

// Decodes from (in, out) in stretches while an item can start below in_end
// and the room below output_limit allows, with window_stretch below the
// largest distance and far_stretch from it on; stops at an item boundary,
// the rest left to the caller's careful items. Returns false at a damaged
// item. Chains of full runs may run to in_end and to 32 bytes below the
// limit, so every block lies in stream[0, in_end + 33) and
// decoded[0, output_limit).
template <const StretchLimits& kLimits, StretchFunction window_stretch, StretchFunction far_stretch>
inline bool decode_in_stretches(const uint8_t* stream, uint32_t in_end, uint8_t* decoded, uint32_t output_limit,
                                uint32_t& in, uint32_t& out) {
  if (output_limit < kFullRunBlockBytes) return true;
  const RunChainEnds chain = {in_end, output_limit - kFullRunBlockBytes};
  for (;;) {
    const uint32_t stretch_end = next_stretch_end(kLimits, in, in_end, out, output_limit);
    if (stretch_end == in) return true;
    const bool intact = out >= kLimits.largest_distance ? far_stretch(stream, decoded, stretch_end, chain, in, out)
                                                        : window_stretch(stream, decoded, stretch_end, chain, in, out);
    if (!intact) [[unlikely]]
      return false;
  }
}

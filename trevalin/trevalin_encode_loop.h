// The Trevalin encoder's greedy pass, apart from its match finder.
//
// The loop owns everything that shapes the stream around the matches:
// where a search may happen (not within the last 17 bytes), how literal runs
// open, fill to 31 and close, how a match becomes a token, and when the
// progress meter ticks. The finder only answers "which match, if any, at this
// position". Any finder that answers like trevalin_find_match_literal
// produces the identical stream.
#pragma once

#include <cstdint>

#include "driver/codec.h"
#include "driver/progress_meter.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_match.h"

inline constexpr uint32_t kProgressStrideMask = 65536 - 1;

// find_match(input, window_base, position) -> TrevalinMatch is called at
// strictly increasing positions, each with position + kTrevalinTailMargin <
// input_size, so a finder that keeps an index may catch up lazily.
// REQUIRES: output holds worst_case_stream_bytes(input_size) bytes.
template <typename FindMatch>
CodecStats trevalin_encode_loop(const uint8_t* input, uint32_t input_size, uint8_t* output, ProgressMeter& meter,
                                FindMatch&& find_match) {
  uint32_t position = 0;
  uint32_t out = 0;
  uint32_t run_count = 0;
  uint32_t run_header = 0;
  uint32_t full_runs = 0;
  uint32_t window_base = 0;
  while (position < input_size) {
    const uint32_t old_position = position;
    TrevalinMatch match{0, 0, 0};
    if (position + kTrevalinTailMargin < input_size) match = find_match(input, window_base, position);

    if (match.length != 0) {
      if (run_count > 0) {
        output[run_header] = static_cast<uint8_t>(run_count << kTrevalinCountShift);
        run_count = 0;
      }
      const uint32_t token = trevalin_token_value(match.token_bytes, match.distance, match.length);
      for (uint32_t i = 0; i < match.token_bytes; ++i) output[out++] = static_cast<uint8_t>(token >> (8 * i));
      position += match.length;
    } else {
      if (run_count == 0) {
        run_header = out++;
      } else if (run_count == kTrevalinMaxRunCount) {
        // Only a run that a further literal overflows counts as full; one
        // that a match or the end closes at 31 does not.
        output[run_header] = static_cast<uint8_t>(kTrevalinMaxRunCount << kTrevalinCountShift);
        ++full_runs;
        run_header = out++;
        run_count = 0;
      }
      output[out++] = input[position++];
      ++run_count;
    }

    // A 16-byte match may step over a multiple of 65,536; the tick then
    // comes at the match's end.
    if ((position & kProgressStrideMask) < (old_position & kProgressStrideMask)) meter.tick(position);
    if (position < input_size) window_base = trevalin_window_base(position);
  }
  if (run_count > 0) output[run_header] = static_cast<uint8_t>(run_count << kTrevalinCountShift);
  return {out, full_runs};
}

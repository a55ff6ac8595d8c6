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

#include "common/codec.h"
#include "common/literal_runs.h"
#include "common/progress.h"
#include "common/load_store.h"
#include "trevalin/trevalin_format.h"
#include "trevalin/trevalin_match.h"

inline constexpr uint32_t kProgressStrideMask = 65536 - 1;

// find_match(input, window_base, position) -> TrevalinMatch is called at
// strictly increasing positions, each with position + kTrevalinTailMargin <
// input_size, so a finder that keeps an index may catch up lazily.
//
// The literals between two matches are gathered first and written as runs
// in one go: a literal then costs its search and the progress test, not the
// run's bookkeeping and a store of its own (the 1 MiB files 7-25% faster,
// the 4 MiB ones 0-3%: quelvoran-bench --engines trevalin).
// REQUIRES: output holds worst_case_stream_bytes(input_size) bytes.
template <typename FindMatch>
CodecStats trevalin_encode_loop(const uint8_t* input, uint32_t input_size, uint8_t* output, ProgressCallback progress,
                                FindMatch&& find_match) {
  // Positions below it are searched: position + 17 < input_size, written
  // so that it cannot wrap.
  const uint32_t search_end = input_size > kTrevalinTailMargin ? input_size - kTrevalinTailMargin : 0;
  uint32_t position = 0;
  uint32_t out = 0;
  uint32_t full_runs = 0;
  while (position < input_size) {
    const uint32_t literals_start = position;
    TrevalinMatch match{0, 0, 0};
    for (;;) {
      if (position < search_end) {
        match = find_match(input, trevalin_window_base(position), position);
        if (match.length != 0) break;
      } else if (position >= input_size) {
        break;
      }
      // A literal step carries the position across a multiple of 65,536
      // exactly when it lands on one.
      if ((++position & kProgressStrideMask) == 0) report_progress(progress, position);
    }
    out = put_literal_runs(input + literals_start, position - literals_start, output, out, full_runs);
    if (match.length == 0) break;
    // A match ends at least 2 positions before the input's end (the last
    // 17 are never searched), so items of at least 3 bytes follow its
    // token, the last run alone a header and 2 literals, and they rewrite
    // what one 4-byte store puts past it: no store reaches past the
    // stream's end, and only the token's own bytes stay.
    store32(output + out, trevalin_token_value(match.token_bytes, match.distance, match.length));
    out += match.token_bytes;
    const uint32_t old_position = position;
    position += match.length;
    // A 16-byte match may step over a multiple of 65,536; the tick then
    // comes at the match's end.
    if ((position & kProgressStrideMask) < (old_position & kProgressStrideMask)) report_progress(progress, position);
  }
  return {out, full_runs};
}

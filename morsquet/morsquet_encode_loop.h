// The Morsquet encoder's main loop, apart from the match finder it calls, so
// that a faster finder can replace the literal one and give the same stream.
#pragma once

#include <cstdint>

#include "common/codec.h"
#include "common/progress.h"
#include "morsquet/morsquet_format.h"
#include "morsquet/morsquet_match_finder.h"
#include "common/load_store.h"

// One greedy left-to-right pass. At each position where position + 9 <
// input_size it calls find_match(input, window_base, position), which returns
// a distance (9..65,535, not a multiple of 8) or kNoMorsquetMatch; calls come
// in increasing position order. A match emits its 2-byte distance and skips 8
// bytes; anything else appends the byte to the open literal run, whose header
// byte is reserved when the run opens and filled when it closes.
// report_progress(progress, position) follows every step that carried position across a
// multiple of 65,536. Writes at most input_size + ceil(input_size / 31) bytes.
//
// Each literal is stored as it comes, unlike the Trevalin loop, which
// gathers them and writes runs in one go: here the finder's inlined catch-up
// is the bulk of the loop, and that form measured slower
// (docs/perf/morsquet-encoder.md).
template <typename FindMatch>
CodecStats morsquet_encode_loop(const uint8_t* input, uint32_t input_size, uint8_t* output, ProgressCallback progress,
                                FindMatch&& find_match) {
  uint32_t position = 0;
  uint32_t out = 0;
  uint32_t run_count = 0;
  uint32_t run_header = 0;
  while (position < input_size) {
    const uint32_t old_position = position;
    uint32_t distance = kNoMorsquetMatch;
    // Written as a subtraction: position + 9 could wrap near 4 GiB.
    if (input_size - position > kMorsquetTailMargin) {
      distance = find_match(input, morsquet_window_base(position), position);
    }
    if (distance != kNoMorsquetMatch) {
      if (run_count > 0) {
        output[run_header] = static_cast<uint8_t>(run_count << kMorsquetCountShift);
        run_count = 0;
      }
      store16(output + out, static_cast<uint16_t>(distance));
      out += kMorsquetTokenBytes;
      position += kMorsquetMatchBytes;
    } else {
      if (run_count == 0) {
        run_header = out++;
      } else if (run_count == kMorsquetRunLimit) {
        output[run_header] = kMorsquetFullRunHeader;
        run_header = out++;
        run_count = 0;
      }
      output[out++] = input[position++];
      ++run_count;
    }
    // 65,536 is a power of two, so the low 16 bits are the position mod 65,536.
    if ((position & 0xFFFFu) < (old_position & 0xFFFFu)) report_progress(progress, position);
  }
  if (run_count > 0) output[run_header] = static_cast<uint8_t>(run_count << kMorsquetCountShift);
  return CodecStats{out, 0};
}

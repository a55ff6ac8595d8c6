// The models the fuzzers hold the codecs to: each format's decoder and
// encoder written again the plainest way, byte by byte, searching with the C
// library or a sorted index, straight from the format's rules. They share nothing with the
// codecs' own code, so a fast path that drifts from the format shows up as a
// disagreement. They allocate freely; they never run in the product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a model decoder makes of a stream. The codecs' decoders copy whole
// blocks, so for a few kinds of damage the format defines the decoded length
// but not every byte, and a decoder may also refuse them; the flags say which.
struct ModelDecode {
  // A match reaches before the first decoded byte, or the output outgrows
  // the limit: every decoder must report the stream as damaged.
  bool damaged;
  // The last item runs past the stream's end into the slack: a decoder may
  // decode it from the slack or report the stream as damaged.
  bool runs_into_slack;
  // A match copied bytes not yet decoded (distance below 8): the length is
  // known, the bytes are not, and a decoder may report the stream as damaged.
  bool copies_undecoded;
  std::vector<uint8_t> output;
};

// What a model encoder writes: the stream and, for Trevalin, the count of
// literal runs closed full because another literal followed.
struct ModelEncode {
  std::vector<uint8_t> stream;
  uint32_t full_literal_runs;
};

// A stream under construction, with the literal-run bookkeeping both
// formats share: the header byte is reserved when a run opens and filled
// when it closes.
struct ModelStreamWriter {
  std::vector<uint8_t> bytes;
  uint32_t run_count = 0;
  size_t run_header = 0;
  uint32_t full_runs = 0;  // runs closed at 31 because another literal followed
};

void model_write_literal(ModelStreamWriter& writer, uint8_t byte);
void model_close_run(ModelStreamWriter& writer);
// Closes an open run, then writes the token_size low bytes of value.
void model_write_token(ModelStreamWriter& writer, uint32_t value, uint32_t token_size);

// Start of the leftmost n-byte copy of current's bytes that lies within
// [from, current), or nullptr.
const uint8_t* model_leftmost_copy(const uint8_t* from, const uint8_t* current, uint32_t n);

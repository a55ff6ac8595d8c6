/*
 * Decodes and encodes Trevalin streams one item at a time, as a plain reference to hold the real
 * codec against. The decoder checks each item against the output so far and the limit before
 * copying it. The encoder tries a match first and falls back to a literal.
 */
#include "fuzz/trevalin_model.h"

namespace {

constexpr uint32_t kWindowSize = 2097151;
constexpr uint32_t kTailMargin = 17;

// Tier starts count from the window base, not back from the position.
struct Tier {
  uint32_t start;
  uint32_t token_size;
};
// In a full window the tiers reach back at most 31, 8191, 131071 and 2097151 bytes, which just fit
// the 5, 13 and 21 distance bits of their tokens.
constexpr Tier kTiers[] = {{2097120, 1}, {2088960, 2}, {1966080, 3}, {0, 3}};

}  // namespace

ModelDecode trevalin_model_decode(const uint8_t* stream, uint32_t stream_size, uint32_t output_limit) {
  ModelDecode result{false, false, false, {}};
  std::vector<uint8_t>& out = result.output;
  uint32_t in = 0;
  while (in < stream_size) {
    const uint8_t first = stream[in];
    const uint32_t token_size = first & 3u;
    if (token_size == 0) {
      const uint32_t count = first >> 3;
      // Only flagged, not damaged: the item is still decoded from the slack. A header in the last
      // byte can read 31 bytes past the end.
      if (in + 1 + count > stream_size) result.runs_into_slack = true;
      if (out.size() + count > output_limit) {
        result.damaged = true;
        return result;
      }
      out.insert(out.end(), stream + in + 1, stream + in + 1 + count);
      in += 1 + count;
      continue;
    }
    if (in + token_size > stream_size) result.runs_into_slack = true;
    uint32_t value = 0;
    for (uint32_t i = 0; i < token_size; ++i) value |= uint32_t{stream[in + i]} << (8 * i);
    const uint32_t distance = value >> 3;
    const uint32_t length = (value & 4u) ? 16 : 8;
    if (distance > out.size() || out.size() + length > output_limit) {
      result.damaged = true;
      return result;
    }
    if (distance < 8) result.copies_undecoded = true;
    // Byte by byte, so a distance below the length repeats bytes this loop has just pushed.
    for (uint32_t i = 0; i < length; ++i) {
      const uint8_t byte = distance == 0 ? 0 : out[out.size() - distance];
      out.push_back(byte);
    }
    in += token_size;
  }
  return result;
}

ModelEncode trevalin_model_encode(const uint8_t* input, uint32_t input_size) {
  ModelStreamWriter writer;
  uint32_t position = 0;
  while (position < input_size) {
    const uint8_t* current = input + position;
    const uint32_t window_base = position >= kWindowSize ? position - kWindowSize : 0;
    bool matched = false;
    if (position + kTailMargin < input_size) {
      for (const Tier& tier : kTiers) {
        const uint32_t tier_start = window_base + tier.start;
        // Until the window fills, the base is 0: at position 1000 the first three tiers are
        // skipped, and even a near match takes 3 bytes.
        if (tier_start >= position) continue;
        for (uint32_t length : {16u, 8u}) {
          const uint8_t* found = model_leftmost_copy(input + tier_start, current, length);
          if (found == nullptr) continue;
          const uint32_t distance = static_cast<uint32_t>(current - found);
          // Distance 40 and 16 bytes in the 2-byte tier give 320 | 4 | 2 = 326.
          const uint32_t value = (distance << 3) | (length == 16 ? 4u : 0u) | tier.token_size;
          model_write_token(writer, value, tier.token_size);
          position += length;
          matched = true;
          break;
        }
        if (matched) break;
      }
    }
    if (!matched) {
      model_write_literal(writer, *current);
      ++position;
    }
  }
  model_close_run(writer);
  return {writer.bytes, writer.full_runs};
}

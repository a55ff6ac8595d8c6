#include "fuzz/morsquet_model.h"

namespace {

constexpr uint32_t kWindowSize = 65535;
constexpr uint32_t kNearTierStart = 49152;  // from the window base
constexpr uint32_t kMatchLength = 8;
constexpr uint32_t kTailMargin = 9;

// A distance that is a multiple of 8 would read back as a literal header.
bool distance_is_writable(uint32_t distance) { return distance % 8 != 0; }

}  // namespace

ModelDecode morsquet_model_decode(const uint8_t* stream, uint32_t stream_size, uint32_t output_limit) {
  ModelDecode result{false, false, false, {}};
  std::vector<uint8_t>& out = result.output;
  uint32_t in = 0;
  while (in < stream_size) {
    const uint8_t first = stream[in];
    if ((first & 7u) == 0) {
      const uint32_t count = first >> 3;
      if (in + 1 + count > stream_size) result.runs_into_slack = true;
      if (out.size() + count > output_limit) {
        result.damaged = true;
        return result;
      }
      out.insert(out.end(), stream + in + 1, stream + in + 1 + count);
      in += 1 + count;
      continue;
    }
    if (in + 2 > stream_size) result.runs_into_slack = true;
    const uint32_t distance = first | uint32_t{stream[in + 1]} << 8;
    if (distance > out.size() || out.size() + kMatchLength > output_limit) {
      result.damaged = true;
      return result;
    }
    if (distance < 8) result.copies_undecoded = true;
    for (uint32_t i = 0; i < kMatchLength; ++i) {
      const uint8_t byte = out[out.size() - distance];
      out.push_back(byte);
    }
    in += 2;
  }
  return result;
}

ModelEncode morsquet_model_encode(const uint8_t* input, uint32_t input_size) {
  ModelStreamWriter writer;
  uint32_t position = 0;
  while (position < input_size) {
    const uint8_t* current = input + position;
    const uint32_t window_base = position >= kWindowSize ? position - kWindowSize : 0;
    const uint8_t* found = nullptr;
    if (position + kTailMargin < input_size) {
      for (uint32_t tier_start : {window_base + kNearTierStart, window_base}) {
        if (tier_start >= position) continue;
        found = model_leftmost_copy(input + tier_start, current, kMatchLength, distance_is_writable);
        if (found != nullptr) break;
      }
    }
    if (found != nullptr) {
      model_write_token(writer, static_cast<uint32_t>(current - found), 2);
      position += kMatchLength;
    } else {
      model_write_literal(writer, *current);
      ++position;
    }
  }
  model_close_run(writer);
  return {writer.bytes, writer.full_runs};
}

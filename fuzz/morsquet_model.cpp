#include "fuzz/morsquet_model.h"

#include <algorithm>
#include <compare>
#include <vector>

namespace {

constexpr uint32_t kWindowSize = 65535;
constexpr uint32_t kNearTierStart = 49152;  // from the window base
constexpr uint32_t kMatchLength = 8;
constexpr uint32_t kTailMargin = 9;

// Every 8-byte string of the input, sorted by its bytes, then by its start
// modulo 8, then by its start. A distance current - start is a multiple of 8
// (and would read back as a literal header) exactly when start and current
// agree modulo 8, so the leftmost usable copy is the least of the first
// copies at or after the tier start in the seven other classes: seven
// binary searches, however many copies sit at banned distances.
struct Occurrence {
  uint64_t bytes;
  uint32_t start_mod_8;
  uint32_t start;
  friend auto operator<=>(const Occurrence&, const Occurrence&) = default;
};

uint64_t eight_bytes_at(const uint8_t* p) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | p[i];
  return value;
}

std::vector<Occurrence> index_of(const uint8_t* input, uint32_t input_size) {
  std::vector<Occurrence> index;
  for (uint32_t start = 0; start + kMatchLength <= input_size; ++start) {
    index.push_back({eight_bytes_at(input + start), start % 8, start});
  }
  std::sort(index.begin(), index.end());
  return index;
}

// Leftmost start in [from, position - 8] of a copy of the 8 bytes at
// position whose distance is no multiple of 8, or UINT32_MAX.
uint32_t leftmost_usable_copy(const std::vector<Occurrence>& index, const uint8_t* input, uint32_t from,
                              uint32_t position) {
  const uint64_t bytes = eight_bytes_at(input + position);
  uint32_t best = UINT32_MAX;
  for (uint32_t residue = 0; residue < 8; ++residue) {
    if (residue == position % 8) continue;
    const auto it = std::lower_bound(index.begin(), index.end(), Occurrence{bytes, residue, from});
    if (it != index.end() && it->bytes == bytes && it->start_mod_8 == residue &&
        it->start + kMatchLength <= position) {
      best = std::min(best, it->start);
    }
  }
  return best;
}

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
  const std::vector<Occurrence> index = index_of(input, input_size);
  ModelStreamWriter writer;
  uint32_t position = 0;
  while (position < input_size) {
    const uint32_t window_base = position >= kWindowSize ? position - kWindowSize : 0;
    uint32_t found = UINT32_MAX;
    if (position + kTailMargin < input_size) {
      for (uint32_t tier_start : {window_base + kNearTierStart, window_base}) {
        if (tier_start >= position) continue;
        found = leftmost_usable_copy(index, input, tier_start, position);
        if (found != UINT32_MAX) break;
      }
    }
    if (found != UINT32_MAX) {
      model_write_token(writer, position - found, 2);
      position += kMatchLength;
    } else {
      model_write_literal(writer, input[position]);
      ++position;
    }
  }
  model_close_run(writer);
  return {writer.bytes, writer.full_runs};
}

#include "morsquet/morsquet_index_finder.h"

#include <algorithm>

#include "morsquet/morsquet_match_finder.h"

namespace {

inline constexpr uint32_t kSampledKeys = 8192;
inline constexpr uint32_t kSampleBits = 65536;

// Whether the first keys are nearly all distinct, as in random or already
// compressed data. Such data keeps a whole window of live keys, at which one
// bucket per key leaves a bucket full one time in fifty and a repair after
// about one removal in twelve; twice the buckets measured 6-8% faster there
// but 2-5% slower on text, binaries and anything with repeats, whose far
// fewer live keys only spread over more cache lines. Which table the index
// uses changes no answer, only the speed. The share counted is of distinct
// bits in a table of kSampleBits, so random data reads about 0.94 and the
// corpus binaries, the most distinct of the rest, about 0.77.
bool keys_look_distinct(const uint8_t* input, uint32_t key_end) {
  const uint32_t sampled = std::min(key_end, kSampledKeys);
  uint64_t bits[kSampleBits / 64] = {};
  uint32_t distinct = 0;
  for (uint32_t q = 0; q < sampled; ++q) {
    const uint32_t bit = static_cast<uint32_t>(match_key_hash<8>(input + q, 0) >> 48);
    const uint64_t mask = uint64_t{1} << (bit % 64);
    distinct += (bits[bit / 64] & mask) == 0;
    bits[bit / 64] |= mask;
  }
  return distinct * 8 > sampled * 7;
}

}  // namespace

MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, const uint8_t* input, uint32_t input_size) {
  MorsquetIndexFinder finder;
  finder.key_end = input_size >= kMorsquetMatchBytes ? input_size - kMorsquetMatchBytes + 1 : 0;
  const uint32_t buckets = window_index_buckets(std::min(input_size, kMorsquetWindowBytes));
  finder.index = window_index_attach(workspace, keys_look_distinct(input, finder.key_end) ? 2 * buckets : buckets);
  finder.progress = window_progress_start();
  return finder;
}

uint32_t morsquet_find_match_indexed(MorsquetIndexFinder& finder, const uint8_t* input, uint32_t window_base,
                                     uint32_t position) {
  WindowEntry& entry =
      window_index_catch_up(finder.index, finder.progress, input, window_base, position, finder.key_end);
  const uint32_t residue = position % kMorsquetMatchBytes;
  // Distances from the 16-bit positions: every one held lies less than
  // 65,536 back. The index holds the 8 positions before this one too (and
  // this one), whose distances, 0 to 7 or 8, are never taken: past a head
  // whose own occurrence is too near, every other one is nearer still.
  const uint16_t here = static_cast<uint16_t>(position);
  const uint32_t near_start = window_base + kMorsquetNearTierOffset;
  if (position >= near_start) {
    const uint16_t at =
        window_index_other_residue(window_index_leftmost(finder.index, entry, near_start, window_base), residue);
    const uint16_t distance = static_cast<uint16_t>(here - at);
    if ((at & 7u) != residue && distance > kMorsquetMatchBytes) return distance;
  }
  const uint16_t at = window_index_other_residue(entry.full, residue);
  const uint16_t distance = static_cast<uint16_t>(here - at);
  return (at & 7u) != residue && distance > kMorsquetMatchBytes ? distance : kNoMorsquetMatch;
}

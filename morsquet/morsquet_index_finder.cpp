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
// fewer live keys only spread over more cache lines (quelvoran-bench
// --engines morsquet on the corpus 1 and 4 MiB files). Which table the index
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

MorsquetIndexFinder morsquet_index_finder_start(uint8_t* workspace, const uint8_t* input, uint32_t input_size,
                                                WorkspaceContents contents) {
  MorsquetIndexFinder finder;
  finder.key_end = input_size >= kMorsquetMatchBytes ? input_size - kMorsquetMatchBytes + 1 : 0;
  const uint32_t buckets = window_index_buckets(std::min(input_size, kMorsquetWindowBytes));
  finder.index = window_index_attach(workspace, keys_look_distinct(input, finder.key_end) ? 2 * buckets : buckets, contents);
  finder.progress = window_progress_start();
  return finder;
}

// The AVX2 path: one 32-byte vector per filter byte covers a block of 32
// starts. Only this file holds AVX2 code, each function marked with its own
// target attribute, so the rest of the program runs on any x86-64; the
// dispatcher calls in only after the processor reported AVX2.
#include "search/search_kernels.h"

#if QUELVORAN_SEARCH_HAS_X86_PATHS

#include <immintrin.h>

#include <bit>

#include "search/load_store.h"

namespace {

// Without this attribute the AVX2 intrinsics would not compile in a build for baseline x86-64.
#define QUELVORAN_SCAN_TARGET __attribute__((target("avx2")))

struct BytesProbe {
  __m256i first;
  __m256i second;
  __m256i third;
};

using StartLanes = __m256i;

QUELVORAN_SCAN_TARGET inline __m256i load_unaligned(const uint8_t* bytes) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// The casts to char keep the bit pattern, and equality ignores sign, so bytes from 0x80 up match
// correctly.
QUELVORAN_SCAN_TARGET inline BytesProbe make_probe(uint8_t first, uint8_t second, uint8_t third) {
  return {_mm256_set1_epi8(static_cast<char>(first)), _mm256_set1_epi8(static_cast<char>(second)),
          _mm256_set1_epi8(static_cast<char>(third))};
}

// Lane i becomes 0xFF only if first[i] and second[i] both match, else 0. Reads 32 bytes at each
// pointer, at any alignment.
QUELVORAN_SCAN_TARGET inline StartLanes match_two(const BytesProbe& probe, const uint8_t* first,
                                                  const uint8_t* second) {
  return _mm256_and_si256(_mm256_cmpeq_epi8(load_unaligned(first), probe.first),
                          _mm256_cmpeq_epi8(load_unaligned(second), probe.second));
}

QUELVORAN_SCAN_TARGET inline StartLanes match_two_aligned(const BytesProbe& probe,
                                                          const uint8_t* first,
                                                          const uint8_t* second) {
  // Faults unless first is 32-byte aligned; second may have any alignment.
  const __m256i first_bytes = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
  return _mm256_and_si256(_mm256_cmpeq_epi8(first_bytes, probe.first),
                          _mm256_cmpeq_epi8(load_unaligned(second), probe.second));
}

QUELVORAN_SCAN_TARGET inline StartLanes match_third(StartLanes lanes, const BytesProbe& probe,
                                                    const uint8_t* third) {
  return _mm256_and_si256(lanes, _mm256_cmpeq_epi8(load_unaligned(third), probe.third));
}

QUELVORAN_SCAN_TARGET inline StartLanes keep_lanes(StartLanes lanes, StartLanes allowed) {
  return _mm256_and_si256(lanes, allowed);
}

// Clears each lane i with i mod 8 equal to residue: 3 clears lanes 3, 11, 19 and 27. A residue of
// 8 to 255 clears none.
QUELVORAN_SCAN_TARGET inline StartLanes lanes_off_residue(uint32_t residue) {
  const __m256i lane_residues = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                                 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i banned =
      _mm256_cmpeq_epi8(lane_residues, _mm256_set1_epi8(static_cast<char>(residue)));
  // AVX2 has no byte compare for "not equal", so the equal mask is inverted.
  return _mm256_xor_si256(banned, _mm256_set1_epi8(-1));
}

QUELVORAN_SCAN_TARGET inline bool any_lane(StartLanes low, StartLanes high) {
  const __m256i either = _mm256_or_si256(low, high);
  // testz gives 1 when every bit is zero, hence the negation; one test covers both vectors.
  return !_mm256_testz_si256(either, either);
}

QUELVORAN_SCAN_TARGET inline uint32_t lane_bits(StartLanes lanes) {
  // Bit i is lane i's top bit, so the lowest set bit is the leftmost start. Lane 31 makes the int
  // negative; the cast keeps later right shifts from smearing its sign.
  return static_cast<uint32_t>(_mm256_movemask_epi8(lanes));
}

#include "search/block_scan_template.h"

#undef QUELVORAN_SCAN_TARGET

}  // namespace

// Initialised by position, so the order must follow the fields of SearchKernels.
const SearchKernels kAvx2SearchKernels = {blocks_search, blocks_search_16_or_8,
                                          blocks_search_8_skipping_multiples_of_8};

#endif

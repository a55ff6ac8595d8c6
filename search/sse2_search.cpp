// The SSE2 path: every x86-64 processor has SSE2, so this needs no target
// attribute. A block of 32 starts is two 16-byte vectors per filter byte.
#include "search/search_kernels.h"

#if QUELVORAN_SEARCH_HAS_X86_PATHS

#include <emmintrin.h>

#include <bit>

#include "search/load_store.h"

namespace {

#define QUELVORAN_SCAN_TARGET

// Each vector repeats one filter byte in all 16 lanes, so a single compare tests that byte for 16
// starts at once.
struct BytesProbe {
  __m128i first;
  __m128i second;
  __m128i third;
};

// A lane is 0xFF while its start is still a candidate and 0 once it is ruled out, so narrowing the
// candidates is a plain AND.
struct StartLanes {
  __m128i low;   // starts 0 .. 15 of the block
  __m128i high;  // starts 16 .. 31
};

inline __m128i load_unaligned(const uint8_t* bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline __m128i load_aligned(const uint8_t* bytes) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline BytesProbe make_probe(uint8_t first, uint8_t second, uint8_t third) {
  return {_mm_set1_epi8(static_cast<char>(first)), _mm_set1_epi8(static_cast<char>(second)),
          _mm_set1_epi8(static_cast<char>(third))};
}

inline __m128i match_pair(__m128i first_bytes, __m128i second_bytes, const BytesProbe& probe) {
  return _mm_and_si128(_mm_cmpeq_epi8(first_bytes, probe.first),
                       _mm_cmpeq_epi8(second_bytes, probe.second));
}

inline StartLanes match_two(const BytesProbe& probe, const uint8_t* first, const uint8_t* second) {
  return {match_pair(load_unaligned(first), load_unaligned(second), probe),
          match_pair(load_unaligned(first + 16), load_unaligned(second + 16), probe)};
}

// Only first has to lie on a 16-byte boundary, since the aligned load faults otherwise; second may
// lie at any offset from it and is loaded unaligned.
inline StartLanes match_two_aligned(const BytesProbe& probe, const uint8_t* first,
                                    const uint8_t* second) {
  return {match_pair(load_aligned(first), load_unaligned(second), probe),
          match_pair(load_aligned(first + 16), load_unaligned(second + 16), probe)};
}

// Narrows lanes already matched on two bytes. It reads all 32 bytes from third, even where no
// candidate is left.
inline StartLanes match_third(StartLanes lanes, const BytesProbe& probe, const uint8_t* third) {
  return {_mm_and_si128(lanes.low, _mm_cmpeq_epi8(load_unaligned(third), probe.third)),
          _mm_and_si128(lanes.high, _mm_cmpeq_epi8(load_unaligned(third + 16), probe.third))};
}

inline StartLanes keep_lanes(StartLanes lanes, StartLanes allowed) {
  return {_mm_and_si128(lanes.low, allowed.low), _mm_and_si128(lanes.high, allowed.high)};
}

// Clears one start in eight. residue must be 0 to 7 and counts from the block's first start: 3
// clears lanes 3, 11, 19 and 27. As 16 is a multiple of 8, one vector serves both halves.
inline StartLanes lanes_off_residue(uint32_t residue) {
  const __m128i lane_residues =
      _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7);
  const __m128i banned = _mm_cmpeq_epi8(lane_residues, _mm_set1_epi8(static_cast<char>(residue)));
  // SSE2 has no bytewise NOT, so an XOR with all ones inverts the mask.
  const __m128i allowed = _mm_xor_si128(banned, _mm_set1_epi8(-1));
  return {allowed, allowed};
}

// Folds 64 starts into one movemask. The answer says only that a candidate exists; lane_bits is
// what locates it.
inline bool any_lane(StartLanes low, StartLanes high) {
  const __m128i either =
      _mm_or_si128(_mm_or_si128(low.low, low.high), _mm_or_si128(high.low, high.high));
  return _mm_movemask_epi8(either) != 0;
}

// Bit i stands for start i, so the lowest set bit is the earliest candidate: lane 2 of the high
// half becomes bit 18. The cast comes before the shift so that lane 31 lands in an unsigned top
// bit.
inline uint32_t lane_bits(StartLanes lanes) {
  return static_cast<uint32_t>(_mm_movemask_epi8(lanes.low)) |
         static_cast<uint32_t>(_mm_movemask_epi8(lanes.high)) << 16;
}

#include "search/block_scan_template.h"

#undef QUELVORAN_SCAN_TARGET

}  // namespace

// The initialisers are positional and must follow the member order of SearchKernels. The extern
// declaration in the header gives this const object external linkage.
const SearchKernels kSse2SearchKernels = {blocks_search, blocks_search_16_or_8,
                                          blocks_search_8_skipping_multiples_of_8};

#endif

// Each variant tests 32 anchors per block: one load per filter byte, compared
// with that byte broadcast across a vector, the compares ANDed, one bit per
// anchor. Full blocks read haystack[base + offset, base + offset + 32), inside
// the readable bytes while base + 32 <= end. The anchors left at the end get
// one block that ends at the last anchor and overlaps the one before it (its
// repeated bits masked off), or, when the whole range from lo holds fewer
// than 32 anchors, a scalar test of each. The banned residue is cleared from
// every block's bits before the block is reported.
#include "morsquet/morsquet_anchor_scan.h"

#include "search/fast_search.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Bit k (k < 32) set for the anchor base + k of the banned residue.
uint32_t banned_bits(uint32_t base, uint32_t banned_residue) { return 0x01010101u << ((banned_residue - base) & 7); }

bool passes(const uint8_t* haystack, uint32_t anchor, const MorsquetAnchorFilter& filter) {
  if ((anchor & 7) == filter.banned_residue) return false;
  for (uint32_t k = 0; k < kMorsquetAnchorFilterBytes; ++k) {
    if (haystack[anchor + filter.offsets[k]] != filter.bytes[k]) return false;
  }
  return true;
}

// Bits for the anchors base .. base + count - 1, tested one by one.
uint32_t scalar_mask(const uint8_t* haystack, uint32_t base, uint32_t count, const MorsquetAnchorFilter& filter) {
  uint32_t mask = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (passes(haystack, base + k, filter)) mask |= 1u << k;
  }
  return mask;
}

// The range holds fewer than 32 anchors from lo: no block fits.
MorsquetAnchorBlock scalar_block(const uint8_t* haystack, uint32_t base, uint32_t end,
                                 const MorsquetAnchorFilter& filter) {
  return {base, scalar_mask(haystack, base, end - base, filter)};
}

MorsquetAnchorBlock portable_next_anchor_block(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                                               const MorsquetAnchorFilter& filter) {
  uint32_t base = from;
  while (end - base >= kMorsquetAnchorBlock) {
    const uint32_t mask = scalar_mask(haystack, base, kMorsquetAnchorBlock, filter);
    if (mask != 0) return {base, mask};
    base += kMorsquetAnchorBlock;
  }
  if (base == end) return {end, 0};
  if (end - lo < kMorsquetAnchorBlock) return scalar_block(haystack, base, end, filter);
  const uint32_t last = end - kMorsquetAnchorBlock;
  return {last, scalar_mask(haystack, last, kMorsquetAnchorBlock, filter) & (~0u << (base - last))};
}

#if defined(__x86_64__)

static_assert(kMorsquetAnchorFilterBytes == 3, "the vector probes below test three bytes");

// The probes spell out their three compares: a loop over an array of
// vectors is left rolled at -O2, reloading every operand per block.
struct Sse2Probe {
  __m128i byte0, byte1, byte2;
  uint32_t offset0, offset1, offset2;
  uint32_t banned_residue;
};

inline Sse2Probe sse2_probe(const MorsquetAnchorFilter& filter) {
  return {_mm_set1_epi8(static_cast<char>(filter.bytes[0])),
          _mm_set1_epi8(static_cast<char>(filter.bytes[1])),
          _mm_set1_epi8(static_cast<char>(filter.bytes[2])),
          filter.offsets[0],
          filter.offsets[1],
          filter.offsets[2],
          filter.banned_residue};
}

inline __m128i sse2_load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline uint32_t sse2_half_mask(const uint8_t* at, const Sse2Probe& probe) {
  const __m128i e0 = _mm_cmpeq_epi8(sse2_load(at + probe.offset0), probe.byte0);
  const __m128i e1 = _mm_cmpeq_epi8(sse2_load(at + probe.offset1), probe.byte1);
  const __m128i e2 = _mm_cmpeq_epi8(sse2_load(at + probe.offset2), probe.byte2);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), e2)));
}

inline uint32_t sse2_mask(const uint8_t* haystack, uint32_t base, const Sse2Probe& probe) {
  const uint32_t mask = sse2_half_mask(haystack + base, probe) | sse2_half_mask(haystack + base + 16, probe) << 16;
  return mask & ~banned_bits(base, probe.banned_residue);
}

MorsquetAnchorBlock sse2_next_anchor_block(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                                           const MorsquetAnchorFilter& filter) {
  const Sse2Probe probe = sse2_probe(filter);
  uint32_t base = from;
  while (end - base >= kMorsquetAnchorBlock) {
    const uint32_t mask = sse2_mask(haystack, base, probe);
    if (mask != 0) return {base, mask};
    base += kMorsquetAnchorBlock;
  }
  if (base == end) return {end, 0};
  if (end - lo < kMorsquetAnchorBlock) return scalar_block(haystack, base, end, filter);
  const uint32_t last = end - kMorsquetAnchorBlock;
  return {last, sse2_mask(haystack, last, probe) & (~0u << (base - last))};
}

#define QUELVORAN_AVX2 __attribute__((target("avx2")))

struct Avx2Probe {
  __m256i byte0, byte1, byte2;
  uint32_t offset0, offset1, offset2;
  uint32_t banned_residue;
};

QUELVORAN_AVX2 inline Avx2Probe avx2_probe(const MorsquetAnchorFilter& filter) {
  return {_mm256_set1_epi8(static_cast<char>(filter.bytes[0])),
          _mm256_set1_epi8(static_cast<char>(filter.bytes[1])),
          _mm256_set1_epi8(static_cast<char>(filter.bytes[2])),
          filter.offsets[0],
          filter.offsets[1],
          filter.offsets[2],
          filter.banned_residue};
}

QUELVORAN_AVX2 inline __m256i avx2_load(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

QUELVORAN_AVX2 inline uint32_t avx2_mask(const uint8_t* haystack, uint32_t base, const Avx2Probe& probe) {
  const uint8_t* const at = haystack + base;
  const __m256i e0 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset0), probe.byte0);
  const __m256i e1 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset1), probe.byte1);
  const __m256i e2 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset2), probe.byte2);
  const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(_mm256_and_si256(e0, e1), e2)));
  return mask & ~banned_bits(base, probe.banned_residue);
}

QUELVORAN_AVX2 MorsquetAnchorBlock avx2_next_anchor_block(const uint8_t* haystack, uint32_t lo, uint32_t from,
                                                          uint32_t end, const MorsquetAnchorFilter& filter) {
  const Avx2Probe probe = avx2_probe(filter);
  uint32_t base = from;
  // Four blocks per branch: most blocks hold no passing anchor, and the loop
  // is then bound by its own overhead.
  while (end - base >= 4 * kMorsquetAnchorBlock) {
    const uint32_t m0 = avx2_mask(haystack, base, probe);
    const uint32_t m1 = avx2_mask(haystack, base + kMorsquetAnchorBlock, probe);
    const uint32_t m2 = avx2_mask(haystack, base + 2 * kMorsquetAnchorBlock, probe);
    const uint32_t m3 = avx2_mask(haystack, base + 3 * kMorsquetAnchorBlock, probe);
    if ((m0 | m1 | m2 | m3) != 0) [[unlikely]] {
      if (m0 != 0) return {base, m0};
      if (m1 != 0) return {base + kMorsquetAnchorBlock, m1};
      if (m2 != 0) return {base + 2 * kMorsquetAnchorBlock, m2};
      return {base + 3 * kMorsquetAnchorBlock, m3};
    }
    base += 4 * kMorsquetAnchorBlock;
  }
  while (end - base >= kMorsquetAnchorBlock) {
    const uint32_t mask = avx2_mask(haystack, base, probe);
    if (mask != 0) return {base, mask};
    base += kMorsquetAnchorBlock;
  }
  if (base == end) return {end, 0};
  if (end - lo < kMorsquetAnchorBlock) return scalar_block(haystack, base, end, filter);
  const uint32_t last = end - kMorsquetAnchorBlock;
  return {last, avx2_mask(haystack, last, probe) & (~0u << (base - last))};
}

#undef QUELVORAN_AVX2

#endif

}  // namespace

MorsquetNextAnchorBlock morsquet_next_anchor_block_for_active_path() {
  switch (active_search_path()) {
#if defined(__x86_64__)
    case SearchPath::kAvx2:
      return avx2_next_anchor_block;
    case SearchPath::kSse2:
      return sse2_next_anchor_block;
#endif
    default:
      return portable_next_anchor_block;
  }
}

// Each variant tests 32 anchors per block: one load per filter byte, compared
// with that byte broadcast across a vector, the compares ANDed, one lane per
// anchor, and the lanes of the banned residue cleared. Blocks advance by 32,
// a multiple of 8, so the banned lanes stay where they are from block to
// block. Full blocks read haystack[base + offset, base + offset + 32), inside
// the readable bytes while base + 32 <= end. The anchors left at the end get
// one block that ends at the last anchor and overlaps the one before it (the
// anchors it repeats are dropped), or, when the whole range from lo holds
// fewer than 32 anchors, a scalar test of each. The portable path tests
// every anchor on its own.
#include "morsquet/morsquet_anchor_scan.h"

#include <bit>

#include "search/fast_search.h"
#include "search/load_store.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

static_assert(kMorsquetAnchorFilterBytes == 3, "the vector probes below test three bytes");

bool passes(const uint8_t* haystack, uint32_t anchor, const MorsquetAnchorFilter& filter) {
  if ((anchor & 7) == filter.banned_residue) return false;
  for (uint32_t k = 0; k < kMorsquetAnchorFilterBytes; ++k) {
    if (haystack[anchor + filter.offsets[k]] != filter.bytes[k]) return false;
  }
  return true;
}

// Lists base + k for the set bits k of mask after the first count anchors;
// returns the new count.
inline uint32_t list_bits(MorsquetPassingAnchors& passing, uint32_t count, uint32_t base, uint32_t mask) {
  for (; mask != 0; mask &= mask - 1) passing.anchors[count++] = base + static_cast<uint32_t>(std::countr_zero(mask));
  return count;
}

// The anchors [base, end), fewer than a block, one by one.
uint32_t list_one_by_one(const uint8_t* haystack, uint32_t base, uint32_t end, const MorsquetAnchorFilter& filter,
                         MorsquetPassingAnchors& passing, uint32_t count) {
  for (; base < end; ++base) {
    if (passes(haystack, base, filter)) passing.anchors[count++] = base;
  }
  return count;
}

// The portable block: eight anchors per 64-bit word. For each filter byte
// the word at its offset is XORed with the byte in every lane, so a lane is
// zero where the byte matches; ORing the three leaves a zero lane exactly
// where the anchor passes. Lane k is anchor base + k on a little-endian
// processor, which this system runs on.
constexpr uint64_t kEveryLane = 0x0101010101010101u;
constexpr uint64_t kLow7Bits = 0x7F7F7F7F7F7F7F7Fu;

// 0x80 in each zero lane of t and 0 elsewhere, with no carry between lanes:
// (t & 0x7F) + 0x7F sets bit 7 unless the low bits are 0, t itself sets it
// where the high bit is 1.
inline uint64_t zero_lanes(uint64_t t) { return ~(((t & kLow7Bits) + kLow7Bits) | t | kLow7Bits); }

// Bit k set for lane k's bit 7: the multiplier moves lane k's bit to bit 56
// + k, each product term to a bit of its own, so nothing carries.
inline uint32_t lane_bits(uint64_t lanes) { return static_cast<uint32_t>(((lanes >> 7) * 0x0102040810204080u) >> 56); }

// Bit k (k < 32) set for the anchor base + k of the banned residue.
uint32_t banned_bits(uint32_t base, uint32_t banned_residue) { return 0x01010101u << ((banned_residue - base) & 7); }

uint32_t scalar_mask(const uint8_t* haystack, uint32_t base, const MorsquetAnchorFilter& filter) {
  const uint64_t byte0 = filter.bytes[0] * kEveryLane;
  const uint64_t byte1 = filter.bytes[1] * kEveryLane;
  const uint64_t byte2 = filter.bytes[2] * kEveryLane;
  uint64_t zeros[kMorsquetAnchorBlock / 8];
  uint64_t any = 0;
  for (uint32_t word = 0; word < kMorsquetAnchorBlock / 8; ++word) {
    const uint8_t* const at = haystack + base + 8 * word;
    const uint64_t differ = (load64(at + filter.offsets[0]) ^ byte0) | (load64(at + filter.offsets[1]) ^ byte1) |
                            (load64(at + filter.offsets[2]) ^ byte2);
    zeros[word] = zero_lanes(differ);
    any |= zeros[word];
  }
  // Most blocks have no passing anchor: the lanes are gathered only when one does.
  if (any == 0) return 0;
  uint32_t mask = 0;
  for (uint32_t word = 0; word < kMorsquetAnchorBlock / 8; ++word) mask |= lane_bits(zeros[word]) << (8 * word);
  return mask & ~banned_bits(base, filter.banned_residue);
}

void stop_listing(MorsquetPassingAnchors& passing, uint32_t count, uint32_t resume) {
  passing.count = count;
  passing.resume = resume;
}

void portable_list_passing_anchors(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                                   const MorsquetAnchorFilter& filter, uint32_t wanted,
                                   MorsquetPassingAnchors& passing) {
  (void)lo;  // anchor by anchor, so nothing reaches back
  uint32_t count = 0;
  uint32_t base = from;
  for (; end - base >= kMorsquetAnchorBlock; base += kMorsquetAnchorBlock) {
    if (count >= wanted) return stop_listing(passing, count, base);
    count = list_bits(passing, count, base, scalar_mask(haystack, base, filter));
  }
  if (base != end && count >= wanted) return stop_listing(passing, count, base);
  stop_listing(passing, list_one_by_one(haystack, base, end, filter, passing, count), end);
}

#if defined(__x86_64__)

// Lane k of the 32 bytes from kAllowedLanes + ((base - residue) & 7) is zero
// exactly when base + k has the banned residue.
alignas(64) constexpr uint8_t kAllowedLanes[40] = {0,   255, 255, 255, 255, 255, 255, 255, 0,   255, 255, 255, 255, 255,
                                                   255, 255, 0,   255, 255, 255, 255, 255, 255, 255, 0,   255, 255, 255,
                                                   255, 255, 255, 255, 0,   255, 255, 255, 255, 255, 255, 255};

const uint8_t* allowed_lanes(uint32_t base, uint32_t banned_residue) {
  return kAllowedLanes + ((base - banned_residue) & 7);
}

struct Sse2Probe {
  __m128i byte0, byte1, byte2;
  uint32_t offset0, offset1, offset2;
};

inline Sse2Probe sse2_probe(const MorsquetAnchorFilter& filter) {
  return {_mm_set1_epi8(static_cast<char>(filter.bytes[0])),
          _mm_set1_epi8(static_cast<char>(filter.bytes[1])),
          _mm_set1_epi8(static_cast<char>(filter.bytes[2])),
          filter.offsets[0],
          filter.offsets[1],
          filter.offsets[2]};
}

inline __m128i sse2_load(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

inline uint32_t sse2_half_mask(const uint8_t* at, const Sse2Probe& probe, __m128i allowed) {
  const __m128i e0 = _mm_cmpeq_epi8(sse2_load(at + probe.offset0), probe.byte0);
  const __m128i e1 = _mm_cmpeq_epi8(sse2_load(at + probe.offset1), probe.byte1);
  const __m128i e2 = _mm_cmpeq_epi8(sse2_load(at + probe.offset2), probe.byte2);
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, allowed))));
}

// Both halves of a block start at a multiple of 8 from base: same lanes.
inline uint32_t sse2_mask(const uint8_t* haystack, uint32_t base, const Sse2Probe& probe, __m128i allowed) {
  return sse2_half_mask(haystack + base, probe, allowed) | sse2_half_mask(haystack + base + 16, probe, allowed) << 16;
}

void sse2_list_passing_anchors(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                               const MorsquetAnchorFilter& filter, uint32_t wanted, MorsquetPassingAnchors& passing) {
  const Sse2Probe probe = sse2_probe(filter);
  const __m128i allowed = sse2_load(allowed_lanes(from, filter.banned_residue));
  uint32_t count = 0;
  uint32_t base = from;
  while (end - base >= kMorsquetAnchorBlock) {
    uint32_t mask = 0;
    do {
      mask = sse2_mask(haystack, base, probe, allowed);
      if (mask == 0) base += kMorsquetAnchorBlock;
    } while (mask == 0 && end - base >= kMorsquetAnchorBlock);
    if (mask == 0) break;
    count = list_bits(passing, count, base, mask);
    base += kMorsquetAnchorBlock;
    if (count >= wanted) return stop_listing(passing, count, base);
  }
  if (base != end) {
    if (count >= wanted) return stop_listing(passing, count, base);
    if (end - lo < kMorsquetAnchorBlock) {
      count = list_one_by_one(haystack, base, end, filter, passing, count);
    } else {
      const uint32_t last = end - kMorsquetAnchorBlock;
      const __m128i last_allowed = sse2_load(allowed_lanes(last, filter.banned_residue));
      const uint32_t mask = sse2_mask(haystack, last, probe, last_allowed);
      count = list_bits(passing, count, last, mask & (~0u << (base - last)));
    }
  }
  stop_listing(passing, count, end);
}

#define QUELVORAN_AVX2 __attribute__((target("avx2")))

struct Avx2Probe {
  __m256i byte0, byte1, byte2;
  uint32_t offset0, offset1, offset2;
};

QUELVORAN_AVX2 inline Avx2Probe avx2_probe(const MorsquetAnchorFilter& filter) {
  return {_mm256_set1_epi8(static_cast<char>(filter.bytes[0])),
          _mm256_set1_epi8(static_cast<char>(filter.bytes[1])),
          _mm256_set1_epi8(static_cast<char>(filter.bytes[2])),
          filter.offsets[0],
          filter.offsets[1],
          filter.offsets[2]};
}

QUELVORAN_AVX2 inline __m256i avx2_load(const uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// One lane per anchor of the block at base: all ones where it passes.
QUELVORAN_AVX2 inline __m256i avx2_lanes(const uint8_t* haystack, uint32_t base, const Avx2Probe& probe,
                                         __m256i allowed) {
  const uint8_t* const at = haystack + base;
  const __m256i e0 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset0), probe.byte0);
  const __m256i e1 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset1), probe.byte1);
  const __m256i e2 = _mm256_cmpeq_epi8(avx2_load(at + probe.offset2), probe.byte2);
  return _mm256_and_si256(_mm256_and_si256(e0, e1), _mm256_and_si256(e2, allowed));
}

QUELVORAN_AVX2 inline uint32_t avx2_mask(__m256i lanes) { return static_cast<uint32_t>(_mm256_movemask_epi8(lanes)); }

QUELVORAN_AVX2 void avx2_list_passing_anchors(const uint8_t* haystack, uint32_t lo, uint32_t from, uint32_t end,
                                              const MorsquetAnchorFilter& filter, uint32_t wanted,
                                              MorsquetPassingAnchors& passing) {
  const Avx2Probe probe = avx2_probe(filter);
  const __m256i allowed = avx2_load(allowed_lanes(from, filter.banned_residue));
  uint32_t count = 0;
  uint32_t base = from;
  // Four blocks per branch, their lanes ORed before one mask is taken. Groups
  // with no passing anchor, the common case, stay in a loop of their own that
  // touches nothing but registers.
  while (end - base >= kMorsquetAnchorGroup) {
    __m256i l0, l1, l2, l3;
    bool any = false;
    do {
      l0 = avx2_lanes(haystack, base, probe, allowed);
      l1 = avx2_lanes(haystack, base + kMorsquetAnchorBlock, probe, allowed);
      l2 = avx2_lanes(haystack, base + 2 * kMorsquetAnchorBlock, probe, allowed);
      l3 = avx2_lanes(haystack, base + 3 * kMorsquetAnchorBlock, probe, allowed);
      any = avx2_mask(_mm256_or_si256(_mm256_or_si256(l0, l1), _mm256_or_si256(l2, l3))) != 0;
      if (!any) base += kMorsquetAnchorGroup;
    } while (!any && end - base >= kMorsquetAnchorGroup);
    if (!any) break;
    count = list_bits(passing, count, base, avx2_mask(l0));
    count = list_bits(passing, count, base + kMorsquetAnchorBlock, avx2_mask(l1));
    count = list_bits(passing, count, base + 2 * kMorsquetAnchorBlock, avx2_mask(l2));
    count = list_bits(passing, count, base + 3 * kMorsquetAnchorBlock, avx2_mask(l3));
    base += kMorsquetAnchorGroup;
    if (count >= wanted) return stop_listing(passing, count, base);
  }
  for (; end - base >= kMorsquetAnchorBlock; base += kMorsquetAnchorBlock) {
    if (count >= wanted) return stop_listing(passing, count, base);
    count = list_bits(passing, count, base, avx2_mask(avx2_lanes(haystack, base, probe, allowed)));
  }
  if (base != end) {
    if (count >= wanted) return stop_listing(passing, count, base);
    if (end - lo < kMorsquetAnchorBlock) {
      count = list_one_by_one(haystack, base, end, filter, passing, count);
    } else {
      const uint32_t last = end - kMorsquetAnchorBlock;
      const __m256i last_allowed = avx2_load(allowed_lanes(last, filter.banned_residue));
      const uint32_t mask = avx2_mask(avx2_lanes(haystack, last, probe, last_allowed));
      count = list_bits(passing, count, last, mask & (~0u << (base - last)));
    }
  }
  stop_listing(passing, count, end);
}

#undef QUELVORAN_AVX2

#endif

}  // namespace

MorsquetListPassingAnchors morsquet_list_passing_anchors_for_active_path() {
  switch (active_search_path()) {
#if defined(__x86_64__)
    case SearchPath::kAvx2:
      return avx2_list_passing_anchors;
    case SearchPath::kSse2:
      return sse2_list_passing_anchors;
#endif
    default:
      return portable_list_passing_anchors;
  }
}

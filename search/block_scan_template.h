// The block scan shared by the SSE2 and AVX2 paths. Not an ordinary header: a
// path file includes it inside its anonymous namespace after defining
//
//   QUELVORAN_SCAN_TARGET   the target attribute of its instruction set, or nothing;
//   BytesProbe              three needle bytes, each broadcast across a vector;
//   StartLanes              one compare result per start for a block of 32 starts;
//
//   BytesProbe make_probe(uint8_t first, uint8_t second, uint8_t third);
//   StartLanes match_two(probe, first, second)
//       lane k set when first[k] and second[k] equal the probe's first and
//       second bytes; reads first[0, 32) and second[0, 32) and nothing else.
//   StartLanes match_two_aligned(probe, first, second)
//       the same for a 32-byte aligned first.
//   StartLanes match_third(lanes, probe, third)
//       lanes, keeping lane k only where third[k] equals the third byte.
//   StartLanes keep_lanes(lanes, allowed)       lanes set in both;
//   StartLanes lanes_off_residue(residue)       every lane k with k mod 8 != residue;
//   bool any_lane(low, high)                    some lane of either is set;
//   uint32_t lane_bits(lanes)                   bit k for lane k;
//
// so that every function below is compiled for that instruction set and
// inlines its vector code. See fast_search.cpp for why the scan is exact.
//
// No include guard: each path file includes this once, in its own namespace.

inline constexpr uint32_t kBlockStarts = 32;

// The needle bytes compared across each block, as offsets into the needle.
// Bytes far apart are less alike than neighbours, so the first two are the
// needle's ends (for 16 bytes, the end an 8-byte occurrence does not vouch
// for); the third joins them only once the two have let too many
// non-occurrences through (see scan_block_pairs).
template <uint32_t kLength>
struct FilterBytes;
template <>
struct FilterBytes<8> {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kSecond = 7;
  static constexpr uint32_t kThird = 3;
};
template <>
struct FilterBytes<16> {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kSecond = 15;
  static constexpr uint32_t kThird = 8;
};

// The bounds argument in scan_blocks needs kSecond to be the farthest filter
// byte and to lie inside the needle.
template <uint32_t kLength>
constexpr bool kSecondIsFarthest = FilterBytes<kLength>::kFirst < FilterBytes<kLength>::kSecond &&
                                   FilterBytes<kLength>::kThird < FilterBytes<kLength>::kSecond &&
                                   FilterBytes<kLength>::kSecond < kLength;
static_assert(kSecondIsFarthest<8> && kSecondIsFarthest<16>);

// The needle as the words that confirm a start the filter let through.
struct NeedleWords {
  uint64_t head;  // needle[0, 8)
  uint64_t tail;  // needle[8, 16); unused (and unread) for 8-byte needles
};

template <uint32_t kLength>
QUELVORAN_SCAN_TARGET inline bool occurs_at(const uint8_t* start, NeedleWords words) {
  if (load64(start) != words.head) return false;
  return kLength == 8 || load64(start + 8) == words.tail;
}

// Everything one scan keeps while it runs.
struct ScanState {
  const uint8_t* haystack;
  uint32_t count;           // starts below count are candidates
  uint32_t base;            // the next start to scan
  uint32_t banned_residue;  // starts i with i mod 8 == banned_residue are passed over
  uint32_t failed_confirms;
  NeedleWords words;
  BytesProbe probe;
};

// The leftmost start base + k, over the set bits k of mask, at which the
// needle occurs; kNoOccurrence when none does.
template <uint32_t kLength, typename Mask>
QUELVORAN_SCAN_TARGET inline uint32_t first_confirmed(ScanState& scan, uint32_t base, Mask mask) {
  while (mask != 0) {
    const uint32_t start = base + static_cast<uint32_t>(std::countr_zero(mask));
    if (occurs_at<kLength>(scan.haystack + start, scan.words)) return start;
    ++scan.failed_confirms;
    mask &= mask - 1;
  }
  return kNoOccurrence;
}

// Bit k (k < 32) set for the start base + k whose residue mod 8 is banned.
inline uint32_t banned_starts(uint32_t base, uint32_t banned_residue) {
  return 0x01010101u << ((banned_residue - base) & 7);
}

// One block of 32 starts at block_base with unaligned loads and all three
// filter bytes; starts below ignored_below are left out.
// REQUIRES: block_base <= ignored_below; scan.count - block_base >= 32.
template <uint32_t kLength, bool kSkipBanned>
QUELVORAN_SCAN_TARGET inline uint32_t scan_one_block(ScanState& scan, uint32_t block_base,
                                                     uint32_t ignored_below) {
  using Filter = FilterBytes<kLength>;
  const uint8_t* const block = scan.haystack + block_base;
  const StartLanes lanes = match_third(
      match_two(scan.probe, block + Filter::kFirst, block + Filter::kSecond), scan.probe,
      block + Filter::kThird);
  uint32_t mask = lane_bits(lanes) & (~0u << (ignored_below - block_base));
  if constexpr (kSkipBanned) mask &= ~banned_starts(block_base, scan.banned_residue);
  return first_confirmed<kLength>(scan, block_base, mask);
}

// Pairs of blocks, 64 starts at a time, from scan.base while 64 remain; the
// first filter byte's loads are aligned. Returns the leftmost occurrence, or
// kNoOccurrence with scan.base at the first start not scanned. Without the
// third byte it also gives up early, once the confirms that failed exceed
// one per 1,024 starts (plus a few): a failed confirm costs about as much as
// the third byte's compares across 32 blocks, so from there they pay.
// REQUIRES: scan.haystack + scan.base + kFirst 32-byte aligned.
template <uint32_t kLength, bool kSkipBanned, bool kThirdByte>
QUELVORAN_SCAN_TARGET inline uint32_t scan_block_pairs(ScanState& scan) {
  using Filter = FilterBytes<kLength>;
  const uint32_t first_base = scan.base;
  const uint32_t confirms_before = scan.failed_confirms;
  // base advances by 64 and 64 is a multiple of 8: one pattern serves.
  const StartLanes allowed = lanes_off_residue((scan.banned_residue - scan.base) & 7);
  while (scan.count - scan.base >= 2 * kBlockStarts) {
    const uint8_t* const block = scan.haystack + scan.base;
    StartLanes low = match_two_aligned(scan.probe, block + Filter::kFirst, block + Filter::kSecond);
    StartLanes high = match_two_aligned(scan.probe, block + kBlockStarts + Filter::kFirst,
                                        block + kBlockStarts + Filter::kSecond);
    if constexpr (kThirdByte) {
      low = match_third(low, scan.probe, block + Filter::kThird);
      high = match_third(high, scan.probe, block + kBlockStarts + Filter::kThird);
    }
    if constexpr (kSkipBanned) {
      low = keep_lanes(low, allowed);
      high = keep_lanes(high, allowed);
    }
    if (any_lane(low, high)) [[unlikely]] {
      const uint64_t mask = lane_bits(low) | uint64_t{lane_bits(high)} << 32;
      const uint32_t found = first_confirmed<kLength>(scan, scan.base, mask);
      if (found != kNoOccurrence) return found;
      if constexpr (!kThirdByte) {
        if (scan.failed_confirms - confirms_before > 16 + (scan.base - first_base) / 1024) {
          scan.base += 2 * kBlockStarts;
          return kNoOccurrence;
        }
      }
    }
    scan.base += 2 * kBlockStarts;
  }
  return kNoOccurrence;
}

// The leftmost start i, from <= i < count, at which the kLength needle bytes
// occur (and, with kSkipBanned, whose residue i mod 8 is not banned_residue);
// kNoOccurrence when there is none.
// REQUIRES: from <= count; haystack[i, i + kLength) readable for every i < count
// (starts below from too: the last block may reach back over them).
template <uint32_t kLength, bool kSkipBanned>
QUELVORAN_SCAN_TARGET inline uint32_t scan_blocks(const uint8_t* haystack, uint32_t from,
                                                  uint32_t count, const uint8_t* needle,
                                                  uint32_t banned_residue) {
  using Filter = FilterBytes<kLength>;
  if (count - from < kBlockStarts) {
    // Fewer than 32 starts: a block would read past them.
    const NeedleWords words = {load64(needle), kLength == 16 ? load64(needle + 8) : 0};
    for (uint32_t start = from; start < count; ++start) {
      if constexpr (kSkipBanned) {
        if ((start & 7) == banned_residue) continue;
      }
      if (occurs_at<kLength>(haystack + start, words)) return start;
    }
    return kNoOccurrence;
  }

  ScanState scan = {haystack, count, from, banned_residue, 0, {load64(needle), 0},
                    make_probe(needle[Filter::kFirst], needle[Filter::kSecond], needle[Filter::kThird])};
  if constexpr (kLength == 16) scan.words.tail = load64(needle + 8);

  // Every block of starts base .. base + 31 reads up to haystack[base + 31 +
  // kSecond], kSecond being the farthest filter byte: inside the last start's
  // kLength bytes while base + 32 <= count.
  const uintptr_t misalignment = reinterpret_cast<uintptr_t>(haystack + from + Filter::kFirst) & 31;
  if (misalignment != 0 && count - from >= 3 * kBlockStarts) {
    // One unaligned block, then on from the next aligned start. A start the
    // two blocks share may be confirmed twice, and fail twice: harmless.
    const uint32_t found = scan_one_block<kLength, kSkipBanned>(scan, from, from);
    if (found != kNoOccurrence) return found;
    scan.base = from + static_cast<uint32_t>(32 - misalignment);
  }
  if ((reinterpret_cast<uintptr_t>(haystack + scan.base + Filter::kFirst) & 31) == 0) {
    uint32_t found = scan_block_pairs<kLength, kSkipBanned, false>(scan);
    if (found == kNoOccurrence) found = scan_block_pairs<kLength, kSkipBanned, true>(scan);
    if (found != kNoOccurrence) return found;
  }
  while (count - scan.base >= kBlockStarts) {
    const uint32_t found = scan_one_block<kLength, kSkipBanned>(scan, scan.base, scan.base);
    if (found != kNoOccurrence) return found;
    scan.base += kBlockStarts;
  }
  if (scan.base == count) return kNoOccurrence;
  // One last block that ends at the last start, so no load passes the
  // readable bytes; the starts it shares with earlier blocks are dropped.
  return scan_one_block<kLength, kSkipBanned>(scan, count - kBlockStarts, scan.base);
}

// The three searches of fast_search.h on top of scan_blocks.

QUELVORAN_SCAN_TARGET inline uint32_t blocks_search(const uint8_t* haystack,
                                                    uint32_t haystack_length,
                                                    const uint8_t* needle, uint32_t n) {
  if (n > haystack_length) return kNoOccurrence;
  const uint32_t count = haystack_length - n + 1;
  if (n == 16) return scan_blocks<16, false>(haystack, 0, count, needle, 0);
  return scan_blocks<8, false>(haystack, 0, count, needle, 0);
}

QUELVORAN_SCAN_TARGET inline SearchHit blocks_search_16_or_8(const uint8_t* haystack,
                                                             uint32_t count16, uint32_t count8,
                                                             const uint8_t* needle) {
  const uint32_t first8 = scan_blocks<8, false>(haystack, 0, count8, needle, 0);
  if (first8 == kNoOccurrence) return {kNoOccurrence, 0};
  // Every 16-byte occurrence is an 8-byte one, so none lies before first8:
  // the scan goes on from there with the 16-byte filter, never going back.
  if (first8 < count16 && load64(haystack + first8 + 8) == load64(needle + 8)) {
    return {first8, 16};
  }
  const uint32_t from = first8 + 1;
  if (from < count16) {
    const uint32_t later16 = scan_blocks<16, false>(haystack, from, count16, needle, 0);
    if (later16 != kNoOccurrence) return {later16, 16};
  }
  return {first8, 8};
}

QUELVORAN_SCAN_TARGET inline uint32_t blocks_search_8_skipping_multiples_of_8(
    const uint8_t* haystack, uint32_t count, const uint8_t* needle, uint32_t distance_base) {
  // distance_base - i is a multiple of 8 exactly when i mod 8 = distance_base mod 8.
  return scan_blocks<8, true>(haystack, 0, count, needle, distance_base & 7);
}

// The block scan shared by the SSE2 and AVX2 paths. Not an ordinary header: a
// path file includes it inside its anonymous namespace after defining
//
//   QUELVORAN_SCAN_TARGET  the target attribute of its instruction set, or nothing;
//   BytePairProbe          two needle bytes, each broadcast across a vector;
//   BytePairProbe make_probe(uint8_t first, uint8_t second);
//   uint32_t probe_mask(const BytePairProbe& probe, const uint8_t* first, const uint8_t* second);
//       bit k (k < 32) set when first[k] and second[k] equal the probe's two
//       bytes; reads first[0, 32) and second[0, 32) and nothing else.
//
// so that every function below is compiled for that instruction set and
// inlines its vector code. See fast_search.cpp for why the scan is exact.
//
// No include guard: each path file includes this once, in its own namespace.

inline constexpr uint32_t kBlockStarts = 32;

// The needle bytes compared across each block, as offsets into the needle.
// Far-apart bytes are less alike than neighbours in text, so together they
// reject more starts; the 16-byte filter's second byte lies in the half an
// 8-byte occurrence does not vouch for.
template <uint32_t kLength>
struct FilterBytes;
template <>
struct FilterBytes<8> {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kSecond = 7;
};
template <>
struct FilterBytes<16> {
  static constexpr uint32_t kFirst = 0;
  static constexpr uint32_t kSecond = 15;
};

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

// Bit k (k < 32) set for the start base + k whose residue mod 8 is banned.
QUELVORAN_SCAN_TARGET inline uint32_t banned_starts(uint32_t base, uint32_t banned_residue) {
  return 0x01010101u << ((banned_residue - base) & 7);
}

// The leftmost start base + k, over the set bits k of mask, at which the
// needle occurs; kNoOccurrence when none does.
template <uint32_t kLength>
QUELVORAN_SCAN_TARGET inline uint32_t first_confirmed(const uint8_t* haystack, uint32_t base,
                                                      uint32_t mask, NeedleWords words) {
  while (mask != 0) {
    const uint32_t start = base + static_cast<uint32_t>(std::countr_zero(mask));
    if (occurs_at<kLength>(haystack + start, words)) return start;
    mask &= mask - 1;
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
  constexpr uint32_t kFirst = FilterBytes<kLength>::kFirst;
  constexpr uint32_t kSecond = FilterBytes<kLength>::kSecond;
  const BytePairProbe probe = make_probe(needle[kFirst], needle[kSecond]);
  NeedleWords words = {load64(needle), 0};
  if constexpr (kLength == 16) words.tail = load64(needle + 8);

  // A block of starts base .. base + 31 reads up to haystack[base + 31 + kSecond],
  // which lies inside the last start's kLength bytes while base + 32 <= count.
  uint32_t base = from;
  while (count - base >= kBlockStarts) {
    uint32_t mask = probe_mask(probe, haystack + base + kFirst, haystack + base + kSecond);
    if constexpr (kSkipBanned) mask &= ~banned_starts(base, banned_residue);
    if (mask != 0) {
      const uint32_t found = first_confirmed<kLength>(haystack, base, mask, words);
      if (found != kNoOccurrence) return found;
    }
    base += kBlockStarts;
  }
  if (base == count) return kNoOccurrence;

  if (count >= kBlockStarts) {
    // One last block that ends at the last start, so no load passes the
    // readable bytes; the starts it shares with earlier blocks are dropped.
    const uint32_t last_base = count - kBlockStarts;
    uint32_t mask = probe_mask(probe, haystack + last_base + kFirst, haystack + last_base + kSecond);
    mask &= ~0u << (base - last_base);
    if constexpr (kSkipBanned) mask &= ~banned_starts(last_base, banned_residue);
    return first_confirmed<kLength>(haystack, last_base, mask, words);
  }

  // Fewer than 32 starts in all: a block would read past them.
  for (; base < count; ++base) {
    if constexpr (kSkipBanned) {
      if ((base & 7) == banned_residue) continue;
    }
    if (occurs_at<kLength>(haystack + base, words)) return base;
  }
  return kNoOccurrence;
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
